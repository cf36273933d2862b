// The one thing the table needs from the platform: a yes-or-no question put to
// the person at the screen. Each platform file implements it; tests link a
// scripted answerer in its place.

#ifndef TROVIK_PLATFORM_QUESTION_H
#define TROVIK_PLATFORM_QUESTION_H

#include "platform/words.h"

namespace trovik {

// Shows `text` under `caption` (both NUL-terminated Windows-1251 bytes; the
// table's are words::kTextCp1251 and words::kCaptionCp1251) and
// blocks until the person answers. Returns true only for consent; a refusal,
// a closed window and a question that could not be put at all are false.
bool AskYesNo(const char *text, const char *caption);

}  // namespace trovik

#endif  // TROVIK_PLATFORM_QUESTION_H
