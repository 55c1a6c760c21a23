// TCustomEdit, TEdit, TMemo.
#include "forms/TEdit.h"

#include <algorithm>

#include "forms/FormsInternal.h"
#include "platform/Controls.h"
#include "platform/Gbk.h"

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent *AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetControlStyle(csClickEvents | csSetCaption | csDoubleClicks);
  SetCursor(crIBeam);
}

// Turns the current field values into window styles. This runs when a window is made, so a setter
// for one of these values must either recreate the window or send a message that changes the live
// one.
void TCustomEdit::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_EDIT);
  p.Style &= ~WS_CLIPCHILDREN;
  p.Style |= ES_AUTOHSCROLL | ES_LEFT;
  if (passwordChar_) p.Style |= ES_PASSWORD;
  if (readOnly_) p.Style |= ES_READONLY;
  if (numbersOnly_) p.Style |= ES_NUMBER;
  if (charCase_ == ecUpperCase) p.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) p.Style |= ES_LOWERCASE;
  if (!hideSelection_) p.Style |= ES_NOHIDESEL;
  if (borderStyle_ == ebsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// The text limit, the password character and the modified flag have no style bits. A new window
// starts without them, so they are sent again after each creation.
void TCustomEdit::CreateWindowDone() {
  HWND h = Handle();
  SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  if (passwordChar_) SendMessage(h, EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
  SendMessage(h, EM_SETMODIFY, modified_, 0);
}

void TCustomEdit::SetMaxLength(int value) {
  // A negative limit becomes 0, which means no limit.
  value = std::max(0, value);
  if (maxLength_ == value) return;
  maxLength_ = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetPasswordChar(char value) {
  if (passwordChar_ == value) return;
  // ES_PASSWORD is set at creation, so going from no character to one, or back, needs a new
  // window. From '*' to '#' both are nonzero and a message is enough.
  const bool styleChanges = (passwordChar_ == 0) != (value == 0);
  passwordChar_ = value;
  if (!HandleAllocated()) return;
  if (styleChanges) {
    RecreateWnd();
    return;
  }
  SendMessage(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(value), 0);
  Invalidate();
}

void TCustomEdit::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  // This style can be switched on a live window. The field is kept so that CreateParams repeats it
  // in a later one.
  if (HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, value, 0);
}

// Forms the whole body of a setter: its return leaves the setter itself when the value is
// unchanged, which avoids a needless new window.
#define EDIT_STYLE_SETTER(field, value) \
  if ((field) == (value)) return;       \
  (field) = (value);                    \
  RecreateWnd();

void TCustomEdit::SetNumbersOnly(bool value) { EDIT_STYLE_SETTER(numbersOnly_, value) }
void TCustomEdit::SetCharCase(TEditCharCase value) { EDIT_STYLE_SETTER(charCase_, value) }
void TCustomEdit::SetBorderStyle(TEditBorderStyle value) { EDIT_STYLE_SETTER(borderStyle_, value) }
void TCustomEdit::SetHideSelection(bool value) { EDIT_STYLE_SETTER(hideSelection_, value) }

bool TCustomEdit::Modified() {
  // While a window exists it holds the flag, since typing changes it there. The field is a copy
  // that answers when there is no window.
  if (HandleAllocated()) modified_ = SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return modified_;
}

void TCustomEdit::SetModified(bool value) {
  modified_ = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETMODIFY, value, 0);
}

void TCustomEdit::SetText(const std::string &text) {
  // EM_LIMITTEXT restrains only what the user enters, so text set by the program is cut here. With
  // a limit of 5, three two-byte characters (6 bytes) are cut to 4 bytes.
  if (maxLength_ > 0 && text.size() > static_cast<size_t>(maxLength_)) {
    TWinControl::SetText(text.substr(0, platform::GbkSafeLength(text, static_cast<size_t>(maxLength_))));
    return;
  }
  TWinControl::SetText(text);
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return 0;
  DWORD start = 0, end = 0;
  // The ends are read through pointers because the message's return value packs them into 16 bits
  // each.
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return 0;
  DWORD start = 0, end = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end) - static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int value) {
  // Equal start and end leave an empty selection, the caret. EM_SETSEL does not scroll, so the
  // caret is brought into view separately.
  SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(value), value);
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TCustomEdit::SetSelLength(int value) {
  const int start = SelStart();
  // The message takes an end position, not a length: start 3 with value 4 selects bytes 3 up to,
  // but not including, 7.
  SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + value);
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

