// The standard controls as the class library wraps them: an owner-drawn check box still
// toggles, radio buttons are exclusive with CM_CHANGED and CM_TABSTOPCHANGED sent, a push
// button on a white panel gets a white WM_CTLCOLORBTN brush, MaxLength keeps whole GBK
// characters, the scroll bar's codes from its arrows, trough and thumb, the up-down and its
// associated edit.
#include "forms/tests/FormsTestSupport.h"
#include "forms/tests/StdTestSupport.h"

namespace {

using StdControls = FormsTest;

// The form has no border, so its client area is the whole 320 by 240 and the controls' coordinates
// count from its corner. Each test deletes the form at its end.
TForm *ControlHostForm() {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(40, 40, 320, 240);
  return f;
}

// The form owns the new control, while the parent decides where it sits; the two differ for a
// control on a panel. The parent is set before the bounds, so x and y are meant in that parent's
// client area.
template <class T>
T *Put(TForm *f, TWinControl *parent, int x, int y, int w, int h) {
  auto *c = new T(f);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

// A check box that makes its window owner-drawn in WM_CREATE, as the control pack does.
class TOwnerCheck : public TCheckBox {
 public:
  explicit TOwnerCheck(TComponent *owner) : TCheckBox(owner) {}
  int drawItems = 0;
  // The style is changed before the inherited handler runs, so the class library's own WM_CREATE
  // handling already meets an owner-drawn button. Draw requests are counted on the way through and
  // still passed on.
  void WndProc(TMessage &m) override {
    if (m.Msg == WM_CREATE) {
      // At WM_CREATE LParam points to the CREATESTRUCT holding the style the window was made with.
      // The low five bits, which include the button kind, are cleared before BS_OWNERDRAW goes in:
      // BS_AUTOCHECKBOX is 3, and 3 & ~0x1F leaves 0, so the kind becomes 0x0B alone instead of a
      // mix of both.
      auto *cs = reinterpret_cast<CREATESTRUCT *>(m.LParam);
      SetWindowLong(Handle(), GWL_STYLE, static_cast<LONG>((cs->style & ~0x1F) | BS_OWNERDRAW));
    }
    if (m.Msg == CN_DRAWITEM) ++drawItems;
    TCheckBox::WndProc(m);
  }
};

TEST_F(StdControls, OwnerDrawnCheckBoxStillToggles) {
  TForm *f = ControlHostForm();
  auto *box = Put<TOwnerCheck>(f, f, 10, 10, 100, 20);
  int clicks = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  f->Show();
  driver_.Pump();
  // The automatic kind is gone from the style by now, so the toggling checked below cannot come
  // from reading BS_AUTOCHECKBOX there.
  EXPECT_EQ(GetWindowLongPtr(box->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_GT(box->drawItems, 0);  // WM_DRAWITEM reflected as 0xBC2B
  driver_.Click(box);
  EXPECT_TRUE(box->Checked());
  driver_.Click(box);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);
  EXPECT_NE(SendMessage(box->Handle(), BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
  delete f;
}

// Logs three kinds of notice in the order they arrive, each before the inherited handler acts on
// it; all messages are passed on.
class TLoggedRadio : public TRadioButton {
 public:
  explicit TLoggedRadio(TComponent *owner) : TRadioButton(owner) {}
  std::vector<UINT> notices;
  void WndProc(TMessage &m) override {
    if (m.Msg == CM_CHANGED || m.Msg == CM_TABSTOPCHANGED || m.Msg == CM_ENABLEDCHANGED) notices.push_back(m.Msg);
    TRadioButton::WndProc(m);
  }
};

TEST_F(StdControls, RadioButtonsAreExclusiveAndSendTheirNotices) {
  TForm *f = ControlHostForm();
  auto *r1 = Put<TLoggedRadio>(f, f, 10, 10, 80, 17);
  auto *r2 = Put<TLoggedRadio>(f, f, 10, 30, 80, 17);
  auto *r3 = Put<TLoggedRadio>(f, f, 10, 50, 80, 17);
  auto *panel = Put<TPanel>(f, f, 150, 10, 100, 60);
  auto *other = Put<TLoggedRadio>(f, panel, 5, 5, 80, 17);  // another parent: another group
  other->SetChecked(true);
  r1->SetChecked(true);
  f->Show();
  driver_.Pump();
  // Checking r1 during the setup may have logged notices of its own; the exact comparison for r1
  // below needs a log that starts at the click.
  r1->notices.clear();
  driver_.Click(r2);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  EXPECT_FALSE(r3->Checked());
  EXPECT_TRUE(other->Checked());
  // 0xB037 is CM_CHANGED and 0xB028 is CM_TABSTOPCHANGED. Written as numbers, they also fail the
  // test if the constants themselves change.
  EXPECT_NE(std::find(r2->notices.begin(), r2->notices.end(), 0xB037u), r2->notices.end());
  EXPECT_NE(std::find(r2->notices.begin(), r2->notices.end(), 0xB028u), r2->notices.end());
  EXPECT_EQ(r1->notices, (std::vector<UINT>{0xB028u}));  // out: its tab stop goes
  EXPECT_TRUE(r2->TabStop());
  EXPECT_FALSE(r1->TabStop());
  EXPECT_EQ(SendMessage(r2->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(r1->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The arrow keys move among them and choose.
  driver_.PressKey("Down");
  // Focus was on r2 after the click, so Down reaches r3. The next Down wraps round to r1 and does
  // not enter the panel's group.
  EXPECT_EQ(driver_.FocusedControl(), r3);
  EXPECT_TRUE(r3->Checked());
  driver_.PressKey("Down");
  EXPECT_TRUE(r1->Checked());
  r2->SetEnabled(false);
  // Only the last entry is compared, because r2's log still holds the notices from the click and
  // the arrow keys.
  EXPECT_EQ(r2->notices.back(), 0xB00Cu);
  delete f;
}

TEST_F(StdControls, CtlColorBtnOnAWhitePanelIsWhite) {
  TForm *f = ControlHostForm();
  auto *panel = Put<TPanel>(f, f, 0, 0, 300, 200);
  panel->SetColor(clWhite);
  panel->SetBevelOuter(bvNone);
  auto *button = Put<TButton>(f, panel, 10, 10, 75, 25);
  button->SetCaption("确定");
  auto *check = Put<TCheckBox>(f, panel, 10, 50, 120, 17);
  check->SetCaption("选择");
  f->Show();
  driver_.Pump();
  HDC dc = GetDC(panel->Handle());
  // Asks the panel as a child control would, with the device context in WPARAM and the child's
  // window in LPARAM, then reads the colour out of the returned brush. The LOGBRUSH starts zeroed,
  // so a failed GetObject gives black and the comparison with white fails. The brush is only read,
  // not deleted.
  auto brushColour = [&](UINT msg, TWinControl *c) {
    HBRUSH b = reinterpret_cast<HBRUSH>(SendMessage(panel->Handle(), msg, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(c->Handle())));
    LOGBRUSH lb{};
    GetObject(b, sizeof(lb), &lb);
    return lb.lbColor;
  };
  EXPECT_EQ(brushColour(WM_CTLCOLORBTN, button), RGB(255, 255, 255));
  EXPECT_EQ(brushColour(WM_CTLCOLORSTATIC, check), RGB(255, 255, 255));
  ReleaseDC(panel->Handle(), dc);
  // The point (118, 2) lies at the far right of the 120 wide box, away from the square and the
  // short caption, so it shows the background.
  EXPECT_EQ(driver_.PixelAt(check, POINT{check->Width() - 2, 2}), clWhite);  // it stands on white
  delete f;
}

TEST_F(StdControls, MaxLengthNeverCutsAGbkCharacterTypedPastedOrSet) {
  TForm *f = ControlHostForm();
  auto *edit = Put<TEdit>(f, f, 10, 10, 200, 21);
  // The limit counts bytes, and a GBK Chinese character takes two. "中文abc" is 2 + 2 + 3 = 7 bytes;
  // the last 中 would make 9, so it is dropped whole and the eighth byte stays unused instead of
  // holding half a character.
  edit->SetMaxLength(8);
  int changes = 0;
  edit->OnChange = [&](TObject *) { ++changes; };
  f->Show();
  edit->SetFocus();
  driver_.Pump();
  driver_.TypeText("中文abc中");
  EXPECT_EQ(edit->Text(), "中文abc");
  EXPECT_EQ(edit->Text().size(), 7u);
  // Five characters were accepted, each a change of its own.
  EXPECT_GE(changes, 5);
  edit->SetText("中文abc中");
  EXPECT_EQ(edit->Text(), "中文abc");
  stdtest::FakeClipboard clip;
  clip.text = "中文abc中";
  // The clipboard installed before is kept and put back before the test ends, since clip is a
  // local object and its address must not stay installed after it. The checks in between are
  // EXPECTs, which do not return early and so cannot skip the restore.
  forms::StdClipboard *installed = forms::GetStdClipboard();
  forms::SetStdClipboard(&clip);
  edit->Clear();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "中文abc");
  forms::SetStdClipboard(installed);
  // Selection and the caret.
  edit->SetSelStart(2);
  // Positions count bytes too: start 2 skips 中, and length 2 covers exactly 文.
  edit->SetSelLength(2);
  EXPECT_EQ(edit->SelText(), "文");
  edit->SetSelText("X");
  EXPECT_EQ(edit->Text(), "中Xabc");
  delete f;
}

TEST_F(StdControls, PasswordDigitsOnlyReadOnlyAndMemoLines) {
  TForm *f = ControlHostForm();
  auto *pass = Put<TEdit>(f, f, 10, 10, 120, 21);
  pass->SetPasswordChar('*');
  auto *digits = Put<TEdit>(f, f, 10, 40, 120, 21);
  digits->SetNumbersOnly(true);
  auto *ro = Put<TEdit>(f, f, 10, 70, 120, 21);
  ro->SetText("不可改");
  ro->SetReadOnly(true);
  auto *memo = Put<TMemo>(f, f, 140, 10, 160, 100);
  f->Show();
  driver_.Pump();
  pass->SetFocus();
  driver_.TypeText("ab1");
  EXPECT_EQ(pass->Text(), "ab1");
  EXPECT_TRUE(driver_.FindText(f, "***").has_value());
  EXPECT_FALSE(driver_.FindText(f, "ab1").has_value());
  digits->SetFocus();
  driver_.TypeText("12a3");
  EXPECT_EQ(digits->Text(), "123");
  ro->SetFocus();
  driver_.TypeText("x");
  EXPECT_EQ(ro->Text(), "不可改");
  memo->Lines()->Add("第一行");
  memo->Lines()->Add("second");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  // Lines are joined by CR LF, with none after the last one.
  EXPECT_EQ(memo->Text(), "第一行\r\nsecond");
  EXPECT_EQ(memo->LineCount(), 2);
  memo->SetFocus();
  // Enter and typed text go in at the caret, so it is moved behind the last line first; otherwise
  // the new line would not be number 2.
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  driver_.PressKey("Enter");  // a memo takes Enter
  driver_.TypeText("三");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ((*memo->Lines())[2], "三");
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Lines()->Strings(0), "second");
  // A password edit remade with another style keeps its text.
  pass->SetPasswordChar(0);
  EXPECT_EQ(pass->Text(), "ab1");
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(f, "ab1").has_value());
  delete f;
}

TEST_F(StdControls, ScrollBarCodesFromArrowsTroughAndThumb) {
  TForm *f = ControlHostForm();
  auto *bar = Put<TScrollBar>(f, f, 10, 10, 17, 200);
  bar->SetKind(sbVertical);
  // The bounds are given again after the kind, so the bar is 17 by 200 whatever setting the kind
  // does to its size.
  bar->SetBounds(10, 10, 17, 200);
  bar->SetParams(0, 0, 100);
  bar->SetLargeChange(10);
  bar->SetPageSize(10);
  std::vector<std::pair<TScrollCode, int>> codes;
  // The handler gets the position by reference and could change it; here it only records the
  // value.
  bar->OnScroll = [&](TObject *, TScrollCode code, int &pos) { codes.push_back({code, pos}); };
  int changes = 0;
  bar->OnChange = [&](TObject *) { ++changes; };
  f->Show();
  driver_.Pump();
  driver_.Click(bar, POINT{8, 195});  // the lower arrow
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0].first, scLineDown);
  EXPECT_EQ(codes[0].second, 1);
  EXPECT_EQ(codes.back().first, scEndScroll);
  EXPECT_EQ(bar->Position(), 1);
  codes.clear();
  // One page is LargeChange, so the position goes from 1 to 11.
  driver_.Click(bar, POINT{8, 150});  // the trough below the thumb
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes[0].first, scPageDown);
  EXPECT_EQ(bar->Position(), 11);
  codes.clear();
  driver_.Click(bar, POINT{8, 5});  // the upper arrow
  EXPECT_EQ(codes[0].first, scLineUp);
  EXPECT_EQ(bar->Position(), 10);
  // The thumb dragged down: track codes while moving, the position at the end.
  codes.clear();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar->Handle(), SB_CTL, &si));
  // Estimates where the thumb is at position 10. The arrows take 17 pixels each, leaving a trough
  // of 166; 166 * 10 / 101 is 16, and 17 + 16 + 5 gives 38, a few pixels inside the thumb.
  // Dragging 60 pixels is worth roughly 36 positions, well past the 30 asked for below.
  const int thumbY = 17 + (200 - 34) * 10 / 101 + 5;
  driver_.MouseDown(bar, POINT{8, thumbY});
  driver_.MouseMove(bar, POINT{8, thumbY + 60});
  driver_.MouseUp(bar, POINT{8, thumbY + 60});
  bool track = false, position = false;
  for (const auto &c : codes) {
    track = track || c.first == scTrack;
    position = position || c.first == scPosition;
  }
  EXPECT_TRUE(track);
  EXPECT_TRUE(position);
  EXPECT_GT(bar->Position(), 30);
  // Home and End from the keyboard.
  bar->SetFocus();
  codes.clear();
  driver_.PressKey("End");
  EXPECT_EQ(codes[0].first, scBottom);
  // End reaches Max itself although the page size is 10; a plain Windows scroll bar would stop at
  // 100 - 10 + 1 = 91.
  EXPECT_EQ(bar->Position(), 100);
  driver_.PressKey("Home");
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_GT(changes, 4);
  delete f;
}

