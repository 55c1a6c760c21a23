/*
 * Matches the text typed in a small window against hot-key commands, formulas, pages and
 * instruments, and hands the picked one back to the frame. A change of the edit line rebuilds the
 * candidate list, whose entries hold just a kind and an index; the text of the cells is looked up
 * when the grid paints. Accept turns the selected row into result fields and ends the modal loop.
 * The adapter class at the end fills the form's fields before showing it and copies them out
 * afterwards, reaching the form through the program-wide pointer SmartKB.
 */
#include "quoteviews/TSmartKB.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "datacore/HeldInstrument.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndexManager.h"
#include "pages/PageTable.h"
#include "pages/ViewDefaults.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {

// A field filled to its full width may have no terminating zero; strnlen stops at the width, so
// the copy never runs into the next field.
std::string Field(const char *text, size_t width) { return std::string(text, strnlen(text, width)); }

// The field begins with the text, ASCII letters in either case.
bool Begins(const std::string &field, const std::string &text) {
  // An empty text matches nothing. The size test comes first so that the two compared pieces have
  // the same length.
  return !text.empty() && field.size() >= text.size() &&
         platform::GbkEqualNoCase(std::string_view(field).substr(0, text.size()), text);
}

// The cast matters for GBK text: its bytes above 0x7F are negative as plain char, which isalpha
// and isdigit do not accept.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "SR809" typed in 2009 also looks for "SR0809": two letters, a digit, then at most two
// digits; empty when the text is not of that form.
std::string YearCompleted(const std::string &t) {
  if (t.size() > 5 || t.size() < 3 || !IsLetter(t[0]) || !IsLetter(t[1]) || !IsDigit(t[2])) return std::string();
  if (t.size() >= 4 && !IsDigit(t[3])) return std::string();
  if (t.size() == 5 && !IsDigit(t[4])) return std::string();
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The inserted digit is the tens digit of the local year: in 2024, 2024 / 10 = 202 and 202 % 10
  // = 2, so "SR501" becomes "SR2501".
  return t.substr(0, 2) + static_cast<char>('0' + (now.wYear / 10) % 10) + t.substr(2);
}

// A COLORREF is 0x00BBGGRR, blue highest: 0x00FFFF is yellow, 0x0000FF red and 0xFF0000 blue.
const COLORREF kSelectedBack = 0x808080, kSelectedText = 0x00FFFF;
const COLORREF kCommandText = 0x0000FF, kInstrumentText = 0xFF0000, kFormulaText = 0x008000;

}  // namespace

TSmartKB::TSmartKB(TComponent *owner) : TForm(owner) {
  SetName("SmartKB");
  SetCaption("智能键盘");
  SetBorderStyle(bsToolWindow);
  SetClientWidth(151);
  SetClientHeight(167);
  DefaultViewAttr(VIEW_REPORT, &attributes);
  LoadPinyinTable(&pinyin_);

  Edit1 = new TXPEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(0, 0, 151, 21);
  Edit1->SetMaxLength(8);
  Edit1->OnChange = Method(this, &TSmartKB::Edit1Change);
  Edit1->OnKeyDown = Method(this, &TSmartKB::Edit1KeyDown);

  DrawGrid1 = new TDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetParent(this);
  // 21 + 146 fills the client height of 167; at 18 pixels a row, eight whole rows show.
  DrawGrid1->SetBounds(0, 21, 151, 146);
  DrawGrid1->SetColCount(2);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(0);
  DrawGrid1->SetRowCount(1);
  DrawGrid1->SetDefaultRowHeight(18);
  DrawGrid1->SetGridLineWidth(0);
  DrawGrid1->SetOptions(goRowSelect);
  DrawGrid1->SetScrollBars(ssNone);
  DrawGrid1->SetColWidths(0, 50);
  DrawGrid1->SetColWidths(1, 151 - 50);
  // The grid is enabled while there are candidates and disabled otherwise; the arrow keys and the
  // double click test this state before they act on it.
  DrawGrid1->SetEnabled(false);
  DrawGrid1->OnDrawCell = Method(this, &TSmartKB::DrawGrid1DrawCell);
  DrawGrid1->OnKeyPress = Method(this, &TSmartKB::DrawGrid1KeyPress);
  DrawGrid1->OnDblClick = Method(this, &TSmartKB::DrawGrid1DblClick);
}

