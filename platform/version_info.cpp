/*
 * Reports facts about the running program: a version record fixed at build time, the modification
 * time of its executable, and the memory span its loadable segments cover, read from its own ELF
 * header through /proc/self/exe. Each function stands alone and returns 0 when its fact cannot be
 * read.
 */
#include "platform/version_info.h"

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "version_record.h"

namespace host {

const VersionRecord &ProgramVersion() {
  // Built once on the first call; the returned reference stays valid for the rest of the program.
  static const VersionRecord record{KESTROM_PRODUCT_NAME, KESTROM_COMPANY_NAME, KESTROM_COPYRIGHT,
                                    KESTROM_FILE_VERSION, KESTROM_WEBSITE, KESTROM_GAME_WEBLINK};
  return record;
}

long long ProgramLinkTime() {
  struct stat info;
  return stat("/proc/self/exe", &info) == 0 ? static_cast<long long>(info.st_mtime) : 0;
}

unsigned long long ProgramImageSize() {
  std::unique_ptr<FILE, int (*)(FILE *)> file(fopen("/proc/self/exe", "rb"), fclose);
  Elf64_Ehdr header;
  if (!file || fread(&header, sizeof header, 1, file.get()) != 1) return 0;
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_MAG2] != ELFMAG2 ||
      header.e_ident[EI_MAG3] != ELFMAG3 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 256)
    return 0;
  if (fseek(file.get(), static_cast<long>(header.e_phoff), SEEK_SET) != 0) return 0;
  // Starts inverted so the first loadable segment sets both bounds; with no loadable segment the
  // result is 0.
  unsigned long long low = ~0ULL, high = 0;
  for (unsigned index = 0; index < header.e_phnum; ++index) {
    Elf64_Phdr segment;
    if (fread(&segment, sizeof segment, 1, file.get()) != 1) return 0;
    if (segment.p_type != PT_LOAD) continue;
    low = std::min<unsigned long long>(low, segment.p_vaddr);
    high = std::max<unsigned long long>(high, segment.p_vaddr + segment.p_memsz);
  }
  return high > low ? high - low : 0;
}

}  // namespace host
