/*
 * Turns a picker row into a short text with "#" marks and plays such a text as key strokes. The
 * two functions share one convention: FunctionTemplate appends one "#" for each character the
 * caret must step back over, and TypeKeys presses Left for each "#". Since the strokes go to
 * whatever window has the focus, the caller must focus the target first.
 */
#include "formulaui/NrTemplateKeys.h"

#include <cstring>

#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace formulaui {
namespace {

bool NameIs(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names) {
    if (platform::GbkEqualNoCase(name, n)) return true;
  }
  return false;
}

bool NameIsExactly(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names) {
    if (std::strcmp(name, n) == 0) return true;
  }
  return false;
}

// The key and whether Shift goes with it, for a printable character other than a letter.
struct Stroke {
  BYTE key;
  bool shift;
};

bool StrokeOf(char c, Stroke *stroke) {
  if (c >= '0' && c <= '9') {
    *stroke = {static_cast<BYTE>(c), false};
    return true;
  }
  // The index in this string is the digit whose key carries the character: "%" is at index 5, so
  // it is Shift+5. strchr also finds the terminating zero, which is why that character is excluded
  // below.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  // "#" is the Left arrow, so it never reaches here.
  if (const char *p = std::strchr(kShiftedDigits, c); p && c != '#' && c != '\0') {
    *stroke = {static_cast<BYTE>('0' + (p - kShiftedDigits)), true};
    return true;
  }
  struct Pair {
    char c;
    BYTE key;
    bool shift;
  };
  static const Pair kPairs[] = {
      {' ', VK_SPACE, false}, {'+', VK_ADD, false},   {'-', VK_SUBTRACT, false}, {'*', VK_MULTIPLY, false},
      {'/', VK_DIVIDE, false}, {';', 0xBA, false},    {':', 0xBA, true},         {'=', 0xBB, false},
      {',', 0xBC, false},     {'<', 0xBC, true},      {'_', 0xBD, true},         {'.', 0xBE, false},
      {'>', 0xBE, true},      {'?', 0xBF, true},      {'`', 0xC0, false},        {'~', 0xC0, true},
      {'[', 0xDB, false},     {'{', 0xDB, true},      {'\\', 0xDC, false},       {'|', 0xDC, true},
      {']', 0xDD, false},     {'}', 0xDD, true},      {'\'', 0xDE, false},       {'"', 0xDE, true},
  };
  for (const Pair &p : kPairs) {
    if (p.c == c) {
      *stroke = {p.key, p.shift};
      return true;
    }
  }
  return false;
}

// Shift goes down before the key and up after it; without the release it would stay held for the
// user's own typing.
void Press(BYTE key, bool shift) {
  if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace

std::string FunctionTemplate(const BuiltinFunction &row) {
  const std::string n(row.name, strnlen(row.name, sizeof(row.name)));
  const char *name = n.c_str();
  if (n.empty()) return {};
  // Names are tested before argument counts, because a count cannot tell where quotes belong. Here
  // the five "#" step back over ")", two quotes and two commas, leaving the caret just after "(".
  if (NameIs(name, {"DRAWBMP", "DRAWTEXT"})) return n + "(,,'')#####";
  if (NameIs(name, {"ISCONTRACT", "ISSTOCK"})) return n + "('')##";
  if (NameIs(name, {"DRAWICON", "FILLRGN"})) return n + "(,,)###";
  if (NameIs(name, {"DRAWBKBMP"})) return n + "(,'')####";
  if (NameIs(name, {"PARTLINE", "POLYLINE"})) return n + "(,)##";
  if (NameIs(name, {"DRAWGBK", "DRAWNUMBER", "DRAWKLINE", "DRAWBARLINE"})) return n + "(,,,)####";
  if (NameIs(name, {"STICKLINE", "DRAWLINE", "DRAWSL"})) return n + "(,,,,)#####";
  if (NameIs(name, {"ALIGN", "VALIGN", "LINETHICK", "CIRCLEDOT", "COLORSTICK", "CROSSDOT", "POINTDOT", "STICK",
                    "VOLSTICK", "PRECIS", "COLOR", "FONTSIZE"})) {
    // These keywords follow an output statement after a comma. The caret stays at the end, so a
    // number can be typed straight on, as in ",LINETHICK" and then 2.
    return "," + n;
  }
  if (NameIsExactly(name, {"+", "-", "*", "/", "<", ">", "<=", ">=", "=", "<>"})) return n;
  if (NameIsExactly(name, {"()", "{}"})) return n + "#";
  if (NameIsExactly(name, {"\"\""})) return "\"$\"##";
  if (NameIs(name, {"AND", "OR"})) return " " + n + " ";
  if (NameIs(name, {"REFLINE"})) return n + ":;#";
  if (row.maxArgs == 2 || NameIs(name, {"MAX", "MIN"})) return n + "(,)##";
  if (row.maxArgs == 0) return n;
  if (row.maxArgs == 3) return n + "(,,)###";
  return n + "()#";
}

void TypeKeys(const std::string &text) {
  for (char c : text) {
    if (c == '#') {
      Press(VK_LEFT, false);
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const bool upper = c >= 'A' && c <= 'Z';
      const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
      // With Caps Lock on, "a" needs Shift and "A" does not; with it off, the reverse holds.
      Press(static_cast<BYTE>(upper ? c : c - 'a' + 'A'), upper != capsLock);
    } else {
      Stroke stroke;
      if (StrokeOf(c, &stroke)) Press(stroke.key, stroke.shift);
    }
  }
}

}  // namespace formulaui
