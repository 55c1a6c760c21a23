/*
 * Shows a list box or a text pane in the same area, one at a time, and moves the keyboard focus
 * between them. MakeListAndText has to run before the methods that show, focus, print or style the
 * controls, since these use both pointers unchecked. Both controls take their font from entry 1 of
 * the shared font table, enlarged by the view's font step.
 */
#include "quoteviews/ListTextView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Window.h"
#include "quoteviews/TextPane.h"

// Only the address of the last press time is kept, so the caller's variable has to outlive the
// view.
TListTextView::TListTextView(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                             DWORD *lastPress)
    : TChildView(owner, place, givenHistory, data, nullptr), lastPress_(lastPress) {}

TListBox *TListTextView::MakeListAndText(const char *listName) {
  list_ = new TListBox(this);
  list_->SetName(listName);
  list_->SetParent(this);
  list_->SetBorderStyle(ebsNone);
  // The owner-drawn style is what makes the list call DrawListLine for its rows.
  list_->SetStyle(lbOwnerDrawFixed);
  list_->OnDrawItem = Method(this, &TListTextView::DrawListLine);
  list_->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) { PressTakesKeys(this, list_); };
  RichEdit1 = MakeTextPane(this);
  RichEdit1->SetVisible(false);
  RichEdit1->OnKeyDown = Method(this, &TListTextView::RichEdit1KeyDown);
  RichEdit1->OnMouseDown = Method(this, &TListTextView::RichEdit1MouseDown);
  OnActivate = Method(this, &TListTextView::FocusShown);
  // A press on the view's own ground activates it and then hands the focus to the control that is
  // showing.
  OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) {
    MakeActive();
    FocusShown(this);
  };
  return list_;
}

// Without a page the global main frame stands in.
IMainFrame *TListTextView::Frame() const { return page != nullptr ? &page->Frame() : MFrame; }

void TListTextView::ShowList() {
  RichEdit1->SetVisible(false);
  list_->SetVisible(true);
}

void TListTextView::ShowText() {
  list_->SetVisible(false);
  RichEdit1->SetVisible(true);
}

// The focus moves only when the list, its window and the view are all there; otherwise the call
// does nothing.
void TListTextView::FocusList() {
  if (list_->Visible() && list_->HandleAllocated() && Visible()) list_->SetFocus();
}

void TListTextView::FocusText() {
  if (RichEdit1->Visible() && RichEdit1->HandleAllocated() && Visible()) RichEdit1->SetFocus();
}

// The list has to be visible first, or FocusList would do nothing.
void TListTextView::BackToList() {
  ShowList();
  FocusList();
}

void TListTextView::PostBack() {
  // Posted, not sent, so the current handler finishes before the page reacts. The inner cast fixes
  // which base class the address refers to; the receiver has to convert it back to that same type.
  if (page != nullptr) PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
}

void TListTextView::RichEdit1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    BackToList();
    // A zero key marks the press as used, so the pane does not act on it as well.
    key = 0;
  }
}

void TListTextView::RichEdit1MouseDown(TObject *, TMouseButton button, TShiftState, int, int) {
  PressTakesKeys(this, RichEdit1);
  // The press time is consulted only for the left button; other buttons just take the focus.
  if (button == mbLeft && SecondPressGoesBack(*lastPress_)) BackToList();
}

void TListTextView::FocusShown(TObject *) {
  if (list_->Visible()) {
    if (list_->HandleAllocated()) list_->SetFocus();
  } else if (RichEdit1->HandleAllocated()) {
    RichEdit1->SetFocus();
  }
}

void TListTextView::PrintShown(const char *title) {
  if (RichEdit1->Visible()) {
    PrintTextLines(title, TextPaneLines(RichEdit1));
    return;
  }
  std::vector<std::string> shown;
  // Prints from the first row in view to the end of the list, not only the rows on screen; a
  // negative top index counts as 0.
  for (int i = std::max(0, list_->TopIndex()); i < list_->Items()->Count(); ++i) shown.push_back(list_->Items()->Strings(i));
  PrintTextLines(title, shown, true);
}

