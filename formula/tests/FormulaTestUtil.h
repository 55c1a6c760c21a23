// Helpers of the formula tests: a readable rendering of a compiled formula and a fake
// market store for other-instrument references.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"

namespace formula_test {

// Turns a compiled formula into one line of text that a test can compare with an expected string,
// and supplies a fake instrument lookup for formulas that refer to other instruments. Describe
// walks the reference lines, variables and drawing calls of a formula and hands each expression to
// RenderExpression, which goes through RenderCall for function calls and so back into itself for
// their arguments. The fake lookup installs itself globally while it exists, so it has to be
// constructed, and its codes added, before anything looks them up.
inline std::string Hex6(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof(b), "%06X", v);
  return b;
}

// Declared ahead because RenderCall and RenderExpression call each other: an argument is itself an
// expression and may hold further calls.
inline std::string RenderExpression(const CNrIndex &f, const CNrIndexExpression *e);

// A call without arguments renders as its bare name, with no empty parentheses.
inline std::string RenderCall(const CNrIndex &f, const CNrIndexFunction *call) {
  std::string s = call->name;
  if (call->args) {
    s += "(";
    for (const CNrIndexFunctionParam *a = call->args; a; a = a->next) {
      if (a != call->args) s += ",";
      s += RenderExpression(f, a);
    }
    s += ")";
  }
  return s;
}

// Postfix tokens separated by blanks: numbers as %g, parameters and variables by name
// (@self for the variable being defined), calls as NAME(args), references as "m:code",
// texts as 'TEXT', operators by their symbol.
inline std::string RenderExpression(const CNrIndex &f, const CNrIndexExpression *e) {
  // Indexed by the operator code: 4 gives "*", 15 gives "OR", and codes 0 to 3 show as "?". The
  // bound of 16 where it is read must match the number of entries.
  static const char *const kOps[] = {"?", "?", "?", "?", "*", "/", "+", "-", "<", ">", "<=", ">=", "=", "<>", "AND", "OR"};
  std::string s;
  // A null expression renders as an empty string. Tokens keep their stored order, so parameters A
  // and B in A+B*2 come out as "A B 2 * +".
  for (int i = 0; e && i < e->count; ++i) {
    const NrToken &t = e->tokens[i];
    if (!s.empty()) s += " ";
    char b[64];
    switch (t.type) {
      case kNrTokenOperator: s += t.op < 16 ? kOps[t.op] : "?"; break;
      case kNrTokenNumber:
        std::snprintf(b, sizeof(b), "%g", t.number);
        s += b;
        break;
      case kNrTokenParam: s += f.params[t.index].name; break;
      case kNrTokenVariable:
        if (t.index == -1) {
          s += "@self";
        } else {
          const CNrIndexVariable *v = f.VariableAt(t.index);
          s += v ? v->name : "?var";
        }
        break;
      case kNrTokenFunction: {
        const CNrIndexExpressionFunction *call = e->FunctionAt(t.index);
        s += call ? RenderCall(f, call) : "?call";
        break;
      }
      case kNrTokenRefother: {
        const CNrIndexRefother *r = e->RefAt(t.index);
        if (r) {
          std::snprintf(b, sizeof(b), "\"%d:%s\"", r->market, r->code);
          s += b;
        } else {
          s += "?ref";
        }
        break;
      }
      // The text may fill all 8 bytes without a terminating zero, so its length is bounded here.
      case kNrTokenString: s += "'" + std::string(t.text, strnlen(t.text, 8)) + "'"; break;
      default: s += "?"; break;
    }
  }
  return s;
}

