// Lists the functions and objects a shared library exports, read straight from
// its dynamic symbol table, and the libraries a program needs, from its
// dynamic section, so tests need no outside tool. Only the section headers
// and the dynamic sections are read: a program built with debugging
// information is hundreds of megabytes, nearly all of it not needed here.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace rtest {

namespace elf_detail {

struct File {
  std::ifstream in;
  std::vector<Elf64_Shdr> sections;

  explicit File(const std::string& path) : in(path, std::ios::binary) {
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return;
    sections.resize(eh.e_shnum);
    for (int i = 0; i < eh.e_shnum; ++i) {
      in.seekg(static_cast<std::streamoff>(eh.e_shoff + static_cast<std::size_t>(i) * eh.e_shentsize));
      if (!in.read(reinterpret_cast<char*>(&sections[i]), sizeof(Elf64_Shdr))) {
        sections.clear();
        return;
      }
    }
  }

  // A section's bytes, with a terminating zero so that string tables end.
  std::vector<char> Bytes(const Elf64_Shdr& sh) {
    std::vector<char> bytes(sh.sh_size + 1, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(sh.sh_offset));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(sh.sh_size))) bytes.assign(1, '\0');
    return bytes;
  }
};

inline const char* Name(const std::vector<char>& strings, std::size_t at) {
  return at < strings.size() ? strings.data() + at : "";
}

}  // namespace elf_detail

inline std::set<std::string> exportedSymbols(const std::string& path) {
  elf_detail::File file(path);
  std::set<std::string> names;
  for (const Elf64_Shdr& sh : file.sections) {
    if (sh.sh_type != SHT_DYNSYM || sh.sh_link >= file.sections.size()) continue;
    const std::vector<char> strings = file.Bytes(file.sections[sh.sh_link]);
    const std::vector<char> symbols = file.Bytes(sh);
    const size_t count = (symbols.size() - 1) / sizeof(Elf64_Sym);
    for (size_t i = 0; i < count; ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, symbols.data() + i * sizeof(Elf64_Sym), sizeof sym);
      if (sym.st_shndx == SHN_UNDEF) continue;
      const int bind = ELF64_ST_BIND(sym.st_info);
      const int type = ELF64_ST_TYPE(sym.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (type != STT_FUNC && type != STT_OBJECT) continue;
      names.insert(elf_detail::Name(strings, sym.st_name));
    }
  }
  return names;
}

// The shared libraries a program or library names to be loaded with it, in
// the order its dynamic section names them (what ldd starts from).
inline std::vector<std::string> neededLibraries(const std::string& path) {
  elf_detail::File file(path);
  std::vector<std::string> needed;
  for (const Elf64_Shdr& sh : file.sections) {
    if (sh.sh_type != SHT_DYNAMIC || sh.sh_link >= file.sections.size()) continue;
    const std::vector<char> strings = file.Bytes(file.sections[sh.sh_link]);
    const std::vector<char> entries = file.Bytes(sh);
    for (size_t i = 0; i < (entries.size() - 1) / sizeof(Elf64_Dyn); ++i) {
      Elf64_Dyn dyn;
      std::memcpy(&dyn, entries.data() + i * sizeof(Elf64_Dyn), sizeof dyn);
      if (dyn.d_tag == DT_NULL) break;
      if (dyn.d_tag == DT_NEEDED) needed.emplace_back(elf_detail::Name(strings, dyn.d_un.d_val));
    }
  }
  return needed;
}

}  // namespace rtest
