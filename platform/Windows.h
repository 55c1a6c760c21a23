// The platform layer as the program sees it: one include for every Windows-style
// service that platform/ offers. Each header below stands alone as well.
#pragma once

#include "platform/WinTypes.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/Message.h"
#include "platform/Timer.h"
#include "platform/AnsiString.h"
#include "platform/Paths.h"
#include "platform/Files.h"
#include "platform/Clock.h"
#include "platform/Threads.h"
#include "platform/Gbk.h"
#include "platform/VirtualMemory.h"
#include "platform/FileMapping.h"
#include "platform/Profile.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "platform/ScreenBackend.h"
#include "platform/MessageBox.h"
#include "platform/Version.h"
