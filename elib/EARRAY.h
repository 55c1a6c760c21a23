// The E-library's chief header: everything the program's own class library offers.
#pragma once

#include "elib/CTime64.h"
#include "elib/EArray.h"
#include "elib/EMem.h"
#include "elib/PackTime.h"