TEST_F(StdControls, UpDownStepsItsEditAndAsksOnChangingEx) {
  TForm *f = ControlHostForm();
  auto *edit = Put<TEdit>(f, f, 10, 10, 80, 21);
  auto *ud = Put<TUpDown>(f, f, 90, 10, 16, 21);
  ud->SetMin(0);
  ud->SetMax(5000);
  ud->SetIncrement(1000);
  ud->SetAssociate(edit);
  std::vector<std::pair<short, TUpDownDirection>> asked;
  bool refuseAbove = false;
  // Called with the value the step would lead to, before the position changes; clearing allow
  // leaves the position as it was.
  ud->OnChangingEx = [&](TObject *, bool &allow, short value, TUpDownDirection dir) {
    asked.push_back({value, dir});
    if (refuseAbove && value > 2000) allow = false;
  };
  std::vector<TUDBtnType> buttons;
  ud->OnClick = [&](TObject *, TUDBtnType b) { buttons.push_back(b); };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(edit->Text(), "0");
  driver_.Click(ud, POINT{8, 3});  // the upper arrow
  EXPECT_EQ(ud->Position(), 1000);
  EXPECT_EQ(edit->Text(), "1,000");  // Thousands
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, 1000);
  EXPECT_EQ(asked[0].second, updUp);
  driver_.Click(ud, POINT{8, 3});
  refuseAbove = true;
  // The step would go from 2000 to 3000. It also gives no OnClick, which is why four clicks leave
  // three entries in buttons.
  driver_.Click(ud, POINT{8, 3});  // refused
  EXPECT_EQ(ud->Position(), 2000);
  driver_.Click(ud, POINT{8, 18});  // the lower arrow
  EXPECT_EQ(ud->Position(), 1000);
  EXPECT_EQ(asked.back().second, updDown);
  EXPECT_EQ(buttons, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
  ud->SetThousands(false);
  ud->SetPosition(4000);
  EXPECT_EQ(edit->Text(), "4000");
  ud->SetWrap(true);
  refuseAbove = false;
  // From 4000 the first click reaches 5000, which is Max and still allowed; the second would make
  // 6000 and wraps. The refusal is switched off beforehand, as both values lie above 2000.
  driver_.Click(ud, POINT{8, 3});
  driver_.Click(ud, POINT{8, 3});  // past Max: wraps to Min
  EXPECT_EQ(ud->Position(), 0);
  delete f;
}

TEST_F(StdControls, StaticTextTakesTheFontColourAndItsAccelFocuses) {
  TForm *f = ControlHostForm();
  auto *st = Put<TStaticText>(f, f, 10, 10, 200, 17);
  st->SetCaption("测试通过(&T)");
  st->Font()->SetColor(clRed);
  auto *edit = Put<TEdit>(f, f, 10, 40, 100, 21);
  auto *other = Put<TEdit>(f, f, 10, 70, 100, 21);
  st->SetFocusControl(edit);
  f->Show();
  // Focus starts on the other edit, so finding it on edit later proves that the accelerator moved
  // it.
  other->SetFocus();
  driver_.Pump();
  // The ampersand marks the accelerator and is not drawn, so the text is looked up without it.
  const auto text = driver_.FindText(f, "测试通过(T)");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->color, RGB(255, 0, 0));
  driver_.PressKey("Alt+T");
  EXPECT_EQ(driver_.FocusedControl(), edit);
  delete f;
}

}  // namespace