std::string TCustomEdit::SelText() {
  const int start = SelStart(), length = SelLength();
  const std::string text = Text();
  // The start is checked against the text because substr throws when it lies past the end. A
  // length that runs too far is simply cut by substr.
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= text.size()) return std::string();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const std::string &text) {
  // With nothing selected the text goes in at the caret. The 0 means that the replacement cannot
  // be undone.
  SendMessage(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { SendMessage(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessage(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(Handle(), WM_PASTE, 0, 0); }
bool TCustomEdit::CanUndo() { return HandleAllocated() && SendMessage(Handle(), EM_CANUNDO, 0, 0) != 0; }
void TCustomEdit::Undo() { SendMessage(Handle(), EM_UNDO, 0, 0); }

void TCustomEdit::Change() { Fire(OnChange, this); }

void TCustomEdit::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == EN_CHANGE) Change();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The press gives the focus (entering the edit) and then places the caret.
      TAliveGuard alive(this);
      // CM_ENTER arrives inside the inherited call when the press brings the focus, and finds this
      // flag set. A handler may free the edit during that call, so the flag is cleared only if the
      // object is still alive.
      pressing_ = true;
      TWinControl::Dispatch(m);
      if (alive.Alive()) pressing_ = false;
      return;
    }
    case CM_ENTER:
      // The multi-line style is read from the window, which keeps memos out of this. The message
      // still goes on to the base class.
      if (autoSelect_ && !pressing_ && HandleAllocated() &&
          !(GetWindowLongPtr(Handle(), GWL_STYLE) & ES_MULTILINE))
        SelectAll();
      break;
    default:
      break;
  }
  TWinControl::Dispatch(m);
}

// ---- TMemo ----

namespace {

// The memo's lines, read from and written into its text.
class TMemoStrings : public TStrings {
 public:
  // Holds no lines of its own: Count and Get split the whole text at each call, so a long loop
  // over them is costly.
  explicit TMemoStrings(TMemo *memo) : memo_(memo) {}

  int Count() const override { return static_cast<int>(Lines().size()); }
  std::string Get(int index) const override {
    const std::vector<std::string> lines = Lines();
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(index)] : std::string();
  }
  void Put(int index, const std::string &text) override {
    std::vector<std::string> lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) return;
    lines[static_cast<size_t>(index)] = text;
    Store(lines);
  }
  void Insert(int index, const std::string &text) override {
    std::vector<std::string> lines = Lines();
    // An index equal to the count is allowed and appends, unlike in Put and Delete. Other indexes
    // outside the range are ignored.
    if (index < 0 || index > static_cast<int>(lines.size())) return;
    lines.insert(lines.begin() + index, text);
    Store(lines);
  }
  void Delete(int index) override {
    std::vector<std::string> lines = Lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) return;
    lines.erase(lines.begin() + index);
    Store(lines);
  }
  void Clear() override { memo_->SetText(std::string()); }
  void SetText(const std::string &text) override { memo_->SetText(text); }

 private:
  std::vector<std::string> Lines() const {
    const std::string text = memo_->Text();
    std::vector<std::string> lines = forms::SplitLines(text);
    // A final line break opens one more, empty line. "a\r\n" becomes "a" and "", which Store joins
    // into "a\r\n" again.
    if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) lines.push_back(std::string());
    // Empty text counts as no lines, so Count is 0 after Clear.
    if (lines.size() == 1 && lines[0].empty() && text.empty()) lines.clear();
    return lines;
  }
  void Store(const std::vector<std::string> &lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Breaks go between lines, with none after the last.
      if (i) text += "\r\n";
      text += lines[i];
    }
    // The memo's SetText applies MaxLength, so lines beyond the limit are cut off.
    memo_->SetText(text);
  }

  TMemo *memo_;
};

}  // namespace

TMemo::TMemo(TComponent *AOwner) : TCustomEdit(AOwner), lines_(new TMemoStrings(this)) { SetBounds(0, 0, 185, 89); }

TMemo::~TMemo() {
  BeginDestroy();
  // The memo owns this object, so a pointer taken from Lines() ends with it.
  delete lines_;
}

void TMemo::CreateParams(TCreateParams &p) {
  TCustomEdit::CreateParams(p);
  p.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
  // The base class always sets ES_AUTOHSCROLL, and a multi-line edit wraps only without it.
  if (wordWrap_) p.Style &= ~ES_AUTOHSCROLL;
  if (wantReturns_) p.Style |= ES_WANTRETURN;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) p.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) p.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle value) {
  if (scrollBars_ == value) return;
  scrollBars_ = value;
  RecreateWnd();
}

void TMemo::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  RecreateWnd();
}

// Counts lines as displayed, so a wrapped line counts more than once. An empty memo gives 1 here
// but 0 from Lines()->Count().
int TMemo::LineCount() { return static_cast<int>(SendMessage(Handle(), EM_GETLINECOUNT, 0, 0)); }

void TMemo::Dispatch(TMessage &m) {
  if (m.Msg == WM_GETDLGCODE) {
    // The inherited answer must come first, because the bits below are corrected in its result.
    TCustomEdit::Dispatch(m);
    if (wantTabs_)
      m.Result |= DLGC_WANTTAB;
    else
      m.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
    // A multi-line edit asks for all keys, which would keep Enter from the default button.
    if (!wantReturns_) m.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    return;
  }
  TCustomEdit::Dispatch(m);
}