// ---- Candidates ----

void TSmartKB::SearchInstruments(const std::string &text) {
  // Refills instruments_ with at most 512 copies of name entries: first the hits of the numeric
  // shorthands, then the market blocks in order. An exact match goes to the front and shifts the
  // others, so positions in the list may be used by a caller only once the search has ended.
  instruments_.clear();
  auto add = [this](const STKNAME &e, bool first) {
    if (static_cast<int>(instruments_.size()) >= kMaxInstruments) return;
    if (first) instruments_.insert(instruments_.begin(), e);
    else instruments_.push_back(e);
  };
  // Numeric shorthands of the stock markets.
  std::vector<std::string> alternates;
  const bool digits = std::all_of(text.begin(), text.end(), IsDigit);
  // "123" is tried as 600123 and 000123, "1234" as 001234 and 601234; the order here is the order
  // in the list.
  if (digits && text.size() == 3) alternates = {"600" + text, "000" + text};
  if (digits && text.size() == 4) alternates = {"00" + text, "60" + text};
  for (const std::string &code : alternates) {
    // Market 0 is asked first, market 1 only when market 0 has no such code, so one shorthand adds
    // at most one instrument.
    int market = 0;
    STKNAME *e = TDataIO::FindStock(code.c_str(), &market, 0);
    if (e == nullptr) {
      market = 1;
      e = TDataIO::FindStock(code.c_str(), &market, 0);
    }
    if (e != nullptr) add(*e, false);
  }
  const std::string year = YearCompleted(text);
  const int markets = TDataIO::marketCount;
  // Both loops stop at the limit, so the remaining blocks are not walked once the list is full.
  for (int m = 0; m < markets && static_cast<int>(instruments_.size()) < kMaxInstruments; ++m) {
    const BLOCKINFO *block = TBlockGroup::GetBlock(m);
    if (block == nullptr) continue;
    for (int i = 0; i < block->count && static_cast<int>(instruments_.size()) < kMaxInstruments; ++i) {
      const STKNAME *e = TDataIO::GetNameEntry(block->members[i].stk.Packed());
      if (e == nullptr) continue;
      const std::string code = Field(e->code, sizeof e->code), name = Field(e->name, sizeof e->name);
      // A missing trade code becomes an empty string, which Begins never matches because the typed
      // text is not empty here.
      const char *trade = TDataIO::GetTradeCode(block->members[i].stk.Packed());
      const std::string tradeCode = trade != nullptr ? trade : std::string();
      if (Begins(code, text) || Begins(name, text) || Begins(tradeCode, text) ||
          (!year.empty() && Begins(tradeCode, year))) {
        // A code or trade code equal to the whole text goes in front, so that it is not buried
        // among longer codes with the same beginning; of several exact matches the last one found
        // ends up first.
        add(*e, platform::GbkEqualNoCase(code, text) || (!tradeCode.empty() && platform::GbkEqualNoCase(tradeCode, text)));
      } else if (PinyinMatch(e->name, text.c_str(), static_cast<int>(text.size()), &pinyin_)) {
        add(*e, false);
      }
    }
  }
}

