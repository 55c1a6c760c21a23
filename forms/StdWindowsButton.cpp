// "BUTTON": push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
//
// The kind is read from the window's current style at every use, so a style changed after
// creation (BS_OWNERDRAW set in WM_CREATE, or kept through BM_SETSTYLE) holds. A button made
// as a check box or radio button keeps its check state and its automatic toggling when its
// style later becomes BS_OWNERDRAW: its owner draws it, WM_DRAWITEM tells the state.
#include <vector>

#include "forms/StdWindowsInternal.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

// One button's state. A click is under way while tracking (mouse) or spaceDown (keyboard) is set.
// pushed is kept apart from both, because dragging off the button clears it while tracking goes
// on, and a release then makes no click.
struct ButtonState {
  HFONT font = nullptr;
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pushed in (BST_PUSHED)
  bool focus = false;
  bool tracking = false;  // the left button went down on it and it has the capture
  bool spaceDown = false;
  bool ownerDefault = false;  // an owner-drawn button that BM_SETSTYLE made the default one
  UINT checkKind = BS_PUSHBUTTON;  // the last kind other than owner-drawn it had

  // Takes the style's kind as it is, even BS_OWNERDRAW. Later WM_STYLECHANGED replaces it for
  // check and radio kinds alone, which is how the old kind survives a change to owner-drawn.
  void Attach(HWND hwnd) { checkKind = Style(hwnd) & BS_TYPEMASK; }
};

UINT TypeOf(HWND hwnd) { return Style(hwnd) & BS_TYPEMASK; }

// BS_PUSHLIKE lies outside the type mask, so check boxes and radio buttons drawn as push buttons
// count here too.
bool IsCheckKind(UINT type) {
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      return true;
    default:
      return false;
  }
}

