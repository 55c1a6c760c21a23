// TRichEdit: the memo of formatted text over the standard "RichEdit20A" window class.
//
// Lines are the paragraphs: LoadFromFile reads rich text (RTF, formatting only: objects,
// pictures and fields' instructions are skipped) or plain GBK text; Add, Insert, Delete and
// Put change one paragraph and keep the formatting of the others. Font is the control's
// default format (face, size, style and colour); Paragraph the alignment of the paragraphs
// the selection touches. Positions (SelStart, SelLength) count characters, a double-byte
// character as one and a paragraph break as one.
//
// The control's notices arrive as OnChange (EN_CHANGE), OnSelectionChange (EN_SELCHANGE)
// and OnProtectChange (EN_PROTECTED: a change of protected text is refused unless the
// handler allows it). Link notices (EN_LINK, after EM_AUTOURLDETECT and ENM_LINK) go to
// the parent window as WM_NOTIFY.
#pragma once

#include <functional>
#include <string>

#include "forms/TEdit.h"
#include "forms/TPanel.h"
#include "platform/RichEdit.h"

class TRichEdit;

// The alignment of the paragraphs that the selection touches.
class TParaAttributes {
 public:
  explicit TParaAttributes(TRichEdit *edit) : edit_(edit) {}
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);

 private:
  TRichEdit *edit_;
};

using TRichEditProtectChange =
    std::function<void(TObject *Sender, int StartPos, int EndPos, bool &AllowChange)>;

class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TComponent *AOwner);
  ~TRichEdit() override;

  // The paragraphs.
  TStrings *Lines() { return lines_; }
  TParaAttributes *Paragraph() { return &paragraph_; }
  // True: LoadFromFile and Text take RTF as plain text too.
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool value) { plainText_ = value; }

  // The selection in characters; SelText is its text (paragraph breaks as "\r").
  std::string SelText();
  // Characters of the text (a paragraph break counts one).
  int GetTextLen();
  // The text of a character range (EM_GETTEXTRANGE).
  std::string TextRange(int start, int end);

  void SetText(const std::string &text) override;
  void Dispatch(TMessage &message) override;

  TRichEditProtectChange OnProtectChange;
  TNotifyEvent OnSelectionChange;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;

 private:
  void ApplyFont();
  void ApplyColor();

  TStrings *lines_;
  TParaAttributes paragraph_;
  bool plainText_ = false;
};
