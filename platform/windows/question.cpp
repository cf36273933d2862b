// The question on Windows: the system's modal message box, in its 8-bit form,
// with the Windows-1251 bytes as they are. Only Yes is consent.

#include "platform/question.h"

extern "C" __declspec(dllimport) int __stdcall MessageBoxA(void *owner, const char *text,
                                                           const char *caption, unsigned type);

namespace {

const unsigned kYesNo = 0x4;  // MB_YESNO: Yes and No, Yes the default, no icon
const int kYes = 6;           // IDYES

}  // namespace

bool trovik::AskYesNo(const char *text, const char *caption) {
  return MessageBoxA(nullptr, text, caption, kYesNo) == kYes;
}