// Rebuilds both lists from nothing. The order of the sections is the order on screen: commands,
// formulas, pages, instruments. They share one limit of 1024, so the instruments get the places
// the others left.
void TSmartKB::BuildCandidates(const std::string &typed) {
  candidates_.clear();
  instruments_.clear();
  const std::string text = typed.substr(0, std::min<size_t>(63, typed.size()));
  if (text.empty()) return;
  auto add = [this](int16_t kind, int index) {
    if (static_cast<int>(candidates_.size()) < kMaxCandidates)
      candidates_.push_back(SmartKBCandidate{kind, static_cast<uint16_t>(index)});
  };
  // Hot-key commands typed as a plain sequence, in list order.
  std::vector<int> records;
  // The first record without a command ends the table. Record numbers are sorted instead of the
  // table itself, because a candidate's index must stay the position in HotKeyTable; the stable
  // sort keeps table order where listPos is equal.
  for (int i = 0; i < kHotKeyCount && HotKeyTable[i].commandId != 0; ++i) records.push_back(i);
  std::stable_sort(records.begin(), records.end(),
                   [](int a, int b) { return HotKeyTable[a].listPos < HotKeyTable[b].listPos; });
  for (int r : records) {
    const HOTKEYITEM &h = HotKeyTable[r];
    // The typed text has to be a beginning of the record's sequence; records with other keys or no
    // characters are passed over.
    if (h.keys == HK_ENTER && h.chars[0] != 0 && Begins(Field(h.chars, sizeof h.chars), text)) add(SMARTKB_COMMAND, r);
  }
  // Formulas, in store order.
  for (int n = 0; n < FormulaStore.FormulaCount(); ++n) {
    const CNrIndex *f = FormulaStore.FormulaAt(n);
    if (f != nullptr && Begins(Field(f->name, sizeof f->name), text)) add(SMARTKB_FORMULA, n);
  }
  // Pages ".n".
  for (int n = 0; n <= PageCount; ++n) {
    // Compares the text with the start of the page's written number: ".1" lists page 1 and also 10
    // to 19 where they exist, and "." alone lists them all.
    const std::string page = "." + std::to_string(n);
    if (page.compare(0, text.size(), text) != 0 || text.size() > page.size()) continue;
    // Page n is stored at PageTable[n - 1]; page 0 has no record and is listed without one, while
    // a stored page needs a path.
    if (n == 0 || (PageTable != nullptr && PageTable[n - 1].path[0] != 0)) add(SMARTKB_PAGE, n);
  }
  // Instruments.
  SearchInstruments(text);
  // Comes after the whole search, since insertions at the front would change the positions taken
  // as indexes here.
  for (size_t i = 0; i < instruments_.size(); ++i) add(SMARTKB_INSTRUMENT, static_cast<int>(i));
}

// Reads the live tables through the index, so a formula that FormulaAt no longer returns gives an
// empty cell. Accept also takes the formula's name from here.
std::string TSmartKB::FirstColumn(const SmartKBCandidate &c) const {
  switch (c.kind) {
    case SMARTKB_COMMAND:
      return Field(HotKeyTable[c.index].chars, sizeof HotKeyTable[c.index].chars);
    case SMARTKB_INSTRUMENT:
      return Field(instruments_[c.index].code, sizeof instruments_[c.index].code);
    case SMARTKB_FORMULA: {
      const CNrIndex *f = FormulaStore.FormulaAt(c.index);
      return f ? Field(f->name, sizeof f->name) : std::string();
    }
    case SMARTKB_PAGE:
      return "." + std::to_string(c.index);
    default:
      return std::string();
  }
}

std::string TSmartKB::SecondColumn(const SmartKBCandidate &c) const {
  switch (c.kind) {
    case SMARTKB_COMMAND:
      return Field(HotKeyTable[c.index].name, sizeof HotKeyTable[c.index].name);
    case SMARTKB_INSTRUMENT:
      return Field(instruments_[c.index].name, sizeof instruments_[c.index].name);
    case SMARTKB_FORMULA: {
      const CNrIndex *f = FormulaStore.FormulaAt(c.index);
      return f ? Field(f->description, sizeof f->description) : std::string();
    }
    case SMARTKB_PAGE:
      // Page 0 has no record at index - 1, so it must be answered before the table is touched.
      if (c.index == 0 || PageTable == nullptr) return "默认页面";
      return "页面:" + Field(PageTable[c.index - 1].name, sizeof PageTable[c.index - 1].name);
    default:
      return std::string();
  }
}

// ---- Handlers ----

void TSmartKB::Edit1Change(TObject *) {
  // With no match the grid keeps one row, which DrawGrid1DrawCell leaves blank, and the focus goes
  // back to the edit line because a disabled grid cannot take keys. The selection returns to the
  // top row, so Enter without arrow keys takes the first candidate.
  BuildCandidates(Edit1->Text());
  const bool any = !candidates_.empty();
  DrawGrid1->SetRowCount(any ? static_cast<int>(candidates_.size()) : 1);
  DrawGrid1->SetEnabled(any);
  DrawGrid1->SetRow(0);
  if (!any && Edit1->CanFocus()) Edit1->SetFocus();
  DrawGrid1->Invalidate();
}

