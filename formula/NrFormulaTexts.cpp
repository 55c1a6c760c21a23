/*
 * Reads formulas from plain text files and loads them into CNrIndex objects. ReadFormulaTextFolder
 * lists a folder's .txt files and hands them to ReadFormulaTextFile, which parses one group with
 * its formulas; LoadFormulaTextDefinition fills a CNrIndex from one parsed formula and stores its
 * source without calling Compile. Lines are converted from UTF-8 to GBK as they are read, so byte
 * limits and name comparisons apply to GBK text, and names are converted back for messages.
 * Parsing stops at the first error.
 */
#include "formula/NrFormulaTexts.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/Gbk.h"

namespace {

constexpr size_t kGroupNameBytes = 31;
constexpr size_t kFormulaNameBytes = sizeof(CNrIndex::name) - 1;
constexpr size_t kDescriptionBytes = sizeof(CNrIndex::description) - 1;
constexpr size_t kPasswordBytes = sizeof(CNrIndex::password) - 1;
constexpr size_t kParamNameBytes = sizeof(CNrIndexParam::name) - 1;

bool Fail(std::string *error, const std::string &where, const std::string &what) {
  if (error) *error = where + ": " + what;
  return false;
}

// Text of a GBK line for a message (UTF-8).
std::string Shown(const std::string &gbk) { return platform::GbkToUtf8(gbk); }

// The lines of a file in the run-time character set, line ends (LF or CR LF) cut.
bool ReadLines(const std::string &path, std::vector<std::string> *lines, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, path, "cannot be read");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(platform::Utf8ToGbk(line));
  }
  if (in.bad()) return Fail(error, path, "cannot be read");
  return true;
}

// The rest of a line after its keyword, blanks around it cut.
std::string Rest(const std::string &line, size_t keywordLength) {
  std::string rest = line.substr(std::min(line.size(), keywordLength));
  size_t b = rest.find_first_not_of(" \t");
  size_t e = rest.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : rest.substr(b, e - b + 1);
}

bool StartsWord(const std::string &line, const char *word) {
  size_t n = std::strlen(word);
  // The keyword must end the line or be followed by a blank, so GROUPS is not taken for GROUP.
  return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t');
}

bool ParseParam(const std::string &text, CNrIndexParam *p) {
  char name[64] = {};
  double mn, mx, def, step;
  char extra = 0;
  // The final %c catches anything after the step: "N 1 100 5 1" converts 5 items and passes, while
  // "N 1 100 5 1 x" converts 6 and is refused. %63s leaves room for the NUL in name.
  if (std::sscanf(text.c_str(), "%63s %lf %lf %lf %lf %c", name, &mn, &mx, &def, &step, &extra) != 5) {
    return false;
  }
  *p = CNrIndexParam{};
  std::memcpy(p->name, name, std::min(std::strlen(name), kParamNameBytes));
  p->min = mn;
  p->max = mx;
  p->defaultValue = def;
  p->step = step;
  p->current = def;
  // A name of 32 to 63 bytes gets this far and is refused here; the copy in *p is cut to 31.
  return std::strlen(name) <= kParamNameBytes;
}

bool HasParam(const NrFormulaText &f, const char *name) {
  for (const CNrIndexParam &p : f.params) {
    if (platform::GbkEqualNoCase(p.name, name)) return true;
  }
  return false;
}

}  // namespace

