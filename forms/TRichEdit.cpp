// TRichEdit.
#include "forms/TRichEdit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/FormsInternal.h"
#include "platform/Gbk.h"

namespace {

// Character positions of the paragraphs of a text (a GBK character and a paragraph break
// count one each): starts[i] is where paragraph i begins, lengths[i] its characters.
struct ParagraphMap {
  std::vector<int> starts;
  std::vector<int> lengths;
  // The text without its break. The three vectors have the same length, and all are empty for an
  // empty text.
  std::vector<std::string> texts;
};

// Walks the bytes but counts characters. "\r\n", "\r" and "\n" are each one break and take one
// position, so "ab\r\ncd" gives starts 0 and 3 and lengths 2 and 2. A break at the end leaves an
// empty last paragraph: "ab\r" has a second one at 3 with length 0.
ParagraphMap MapParagraphs(const std::string &text) {
  ParagraphMap m;
  if (text.empty()) return m;
  int cp = 0, start = 0;
  std::string cur;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r' || text[i] == '\n') {
      m.starts.push_back(start);
      m.lengths.push_back(cp - start);
      m.texts.push_back(cur);
      cur.clear();
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = ++cp;
      continue;
    }
    // Takes a double-byte character whole, so cp goes up by one for its two bytes.
    const size_t n = platform::GbkCharLength(text, i);
    cur.append(text, i, n);
    i += n;
    ++cp;
  }
  m.starts.push_back(start);
  m.lengths.push_back(cp - start);
  m.texts.push_back(cur);
  return m;
}

// The paragraphs of a rich edit: each change replaces one paragraph's characters through
// the selection, so the others keep their formatting.
class TRichEditStrings : public TStrings {
 public:
  explicit TRichEditStrings(TRichEdit *edit) : edit_(edit) {}

  // Each call maps the control's whole text afresh. Nothing is cached, so typing in the control is
  // seen at once, but a loop over Get repeats the full walk for each paragraph.
  int Count() const override { return static_cast<int>(Map().texts.size()); }
  std::string Get(int index) const override {
    const ParagraphMap m = Map();
    return index >= 0 && index < static_cast<int>(m.texts.size()) ? m.texts[static_cast<size_t>(index)] : std::string();
  }
  void Put(int index, const std::string &text) override {
    const ParagraphMap m = Map();
    if (index < 0 || index >= static_cast<int>(m.texts.size())) return;
    // The range stops before the break, so the paragraph stays separate from the next one.
    Replace(m.starts[static_cast<size_t>(index)], m.starts[static_cast<size_t>(index)] + m.lengths[static_cast<size_t>(index)],
            OneLine(text));
  }
  void Insert(int index, const std::string &text) override {
    const ParagraphMap m = Map();
    const int count = static_cast<int>(m.texts.size());
    if (index < 0 || index > count) return;
    if (count == 0) {
      // An empty text has no paragraph to be set apart from, so no break is written.
      Replace(0, 0, OneLine(text));
    } else if (index == count) {
      // The last paragraph has no break after it, so the new one brings its own in front: adding
      // "cd" to "ab" puts "\rcd" at 2.
      const int end = m.starts.back() + m.lengths.back();
      Replace(end, end, "\r" + OneLine(text));
    } else {
      // Here the break follows the new text and pushes the old paragraph down: "x" at index 1 of
      // "ab\rcd" goes in at 3 as "x\r".
      const int at = m.starts[static_cast<size_t>(index)];
      Replace(at, at, OneLine(text) + "\r");
    }
  }
  void Delete(int index) override {
    const ParagraphMap m = Map();
    const int count = static_cast<int>(m.texts.size());
    if (index < 0 || index >= count) return;
    const int start = m.starts[static_cast<size_t>(index)];
    // A paragraph goes together with the break after it; the last one takes the break before it
    // instead, so no empty paragraph is left. In "ab\rcd", index 0 removes 0 to 3 and index 1
    // removes 2 to 5. The max covers a sole paragraph, which has no break before it.
    if (index + 1 < count)
      Replace(start, m.starts[static_cast<size_t>(index) + 1], std::string());
    else
      Replace(std::max(0, start - 1), start + m.lengths[static_cast<size_t>(index)], std::string());
  }
  void Clear() override { edit_->SetText(std::string()); }
  void SetText(const std::string &text) override { edit_->SetText(text); }

 private:
  ParagraphMap Map() const { return MapParagraphs(edit_->Text()); }
  // Doesn't remove breaks: a text that holds them still makes several paragraphs.
  static std::string OneLine(const std::string &text) {
    std::string t = text;
    for (char &c : t)
      if (c == '\n') c = '\r';
    return t;
  }
  // Works through the control's own selection, so whatever was selected before is lost. The zero
  // WPARAM of EM_REPLACESEL keeps the change out of the undo list.
  void Replace(int start, int end, const std::string &text) {
    HWND h = edit_->Handle();
    CHARRANGE r{start, end};
    SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  TRichEdit *edit_;
};

}  // namespace

// ---- TParaAttributes ----

