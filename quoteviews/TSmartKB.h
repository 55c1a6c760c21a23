// TSmartKB: the keyboard wizard ("智能键盘"), the small modal tool window of typed commands:
// an edit line over a two-column list of the candidates the text matches so far: hot-key
// commands typed as a sequence, stored formulas, stored pages (".n") and instruments by
// code, name, trade code or the pinyin initials of the name. Enter takes the selected
// candidate and closes the window; the keyboard routing reads the result fields.
//
// Controls, by name: Edit1 (at most 8 characters), DrawGrid1 (two columns, 18-pixel rows).
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/TXPEdit.h"
#include "datacore/StockTypes.h"
#include "forms/Forms.h"
#include "frame/FrameServices.h"
#include "frame/KeyboardWizard.h"
#include "frame/ViewRecords.h"
#include "quoteviews/PinyinMatch.h"

// Candidate kinds.
enum : int16_t {
  SMARTKB_COMMAND = 0,     // index: record of the hot-key table
  SMARTKB_INSTRUMENT = 1,  // index: the instrument candidate
  SMARTKB_FORMULA = 2,     // index: position in the formula store
  SMARTKB_PAGE = 3,        // index: page number (0 the default page)
};
// Result codes.
enum : int16_t {
  SMARTKB_RESULT_VIEW = 1,     // an instrument or a formula: see attributes
  SMARTKB_RESULT_PAGE = 2,     // a page: index
  SMARTKB_RESULT_COMMAND = 3,  // a hot-key command: index
};

struct SmartKBCandidate {
  int16_t kind;
  uint16_t index;
};

class TSmartKB : public TForm {
 public:
  static constexpr int kMaxCandidates = 1024;
  static constexpr int kMaxInstruments = 512;

  explicit TSmartKB(TComponent *owner);

  TXPEdit *Edit1 = nullptr;
  TDrawGrid *DrawGrid1 = nullptr;

  // ---- Result, read after the window closed ----
  uint8_t accepted = 0;
  int16_t resultCode = 0;
  int16_t resultKind = 0;
  int32_t resultIndex = 0;
  VIEW_ATTR_12 attributes;  // the caller puts the active view's kind here before showing

  // Builds the candidates for a text (what a change of the edit line does).
  void BuildCandidates(const std::string &text);
  const std::vector<SmartKBCandidate> &Candidates() const { return candidates_; }
  const std::vector<STKNAME> &Instruments() const { return instruments_; }
  // The two cells a candidate shows.
  std::string FirstColumn(const SmartKBCandidate &c) const;
  std::string SecondColumn(const SmartKBCandidate &c) const;

  void Edit1Change(TObject *Sender);
  void Edit1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void DrawGrid1KeyPress(TObject *Sender, char &Key);
  void DrawGrid1DblClick(TObject *Sender);
  void DrawGrid1DrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);

 private:
  void SearchInstruments(const std::string &text);
  void Accept();

  PinyinTable pinyin_{};
  std::vector<SmartKBCandidate> candidates_;
  std::vector<STKNAME> instruments_;
};

// The program-wide wizard (null before the frame makes it and after it deletes it).
inline TSmartKB *SmartKB = nullptr;

// The wizard as the frame owns it (IKeyboardWizard): makes TSmartKB, deletes it at the end.
class QuoteKeyboardWizard : public IKeyboardWizard {
 public:
  QuoteKeyboardWizard();
  ~QuoteKeyboardWizard() override;
  QuoteKeyboardWizard(const QuoteKeyboardWizard &) = delete;
  QuoteKeyboardWizard &operator=(const QuoteKeyboardWizard &) = delete;

  bool Visible() override;
  HWND Window() override;
  HWND EditWindow() override;
  SIZE Size() override;
  void Place(int left, int top) override;
  void ClearEdit() override;
  // Shows TSmartKB modally with the caller's attributes and copies its result fields.
  void ShowModal() override;
};

// Adds the wizard's factory to the frame's services (the program does it before the frame
// is made).
void AddKeyboardWizardServices(FrameServices &services);
