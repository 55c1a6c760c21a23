// Build step: writes the shipped system formula store NrIndexS.dat from the readable formula
// texts in formula/std/*.txt (read by formula/NrFormulaTexts.h), enciphered with the default
// of the store key.
//
//   nrstoregen <folder of formula texts> <output file>...
//
// Every formula is compiled; a formula that does not compile, a repeated formula or group
// name, or a malformed line stops the build with a message naming the file and line.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFileIO.h"
#include "formula/NrFormulaTexts.h"
#include "platform/Gbk.h"

namespace {

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "nrstoregen: %s\n", message.c_str());
  std::exit(1);
}

CNrIndex *BuildFormula(const NrFormulaText &text) {
  auto f = std::make_unique<CNrIndex>();
  if (!LoadFormulaTextDefinition(text, kNrSystemFormula, f.get())) Fail(text.where + ": formula cannot be stored");
  const std::string source = f->source;
  if (!f->Compile(source.c_str(), true)) {
    Fail(text.where + ": formula " + platform::GbkToUtf8(text.name) + " does not compile: " +
         platform::GbkToUtf8(f->errorText) + " at byte " + std::to_string(f->errorPos));
  }
  return f.release();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nrstoregen <folder of formula texts> <output file>...\n");
    return 2;
  }
  std::vector<NrFormulaTextGroup> texts;
  std::string error;
  if (!ReadFormulaTextFolder(argv[1], &texts, &error)) Fail(error);

  CNrIndexManager store;
  for (const NrFormulaTextGroup &text : texts) {
    auto group = std::make_unique<CNrIndexGroup>(text.name.c_str());
    for (const NrFormulaText &f : text.formulas) group->Add(BuildFormula(f));
    store.AddGroup(group.release());
  }

  std::vector<uint8_t> plain, enciphered;
  store.BuildPlainStore(true, &plain);
  CDesEnc cipher(kNrStoreKeyDefault);
  if (!cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &enciphered)) {
    Fail("store key: refused by the cipher");
  }
  for (int i = 2; i < argc; ++i) {
    if (NrWriteFileReplacing(argv[i], enciphered.data(), enciphered.size()) != kNrWriteOk) {
      Fail(std::string(argv[i]) + ": cannot be written");
    }
  }
  std::printf("nrstoregen: %d formulas in %zu groups\n", store.FormulaCount(), texts.size());
  return 0;
}
