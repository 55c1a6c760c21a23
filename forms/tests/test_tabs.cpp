// Tabs: the "SysTabControl32" class through its messages; TTabControl asking OnChanging
// before a user's change (mouse and keys) and not for the program's; a subclass that
// paints the tabs itself and notes the pressed tab before the inherited press handling; the
// page control's sheets (OnShow, TabVisible, Ctrl+Tab); the bottom tab set.
#include <string>
#include <vector>

#include "forms/tests/FormsTestSupport.h"

namespace {

using Tabs = FormsTest;

TForm *TabHostForm(int w = 360, int h = 240) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(30, 30, w, h);
  f->SetColor(clWhite);
  return f;
}

TTabControl *MakeTabs(TForm *f, std::initializer_list<const char *> tabs) {
  auto *t = new TTabControl(f);
  t->SetParent(f);
  t->SetBounds(10, 10, 320, 200);
  for (const char *s : tabs) t->Tabs()->Add(s);
  return t;
}

POINT Centre(const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(Tabs, TheWindowClassKeepsItsItemsAndRectangles) {
  TForm *f = TabHostForm();
  TTabControl *t = MakeTabs(f, {"资金状况", "结算单", "持仓明细"});
  f->Show();
  driver_.Pump();
  HWND h = t->Handle();
  char cls[64] = {};
  GetClassName(h, cls, sizeof(cls));
  EXPECT_STREQ(cls, "TTabControl");
  EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted is selected
  char buf[8] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = sizeof(buf);
  ASSERT_TRUE(SendMessage(h, TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::string(buf), "持仓明");  // cut to the buffer, a whole character kept
  RECT r0{}, r1{}, r2{};
  SendMessage(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessage(h, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  SendMessage(h, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  EXPECT_EQ(r0.left, 2);
  EXPECT_EQ(r1.left, r0.right);
  EXPECT_EQ(r2.left, r1.right);
  EXPECT_EQ(r0.top, r1.top);
  EXPECT_GT(r0.right - r0.left, r1.right - r1.left);  // four characters against three
  TCHITTESTINFO hit{Centre(r1), 0};
  EXPECT_EQ(SendMessage(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
  hit.pt = POINT{300, 150};
  EXPECT_EQ(SendMessage(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  // The page area lies below the tabs, and back.
  RECT page = t->ClientRect();
  SendMessage(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_EQ(page.top, r0.bottom + 2);
  EXPECT_EQ(page.left, 4);
  RECT whole = page;
  SendMessage(h, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&whole));
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.right, t->ClientWidth());
  // The selected tab deleted: its neighbour is selected; TabRect follows.
  SendMessage(h, TCM_SETCURSEL, 2, 0);
  t->Tabs()->Delete(2);
  EXPECT_EQ(t->TabIndex(), 1);
  EXPECT_EQ(t->TabRect(1).left, r1.left);
  t->Tabs()->Clear();
  EXPECT_EQ(t->TabIndex(), -1);
  delete f;
}

TEST_F(Tabs, OnChangingRefusesTheUsersChangeOnly) {
  TForm *f = TabHostForm();
  TTabControl *t = MakeTabs(f, {"委托", "成交", "持仓"});
  bool allow = false;
  std::vector<std::string> events;
  t->OnChanging = [&](TObject *, bool &a) {
    events.push_back("changing " + std::to_string(t->TabIndex()));
    a = allow;
  };
  t->OnChange = [&](TObject *) { events.push_back("change " + std::to_string(t->TabIndex())); };
  f->Show();
  driver_.Pump();
  driver_.Click(t, Centre(t->TabRect(2)));
  EXPECT_EQ(t->TabIndex(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"changing 0"}));
  EXPECT_EQ(driver_.FocusedControl(), t);  // the press took the focus all the same
  allow = true;
  events.clear();
  driver_.Click(t, Centre(t->TabRect(2)));
  EXPECT_EQ(t->TabIndex(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"changing 0", "change 2"}));
  // A press on the selected tab asks nothing.
  events.clear();
  driver_.Click(t, Centre(t->TabRect(2)));
  EXPECT_TRUE(events.empty());
  // The keys ask too.
  driver_.PressKey("Left");
  EXPECT_EQ(t->TabIndex(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"changing 2", "change 1"}));
  allow = false;
  driver_.PressKey("Left");
  EXPECT_EQ(t->TabIndex(), 1);
  // The program's changes ask nothing.
  events.clear();
  t->SetTabIndex(0);
  EXPECT_EQ(t->TabIndex(), 0);
  t->SetTabIndex(-1);
  EXPECT_EQ(t->TabIndex(), -1);
  t->SetTabIndex(7);
  EXPECT_EQ(t->TabIndex(), -1);
  EXPECT_TRUE(events.empty());
  delete f;
}

// A tab control that paints its own tabs and notes the tab a press hits before the press
// is handled, as a flat-painted control of the program does.
class TOwnPaintedTabs : public TTabControl {
 public:
  explicit TOwnPaintedTabs(TComponent *owner) : TTabControl(owner) {}
  int clicking = 0;  // index + 1 of the tab last pressed
  int paints = 0;
  void WndProc(TMessage &m) override {
    if (m.Msg == WM_LBUTTONDOWN && Tabs()->Count() > 0) {
      for (int i = 0; i < Tabs()->Count(); ++i) {
        const RECT r = TabRect(i);
        if (m.X() >= r.left && m.X() < r.right && m.Y() >= r.top && m.Y() < r.bottom) {
          clicking = i + 1;
          break;
        }
      }
    }
    if (m.Msg == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      RECT c = ClientRect();
      HBRUSH b = CreateSolidBrush(RGB(0xF0, 0xE0, 0xD0));
      FillRect(dc, &c, b);
      DeleteObject(b);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(Handle(), WM_GETFONT, 0, 0)));
      for (int i = 0; i < Tabs()->Count(); ++i) {
        const RECT r = TabRect(i);
        const std::string s = Tabs()->Strings(i);
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, r.left + 5, r.top + 4, s.c_str(), static_cast<int>(s.size()));
      }
      EndPaint(Handle(), &ps);
      ++paints;
      m.Result = 0;
      return;
    }
    if (m.Msg == WM_ERASEBKGND) {
      m.Result = 1;
      return;
    }
    TTabControl::WndProc(m);
  }
};

TEST_F(Tabs, ASubclassPaintsTheTabsAndSeesThePressFirst) {
  TForm *f = TabHostForm();
  auto *t = new TOwnPaintedTabs(f);
  t->SetParent(f);
  t->SetBounds(10, 10, 320, 200);
  t->Tabs()->SetCommaText("F1交易,F2当日委托,F3当日成交");
  std::vector<int> seenInChanging;
  t->OnChanging = [&](TObject *, bool &allow) {
    seenInChanging.push_back(t->clicking - 1);
    allow = false;
  };
  f->Show();
  driver_.Pump();
  EXPECT_GT(t->paints, 0);
  EXPECT_EQ(driver_.PixelAt(t, POINT{300, 150}), static_cast<TColor>(RGB(0xF0, 0xE0, 0xD0)));
  EXPECT_TRUE(driver_.FindText(t, "F2当日委托").has_value());
  driver_.Click(t, Centre(t->TabRect(1)));
  EXPECT_EQ(seenInChanging, std::vector<int>{1});  // noted before OnChanging ran
  EXPECT_EQ(t->TabIndex(), 0);                      // and refused
  driver_.Click(t, Centre(t->TabRect(0)));          // the selected tab: no OnChanging
  EXPECT_EQ(t->clicking, 1);
  driver_.Click(t, POINT{300, 150});  // outside every tab: unchanged
  EXPECT_EQ(t->clicking, 1);
  driver_.SavePng(f, "forms_tabs_own_painted.png");
  delete f;
}

TEST_F(Tabs, PageControlShowsTheActiveSheet) {
  TForm *f = TabHostForm(380, 260);
  auto *pc = new TPageControl(f);
  pc->SetParent(f);
  pc->SetBounds(10, 10, 350, 230);
  const char *captions[] = {"当前抬头", "期货经典", "股票经典", "外汇经典"};
  std::vector<TTabSheet *> sheets;
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    auto *s = new TTabSheet(f);
    s->SetPageControl(pc);
    s->SetCaption(captions[i]);
    s->SetTag(i);
    s->OnShow = [&shown, s](TObject *) { shown.push_back("show " + std::to_string(s->Tag())); };
    s->OnHide = [&shown, s](TObject *) { shown.push_back("hide " + std::to_string(s->Tag())); };
    sheets.push_back(s);
  }
  auto *edit = new TEdit(f);
  edit->SetParent(sheets[3]);
  edit->SetBounds(10, 10, 120, 21);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(pc->ActivePage(), sheets[0]);  // the first sheet put in
  EXPECT_TRUE(sheets[0]->Visible());
  EXPECT_FALSE(sheets[1]->Visible());
  const RECT display = pc->DisplayRect();
  EXPECT_EQ(sheets[0]->BoundsRect().top, display.top);
  EXPECT_EQ(sheets[0]->Width(), display.right - display.left);
  EXPECT_TRUE(driver_.FindText(pc, "期货经典").has_value());
  // A hidden tab: the others close up; tab 1 is now the third sheet.
  sheets[1]->SetTabVisible(false);
  EXPECT_EQ(sheets[1]->TabIndex(), -1);
  EXPECT_EQ(sheets[2]->TabIndex(), 1);
  shown.clear();
  int changes = 0;
  pc->OnChange = [&](TObject *) { ++changes; };
  driver_.Click(pc, Centre(pc->TabRect(1)));
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(shown, (std::vector<std::string>{"show 2", "hide 0"}));
  EXPECT_EQ(changes, 1);
  // Ctrl+Tab from a control on a sheet goes to the next page with a tab.
  pc->SetActivePage(sheets[3]);
  EXPECT_EQ(changes, 1);  // the program's change raises nothing
  EXPECT_EQ(pc->TabIndex(), 2);
  edit->SetFocus();
  driver_.Pump();
  driver_.PressKey("Ctrl+Tab");
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(edit->Focused());  // its page went
  driver_.PressKey("Ctrl+Shift+Tab");
  EXPECT_EQ(pc->ActivePage(), sheets[3]);
  pc->SetActivePage(sheets[0]);
  driver_.Pump();
  driver_.SavePng(f, "forms_page_control.png");
  // A sheet that goes takes its tab with it.
  delete sheets[0];
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  delete f;
}

TEST_F(Tabs, TabSetAsksOnChangeForEveryChange) {
  TForm *f = TabHostForm(300, 60);
  auto *ts = new TTabSet(f);
  ts->SetParent(f);
  ts->SetBounds(0, 20, 300, 21);
  ts->Tabs()->SetCommaText("上海期货,大连商品,郑州商品");
  ts->SetSelectedColor(clTeal);
  ts->SetUnselectedColor(clWhite);
  std::vector<int> asked;
  bool allow = true;
  int clicks = 0;
  ts->OnChange = [&](TObject *, int tab, bool &a) {
    asked.push_back(tab);
    a = allow;
  };
  ts->OnClick = [&](TObject *) { ++clicks; };
  ts->SetTabIndex(0);  // the program's change asks too
  EXPECT_EQ(asked, std::vector<int>{0});
  EXPECT_EQ(clicks, 1);
  f->Show();
  driver_.Pump();
  const RECT r0 = ts->ItemRect(0), r1 = ts->ItemRect(1);
  EXPECT_EQ(driver_.PixelAt(ts, POINT{(r0.left + r0.right) / 2, 3}), ColorToRGB(clTeal));
  EXPECT_EQ(driver_.PixelAt(ts, POINT{r1.left + 8, 3}), ColorToRGB(clWhite));
  EXPECT_EQ(driver_.PixelAt(ts, POINT{r1.left + 8, 0}), ColorToRGB(clBlack));  // the edge over an unselected tab
  allow = false;
  driver_.Click(ts, Centre(r1));
  EXPECT_EQ(ts->TabIndex(), 0);
  allow = true;
  driver_.Click(ts, Centre(r1));
  EXPECT_EQ(ts->TabIndex(), 1);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(driver_.FindText(ts, "大连商品").has_value());
  driver_.SavePng(f, "forms_tab_set.png");
  // More tabs than fit: the arrows scroll.
  for (int i = 0; i < 10; ++i) ts->Tabs()->Add("板块" + std::to_string(i));
  driver_.Pump();
  const RECT scroller = ts->ScrollerRect();
  ASSERT_GT(scroller.right, scroller.left);
  driver_.Click(ts, POINT{scroller.right - 4, 8});
  EXPECT_EQ(ts->FirstIndex(), 1);
  EXPECT_EQ(ts->ItemRect(0).right, 0);  // scrolled away
  driver_.Click(ts, POINT{scroller.left + 4, 8});
  EXPECT_EQ(ts->FirstIndex(), 0);
  // Choosing a tab out of view brings it in.
  ts->SetTabIndex(12);
  const RECT last = ts->ItemRect(12);
  EXPECT_GT(last.right, last.left);
  EXPECT_LE(last.right, scroller.left);
  delete f;
}

}  // namespace
