// Build step: writes the shipped system formula store NrIndexS.dat from the readable formula
// texts in formula/std/*.txt, enciphered with the default of the store key.
//
//   nrstoregen <folder of formula texts> <output file>...
//
// The text files (UTF-8) are read in the order of their names. Each holds one group:
//
//   # comment                         (outside USAGE and SOURCE texts)
//   GROUP <group name>
//   FORMULA <name>                    (at most 15 characters; starts a formula)
//   DESCRIPTION <text>
//   KIND <0 own sub-pane | 1 overlay on the main pane | 2 the main pane>
//   RELATIVE                          (relative overlay)
//   PARAM <name> <min> <max> <default> <step>
//   PASSWORD <text>                   (protects the formula against editing)
//   USAGE / SOURCE                    (the lines up to a line END, joined with CR LF)
//
// Every formula is compiled; a formula that does not compile, a repeated formula or group
// name, or a malformed line stops the build with a message naming the file and line.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFileIO.h"
#include "platform/Gbk.h"

namespace {


[[noreturn]] void Fail(const std::string &where, const std::string &what) {
  std::fprintf(stderr, "nrstoregen: %s: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

std::string Gbk(const std::string &utf8) { return platform::Utf8ToGbk(utf8); }

std::vector<std::string> ReadLines(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Rest(const std::string &line, size_t keywordLength) {
  std::string rest = line.substr(std::min(line.size(), keywordLength));
  size_t b = rest.find_first_not_of(" \t");
  size_t e = rest.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : rest.substr(b, e - b + 1);
}

bool StartsWord(const std::string &line, const char *word) {
  size_t n = std::strlen(word);
  return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t');
}

struct Definition {
  std::string where;
  std::string name, description, password, usage, source;
  uint32_t kind = 0;
  bool relative = false;
  std::vector<CNrIndexParam> params;
};

struct GroupText {
  std::string where;
  std::string name;
  std::vector<Definition> formulas;
};

GroupText ParseGroupFile(const std::string &path) {
  std::vector<std::string> lines = ReadLines(path);
  GroupText group;
  group.where = path;
  Definition *current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::string where = path + ":" + std::to_string(i + 1);
    if (line.empty() || line[0] == '#') continue;
    if (StartsWord(line, "GROUP")) {
      if (!group.name.empty()) Fail(where, "a file holds one group");
      group.name = Rest(line, 5);
      if (group.name.empty()) Fail(where, "group without a name");
    } else if (StartsWord(line, "FORMULA")) {
      if (group.name.empty()) Fail(where, "FORMULA before GROUP");
      group.formulas.emplace_back();
      current = &group.formulas.back();
      current->where = where;
      current->name = Rest(line, 7);
      if (current->name.empty() || current->name.size() > 15) Fail(where, "formula name of 1 to 15 characters");
    } else if (!current) {
      Fail(where, "expected GROUP or FORMULA");
    } else if (StartsWord(line, "DESCRIPTION")) {
      current->description = Rest(line, 11);
    } else if (StartsWord(line, "PASSWORD")) {
      current->password = Rest(line, 8);
    } else if (StartsWord(line, "KIND")) {
      std::string k = Rest(line, 4);
      if (k != "0" && k != "1" && k != "2") Fail(where, "KIND is 0, 1 or 2");
      current->kind = static_cast<uint32_t>(k[0] - '0');
    } else if (line == "RELATIVE") {
      current->relative = true;
    } else if (StartsWord(line, "PARAM")) {
      char name[64] = {};
      double mn, mx, def, step;
      if (std::sscanf(Rest(line, 5).c_str(), "%63s %lf %lf %lf %lf", name, &mn, &mx, &def, &step) != 5) {
        Fail(where, "PARAM name min max default step");
      }
      if (std::strlen(name) > 31) Fail(where, "parameter name longer than 31 characters");
      CNrIndexParam p{};
      platform::CopyGbkField(p.name, sizeof(p.name), name);
      p.min = mn;
      p.max = mx;
      p.defaultValue = def;
      p.step = step;
      p.current = def;
      current->params.push_back(p);
    } else if (line == "USAGE" || line == "SOURCE") {
      std::string text;
      size_t j = i + 1;
      for (; j < lines.size() && lines[j] != "END"; ++j) {
        if (!text.empty()) text += "\r\n";
        text += lines[j];
      }
      if (j == lines.size()) Fail(where, line + " without END");
      (line == "USAGE" ? current->usage : current->source) = text;
      i = j;
    } else {
      Fail(where, "unknown line: " + line);
    }
  }
  if (group.name.empty()) Fail(path, "no GROUP");
  return group;
}

CNrIndex *BuildFormula(const Definition &d) {
  auto f = std::make_unique<CNrIndex>();
  platform::CopyGbkField(f->name, sizeof(f->name), Gbk(d.name));
  platform::CopyGbkField(f->description, sizeof(f->description), Gbk(d.description));
  platform::CopyGbkField(f->password, sizeof(f->password), Gbk(d.password));
  for (const CNrIndexParam &p : d.params) {
    if (!f->AddParam(p)) Fail(d.where, std::string("parameter ") + p.name + " repeated or beyond the sixteenth");
  }
  uint32_t flags = d.kind | kNrSystemFormula;
  if (d.relative) flags |= kNrRelativeOverlay;
  if (!d.password.empty()) flags |= kNrHasPassword;
  f->flags = flags;
  if (d.source.empty()) Fail(d.where, "formula without SOURCE");
  const std::string source = Gbk(d.source);
  if (!f->Compile(source.c_str(), true)) {
    Fail(d.where, "formula " + d.name + " does not compile: " + platform::GbkToUtf8(f->errorText) + " at byte " +
                      std::to_string(f->errorPos));
  }
  f->SetUsage(Gbk(d.usage).c_str());
  return f.release();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nrstoregen <folder of formula texts> <output file>...\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<std::string> files;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
  } else {
    Fail(folder, "cannot be listed");
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) Fail(folder, "no formula texts");

  CNrIndexManager store;
  for (const std::string &path : files) {
    GroupText text = ParseGroupFile(path);
    const std::string groupName = Gbk(text.name);
    if (groupName.size() > 31) Fail(path, "group name longer than 31 bytes");
    if (store.FindGroup(groupName.c_str())) Fail(path, "group " + text.name + " repeated");
    auto group = std::make_unique<CNrIndexGroup>(groupName.c_str());
    for (const Definition &d : text.formulas) {
      if (store.FindFormula(Gbk(d.name).c_str())) Fail(d.where, "formula " + d.name + " repeated");
      for (const CNrIndex *f = group->formulas; f; f = f->next) {
        if (platform::GbkEqualNoCase(f->name, Gbk(d.name))) Fail(d.where, "formula " + d.name + " repeated");
      }
      group->Add(BuildFormula(d));
    }
    store.AddGroup(group.release());
  }

  std::vector<uint8_t> plain, enciphered;
  store.BuildPlainStore(true, &plain);
  CDesEnc cipher(kNrStoreKeyDefault);
  if (!cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &enciphered)) {
    Fail("store key", "refused by the cipher");
  }
  for (int i = 2; i < argc; ++i) {
    if (NrWriteFileReplacing(argv[i], enciphered.data(), enciphered.size()) != kNrWriteOk) {
      Fail(argv[i], "cannot be written");
    }
  }
  std::printf("nrstoregen: %d formulas in %zu groups\n", store.FormulaCount(), files.size());
  return 0;
}
