// What the quote-server login grants, kept for the whole program: the market rights (48
// markets x 16 categories), the service rights (information kinds 1 to 128), the account
// date, which quote-server links exist, and the window that the links tell of their
// connection events.
//
// The main frame keeps these for the terminal; until it does, this holder stands in for
// its copy, and the request, real-time and view code reads the rights through the free
// functions below. Everything here is for the GUI thread.
#pragma once

#include <cstdint>

#include "datacore/QuoteProto.h"
#include "platform/WinTypes.h"

// Bits of the connection state.
constexpr int kConnectionRequestLink = 1;
constexpr int kConnectionRealTimeLink = 2;

class CClientRights {
 public:
  // Everything cleared (no rights, no links, no window).
  void Clear();
  // Takes the market and service rights and the account date of a login record.
  void Apply(const DSINFO &record);

  // False for a market above 47 or a category above 14, whatever the bits hold.
  bool HasMarketRight(int market, int category) const;
  // False for 0 and above 128.
  bool HasServiceRight(int service) const;

  // Years since 1980 x 10000 + month x 100 + day, as the login record gives it (0 before
  // any login).
  DWORD AccountDate() const { return accountDate_; }
  // The same date as a calendar year, month and day (year 1980 + the record's years).
  void AccountCalendarDate(int *year, int *month, int *day) const;

  // Bit kConnectionRequestLink while the request link is logged in, bit
  // kConnectionRealTimeLink while the real-time link is.
  int ConnectionState() const { return connection_; }
  void SetConnected(int bit, bool on) { connection_ = on ? (connection_ | bit) : (connection_ & ~bit); }

  // The main frame's window, to which the links post their connection events (null: none).
  HWND FrameWindow() const { return frame_; }
  void SetFrameWindow(HWND frame) { frame_ = frame; }

  const BYTE *MarketRights() const { return marketRights_; }
  const BYTE *ServiceRights() const { return serviceRights_; }

 private:
  BYTE marketRights_[96] = {};
  BYTE serviceRights_[16] = {};
  DWORD accountDate_ = 0;
  int connection_ = 0;
  HWND frame_ = nullptr;
};

// The program-wide holder.
CClientRights &ClientRights();

// Shorthands for the holder's answers.
bool HasMarketRight(int market, int category);
bool HasServiceRight(int service);
int ConnectionState();
