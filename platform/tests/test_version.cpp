// File versions read from the NorvonFileVersion symbol of generated ELF files: the lookup
// by library name, the block and its one string path, and files that must give no version;
// the system version GetVersionEx reports.
#include <elf.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/OsVersion.h"
#include "platform/Version.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

// A minimal ELF64 shared object: .rodata with the text, .dynsym with a null symbol, one
// other symbol and the version symbol, .dynstr. Each knob breaks one thing.
struct ElfShape {
  std::string text = "1, 5, 2010, 1021";
  std::string symbolName = "NorvonFileVersion";
  bool withNul = true;
  // The section spans addresses 0x1100 to 0x1140, so a shift of -4 puts the symbol at 0x10FC,
  // before it.
  int64_t valueShift = 0;    // moves the symbol's address
  uint32_t strtabLink = 3;   // section index of the string table
  uint32_t dataType = SHT_PROGBITS;
  size_t truncateTo = 0;     // 0: whole file
};

// Builds the file at fixed offsets, with four section headers at the end. The text's address
// 0x1100 differs from its file offset 0x100, so a reader has to translate the symbol's address
// through the section header. Section names are left out, so sections can be told apart only by
// their header fields, such as type and link.
std::string MakeElf(const ElfShape &shape) {
  const uint64_t rodataOff = 0x100, rodataAddr = 0x1100, strOff = 0x200, symOff = 0x300, shOff = 0x400;
  std::string file(shOff + 4 * sizeof(Elf64_Shdr), '\0');
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_shoff = shOff;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 4;
  std::memcpy(&file[0], &eh, sizeof eh);

  std::string data = shape.text;
  // The buffer is zero-filled, so a zero byte follows the default text in either case. Without the
  // NUL, what changes is the symbol's size: 16 and not 17, so the terminator lies outside the
  // symbol.
  if (shape.withNul) data.push_back('\0');
  std::memcpy(&file[rodataOff], data.data(), data.size());
  // The explicit length 7 keeps the zero bytes inside the literal. It puts the decoy name at
  // offset 1 and the version name at offset 7, the two st_name values below.
  std::string strings = std::string("\0other\0", 7) + shape.symbolName + '\0';
  std::memcpy(&file[strOff], strings.data(), strings.size());

  Elf64_Sym syms[3]{};
  syms[1].st_name = 1;
  syms[1].st_shndx = 1;
  syms[1].st_value = rodataAddr;
  syms[1].st_size = 1;
  syms[2].st_name = 7;
  syms[2].st_info = ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT);
  syms[2].st_shndx = 1;
  syms[2].st_value = static_cast<uint64_t>(static_cast<int64_t>(rodataAddr) + shape.valueShift);
  syms[2].st_size = data.size();
  std::memcpy(&file[symOff], syms, sizeof syms);

  Elf64_Shdr sh[4]{};
  sh[1].sh_type = shape.dataType;
  sh[1].sh_addr = rodataAddr;
  sh[1].sh_offset = rodataOff;
  // Larger than the 17 bytes of text, so with a shift of 0x3C the symbol still starts inside the
  // section but ends at 0x4D, past 0x40.
  sh[1].sh_size = 0x40;
  sh[2].sh_type = SHT_DYNSYM;
  sh[2].sh_offset = symOff;
  sh[2].sh_size = sizeof syms;
  sh[2].sh_link = shape.strtabLink;
  sh[2].sh_entsize = sizeof(Elf64_Sym);
  sh[3].sh_type = SHT_STRTAB;
  sh[3].sh_offset = strOff;
  sh[3].sh_size = strings.size();
  std::memcpy(&file[shOff], sh, sizeof sh);
  // Cut last, so the headers still describe the full file: 0x420 ends inside the first section
  // header and 40 inside the 64-byte ELF header.
  if (shape.truncateTo) file.resize(shape.truncateTo);
  return file;
}

class VersionTest : public PlatformTempTest {};

