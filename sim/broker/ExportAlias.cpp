// Build tool: renames one exported symbol of an ELF64 shared object in place.
//
//   ksi_export_alias <file.so> <placeholder> <name>
//
// The stand-in library must export "_KSI_GetConnectionStatus_B2C@0", the decorated name of
// the Windows library. The GNU linker reads '@' in a symbol name as a symbol version, so
// the library is linked with a placeholder of the same length and only the SysV hash
// table (--hash-style=sysv). This tool overwrites the placeholder's bytes in the dynamic
// string table and rebuilds the hash table, so the dynamic loader finds the new name.
// Every offset is checked against the file; anything unexpected leaves the file as it was.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Inside(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

template <typename T>
bool Get(const std::string &f, uint64_t off, T *out) {
  if (!Inside(off, sizeof(T), f.size())) return false;
  std::memcpy(out, f.data() + off, sizeof(T));
  return true;
}

uint32_t SysvHash(const char *name) {
  uint32_t h = 0;
  for (auto *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
    h = (h << 4) + *p;
    uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

int Fail(const char *why) {
  std::fprintf(stderr, "ksi_export_alias: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return Fail("usage: ksi_export_alias <file.so> <placeholder> <name>");
  std::string placeholder = argv[2], name = argv[3];
  if (placeholder.size() != name.size()) return Fail("the names differ in length");
  std::string f;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return Fail("cannot read the file");
    f.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Elf64_Ehdr eh;
  if (!Get(f, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) ||
      !Inside(eh.e_shoff, static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr), f.size())) {
    return Fail("not an ELF64 file with section headers");
  }
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  for (size_t i = 0; i < sh.size(); ++i) Get(f, eh.e_shoff + i * sizeof(Elf64_Shdr), &sh[i]);
  int dynsym = -1, hash = -1;
  for (size_t i = 0; i < sh.size(); ++i) {
    if (sh[i].sh_type == SHT_DYNSYM) dynsym = static_cast<int>(i);
    if (sh[i].sh_type == SHT_HASH) hash = static_cast<int>(i);
    if (sh[i].sh_type == SHT_GNU_HASH) return Fail("the file has a GNU hash table (link with --hash-style=sysv)");
  }
  if (dynsym < 0 || hash < 0) return Fail("no dynamic symbol or hash table");
  const Elf64_Shdr &sym = sh[static_cast<size_t>(dynsym)];
  if (sym.sh_link >= sh.size()) return Fail("bad string table link");
  const Elf64_Shdr &str = sh[sym.sh_link];
  const Elf64_Shdr &hs = sh[static_cast<size_t>(hash)];
  if (!Inside(sym.sh_offset, sym.sh_size, f.size()) || !Inside(str.sh_offset, str.sh_size, f.size()) ||
      !Inside(hs.sh_offset, hs.sh_size, f.size())) {
    return Fail("a table lies outside the file");
  }
  size_t count = sym.sh_size / sizeof(Elf64_Sym);
  auto nameAt = [&](uint32_t off) -> const char * {
    if (off >= str.sh_size || std::memchr(f.data() + str.sh_offset + off, '\0', str.sh_size - off) == nullptr) {
      return nullptr;
    }
    return f.data() + str.sh_offset + off;
  };
  uint32_t target = 0;
  bool found = false;
  for (size_t i = 1; i < count; ++i) {
    Elf64_Sym s;
    Get(f, sym.sh_offset + i * sizeof(Elf64_Sym), &s);
    const char *n = nameAt(s.st_name);
    if (n && placeholder == n) {
      target = s.st_name;
      found = true;
    }
  }
  if (!found) return Fail("the placeholder is not exported");
  for (size_t i = 1; i < count; ++i) {
    Elf64_Sym s;
    Get(f, sym.sh_offset + i * sizeof(Elf64_Sym), &s);
    if (s.st_name > target && s.st_name < target + placeholder.size()) {
      return Fail("another name shares the placeholder's bytes");
    }
  }
  std::memcpy(&f[str.sh_offset + target], name.data(), name.size());

  uint32_t nbucket = 0, nchain = 0;
  if (!Get(f, hs.sh_offset, &nbucket) || !Get(f, hs.sh_offset + 4, &nchain) || nbucket == 0 || nchain != count ||
      hs.sh_size < (2ull + nbucket + nchain) * 4) {
    return Fail("unexpected hash table");
  }
  std::vector<uint32_t> bucket(nbucket, 0), chain(nchain, 0);
  for (size_t i = 1; i < count; ++i) {
    Elf64_Sym s;
    Get(f, sym.sh_offset + i * sizeof(Elf64_Sym), &s);
    const char *n = nameAt(s.st_name);
    if (!n) return Fail("a symbol name lies outside its table");
    uint32_t b = SysvHash(n) % nbucket;
    chain[i] = bucket[b];
    bucket[b] = static_cast<uint32_t>(i);
  }
  std::memcpy(&f[hs.sh_offset + 8], bucket.data(), nbucket * 4ull);
  std::memcpy(&f[hs.sh_offset + 8 + nbucket * 4ull], chain.data(), nchain * 4ull);

  std::string temp = std::string(argv[1]) + ".alias-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(f.data(), static_cast<std::streamsize>(f.size()))) return Fail("cannot write the file");
  }
  if (std::rename(temp.c_str(), argv[1]) != 0) return Fail("cannot replace the file");
  return 0;
}