TAlignment TParaAttributes::Alignment() const {
  PARAFORMAT pf{};
  pf.cbSize = sizeof(pf);
  SendMessage(edit_->Handle(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  return pf.wAlignment == PFA_CENTER ? taCenter : pf.wAlignment == PFA_RIGHT ? taRightJustify : taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment value) {
  PARAFORMAT pf{};
  pf.cbSize = sizeof(pf);
  // The mask limits the change to alignment; the zeroed indents and tabs in pf are not applied.
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = value == taCenter ? PFA_CENTER : value == taRightJustify ? PFA_RIGHT : PFA_LEFT;
  SendMessage(edit_->Handle(), EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
}

// ---- TRichEdit ----

TRichEdit::TRichEdit(TComponent *AOwner) : TMemo(AOwner), lines_(new TRichEditStrings(this)), paragraph_(this) {
  // The window class shows the I-beam, and the hand over links.
  SetCursor(crDefault);
}

TRichEdit::~TRichEdit() {
  // Runs before lines_, which this class owns, is deleted.
  BeginDestroy();
  delete lines_;
}

void TRichEdit::CreateParams(TCreateParams &p) {
  TMemo::CreateParams(p);
  CreateSubClass(p, RICHEDIT_CLASS);
}

// These settings live in the window, not in the object, so each new window has to be given them
// again.
void TRichEdit::CreateWindowDone() {
  TMemo::CreateWindowDone();
  HWND h = Handle();
  // With no MaxLength set, the limit is raised to nearly the largest int, in place of the
  // control's own default.
  SendMessage(h, EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0x7FFFFFF0);
  // A rich edit sends only the notices named in its mask; without these bits Dispatch would see no
  // selection or protection notices.
  SendMessage(h, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_PROTECTED);
  ApplyFont();
  ApplyColor();
}

// Only the text colour is sent, as the default format. Without a window there is nothing to do
// yet, since CreateWindowDone calls this again.
void TRichEdit::ApplyFont() {
  if (!HandleAllocated()) return;
  CHARFORMAT cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_COLOR;
  cf.crTextColor = ColorToRGB(Font()->Color());
  SendMessage(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}

void TRichEdit::ApplyColor() {
  if (HandleAllocated()) SendMessage(Handle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TRichEdit::SetText(const std::string &text) {
  // Streaming needs a window; without one, or with PlainText off, the text takes the memo's route
  // below.
  if (plainText_ && HandleAllocated()) {
    // Through a stream read as plain text, so that RTF stays as it is.
    struct Source {
      const std::string *text;
      size_t at;
    } src{&text, 0};
    EDITSTREAM es{};
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&src);
    // Captures nothing, so it can serve as a plain function pointer; its state comes in through
    // the cookie. src may live on the stack because SendMessage returns only when the stream has
    // been read.
    es.pfnCallback = [](DWORD_PTR cookie, BYTE *buffer, LONG bytes, LONG *done) -> DWORD {
      auto *s = reinterpret_cast<Source *>(cookie);
      // Hands out the smaller of the buffer and the rest. 10000 bytes through a 4096-byte buffer
      // go as 4096, 4096 and 1808; a count of 0 then ends the stream.
      const size_t n = std::min(static_cast<size_t>(std::max<LONG>(bytes, 0)), s->text->size() - s->at);
      std::memcpy(buffer, s->text->data() + s->at, n);
      s->at += n;
      *done = static_cast<LONG>(n);
      return 0;
    };
    SendMessage(Handle(), EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&es));
    // This path skips TMemo::SetText, so the change is announced here.
    Perform(CM_TEXTCHANGED);
    return;
  }
  TMemo::SetText(text);
}

std::string TRichEdit::SelText() {
  if (!HandleAllocated()) return std::string();
  CHARRANGE r{0, 0};
  SendMessage(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  return TextRange(r.cpMin, r.cpMax);
}

int TRichEdit::GetTextLen() {
  // Counts characters instead of bytes, in step with the positions in ParagraphMap.
  GETTEXTLENGTHEX g{GTL_NUMCHARS, 0};
  return static_cast<int>(SendMessage(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
}

std::string TRichEdit::TextRange(int start, int end) {
  if (end < start) return std::string();
  const std::string all = Text();  // enough room: a character takes at most two bytes
  // EM_GETTEXTRANGE is not told the buffer's size, so the buffer must hold the longest possible
  // answer and its closing null.
  std::string buf(all.size() + 1, '\0');
  TEXTRANGE tr{CHARRANGE{start, end}, buf.data()};
  const LRESULT n = SendMessage(Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
  // Cuts the buffer to the bytes really copied, dropping the null and the unused rest.
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(all.size()))));
  return buf;
}

void TRichEdit::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CM_FONTCHANGED:
      // The base class handles the change first; the rich edit's own colour message follows.
      TMemo::Dispatch(m);
      ApplyFont();
      return;
    case CM_COLORCHANGED:
      TMemo::Dispatch(m);
      ApplyColor();
      return;
    case CN_NOTIFY: {
      const auto *hdr = reinterpret_cast<const NMHDR *>(m.LParam);
      if (!hdr) break;
      if (hdr->code == EN_PROTECTED) {
        const auto *ep = reinterpret_cast<const ENPROTECTED *>(m.LParam);
        // Starts as a refusal, so protected text stays unchanged when there is no handler or the
        // handler leaves it alone. A nonzero result tells the control to refuse.
        bool allow = false;
        if (OnProtectChange) OnProtectChange(this, ep->chrg.cpMin, ep->chrg.cpMax, allow);
        m.Result = allow ? 0 : 1;
        return;
      }
      if (hdr->code == EN_SELCHANGE) {
        Fire(OnSelectionChange, this);
        m.Result = 0;
        return;
      }
      // Other notices go on to TMemo.
      break;
    }
    default:
      break;
  }
  TMemo::Dispatch(m);
}
