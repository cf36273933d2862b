// The question on Windows: the system's modal message box, Yes and No, no
// icon, no owner; only Yes is consent. The text comes as Windows-1251 bytes,
// shown as they are through MessageBoxA where the ANSI code page is 1251,
// and decoded to UTF-16 for MessageBoxW under any other, where the 8-bit form
// would show another script's letters. Text that cannot be decoded (no
// memory, or a byte 1251 has no letter for) is not shown: refusal.

#include "platform/question.h"
#include "platform/windows/win32.h"

namespace {

const unsigned kCyrillic = 1251;
const unsigned long kStrict = 0x8;  // MB_ERR_INVALID_CHARS: fail rather than guess
const unsigned kYesNo = 0x4;        // MB_YESNO: Yes and No, Yes the default, no icon
const int kYes = 6;                 // IDYES

// `bytes` decoded from Windows-1251, NUL included, in a block of the process
// heap; null when that fails.
wchar_t *Decode(const char *bytes) {
  int size = MultiByteToWideChar(kCyrillic, kStrict, bytes, -1, nullptr, 0);
  if (size <= 0) return nullptr;
  void *heap = GetProcessHeap();
  wchar_t *wide = static_cast<wchar_t *>(HeapAlloc(heap, 0, sizeof(wchar_t) * size));
  if (wide != nullptr && MultiByteToWideChar(kCyrillic, kStrict, bytes, -1, wide, size) != size) {
    HeapFree(heap, 0, wide);
    wide = nullptr;
  }
  return wide;
}

void Release(wchar_t *wide) {
  if (wide != nullptr) HeapFree(GetProcessHeap(), 0, wide);
}

}  // namespace

bool trovik::AskYesNo(const char *text, const char *caption) {
  if (GetACP() == kCyrillic) return MessageBoxA(nullptr, text, caption, kYesNo) == kYes;
  wchar_t *wideText = Decode(text);
  wchar_t *wideCaption = Decode(caption);
  bool consent = wideText != nullptr && wideCaption != nullptr &&
                 MessageBoxW(nullptr, wideText, wideCaption, kYesNo) == kYes;
  Release(wideText);
  Release(wideCaption);
  return consent;
}