// The whole compiled formula: "REF value/decimals ..." for the reference lines, then per
// variable "NAME: tokens" with its non-default attributes, then per drawing call
// "#kind(aN=tokens ...)" with its non-default attributes; items joined by "; ".
inline std::string Describe(const CNrIndex &f) {
  // Attributes at their default are left out, so an expected string names only what differs: a
  // drawn variable whose precision alone is changed to 2 ends in " precis=2".
  std::string s;
  auto add = [&](const std::string &item) {
    if (!s.empty()) s += "; ";
    s += item;
  };
  if (f.refLineCount) {
    std::string r = "REF";
    for (uint32_t i = 0; i < f.refLineCount; ++i) {
      char b[64];
      std::snprintf(b, sizeof(b), " %g/%d", f.refLines[i].value, f.refLines[i].decimals);
      r += b;
    }
    add(r);
  }
  for (const CNrIndexVariable *v = f.variables; v; v = v->next) {
    std::string item = std::string(v->name) + ": " + RenderExpression(f, v->expression);
    if (!(v->flags & kNrVarDrawn)) item += " hidden";
    if (v->style) item += " style=" + std::to_string(v->style);
    // With this flag the colour is a table index and prints in decimal. It is tested first, so it
    // wins when both colour flags are set.
    if (v->flags & kNrVarColourTable) {
      item += " syscolor=" + std::to_string(v->colour);
    } else if (v->flags & kNrVarHasColour) {
      item += " colour=" + Hex6(v->colour);
    }
    if (v->precision != 4) item += " precis=" + std::to_string(v->precision);
    if (v->lineThick != 1) item += " thick=" + std::to_string(v->lineThick);
    if (v->flags & kNrNeedsFullRecalc) item += " full";
    add(item);
  }
  for (const CNrIndexDraw *d = f.drawings; d; d = d->next) {
    std::string item = "#" + std::to_string(d->kind) + "(";
    bool first = true;
    // Slots count from 1 and empty ones are skipped, but the label keeps the slot number:
    // arguments in slots 1 and 3 give "a1=... a3=...".
    for (int slot = 1; slot <= 5; ++slot) {
      if (const CNrIndexExpression *e = d->Arg(slot)) {
        if (!first) item += " ";
        first = false;
        item += "a" + std::to_string(slot) + "=" + RenderExpression(f, e);
      }
    }
    item += ")";
    if (d->kind == kNrDrawIcon) {
      item += " icon=" + std::to_string(d->IconNumber());
    } else if (d->text[0]) {
      item += " text='" + std::string(d->text) + "'";
    }
    if (d->align != 1) item += " align=" + std::to_string(d->align);
    if (d->valign != 1) item += " valign=" + std::to_string(d->valign);
    // Only -1 means no colour was set; black is 0 and still prints as "colour=000000".
    if (d->colour != -1) item += " colour=" + Hex6(static_cast<uint32_t>(d->colour));
    if (d->dotStyle) item += " dot=" + std::to_string(d->dotStyle);
    if (d->lineThick != 1) item += " thick=" + std::to_string(d->lineThick);
    if (d->fontSize) item += " font=" + std::to_string(d->fontSize);
    if (d->flags & kNrNeedsFullRecalc) item += " full";
    add(item);
  }
  return s;
}

// A market store of a few markets, each a set of codes; installed for the life of the
// object.
class FakeLookup : public CNrInstrumentLookup {
 public:
  explicit FakeLookup(int markets) : markets_(markets) { SetInstrumentLookup(this); }
  // Clears the global lookup instead of restoring an earlier one, so lifetimes of two such objects
  // must not overlap.
  ~FakeLookup() { SetInstrumentLookup(nullptr); }
  // Codes are stored as given, while FindInMarket upper-cases a to z before searching, so add them
  // in upper case. Adding the same market and code again replaces the index.
  void Add(int market, const std::string &code, WORD index) { codes_[{market, code}] = index; }

  int MarketCount() const override { return markets_; }
  bool FindInMarket(const char *code, int market, STKPTR *found) const override {
    std::string upper(code);
    for (char &c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    auto it = codes_.find({market, upper});
    // On a miss, found is left untouched.
    if (it == codes_.end()) return false;
    found->market = static_cast<BYTE>(market);
    found->index = it->second;
    return true;
  }

 private:
  int markets_;
  std::map<std::pair<int, std::string>, WORD> codes_;
};

// Current and default value start equal, and fields not set here stay zero. A name too long for
// its field is cut short but still terminated.
inline CNrIndexParam Param(const char *name, double value) {
  CNrIndexParam p{};
  std::snprintf(p.name, sizeof(p.name), "%s", name);
  p.defaultValue = p.current = value;
  p.max = 1000;
  p.step = 1;
  return p;
}

}  // namespace formula_test
