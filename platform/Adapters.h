// Adapter addresses, as the program asks iphlpapi for them.
//
// The service lives in its own small library, "iphlpapi.dll" to the program (the shared
// object libiphlpapi.so in the program folder), which a caller loads by name and whose
// GetAdaptersInfo it looks up with GetProcAddress. Only what the program reads is filled:
// the chain of adapters with their names, index, type and hardware address.
//
// The library lists the machine's network interfaces that have a hardware address, the
// loopback interface left out, in the system's interface order. For tests the list can be
// fixed: when the environment variable NORVON_ADAPTER_ADDRESS holds six hexadecimal byte
// pairs ("001A2B3C4D5E", with or without '-' or ':' between them) the library reports one
// adapter with that address; when it holds "none" it reports no adapter.
#pragma once

#include "platform/WinTypes.h"

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111u
#endif
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232u
#endif

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO *Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO *;

// GetAdaptersInfo(info, size): with *size too small for the whole chain (or info null)
// sets *size to the bytes needed and returns ERROR_BUFFER_OVERFLOW; with no adapter
// returns ERROR_NO_DATA; otherwise fills the chain into info and returns NO_ERROR (0).
// size null: ERROR_INVALID_PARAMETER.
using GetAdaptersInfoFunction = DWORD (*)(PIP_ADAPTER_INFO info, ULONG *size);

// The environment variable that fixes the reported address (see above).
#define NORVON_ADAPTER_ADDRESS_VARIABLE "NORVON_ADAPTER_ADDRESS"
