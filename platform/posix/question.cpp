// The question on POSIX systems: each way of asking in turn, until one could
// put it; refusal when none could.

#include "platform/question.h"

#include <pthread.h>

#include "platform/posix/ask.h"

namespace {

using Way = trovik::Answer (*)(const trovik::Question &question);

// The dialog first: the user of a desktop program reads no terminal. The
// terminal where no dialog can be shown.
const Way kWays[] = {trovik::AskOnDesktop, trovik::AskOnTerminal};

}  // namespace

bool trovik::AskYesNo(const char *text, const char *caption) {
  // A thread cancelled while it asks would leave the ways' descriptors open,
  // the dialog's program unreaped and the terminal in the question's mode:
  // the cancellation waits until the question has been answered, and acts at
  // the thread's next cancellation point after.
  int cancellation = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancellation);
  const Question question = {text, caption};
  bool consent = false;
  for (Way ask : kWays) {
    Answer answer = ask(question);
    if (answer != Answer::kCannotAsk) {
      consent = answer == Answer::kYes;
      break;
    }
  }
  pthread_setcancelstate(cancellation, nullptr);
  return consent;
}
