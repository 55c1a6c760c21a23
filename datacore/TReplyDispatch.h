// The reply dispatcher of the request link: every part of every reply, as soon as its body
// is whole and decompressed, goes to DispatchInfo, which writes the data into the market
// store's files and records, the news index and the files of the views, tells the main
// frame and the asking views by window messages (ReplyMessages.h), and reports the end of
// each reply to the request ring.
//
// Notices to the frame, WM_FRAME_SERVERREPLY (2624) with the reply type in the high word of
// wParam (posted unless said otherwise; "the instrument" is STKPTR::Packed() of the reply's
// instrument, and a reply whose instrument is not in the store writes its files but sends
// no notice):
//   6    name table           0x60000, lParam the market number, SENT at the last part, which
//                             replaces the market's table in one step (the parts are kept aside)
//   9    quote snapshot       0x90000, 0 (last part)
//   10   trade details        0xA0000 + progress, the instrument (parts with records, and the last)
//   11   latest deals         0xB0000 + progress, the instrument (likewise)
//   12   bars                 0xC0000 + progress << 8 + file kind, the instrument (every part)
//   15   news list            0xF0000, 0 (last part, when the news index's fill flag is clear,
//                             or when an empty page ends the list)
//        news text            0xF0002, the news id (last part)
//   16   notes list           0x100000, the list number (last part)
//   18   weights              0x120000, the instrument
//   20   ticks                0x140000 + progress, the instrument (parts with records, and the last)
//   21   whole base text      0x150000, the instrument
//   31   one trend day        0x1F0000, lParam points to {u32 instrument, u32 day}, SENT
//   33   advice               0x210000, the instrument
//   40   base index           0x280000 + section, the instrument
//   41   base-text section    0x290000 + section, the instrument
//   102  extra record         0x660000, the instrument
//   203  system messages      0xCB0000, 0
//   204  instant messages     0xCC0000, the u32 at offset 0 of the last part
// Progress of a part: (part index + 1) x 100 / total parts.
// Server notices (2, level 20 and above) and the password change's confirmation (30) put
// their text into the link's message text and post WM_FRAME_SERVERNOTICE (2533, 0, 0).
// Sorted data (101) goes to the asking view as WM_REPORT_DATAFILE (2529) with the file
// number in wParam and the request number in lParam. A news text, a note and sorted data go
// only to the request the ring finds their reply to answer (TRequestRing::BeginReply); the
// reply of a request given up after the time-out writes nothing.
//
// Every offset, length and count of a reply is checked against its body: a part too short
// for its type's fixed head is ignored as a whole, records are taken only whole, a record
// naming a market or index outside the store is skipped, texts copied into fixed fields are
// bounded, and names from the server become file names only as plain names.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "datacore/ReplyDispatch.h"
#include "datacore/ReplyMessages.h"
#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class TReplyDispatch : public IReplyDispatcher {
 public:
  // Largest start offset of a base-text section; a section further into its file is
  // refused (the file would be padded with that many zero bytes).
  static constexpr uint32_t kMaxBaseTextOffset = 64u << 20;
  // Numbers tried for a sorted-data file before giving up.
  static constexpr int kSortFileAttempts = 64;

  // 0 handled, -1 an unknown reply type (the link then closes). A length of 0 or less is
  // handled as nothing. A first part starts the reply's state afresh; when the first part is
  // empty or refused, the later parts of that reply are ignored too (they would otherwise
  // continue the previous reply's file at its offset). After every last part (handled or
// refused: a refused reply changes no data but still answers its request) the request ring
// learns of the answer;
  // when a page of the news list of all kinds ended and it brought new items, the next
  // page is asked for.
  int DispatchInfo(TNormalClnt *link, const PKGHEAD &head, const BYTE *body, int length) override;

 private:
  struct Part;
  // Each returns false for a part too short for its type (then nothing happens at all).
  bool ServerMessage(TNormalClnt *link, const Part &p);
  bool PasswordChanged(TNormalClnt *link, const Part &p);
  bool NameTable(const Part &p);
  bool Snapshot(const Part &p);
  bool TradeDetails(const Part &p);
  bool LatestDeals(const Part &p);
  bool Ticks(const Part &p);
  bool Bars(const Part &p);
  bool News(const Part &p);
  bool Notes(const Part &p);
  bool Weights(const Part &p);
  bool WholeBase(const Part &p);
  bool TrendDay(const Part &p);
  bool Advice(const Part &p);
  bool BaseIndex(const Part &p);
  bool BaseText(const Part &p);
  bool SortData(const Part &p);
  bool StockExtra(const Part &p);
  bool Messages(const Part &p, const char *file, int type);
  void SortFileReady(int purpose, DWORD owner, DWORD requestNo);

  // State carried from the first part of a reply to its later parts.
  uint32_t newsCountAtStart_ = 0;
  int64_t newsTextId_ = -1;
  bool newsPageEmpty_ = false;
  char noteName_[16] = {};
  bool noteAwaited_ = false;
  bool baseTextOk_ = false;
  uint32_t baseTextWritten_ = 0;  // bytes of the current base-text reply written so far
  bool sortFileOk_ = false;
  bool writeFailed_ = false;      // a write of the current reply failed
  bool replyRefused_ = false;     // the current reply's first part was empty or refused
  // A name table being received: its market and the entries of its parts so far.
  int incomingMarket_ = -1;
  std::vector<STKNAME> incomingNames_;
};

// The program-wide dispatcher; whoever creates the request link installs it with
// SetReplyDispatcher(&ReplyDispatch()).
TReplyDispatch &ReplyDispatch();