bool ReadFormulaTextFile(const std::string &path, NrFormulaTextGroup *group, std::string *error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  *group = NrFormulaTextGroup{};
  group->where = path;
  NrFormulaText *current = nullptr;
  bool hasGroup = false;
  // Runs before the next FORMULA and once more at the end of the file, so the last formula is
  // checked too. An empty SOURCE block fails as well.
  auto finishFormula = [&]() {
    if (current && current->source.empty()) return Fail(error, current->where, "formula without SOURCE");
    return true;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::string where = path + ":" + std::to_string(i + 1);
    // Blank lines and # lines are skipped here alone; inside USAGE and SOURCE blocks they are part
    // of the text, because the inner loop below consumes those lines.
    if (line.empty() || line[0] == '#') continue;
    if (StartsWord(line, "GROUP")) {
      if (hasGroup) return Fail(error, where, "a file holds one group");
      group->name = Rest(line, 5);
      if (group->name.empty()) return Fail(error, where, "group without a name");
      if (group->name.size() > kGroupNameBytes) return Fail(error, where, "group name longer than 31 bytes");
      hasGroup = true;
    } else if (StartsWord(line, "FORMULA")) {
      if (!hasGroup) return Fail(error, where, "FORMULA before GROUP");
      if (!finishFormula()) return false;
      group->formulas.emplace_back();
      // emplace_back may move the vector's elements, so current is taken anew after each one, and
      // the check of the previous formula has to come before it.
      current = &group->formulas.back();
      current->where = where;
      current->name = Rest(line, 7);
      if (current->name.empty() || current->name.size() > kFormulaNameBytes) {
        return Fail(error, where, "formula name of 1 to 15 bytes");
      }
      // The new formula is already in the vector, so the loop stops short of the last element to
      // avoid comparing it with itself.
      for (size_t k = 0; k + 1 < group->formulas.size(); ++k) {
        if (platform::GbkEqualNoCase(group->formulas[k].name, current->name)) {
          return Fail(error, where, "formula " + Shown(current->name) + " repeated");
        }
      }
    } else if (!current) {
      return Fail(error, where, "expected GROUP or FORMULA");
    } else if (StartsWord(line, "DESCRIPTION")) {
      current->description = Rest(line, 11);
      if (current->description.size() > kDescriptionBytes) return Fail(error, where, "description longer than 511 bytes");
    } else if (StartsWord(line, "PASSWORD")) {
      current->password = Rest(line, 8);
      if (current->password.size() > kPasswordBytes) return Fail(error, where, "password longer than 31 bytes");
    } else if (StartsWord(line, "KIND")) {
      std::string k = Rest(line, 4);
      if (k != "0" && k != "1" && k != "2") return Fail(error, where, "KIND is 0, 1 or 2");
      current->kind = static_cast<uint32_t>(k[0] - '0');
    } else if (line == "RELATIVE") {
      current->relative = true;
    } else if (StartsWord(line, "PARAM")) {
      CNrIndexParam p;
      if (!ParseParam(Rest(line, 5), &p)) {
        return Fail(error, where, "PARAM name min max default step (a name of at most 31 bytes)");
      }
      if (HasParam(*current, p.name)) return Fail(error, where, std::string("parameter ") + Shown(p.name) + " repeated");
      if (current->params.size() >= 16) return Fail(error, where, "more than 16 parameters");
      current->params.push_back(p);
    } else if (line == "USAGE" || line == "SOURCE") {
      std::string text;
      size_t j = i + 1;
      // CR LF goes between lines, not after the last: the lines A, blank and B give "A\r\n\r\nB".
      // Only a line that is exactly END closes the block.
      for (; j < lines.size() && lines[j] != "END"; ++j) {
        if (j > i + 1) text += "\r\n";
        text += lines[j];
      }
      if (j == lines.size()) return Fail(error, where, line + " without END");
      (line == "USAGE" ? current->usage : current->source) = text;
      // i lands on END, and the outer loop's own ++i steps past it.
      i = j;
    } else {
      return Fail(error, where, "unknown line: " + Shown(line));
    }
  }
  if (!finishFormula()) return false;
  if (!hasGroup) return Fail(error, path, "no GROUP");
  return true;
}

bool ReadFormulaTextFolder(const std::string &folder, std::vector<NrFormulaTextGroup> *groups,
                           std::string *error) {
  groups->clear();
  std::vector<std::string> files;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return Fail(error, folder, "cannot be listed");
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The name must be longer than the extension, and the match is case-sensitive: A.TXT is passed
    // over.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) files.push_back(folder + "/" + name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the order of the groups, and which of two duplicates
  // is reported, repeatable.
  std::sort(files.begin(), files.end());
  if (files.empty()) return Fail(error, folder, "no formula texts");

  for (const std::string &path : files) {
    NrFormulaTextGroup group;
    if (!ReadFormulaTextFile(path, &group, error)) return false;
    for (const NrFormulaTextGroup &earlier : *groups) {
      if (platform::GbkEqualNoCase(earlier.name, group.name)) {
        return Fail(error, path, "group " + Shown(group.name) + " repeated");
      }
      // Formula names must be unique across the whole folder, not just within a group; repeats
      // inside one file were already refused by ReadFormulaTextFile.
      for (const NrFormulaText &f : group.formulas) {
        for (const NrFormulaText &e : earlier.formulas) {
          if (platform::GbkEqualNoCase(e.name, f.name)) {
            return Fail(error, f.where, "formula " + Shown(f.name) + " repeated (first at " + e.where + ")");
          }
        }
      }
    }
    groups->push_back(std::move(group));
  }
  return true;
}

bool LoadFormulaTextDefinition(const NrFormulaText &text, uint32_t extraFlags, CNrIndex *formula) {
  if (!formula) return false;
  formula->Clear();
  formula->SetError("", 0, 0);
  platform::CopyGbkField(formula->name, sizeof(formula->name), text.name);
  platform::CopyGbkField(formula->description, sizeof(formula->description), text.description);
  platform::CopyGbkField(formula->password, sizeof(formula->password), text.password);
  // The kind is masked so that it cannot spill into other flag bits, whereas extraFlags goes in
  // unmasked.
  uint32_t flags = (text.kind & kNrPaneKindMask) | extraFlags;
  if (text.relative) flags |= kNrRelativeOverlay;
  if (!text.password.empty()) flags |= kNrHasPassword;
  formula->flags = flags;
  for (const CNrIndexParam &p : text.params) {
    // A parameter that AddParam refuses fails the whole load and leaves the formula partly filled,
    // so its contents are not usable after false.
    if (!formula->AddParam(p)) return false;
  }
  formula->SetUsage(text.usage.c_str());
  return StoreFormulaText(formula->source, text.source.c_str(), text.source.size());
}
