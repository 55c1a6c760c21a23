/*
 * Finds the version text of a shared library by reading its ELF file as plain bytes, and serves it
 * through the three Windows version calls. The size and fill calls both go through VersionOf,
 * which turns the name into a path, reads the whole file and searches the dynamic symbols; nothing
 * is cached, so each call reads the file again. The fill call writes a small header followed by
 * the text, and VerQueryValue accepts only a block with that header. A caller therefore asks for
 * the size, fills a buffer of at least that size and then queries it.
 */
#include "platform/Version.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Library.h"

namespace {

constexpr char kSymbolName[] = "NorvonFileVersion";
constexpr char kStringPath[] = "\\StringFileInfo\\080404b0\\FileVersion";
// Version texts are short; anything longer is not one.
constexpr uint64_t kMaxVersionBytes = 256;
// Larger files are not libraries of ours.
constexpr uint64_t kMaxFileBytes = 512ull << 20;

// Layout of the block that GetFileVersionInfo fills (ours, not a Windows resource).
constexpr char kBlockMagic[4] = {'N', 'V', 'E', 'R'};
struct BlockHeader {
  char magic[4];
  uint32_t size;        // whole block
  uint32_t textLength;  // with the NUL
};
// The header is copied to and from the caller's buffer as raw bytes, so its size is part of the
// layout: the text starts at byte 12.
static_assert(sizeof(BlockHeader) == 12);

// The size is found by seeking to the end and is checked before the buffer is allocated. An empty
// file counts as read; the ELF check then turns it down.
bool ReadWholeFile(const std::string &path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  out->assign(static_cast<size_t>(size), '\0');
  return size == 0 || static_cast<bool>(in.read(out->data(), size));
}

// True when [offset, offset + size) lies inside a buffer of total bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

// Copying with memcpy lets a record start at any byte offset, where a cast pointer would need
// alignment. The bounds are checked first, so a failed read leaves *out untouched.
template <typename T>
bool ReadAt(const std::string &file, uint64_t offset, T *out) {
  if (!Inside(offset, sizeof(T), file.size())) return false;
  std::memcpy(out, file.data() + offset, sizeof(T));
  return true;
}

bool FindVersionInElf(const std::string &file, std::string *version) {
  Elf64_Ehdr eh;
  if (!ReadAt(file, 0, &eh)) return false;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB) {
    return false;
  }
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
      !Inside(eh.e_shoff, static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr), file.size())) {
    return false;
  }
  // Section indexes come from the file itself, so each one is compared with e_shnum before it is
  // turned into an offset.
  auto section = [&](uint32_t index, Elf64_Shdr *sh) {
    return index < eh.e_shnum && ReadAt(file, eh.e_shoff + static_cast<uint64_t>(index) * sizeof(Elf64_Shdr), sh);
  };
  // The first dynamic symbol table decides: once it is found, the function returns from inside the
  // loop body, with the text or with false.
  for (uint32_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr symtab;
    if (!section(i, &symtab) || symtab.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strtab;
    if (!section(symtab.sh_link, &strtab) || strtab.sh_type != SHT_STRTAB ||
        !Inside(strtab.sh_offset, strtab.sh_size, file.size()) ||
        !Inside(symtab.sh_offset, symtab.sh_size, file.size())) {
      return false;
    }
    uint64_t count = symtab.sh_size / sizeof(Elf64_Sym);
    for (uint64_t k = 0; k < count; ++k) {
      Elf64_Sym sym;
      if (!ReadAt(file, symtab.sh_offset + k * sizeof(Elf64_Sym), &sym)) return false;
      if (sym.st_name >= strtab.sh_size) continue;
      const char *name = file.data() + strtab.sh_offset + sym.st_name;
      uint64_t room = strtab.sh_size - sym.st_name;
      // The comparison covers the 17 letters and the NUL, 18 bytes in all, so a longer name that
      // merely starts the same does not match. The room check keeps it inside the string table.
      if (room < sizeof kSymbolName || std::memcmp(name, kSymbolName, sizeof kSymbolName) != 0) continue;
      // Found by name: it must be defined data inside a section that has file bytes.
      Elf64_Shdr data;
      if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE || !section(sym.st_shndx, &data) ||
          data.sh_type == SHT_NOBITS) {
        return false;
      }
      if (sym.st_size == 0 || sym.st_size > kMaxVersionBytes || sym.st_value < data.sh_addr ||
          !Inside(sym.st_value - data.sh_addr, sym.st_size, data.sh_size)) {
        return false;
      }
      // st_value is an address, not a file position. With sh_addr 0x3000, sh_offset 0x2000 and
      // st_value 0x3010 the text starts at file offset 0x2010.
      uint64_t offset = data.sh_offset + (sym.st_value - data.sh_addr);
      // A sum smaller than sh_offset has wrapped around 64 bits.
      if (offset < data.sh_offset || !Inside(offset, sym.st_size, file.size())) return false;
      const char *text = file.data() + offset;
      const void *nul = std::memchr(text, '\0', sym.st_size);
      if (nul == nullptr) return false;
      version->assign(text, static_cast<const char *>(nul) - text);
      return true;
    }
    return false;
  }
  return false;
}

// The version text of a library name, with the last error set on failure.
bool VersionOf(LPCSTR fileName, std::string *version) {
  std::string path = fileName ? platform::LibraryPathFor(fileName) : std::string();
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!platform::ReadFileVersionSymbol(path, version)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  return true;
}

// Header, text and NUL: the 16 characters of "1, 5, 2010, 1021" give 12 + 16 + 1 = 29 bytes.
DWORD BlockSize(const std::string &version) { return static_cast<DWORD>(sizeof(BlockHeader) + version.size() + 1); }

}  // namespace

namespace platform {

bool ReadFileVersionSymbol(const std::string &nativePath, std::string *version) {
  std::string file;
  return ReadWholeFile(nativePath, &file) && FindVersionInElf(file, version);
}

}  // namespace platform

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD *handle) {
  if (handle) *handle = 0;
  std::string version;
  if (!VersionOf(fileName, &version)) return 0;
  return BlockSize(version);
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD /*handle*/, DWORD len, LPVOID data) {
  std::string version;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!VersionOf(fileName, &version)) return FALSE;
  DWORD size = BlockSize(version);
  if (len < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BlockHeader header;
  std::memcpy(header.magic, kBlockMagic, sizeof kBlockMagic);
  header.size = size;
  header.textLength = static_cast<uint32_t>(version.size() + 1);
  auto *out = static_cast<char *>(data);
  std::memcpy(out, &header, sizeof header);
  std::memcpy(out + sizeof header, version.c_str(), version.size() + 1);
  return TRUE;
}

// The call has no length for the block, so the caller must pass at least a whole header. The
// answer points into the block and holds only as long as the block does.
BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID *buffer, UINT *len) {
  if (!block || !subBlock || !buffer || !len) return FALSE;
  BlockHeader header;
  std::memcpy(&header, block, sizeof header);
  if (std::memcmp(header.magic, kBlockMagic, sizeof kBlockMagic) != 0 ||
      header.size != sizeof header + header.textLength || header.textLength == 0) {
    return FALSE;
  }
  if (!platform::GbkEqualNoCase(subBlock, kStringPath)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  auto *text = static_cast<const char *>(block) + sizeof header;
  if (text[header.textLength - 1] != '\0') return FALSE;
  *buffer = const_cast<char *>(text);
  *len = header.textLength;
  return TRUE;
}
