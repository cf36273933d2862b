#include "imports.h"

#include "text.h"

namespace trovik::test::windows {
namespace {

// IMAGE_IMPORT_DESCRIPTOR: one imported DLL, its names and its address slots.
struct ImportedDll {
  Dword names;  // relative address of the name table
  Dword timeStamp;
  Dword forwarders;
  Dword dll;        // relative address of the DLL's name
  Dword addresses;  // relative address of the import address table
};

const unsigned short kPe32Plus = 0x20B;  // the optional header's magic for 64-bit images
const SizeT kByOrdinal = ~(~SizeT(0) >> 1);

bool SameDll(const char *a, const char *b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// The first import descriptor: the import directory, entry 1 of the data
// directories, which follow the optional header's fixed fields (96 bytes in
// a PE32 image, 112 in a PE32+ one).
const ImportedDll *FirstImport(const unsigned char *base) {
  Dword pe = *reinterpret_cast<const Dword *>(base + 0x3C);
  const unsigned char *optional = base + pe + 4 + 20;  // after the signature and file header
  bool wide = *reinterpret_cast<const unsigned short *>(optional) == kPe32Plus;
  const Dword *directories = reinterpret_cast<const Dword *>(optional + (wide ? 112 : 96));
  return reinterpret_cast<const ImportedDll *>(base + directories[2]);
}

}  // namespace

void *ReplaceImport(Handle module, const char *dll, const char *function, void *replacement) {
  unsigned char *base = static_cast<unsigned char *>(module);
  for (const ImportedDll *at = FirstImport(base); at->dll != 0; ++at) {
    if (!SameDll(reinterpret_cast<const char *>(base + at->dll), dll)) continue;
    const SizeT *names = reinterpret_cast<const SizeT *>(base + at->names);
    void **slots = reinterpret_cast<void **>(base + at->addresses);  // as bound at load
    for (; *names != 0; ++names, ++slots) {
      if ((*names & kByOrdinal) != 0) continue;
      // IMAGE_IMPORT_BY_NAME: a two-byte hint, then the name.
      if (!SameText(reinterpret_cast<const char *>(base + *names + 2), function)) continue;
      Dword was = 0;
      if (VirtualProtect(slots, sizeof *slots, win32::kReadWrite, &was) == 0) return nullptr;
      void *before = *slots;
      *slots = replacement;
      VirtualProtect(slots, sizeof *slots, was, &was);
      return before;
    }
  }
  return nullptr;
}

}  // namespace trovik::test::windows
