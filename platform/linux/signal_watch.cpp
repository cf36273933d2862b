// The signals a question takes from the host while it waits.

#include "platform/linux/signal_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace trovik {
namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the handlers may use it");

// What the handlers share with the waiting thread. The pipe's write end is
// set before `open` and stays valid while any handler that found the watch
// open runs; a sender's siginfo is written once, by the handler that claimed
// it, and read only once no handler runs.
struct Watched {
  std::atomic<bool> open{false};
  std::atomic<int> handlersRunning{0};
  std::atomic<uint64_t> noted{0};
  std::atomic<uint64_t> claimed{0};
  int wake = -1;
  pid_t process = 0;  // the watching process, whose handlers these are
  siginfo_t infos[NSIG] = {};
  struct sigaction hostActions[NSIG] = {};
};

Watched gWatched;

const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
pthread_mutex_t gOneWatch = PTHREAD_MUTEX_INITIALIZER;

bool QueueToThisThread(int signal, const siginfo_t &info) {
  siginfo_t copy = info;
  return syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), signal, &copy) == 0;
}

bool QueueToTheProcess(int signal, const siginfo_t &info) {
  siginfo_t copy = info;
  return syscall(SYS_rt_sigqueueinfo, getpid(), signal, &copy) == 0;
}

// The sender's siginfo matters only to a handler that asks for it
// (SA_SIGINFO); any other action takes the signal as raise() sends it.
bool WantsTheSendersInfo(int signal) {
  struct sigaction now;
  return sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0;
}

bool SendToThisThread(int signal, const siginfo_t &info) {
  return WantsTheSendersInfo(signal) ? QueueToThisThread(signal, info) : raise(signal) == 0;
}

// Notes the signal and wakes the waiting thread, whichever thread took it.
// Taken just after the watch ended, it is sent again: the host's own action
// is in place by then, and takes it as this returns.
void Note(int signal, siginfo_t *info, void *) {
  int savedErrno = errno;
  // A child the host forked while the watch was open has this handler too,
  // and nothing there waits for what it notes: the host's own action takes
  // the signal, as this returns.
  if (getpid() != gWatched.process) {
    sigaction(signal, &gWatched.hostActions[signal], nullptr);
    raise(signal);
    errno = savedErrno;
    return;
  }
  {
    InWatchHandler in;
    if (in.open()) {
      if ((gWatched.claimed.fetch_or(SignalBit(signal)) & SignalBit(signal)) == 0) {
        gWatched.infos[signal] = *info;
      }
      gWatched.noted.fetch_or(SignalBit(signal));
      const char kWake = 0;
      ssize_t ignored = write(gWatched.wake, &kWake, 1);  // non-blocking; one byte is enough
      (void)ignored;
    } else if (!SendToThisThread(signal, *info)) {
      raise(signal);
    }
  }
  errno = savedErrno;
}

}  // namespace

bool EndsAnyQuestion(int signal, const struct sigaction &host) {
  if (IsIgnored(host)) return false;  // an ignored signal stays ignored
  for (int ending : kEndingSignals) {
    if (ending == signal) return true;
  }
  return false;
}

void RaiseAgain(const NotedSignals &noted) {
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
  for (int signal = 1; signal < NSIG; ++signal) {
    if ((noted.signals & SignalBit(signal)) == 0) continue;
    const siginfo_t &info = noted.infos[signal];
    if (sigismember(&blocked, signal) == 1) {
      if (!WantsTheSendersInfo(signal) || !QueueToTheProcess(signal, info)) kill(getpid(), signal);
    } else if (!SendToThisThread(signal, info)) {
      raise(signal);
    }
  }
}

InWatchHandler::InWatchHandler() {
  gWatched.handlersRunning.fetch_add(1);
  open_ = gWatched.open.load();
}

InWatchHandler::~InWatchHandler() { gWatched.handlersRunning.fetch_sub(1); }

SignalWatch::SignalWatch(Turn turn) {
  owner_ = turn == Turn::kWait ? pthread_mutex_lock(&gOneWatch) == 0
                               : pthread_mutex_trylock(&gOneWatch) == 0;
  if (!owner_ || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gWatched.wake = wake_[1];
  gWatched.process = getpid();
  gWatched.open.store(true);
}

SignalWatch::~SignalWatch() {
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
  if (owner_) pthread_mutex_unlock(&gOneWatch);
}

const struct sigaction *SignalWatch::HostAction(int signal) {
  if (!ok() || sigaction(signal, nullptr, &gWatched.hostActions[signal]) != 0) return nullptr;
  return &gWatched.hostActions[signal];
}

void SignalWatch::Take(int signal, FaultHandler fault) {
  struct sigaction ours = {};
  if (fault != nullptr) {
    ours.sa_handler = fault;
  } else {
    ours.sa_sigaction = Note;
    ours.sa_flags = SA_SIGINFO;
  }
  // The host's other threads go on with what they were doing; a stack
  // overflow is taken on a thread's alternate stack, where it has one.
  ours.sa_flags |= SA_RESTART | SA_ONSTACK;
  sigfillset(&ours.sa_mask);
  taken_[signal] = sigaction(signal, &ours, nullptr) == 0;
}

void SignalWatch::TakeEndingSignals() {
  for (int signal : kEndingSignals) {
    const struct sigaction *host = HostAction(signal);
    if (host != nullptr && EndsAnyQuestion(signal, *host)) Take(signal);
  }
}

void SignalWatch::GiveBack(int signal) {
  if (taken_[signal]) sigaction(signal, &gWatched.hostActions[signal], nullptr);
  taken_[signal] = false;
}

uint64_t SignalWatch::Drain() {
  char drained[16];
  while (read(wake_[0], drained, sizeof drained) > 0) {
  }
  return Noted();
}

uint64_t SignalWatch::Noted() const { return gWatched.noted.load(); }

void SignalWatch::Forget(int signal) {
  gWatched.noted.fetch_and(~SignalBit(signal));
  gWatched.claimed.fetch_and(~SignalBit(signal));
}

void SignalWatch::End(NotedSignals *noted) {
  if (!ok()) return;
  for (int signal = 1; signal < NSIG; ++signal) GiveBack(signal);
  gWatched.open.store(false);
  const timespec kMoment = {0, 1000000};
  while (gWatched.handlersRunning.load() != 0) nanosleep(&kMoment, nullptr);
  uint64_t taken = gWatched.noted.exchange(0) & ~noted->signals;
  gWatched.claimed.store(0);
  for (int signal = 1; signal < NSIG; ++signal) {
    if ((taken & SignalBit(signal)) != 0) noted->infos[signal] = gWatched.infos[signal];
  }
  noted->signals |= taken;
}

}  // namespace trovik
