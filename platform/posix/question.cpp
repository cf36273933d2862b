// The question on POSIX systems: each way of asking in turn, until one could
// put it; refusal when none could.

#include "platform/question.h"
#include "platform/posix/answer.h"

namespace {

using Way = trovik::Answer (*)(const char *text, const char *caption);

// The dialog first: the user of a desktop program reads no terminal. The
// terminal where no dialog can be shown.
const Way kWays[] = {trovik::AskOnDesktop, trovik::AskOnTerminal};

}  // namespace

bool trovik::AskYesNo(const char *text, const char *caption) {
  for (Way ask : kWays) {
    Answer answer = ask(text, caption);
    if (answer != Answer::kCannotAsk) return answer == Answer::kYes;
  }
  return false;
}