// Turns the selected row into the result fields. A formula and an instrument share one result
// code, and resultKind tells them apart; nothing is set and the window stays when no row can be
// taken.
void TSmartKB::Accept() {
  const int row = DrawGrid1->Row();
  if (candidates_.empty() || row < 0 || row >= static_cast<int>(candidates_.size())) return;
  const SmartKBCandidate &c = candidates_[static_cast<size_t>(row)];
  switch (c.kind) {
    case SMARTKB_COMMAND:
      resultCode = SMARTKB_RESULT_COMMAND;
      resultIndex = c.index;
      break;
    case SMARTKB_FORMULA:
      resultCode = SMARTKB_RESULT_VIEW;
      // The formula goes by name into the first pane of the attributes, cut to the 16-byte field;
      // the other attributes stay as the caller gave them.
      platform::CopyGbkField(attributes.paneNames[0], 16, FirstColumn(c));
      break;
    case SMARTKB_PAGE:
      resultCode = SMARTKB_RESULT_PAGE;
      resultIndex = c.index;
      break;
    case SMARTKB_INSTRUMENT: {
      // The candidate was listed from the table of an earlier keystroke: found again by its
      // market and code. Gone with a new name table: the list is made again from the table
      // of now and the wizard stays.
      STKPTR now;
      if (!HeldInstrument::Of(instruments_[c.index]).Find(&now)) {
        // The rebuild empties candidates_, to which c refers, so c must not be used after this
        // call.
        Edit1Change(Edit1);
        return;
      }
      resultCode = SMARTKB_RESULT_VIEW;
      attributes.stk = now;
      break;
    }
    default:
      return;
  }
  resultKind = c.kind;
  accepted = 1;
  SetModalResult(mrOk);
}

// Setting Key to 0 keeps a handled key from the edit control's own action; characters and other
// keys pass through.
void TSmartKB::Edit1KeyDown(TObject *, WORD &Key, TShiftState) {
  switch (Key) {
    case VK_RETURN:
      Key = 0;
      Accept();
      return;
    case VK_ESCAPE:
      Key = 0;
      accepted = 0;
      SetModalResult(mrCancel);
      return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // Kept before Key is cleared, since the grid needs the original code.
      const WORD key = Key;
      Key = 0;
      if (!DrawGrid1->Enabled()) return;
      // Sent, not posted: the grid moves its selection at once while the focus stays in the edit
      // line.
      SendMessage(DrawGrid1->Handle(), WM_KEYDOWN, key, 0);
      if (key == VK_UP || key == VK_DOWN) PostMessage(Edit1->Handle(), WM_KEYDOWN, VK_END, 0);
      return;
    }
    default:
      return;
  }
}

void TSmartKB::DrawGrid1KeyPress(TObject *, char &Key) {
  // Typing goes on in the edit line: a character as a character, Enter and Esc as the keys
  // the edit line acts on. A character for the edit line that reaches the list only because
  // the list holds the mouse capture is left alone: handing it back would bounce it between
  // the two for as long as the capture lasts.
  if (GetFocus() != DrawGrid1->Handle()) return;
  // Posted messages wait until this handler has returned, so the character arrives after the focus
  // and the caret have moved below.
  if (Key == '\r' || Key == 27)
    PostMessage(Edit1->Handle(), WM_KEYDOWN, Key == '\r' ? VK_RETURN : VK_ESCAPE, 0);
  else
    PostMessage(Edit1->Handle(), WM_CHAR, static_cast<unsigned char>(Key), 0);
  // The edit line selects its text when the focus comes to it; here the typing goes on
  // after what is there, so the caret goes to its end.
  Edit1->SetFocus();
  Edit1->SetSelStart(static_cast<int>(Edit1->Text().size()));
  Key = 0;
}

void TSmartKB::DrawGrid1DblClick(TObject *) {
  // The edit line's Enter, taken at once: during the double click the list holds the mouse
  // capture, which would hand a posted key to the list instead of the edit line.
  if (DrawGrid1->Enabled()) Accept();
}

