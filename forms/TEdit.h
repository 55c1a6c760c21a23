// Edits over the standard "EDIT" window class: TEdit (one line) and TMemo (several lines,
// Lines as a TStrings). MaxLength counts bytes and never cuts a GBK character, whether the
// text is typed, pasted or set; PasswordChar hides the text; NumbersOnly takes digits
// only; ReadOnly; the caret and the selection (SelStart, SelLength, SelText); OnChange on
// every change of the text (EN_CHANGE). AutoSelect (on by default): a single-line edit that
// the keyboard gives the focus (Tab, Shift+Tab, a mnemonic, a program's SetFocus) selects
// its whole text, so that typing replaces it; a click places the caret instead.
#pragma once

#include <string>

#include "forms/TStringList.h"
#include "forms/TWinControl.h"
#include "platform/Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TEditBorderStyle { ebsNone, ebsSingle };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent *AOwner);

  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  TEditBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TEditBorderStyle value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool Modified();
  void SetModified(bool value);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }

  // Cuts a text that passes MaxLength back to the last whole character.
  void SetText(const std::string &text) override;

  // The selection in bytes.
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  std::string SelText();
  // Replaces the selection (MaxLength holds).
  void SetSelText(const std::string &text);
  void SelectAll();
  void ClearSelection();
  void Clear() { SetText(std::string()); }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanUndo();
  void Undo();

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  virtual void Change();

 private:
  int maxLength_ = 0;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool numbersOnly_ = false;
  TEditCharCase charCase_ = ecNormal;
  TEditBorderStyle borderStyle_ = ebsSingle;
  bool hideSelection_ = true;
  bool modified_ = false;
  bool autoSelect_ = true;
  // A press of the left button is being handled: the focus it brings places the caret.
  bool pressing_ = false;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent *AOwner) : TCustomEdit(AOwner) {}
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent *AOwner);
  ~TMemo() override;

  // The lines of the text (changes go into the window at once).
  TStrings *Lines() { return lines_; }
  void SetLines(TStrings *lines) { lines_->Assign(lines); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // Enter inserts a line break (else it goes to the default button); Tab a tab character
  // (else it moves the focus).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  int LineCount();

  void Dispatch(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;

 private:
  TStrings *lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};
