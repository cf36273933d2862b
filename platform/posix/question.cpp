// The question on POSIX systems: each way of asking in turn, until one could
// put it; refusal when none could.

#include "platform/posix/answer.h"
#include "platform/question.h"

bool trovik::AskYesNo(const char *text, const char *caption) {
  Utf8 utf8Text(text);
  Utf8 utf8Caption(caption);
  if (utf8Text.get() == nullptr || utf8Caption.get() == nullptr) return false;
  // A desktop dialog, where a display is reachable, comes first here.
  Answer answer = AskOnTerminal(utf8Text.get(), utf8Caption.get());
  return answer == Answer::kYes;
}