void TSmartKB::DrawGrid1DrawCell(TObject *, int ACol, int ARow, const RECT &Rect, TGridDrawState) {
  TCanvas *c = DrawGrid1->Canvas();
  // The grid has a current row even when it is empty; without the second test the blank row would
  // be painted as selected.
  const bool selected = ARow == DrawGrid1->Row() && !candidates_.empty();
  COLORREF back = 0xFFFFFF, fore = 0x000000;
  std::string text;
  if (ARow < static_cast<int>(candidates_.size())) {
    const SmartKBCandidate &cand = candidates_[static_cast<size_t>(ARow)];
    text = ACol == 0 ? FirstColumn(cand) : SecondColumn(cand);
    // The kind colours the second column alone; pages stay black, and the selection overrides both
    // colours below.
    if (ACol == 1) {
      if (cand.kind == SMARTKB_COMMAND) fore = kCommandText;
      else if (cand.kind == SMARTKB_INSTRUMENT) fore = kInstrumentText;
      else if (cand.kind == SMARTKB_FORMULA) fore = kFormulaText;
    }
  }
  if (selected) {
    back = kSelectedBack;
    fore = kSelectedText;
  }
  c->Brush()->SetColor(static_cast<TColor>(back));
  c->FillRect(Rect);
  c->Font()->SetColor(static_cast<TColor>(fore));
  // The clear brush lets the text go over the filled cell without a background of its own; solid
  // is restored because the next cell uses the same canvas.
  c->Brush()->SetStyle(bsClear);
  c->TextRect(Rect, Rect.left + 1, Rect.top + 1, text);
  c->Brush()->SetStyle(bsSolid);
}

// ---- The frame's part ----

QuoteKeyboardWizard::QuoteKeyboardWizard() {
  // A form that already exists is used again, so there is one for the whole program.
  if (SmartKB == nullptr) SmartKB = NewForm<TSmartKB>(Application);
}

QuoteKeyboardWizard::~QuoteKeyboardWizard() {
  // The pointer is cleared after the delete, so the methods below find null instead of a dead
  // form.
  delete SmartKB;
  SmartKB = nullptr;
}

bool QuoteKeyboardWizard::Visible() { return SmartKB != nullptr && SmartKB->Visible(); }

HWND QuoteKeyboardWizard::Window() { return SmartKB != nullptr ? SmartKB->Handle() : nullptr; }

HWND QuoteKeyboardWizard::EditWindow() { return SmartKB != nullptr ? SmartKB->Edit1->Handle() : nullptr; }

SIZE QuoteKeyboardWizard::Size() {
  if (SmartKB == nullptr) return IKeyboardWizard::Size();
  return SIZE{SmartKB->Width(), SmartKB->Height()};
}

void QuoteKeyboardWizard::Place(int left, int top) {
  if (SmartKB == nullptr) return;
  SmartKB->SetLeft(left);
  SmartKB->SetTop(top);
}

void QuoteKeyboardWizard::ClearEdit() {
  if (SmartKB != nullptr) SmartKB->Edit1->SetText("");
}

void QuoteKeyboardWizard::ShowModal() {
  if (SmartKB == nullptr) return;
  // The results are cleared so that a cancelled run does not report the choice of the run before.
  SmartKB->accepted = 0;
  SmartKB->resultCode = 0;
  SmartKB->resultKind = 0;
  SmartKB->resultIndex = 0;
  // The caller's attributes are the starting point: Accept changes only the instrument or the
  // first pane name, and the rest comes back as it went in.
  SmartKB->attributes = result.attributes;
  SmartKB->ShowModal();
  result.accepted = SmartKB->accepted != 0;
  result.resultCode = SmartKB->resultCode;
  result.candidateKind = SmartKB->resultKind;
  result.index = SmartKB->resultIndex;
  result.attributes = SmartKB->attributes;
}

void AddKeyboardWizardServices(FrameServices &services) {
  // The factory captures nothing and gives the new wizard to the caller, whose unique_ptr then
  // decides how long the shared form lives.
  services.keyboardWizard = [](IMainFrame &) -> std::unique_ptr<IKeyboardWizard> {
    return std::make_unique<QuoteKeyboardWizard>();
  };
}
