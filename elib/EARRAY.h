// The E-library's chief header: everything the program's own class library offers.
#pragma once

#include "elib/CDesEnc.h"
#include "elib/CTime64.h"
#include "elib/EArray.h"
#include "elib/EBufferPool.h"
#include "elib/ECriticalSection.h"
#include "elib/EFile.h"
#include "elib/EMap.h"
#include "elib/EMem.h"
#include "elib/EStr.h"
#include "elib/EUtil.h"
#include "elib/LCompressLite.h"
#include "elib/PackTime.h"
#include "elib/TDbfTable.h"
