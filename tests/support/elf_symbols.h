// Lists the functions and objects a shared library exports, read straight from
// its dynamic symbol table, so tests need no outside tool.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace rtest {

inline std::set<std::string> exportedSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (int i = 0; i < eh.e_shnum; ++i) {
    std::memcpy(&sections[i], file.data() + eh.e_shoff + static_cast<size_t>(i) * eh.e_shentsize,
                sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& sh : sections) {
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strtab = sections[sh.sh_link];
    const size_t count = sh.sh_size / sizeof(Elf64_Sym);
    for (size_t i = 0; i < count; ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + sh.sh_offset + i * sizeof(Elf64_Sym), sizeof sym);
      if (sym.st_shndx == SHN_UNDEF) continue;
      const int bind = ELF64_ST_BIND(sym.st_info);
      const int type = ELF64_ST_TYPE(sym.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (type != STT_FUNC && type != STT_OBJECT) continue;
      names.insert(file.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

}  // namespace rtest