// Returns true when the notice was dealt with, even if nothing changed, such as a font step
// already at its limit of 0 or 10.
bool TListTextView::PaneNotify(int code, DWORD param, int extraHeight) {
  if (code == kNotifyTimer) {
    // Acts like the Page Down key in the text pane; a visible list ignores the timer.
    if (param == kTimerNextPage && RichEdit1->Visible()) PostMessage(RichEdit1->Handle(), WM_KEYDOWN, VK_NEXT, 0);
    return true;
  }
  if (code != 15) return false;
  // The unsigned parameter carries a signed step, so it is converted before its sign is tested.
  const int step = static_cast<int>(param);
  if (step > 0 && fontStep < 10) {
    ++fontStep;
  } else if (step < 0 && fontStep > 0) {
    --fontStep;
  } else {
    return true;
  }
  // Step 1 gives the table's own size: size 12 with step 3 gives 14. The result never drops below
  // 1.
  const int size = std::max(1, FontTable[1].size + fontStep - 1);
  for (TFont *font : {RichEdit1->Font(), list_->Font(), list_->Canvas()->Font()}) font->SetSize(size);
  // Measured after the canvas font got its new size, or the rows would keep the height of the old
  // one.
  list_->SetItemHeight(FontTextHeight(list_->Canvas()->Font(), "证") + extraHeight);
  return true;
}

// Uses the same size formula as PaneNotify, so a chosen step survives new fonts. The row height is
// not changed here.
void TListTextView::ApplyPaneFonts(COLORREF listColour, COLORREF textColour) {
  const FONTITEM &f = FontTable[1];
  const int size = std::max(1, f.size + fontStep - 1);
  for (TFont *font : {RichEdit1->Font(), list_->Font(), list_->Canvas()->Font()}) {
    font->SetCharset(DEFAULT_CHARSET);
    font->SetName(f.face);
    font->SetSize(size);
    font->SetColor(static_cast<TColor>(listColour));
  }
  // Has to follow the loop, which gave the pane the list's colour too.
  RichEdit1->Font()->SetColor(static_cast<TColor>(textColour));
  RichEdit1->SetColor(static_cast<TColor>(ColorTable[26]));
  list_->SetColor(static_cast<TColor>(ColorTable[26]));
}

void TListTextView::DrawListLine(TWinControl *, int index, RECT rect, TOwnerDrawState state) {
  TCanvas *canvas = list_->Canvas();
  const bool selected = (state & odSelected) != 0;
  // The list's own two colours, the selected line inverted; the canvas comes with the
  // system's selection colours, which are not the view's.
  const COLORREF back = ColorTable[26];
  const COLORREF fore = ColorToRGB(list_->Font()->Color());
  canvas->Brush()->SetColor(static_cast<TColor>(selected ? fore : back));
  // Fills the row even when the index has no item, so no old pixels remain.
  canvas->FillRect(rect);
  canvas->Font()->SetColor(static_cast<TColor>(selected ? back : fore));
  if (index >= 0 && index < list_->Items()->Count()) {
    // Through the canvas, which selects its font and colour into the item's DC; the text's
    // ground is the line's.
    RECT r = rect;
    // DT_NOPREFIX keeps "&" in a line as a plain character.
    canvas->DrawText(list_->Items()->Strings(index), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  }
  // Takes the inverted colour of a selected line back out of the canvas.
  canvas->Font()->SetColor(static_cast<TColor>(fore));
}

void TListTextView::PlacePane(int top) {
  const int width = ClientWidth();
  // A view lower than its header gives height 0, not a negative one.
  const int h = std::max(0, ClientHeight() - top);
  list_->SetBounds(0, top, width, h);
  RichEdit1->SetBounds(8, top, std::max(0, width - 8), h);
}

void TListTextView::WndProc(TMessage &message) {
  // A handled link notice stops here and does not reach the base class.
  if (message.Msg == WM_NOTIFY && HandleTextLinkNotice(message, RichEdit1, Handle())) return;
  TChildView::WndProc(message);
  // A size message can arrive before the controls exist; the layout runs after the base class has
  // handled the new size.
  if (message.Msg == WM_SIZE && RichEdit1 != nullptr) LayoutView();
}