// A caller's KSInterB2C.dll must lead to libKSInterB2C.so; the next test uses a file without the
// lib prefix. The calls go in the order size, block, query, as each needs the result of the one
// before.
TEST_F(VersionTest, ReadsTheVersionOfALibraryByItsName) {
  MakeDirs("bin");
  WriteNative("bin/libKSInterB2C.so", MakeElf(ElfShape{}));
  std::string name = Native("bin") + "/KSInterB2C.dll";
  // Starts at 7 so that the check for 0 shows the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSize(name.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  EXPECT_FALSE(GetFileVersionInfo(name.c_str(), 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfo(name.c_str(), 0, size, block.data()));

  void *text = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\080404b0\\FileVersion", &text, &len));
  EXPECT_STREQ(static_cast<char *>(text), "1, 5, 2010, 1021");
  EXPECT_EQ(len, 17u);
  EXPECT_TRUE(VerQueryValue(block.data(), "\\stringfileinfo\\080404B0\\fileversion", &text, &len));
  // Letter case in the path does not matter, but the language block, the key and the end of the
  // path must match.
  for (const char *other : {"\\", "\\StringFileInfo\\040904b0\\FileVersion", "\\StringFileInfo\\080404b0\\ProductVersion",
                            "\\StringFileInfo\\080404b0\\FileVersion\\"}) {
    EXPECT_FALSE(VerQueryValue(block.data(), other, &text, &len)) << other;
  }
  // A block that did not come from GetFileVersionInfo.
  std::vector<char> junk(size, 'x');
  EXPECT_FALSE(VerQueryValue(junk.data(), "\\StringFileInfo\\080404b0\\FileVersion", &text, &len));

  EXPECT_EQ(GetFileVersionInfoSize((Native("bin") + "/Missing.dll").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(VersionTest, FilesWithoutAReadableVersionGiveNone) {
  struct Case {
    const char *what;
    std::string bytes;
  };
  // Starts from a good file and changes one field, so a refusal can be put down to that change.
  auto shape = [](auto change) {
    ElfShape s;
    change(s);
    return MakeElf(s);
  };
  std::vector<Case> cases = {
      {"no such symbol", shape([](ElfShape &s) { s.symbolName = "NorvonFileVersio"; })},
      {"text without NUL", shape([](ElfShape &s) { s.withNul = false; })},
      {"address before its section", shape([](ElfShape &s) { s.valueShift = -4; })},
      {"address past its section", shape([](ElfShape &s) { s.valueShift = 0x3C; })},
      {"string table link out of range", shape([](ElfShape &s) { s.strtabLink = 9; })},
      {"symbol in a section without bytes", shape([](ElfShape &s) { s.dataType = SHT_NOBITS; })},
      {"section headers cut off", shape([](ElfShape &s) { s.truncateTo = 0x420; })},
      {"header only", shape([](ElfShape &s) { s.truncateTo = 40; })},
      {"not an ELF file", std::string("1, 5, 2010, 1021\n")},
      {"empty file", std::string()},
  };
  MakeDirs("bin");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteNative("bin/KSInterB2C.so", c.bytes);
    std::string version;
    EXPECT_FALSE(platform::ReadFileVersionSymbol(Native("bin/KSInterB2C.so"), &version));
    EXPECT_EQ(GetFileVersionInfoSize((Native("bin") + "/KSInterB2C.dll").c_str(), nullptr), 0u);
    // Not ERROR_FILE_NOT_FOUND as for a missing library: the file was found but holds no usable
    // version.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
}

}  // namespace

// ---- GetVersionEx ----

namespace {

// A version set with SetReportedOsVersion stays in force until ResetReportedOsVersion, so a test
// that sets one has to reset it, or later tests would see 5.0 and not 5.1.
TEST(OsVersion, ReportsXpUnlessATestAsksForAnotherVersion) {
  OSVERSIONINFO info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);

  platform::SetReportedOsVersion(5, 0);
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwMajorVersion * 10000 + info.dwMinorVersion, 50000u);
  EXPECT_EQ(info.dwBuildNumber, 2195u);
  platform::ResetReportedOsVersion();
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwMinorVersion, 1u);
}

// The caller has to fill in the size field before the call. A size 4 bytes short is refused, and
// the major version still at 0 shows that no version was written.
TEST(OsVersion, RefusesAWrongRecordSize) {
  OSVERSIONINFO info{};
  info.dwOSVersionInfoSize = sizeof(info) - 4;
  EXPECT_FALSE(GetVersionEx(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(info.dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionEx(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
