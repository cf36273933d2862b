// The signals a question takes from the host while it waits, the same for
// every way of asking. The library's handler only notes a signal, with what
// its sender said, and wakes the waiting thread through a pipe; the question
// gives back everything it took, and only then is the signal raised again,
// so that the host's own action takes it as if there had been no question:
// its handler runs (and may leave by siglongjmp), or the default action ends
// the process.

#ifndef TROVIK_PLATFORM_LINUX_SIGNAL_WATCH_H
#define TROVIK_PLATFORM_LINUX_SIGNAL_WATCH_H

#include <signal.h>
#include <stdint.h>

namespace trovik {

// Signals as bits of one word, bit n-1 for signal n.
static_assert(NSIG - 1 <= 64, "every signal has a bit");

inline uint64_t SignalBit(int signal) { return uint64_t{1} << (signal - 1); }

// What a question took, to be raised again once it is over.
struct NotedSignals {
  uint64_t signals = 0;
  siginfo_t infos[NSIG] = {};  // the first sender's of each
};

// Raises each signal again for the host's own action, with its sender's
// siginfo where the host's handler asks for one (SA_SIGINFO): on this thread
// where it takes the signal, else sent to the process. The kernel lets a thread send such a siginfo
// only to itself (to the process, only from the main thread); elsewhere the process gets a plain
// kill().
void RaiseAgain(const NotedSignals &noted);

inline bool IsDefault(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

inline bool IsIgnored(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// The terminal's keys (Ctrl-C, Ctrl-\), a hang-up and a request to end: they
// end any question whatever the host does with them, short of ignoring them.
bool EndsAnyQuestion(int signal, const struct sigaction &host);

// Handlers for faults, which cannot wait for the question: they run in the
// thread that faulted, inside an InWatchHandler.
using FaultHandler = void (*)(int signal);

// One watch at a time in a process, for as long as it exists: the actions
// are the process's. Once it has taken a signal, End() gives everything
// back, once, before the watch goes; the pipe is closed only then.
class SignalWatch {
 public:
  // kWait waits for another question's watch to end; kTry gives up at once.
  enum class Turn { kWait, kTry };
  explicit SignalWatch(Turn turn);
  ~SignalWatch();
  SignalWatch(const SignalWatch &) = delete;
  SignalWatch &operator=(const SignalWatch &) = delete;

  // Whether this watch has the process's turn (kTry: none was open).
  bool OurTurn() const { return owner_; }
  // False where another watch holds the signals, or the pipe could not be
  // made: then nothing is taken.
  bool ok() const { return wake_[0] >= 0; }
  // Readable once a signal has been noted.
  int wakeFd() const { return wake_[0]; }

  // The host's action for `signal`, read for it; null for one the C library
  // keeps for itself.
  const struct sigaction *HostAction(int signal);
  // Takes `signal` to note it, or with `fault` to handle a fault.
  void Take(int signal, FaultHandler fault = nullptr);
  // Takes those that end any question, as the host left them.
  void TakeEndingSignals();
  void GiveBack(int signal);

  // Empties the pipe; the signals noted so far.
  uint64_t Drain();
  uint64_t Noted() const;
  // A signal acted on in place (Ctrl-Z): not raised again.
  void Forget(int signal);
  // Gives back every action and moves what was noted to `noted`.
  void End(NotedSignals *noted);

 private:
  bool owner_ = false;
  int wake_[2] = {-1, -1};
  bool taken_[NSIG] = {};
};

// Counted while a fault handler uses what the question protects; true in it
// while the watch is open, so that what it uses is valid.
class InWatchHandler {
 public:
  InWatchHandler();
  ~InWatchHandler();
  InWatchHandler(const InWatchHandler &) = delete;
  InWatchHandler &operator=(const InWatchHandler &) = delete;

  bool open() const { return open_; }

 private:
  bool open_;
};

}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_SIGNAL_WATCH_H