bool IsRadio(UINT kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// The kind that decides check behaviour: the style's, or for an owner-drawn button the kind
// it had before.
UINT BehaviourKind(HWND hwnd, const ButtonState *s) {
  const UINT t = TypeOf(hwnd);
  return t == BS_OWNERDRAW ? s->checkKind : t;
}

// Both BM_SETCHECK and Clicked come through here, so the limits on the value and the radio tab
// stop hold for either. Kinds without a check state ignore the call.
void SetCheck(HWND hwnd, ButtonState *s, UINT check) {
  const UINT kind = BehaviourKind(hwnd, s);
  if (!IsCheckKind(kind)) return;
  // Two-state kinds have no third state: BST_INDETERMINATE (2) becomes BST_CHECKED (1). The next
  // line also turns larger values, such as 7, into checked for the three-state kinds.
  if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (IsRadio(kind)) {
    // A radio button is a tab stop while it is checked.
    const DWORD style = Style(hwnd);
    const DWORD want = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // Comes before the test for an unchanged check, so clearing a radio button that is already
    // clear still takes away its WS_TABSTOP. The style is written only when it differs, which
    // spares needless style-change messages.
    if (want != style) SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(want));
  }
  if (s->check == check) return;
  s->check = check;
  // Only marks the window for painting. Several changes in a row can be drawn by one later
  // WM_PAINT, unlike in SetPushed, which draws at once.
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The auto radio buttons of the same group as hwnd: from the sibling marked WS_GROUP at or
// before it, in creation order, up to the next one marked.
std::vector<HWND> RadioGroup(HWND hwnd) {
  std::vector<HWND> siblings;
  // Creation order: new children go on top of their siblings, so from the bottom up.
  for (HWND h = GetWindow(hwnd, GW_HWNDLAST); h; h = GetWindow(h, GW_HWNDPREV)) siblings.push_back(h);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != hwnd) ++at;
  // An empty group is harmless to Clicked, which still checks the clicked button after the loop.
  if (at == siblings.size()) return {};
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, first goes from 2 down to 0 and
  // the loop below stops at D, giving A, B and C. When no sibling before hwnd is marked, the group
  // starts at the first sibling.
  size_t first = at;
  while (first > 0 && !(Style(siblings[first]) & WS_GROUP)) --first;
  std::vector<HWND> group;
  for (size_t i = first; i < siblings.size(); ++i) {
    // The mark on the first member opens the group and must not close it, hence i > first.
    if (i > first && (Style(siblings[i]) & WS_GROUP)) break;
    char cls[16] = {};
    GetClassName(siblings[i], cls, sizeof(cls));
    // Labels and other controls standing between the radio buttons are skipped without ending the
    // group. A class name too long for cls is cut short, but what is left is still longer than
    // WC_BUTTON and cannot match it.
    if (platform::GbkEqualNoCase(cls, WC_BUTTON) && (Style(siblings[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      group.push_back(siblings[i]);
  }
  return group;
}

// A completed click: automatic kinds change their state, then the parent hears BN_CLICKED.
void Clicked(HWND hwnd, ButtonState *s) {
  // Uses the behaviour kind, so an owner-drawn button that was an automatic check box or radio
  // button still toggles.
  switch (BehaviourKind(hwnd, s)) {
    case BS_AUTOCHECKBOX:
      SetCheck(hwnd, s, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
      SetCheck(hwnd, s, (s->check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      // RadioGroup returns a list of handles, so the messages sent in the loop cannot upset the
      // walk. The others are cleared by message because each keeps its own state and tab stop;
      // this button is checked last.
      for (HWND other : RadioGroup(hwnd))
        if (other != hwnd) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
      SetCheck(hwnd, s, BST_CHECKED);
      break;
    default:
      break;
  }
  // Comes after the state change, so a parent that asks for BM_GETCHECK while handling BN_CLICKED
  // gets the new state. For the kinds that are not automatic nothing has changed yet, and the
  // parent sets the check itself.
  NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState *s, bool pushed) {
  // WM_MOUSEMOVE and repeated key-downs call this again and again; the early return keeps them
  // from notifying and redrawing each time.
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  if (Style(hwnd) & BS_NOTIFY) NotifyParent(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
  RedrawNow(hwnd);
}

// ---- Painting ----

UINT TextFormat(DWORD style, bool multiline) {
  UINT f = multiline ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask here. With
  // neither bit set no flag is added and DrawText aligns left; PaintPush adds centring for that
  // case.
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: break;
  }
  // DrawText honours the vertical flags for single-line text only. Multi-line text gets its
  // vertical place from DrawLabel.
  if (!multiline) {
    switch (style & BS_VCENTER) {
      case BS_TOP: f |= DT_TOP; break;
      case BS_BOTTOM: f |= DT_BOTTOM; break;
      default: f |= DT_VCENTER; break;
    }
  }
  return f;
}

// Multi-line text centred vertically by measuring it first.
void DrawLabel(HDC dc, const std::string &text, RECT r, UINT format, bool enabled) {
  if (!(format & DT_SINGLELINE)) {
    RECT calc = r;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, format | DT_CALCRECT);
    const int h = calc.bottom - calc.top;
    // Text 24 pixels high in a rectangle of 40 starts 8 pixels lower. Text as high as the
    // rectangle or higher starts at its top.
    if (h < r.bottom - r.top) r.top += (r.bottom - r.top - h) / 2;
  }
  DrawCaption(dc, text, r, format, enabled);
}

void PaintPush(HWND hwnd, ButtonState *s, HDC dc, const RECT &client) {
  // The brush returned is not used, since DrawPushFace draws the face in system colours. The text
  // colour is set after the parent has answered, so the button's own colour is the one that holds.
  ControlColors(hwnd, dc, WM_CTLCOLORBTN);
  const DWORD style = Style(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // A push-like check box or radio button stays sunk while it is checked. The caption shifts by
  // one pixel only while the button is really pressed.
  DrawPushFace(dc, client, s->pushed || s->check == BST_CHECKED, isDefault);
  RECT text = client;
  InflateRect(&text, -4, -3);
  if (s->pushed) OffsetRect(&text, 1, 1);
  UINT format = TextFormat(style, (style & BS_MULTILINE) != 0);
  // Push buttons centre their caption unless the style names a side, where TextFormat alone would
  // leave it on the left.
  if (!(style & (BS_LEFT | BS_RIGHT))) format |= DT_CENTER;
  DrawLabel(dc, WindowTextOf(hwnd), text, format, enabled);
  if (s->focus) {
    RECT f = client;
    InflateRect(&f, -4, -4);
    // DrawFocusRect inverts pixels, so drawing it a second time would remove it. It comes last,
    // over a face painted afresh.
    DrawFocusRect(dc, &f);
  }
}

// The 13 x 13 check box square with its mark.
void PaintCheckSquare(HDC dc, RECT box, UINT check, bool pushed, bool enabled) {
  // BF_ADJUST shrinks box to the area inside the two-pixel edge: 13 x 13 becomes 9 x 9. The fill
  // and the tick below both work from this smaller square.
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The third state shows as a tick in the shadow colour on a grey ground, which tells it from a
  // plain check. A pressed box also turns grey, until the button is released.
  const bool grey = pushed || !enabled || check == BST_INDETERMINATE;
  FillSys(dc, box, grey ? COLOR_3DFACE : COLOR_WINDOW);
  if (check == BST_UNCHECKED) return;
  // The classic tick, 7 x 7, two pixels in from the square's inner edge.
  static const char *const kTick[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  const COLORREF c = GetSysColor((check == BST_INDETERMINATE || !enabled) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (kTick[y][x] == '#') SetPixelV(dc, box.left + 2 + x, box.top + 2 + y, c);
}

// The 12 x 12 classic radio circle.
void PaintRadioCircle(HDC dc, int left, int top, bool checked, bool pushed, bool enabled) {
  static const char *const kRadio[12] = {"....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.",
                                         "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
                                         ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH...."};
  static const char *const kDot[4] = {".##.", "####", "####", ".##."};
  const COLORREF inside = GetSysColor((pushed || !enabled) ? COLOR_3DFACE : COLOR_WINDOW);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      COLORREF c;
      switch (kRadio[y][x]) {
        case 'S': c = GetSysColor(COLOR_3DSHADOW); break;
        case 'D': c = GetSysColor(COLOR_3DDKSHADOW); break;
        case 'H': c = GetSysColor(COLOR_3DHILIGHT); break;
        case 'L': c = GetSysColor(COLOR_3DLIGHT); break;
        case 'W': c = inside; break;
        // Moves on to the next pixel. The dots in the pattern are left unpainted, so the
        // background already filled in by PaintCheck shows round the circle.
        default: continue;
      }
      SetPixelV(dc, left + x, top + y, c);
    }
  if (!checked) return;
  const COLORREF dot = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_3DSHADOW);
  // The 4 x 4 dot starts 4 pixels in and leaves 4 on the far side, so it sits in the centre of the
  // 12 x 12 circle.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (kDot[y][x] == '#') SetPixelV(dc, left + 4 + x, top + 4 + y, dot);
}

void PaintCheck(HWND hwnd, ButtonState *s, HDC dc, const RECT &client, bool radio) {
  // Asks with the message for static controls, so the parent can give the button the background
  // its labels have. The fill comes first because nothing else erases the old picture.
  HBRUSH back = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  if (back) FillRect(dc, &client, back);
  const DWORD style = Style(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  const int size = radio ? 12 : 13;
  // Without a vertical style, or with both bits set, the mark is centred: a 13-pixel box in a
  // client area 23 high starts at 5.
  const int top = (style & BS_VCENTER) == BS_TOP      ? client.top
                  : (style & BS_VCENTER) == BS_BOTTOM ? client.bottom - size
                                                      : client.top + (client.bottom - client.top - size) / 2;
  const int left = leftText ? client.right - size : client.left;
  if (radio)
    PaintRadioCircle(dc, left, top, s->check == BST_CHECKED, s->pushed, enabled);
  else
    PaintCheckSquare(dc, RECT{left, top, left + size, top + size}, s->check, s->pushed, enabled);
  RECT text = client;
  // The caption keeps 4 pixels from the mark, so beside a 13-pixel box on the left it starts at
  // 17.
  if (leftText)
    text.right -= size + 4;
  else
    text.left += size + 4;
  const UINT format = TextFormat(style, (style & BS_MULTILINE) != 0);
  const std::string caption = WindowTextOf(hwnd);
  DrawLabel(dc, caption, text, format, enabled);
  // The focus frame goes round the caption, so a button without text shows none. The text is
  // measured without the vertical flags, and the frame is placed from the measured size.
  if (s->focus && !caption.empty()) {
    RECT calc = text;
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    const int h = calc.bottom - calc.top, w = calc.right - calc.left;
    // One pixel wider than the text on each side. In a text rectangle 23 high that starts at 0,
    // text 12 high gives an offset of 5 and a frame from 4 to 18.
    RECT f{text.left - 1, text.top + (text.bottom - text.top - h) / 2 - 1, text.left + w + 1,
           text.top + (text.bottom - text.top - h) / 2 + h + 1};
    if (format & DT_RIGHT) OffsetRect(&f, (text.right - text.left) - w, 0);
    // A long caption could carry the frame past the window, so it is cut to the client area.
    IntersectRect(&f, &f, &client);
    DrawFocusRect(dc, &f);
  }
}

void PaintGroup(HWND hwnd, HDC dc, const RECT &client) {
  HBRUSH back = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  if (back) FillRect(dc, &client, back);
  const std::string caption = WindowTextOf(hwnd);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The frame's top line runs through the middle of the caption's height: with a font 12 high it
  // lies at 6. The metrics are right because Paint has already selected the button's font.
  const int lineY = client.top + tm.tmHeight / 2;
  RECT frame{client.left, lineY, client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (caption.empty()) return;
  RECT text{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
  RECT calc = text;
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
  // The caption stands in a gap of the frame's top line.
  RECT gap{text.left - 2, client.top, std::min(text.left + (calc.right - calc.left) + 2, text.right), lineY + 2};
  // Wipes the piece of the frame line behind the caption before the text goes over it. With no
  // brush the line stays.
  if (back) FillRect(dc, &gap, back);
  DrawCaption(dc, caption, text, DT_SINGLELINE | DT_LEFT | DT_TOP, IsWindowEnabled(hwnd));
}

// Draws nothing itself but describes the button to the parent in WM_DRAWITEM. Paint asks for the
// whole button; the focus and BM_SETSTATE paths pass their own action with a DC from GetDC. The
// record can live on the stack because the message is sent and handled before the function
// returns.
void PaintOwnerDrawn(HWND hwnd, ButtonState *s, HDC dc, const RECT &client, UINT action) {
  ControlColors(hwnd, dc, WM_CTLCOLORBTN);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  if (s->pushed) dis.itemState |= ODS_SELECTED;
  if (s->focus) dis.itemState |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
  // An owner-drawn button has lost its check kind from the style, so checkKind decides whether the
  // check state means anything.
  if (IsCheckKind(s->checkKind) && s->check == BST_CHECKED) dis.itemState |= ODS_CHECKED;
  if (s->ownerDefault) dis.itemState |= ODS_DEFAULT;
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = client;
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, ButtonState *s, WPARAM wParam) {
  PaintScope paint(hwnd, wParam);
  HDC dc = paint.dc();
  // Returning here still runs the PaintScope destructor, which ends or restores whatever was
  // begun.
  if (!dc) return;
  const RECT &client = paint.client();
  // Selected before the kinds branch, so measuring, drawing and the parent's WM_DRAWITEM handler
  // all start with the button's font.
  SelectObject(dc, FontOr(s->font));
  switch (TypeOf(hwnd)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
      // Push-like buttons differ in looks alone; their clicks still go through the check handling
      // in Clicked.
      if (Style(hwnd) & BS_PUSHLIKE)
        PaintPush(hwnd, s, dc, client);
      else
        PaintCheck(hwnd, s, dc, client, false);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      if (Style(hwnd) & BS_PUSHLIKE)
        PaintPush(hwnd, s, dc, client);
      else
        PaintCheck(hwnd, s, dc, client, true);
      break;
    case BS_GROUPBOX:
      PaintGroup(hwnd, dc, client);
      break;
    case BS_OWNERDRAW:
      PaintOwnerDrawn(hwnd, s, dc, client, ODA_DRAWENTIRE);
      break;
    default:
      PaintPush(hwnd, s, dc, client);
      break;
  }
}

LRESULT DlgCode(HWND hwnd, const ButtonState *s) {
  switch (TypeOf(hwnd)) {
    case BS_DEFPUSHBUTTON: return kDlgcButton | kDlgcDefPushButton;
    case BS_PUSHBUTTON: return kDlgcButton | kDlgcUndefPushButton;
    case BS_OWNERDRAW:
      // Radio buttons must be tested first, since IsCheckKind is true for them as well. Their code
      // lets the dialog keys treat them as a group.
      if (IsRadio(s->checkKind)) return kDlgcButton | kDlgcRadioButton;
      if (IsCheckKind(s->checkKind)) return kDlgcButton;
      return kDlgcButton | (s->ownerDefault ? kDlgcDefPushButton : kDlgcUndefPushButton);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return kDlgcButton | kDlgcRadioButton;
    case BS_GROUPBOX: return kDlgcStatic;
    default: return kDlgcButton;
  }
}

// BM_SETSTYLE changes the kind; an owner-drawn button stays owner-drawn when it is only
// made the default button or a plain one again (the form moves the default with the focus).
void SetButtonStyle(HWND hwnd, ButtonState *s, UINT type, bool redraw) {
  // Keeps the kind bits only, so alignment and other bits in the message cannot change the rest of
  // the style.
  type &= BS_TYPEMASK;
  const DWORD style = Style(hwnd);
  if ((style & BS_TYPEMASK) == BS_OWNERDRAW && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
    // The style stays BS_OWNERDRAW, and the default mark lives in ownerDefault instead, where
    // DlgCode and PaintOwnerDrawn find it.
    s->ownerDefault = type == BS_DEFPUSHBUTTON;
  } else if ((style & BS_TYPEMASK) != type) {
    SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | type));
  }
  if (redraw) RedrawNow(hwnd);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState *s = StateFor<ButtonState>(hwnd, msg);
  // Without state there is nothing to draw or track, so the message gets default handling.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_STYLECHANGED:
      // A change to BS_OWNERDRAW or a push button kind leaves checkKind alone, so BehaviourKind
      // can still find the earlier check or radio kind.
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && IsCheckKind(TypeOf(hwnd))) s->checkKind = TypeOf(hwnd);
      return 0;
    case WM_NCHITTEST:
      // Lets mouse messages pass through the group box to the controls that lie under its frame.
      if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(hwnd, s, msg == WM_PRINTCLIENT && !wParam ? 0 : wParam);
      return 0;
    case WM_GETDLGCODE:
      return DlgCode(hwnd, s);
    case WM_SETFOCUS:
      s->focus = true;
      // An owner-drawn button is drawn at once with ODA_FOCUS, so its parent can tell a focus
      // change from a full repaint.
      if (TypeOf(hwnd) == BS_OWNERDRAW) {
        HDC dc = GetDC(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        PaintOwnerDrawn(hwnd, s, dc, client, ODA_FOCUS);
        ReleaseDC(hwnd, dc);
      } else {
        RedrawNow(hwnd);
      }
      if (Style(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      // Losing the focus cancels a click under way: with spaceDown and tracking cleared, a later
      // key or button release finds nothing to finish and sends no BN_CLICKED.
      s->spaceDown = false;
      if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
      s->tracking = false;
      s->pushed = false;
      RedrawNow(hwnd);
      if (Style(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      // With the capture, the moves and the release arrive here even when the pointer has left the
      // button.
      SetCapture(hwnd);
      s->tracking = true;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetPushed(hwnd, s, true);
      // The second press of a double click has already acted as an ordinary press above, so fast
      // clicking gives one click for each press. The extra notification needs BS_NOTIFY.
      if (msg == WM_LBUTTONDBLCLK && (Style(hwnd) & BS_NOTIFY)) NotifyParent(hwnd, BN_DOUBLECLICKED);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT client;
        GetClientRect(hwnd, &client);
        // Dragging off the button raises it and dragging back presses it again. The release reads
        // this state to decide whether it was a click.
        SetPushed(hwnd, s, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would
        // otherwise treat the release as a cancelled click. For the same reason pushed is read
        // into inside before it is reset.
        s->tracking = false;
        const bool inside = s->pushed;
        if (GetCapture() == hwnd) ReleaseCapture();
        SetPushed(hwnd, s, false);
        // The click comes last, with the button already raised and the capture free, so the
        // parent's handler may open a window or destroy this one. The state is not used
        // afterwards.
        if (inside) Clicked(hwnd, s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture in mid-press: the button rises and no click follows.
      if (s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && TypeOf(hwnd) != BS_GROUPBOX) {
        // Holding the key repeats this message, but SetPushed ignores the repeats. The click waits
        // for the key to come up.
        s->spaceDown = true;
        SetPushed(hwnd, s, true);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      // A space released here but pressed while another window had the focus is not a click,
      // because spaceDown was never set.
      if (wParam == VK_SPACE && s->spaceDown) {
        s->spaceDown = false;
        const bool wasPushed = s->pushed;
        SetPushed(hwnd, s, false);
        if (wasPushed) Clicked(hwnd, s);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case BM_GETCHECK:
      return IsCheckKind(BehaviourKind(hwnd, s)) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      SetCheck(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      // The check state fills the low bits and the flags are added to it: a checked button that
      // has the focus but is not pressed gives 1 | 8 = 9.
      return (IsCheckKind(BehaviourKind(hwnd, s)) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) |
             (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (TypeOf(hwnd) == BS_OWNERDRAW) {
        // Draws only on a real change, with ODA_SELECT, and sends no highlight notification. Other
        // kinds go through SetPushed, which may send one.
        if (s->pushed != (wParam != 0)) {
          s->pushed = wParam != 0;
          HDC dc = GetDC(hwnd);
          RECT client;
          GetClientRect(hwnd, &client);
          PaintOwnerDrawn(hwnd, s, dc, client, ODA_SELECT);
          ReleaseDC(hwnd, dc);
        }
      } else {
        SetPushed(hwnd, s, wParam != 0);
      }
      return 0;
    case BM_SETSTYLE:
      SetButtonStyle(hwnd, s, static_cast<UINT>(wParam), LOWORD(lParam) != 0);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) {
        // Plays a whole mouse click, so focus, capture, toggling and BN_CLICKED follow the usual
        // path. The press sets pushed and the release finds it still set, so the position 0 does
        // not matter. A disabled button ignores the message.
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      }
      return 0;
    default:
      return DefaultMessage(hwnd, &s->font, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
