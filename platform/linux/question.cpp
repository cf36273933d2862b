// The question on Linux: each way of asking in turn, until one could
// put it; refusal when none could.

#include "platform/question.h"

#include <pthread.h>
#include <signal.h>

#include "platform/linux/ask.h"

namespace {

// The dialog first: the user of a desktop program reads no terminal. The
// terminal where no dialog can be shown.
const trovik::Way kWays[] = {trovik::AskOnDesktop, trovik::AskOnTerminal};

// Whether this thread is asking. First touched outside any signal handler,
// by the question a handler could interrupt, so that no handler makes the
// thread's storage for it.
thread_local bool tAsking = false;

// While it asks, the thread takes signals only where a way waits, and is not
// cancelled: a cancellation in the middle would leave the ways' descriptors
// open, the dialog's program unreaped and the terminal in the question's
// mode, and unwind through a table built without exceptions. One requested
// meanwhile acts at the thread's next cancellation point after the question.
class AskingThread {
 public:
  explicit AskingThread(sigset_t *hostMask) : hostMask_(hostMask) {
    tAsking = true;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &hostCancelState_);
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, hostMask_);
  }
  ~AskingThread() {
    // The state first: a handler run as the mask is restored may never return.
    pthread_setcancelstate(hostCancelState_, nullptr);
    tAsking = false;
    pthread_sigmask(SIG_SETMASK, hostMask_, nullptr);
  }
  AskingThread(const AskingThread &) = delete;
  AskingThread &operator=(const AskingThread &) = delete;

 private:
  sigset_t *hostMask_;
  int hostCancelState_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace

trovik::Answer trovik::AskInTurn(const Question &question, const Way *ways, size_t count) {
  if (tAsking) return Answer::kCannotAsk;
  Asking asking;
  Answer answer = Answer::kCannotAsk;
  {
    AskingThread thread(&asking.hostMask);
    for (size_t way = 0; way < count && answer == Answer::kCannotAsk; ++way) {
      answer = ways[way](question, &asking);
    }
  }
  RaiseAgain(asking.noted);
  return answer;
}

bool trovik::AskYesNo(const char *text, const char *caption) {
  const Question question = {text, caption};
  return AskInTurn(question, kWays, sizeof kWays / sizeof kWays[0]) == Answer::kYes;
}
