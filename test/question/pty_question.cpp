// The child that asks on a pseudo-terminal, and the test's end of it.

#include "test/question/pty_question.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <semaphore.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <fstream>
#include <new>
#include <thread>

#include "platform/linux/ask.h"
#include "platform/question.h"
#include "test/question/child.h"
#include "test/question/wrapped_libc.h"

namespace trovik::test::question {

// In a page the test and the child share: the kernel keys a futex word in
// shared memory by its page, the same in both processes.
struct HostsWait {
  std::atomic<uint32_t> ended{0};    // the host's thread waits on it while it is 0
  std::atomic<uint32_t> counted{0};  // where the test moves that thread to count it
  std::atomic<pid_t> thread{0};
  std::atomic<bool> cutShort{false};
};

namespace {

HostsWait *gHostsWait = nullptr;  // the child's

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "an atomic word is a futex word");

uint32_t *FutexWord(std::atomic<uint32_t> &word) { return reinterpret_cast<uint32_t *>(&word); }

long FutexWait(std::atomic<uint32_t> &word, uint32_t expected) {
  return syscall(SYS_futex, FutexWord(word), FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t> &word) {
  syscall(SYS_futex, FutexWord(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Moves the threads waiting on `from` (still 0) to wait on `to`, and counts
// them: only a thread that waits in the kernel is there to be moved. The
// most to move takes the place of a timeout.
long MoveWaiters(std::atomic<uint32_t> &from, std::atomic<uint32_t> &to) {
  return syscall(SYS_futex, FutexWord(from), FUTEX_CMP_REQUEUE, 0, static_cast<long>(INT_MAX),
                 FutexWord(to), 0);
}

volatile sig_atomic_t gHostHandlerRuns = 0;

// What a handler asks: any text will do, it must never be shown.
const char kNestedText[] = "?";
const char kNestedCaption[] = "!";

// What a question must leave as it found it, taken before each question and
// compared by the host's handlers too: so only what a handler may call.
struct Snapshot {
  termios mode;
  struct sigaction actions[NSIG];
  std::bitset<1024> descriptors;
};

Snapshot gBefore;
int gTty = -1;  // the child's terminal, held open to read its mode
volatile sig_atomic_t gFoundHostMode = 1;
volatile sig_atomic_t gFoundHostActions = 1;
volatile sig_atomic_t gFoundHostDescriptors = 1;
sigjmp_buf gJump;
pthread_t gAskingThread;
pthread_t gMainThread;
volatile sig_atomic_t gNestedQuestions = 0;
volatile sig_atomic_t gNestedConsents = 0;
volatile sig_atomic_t gSender = -1;
sem_t gSenderRecorded;  // posted by RecordTheSender(), which a handler calls
volatile sig_atomic_t gSenderCode = 0;
volatile sig_atomic_t gHandlerOnTheAskingThread = 0;
bool gFirstOnAThread = false;

// The C library fills only the kernel's part of sa_mask: compared signal by
// signal from a zeroed action.
struct sigaction ActionNow(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigaction(signal, nullptr, &action);
  return action;
}

// The flag (SA_RESTORER) the C library adds to every action it installs: a
// default action given back reads back with it, to the same effect.
const int kAddedByTheCLibrary = 0x04000000;

bool SameAction(const struct sigaction &a, const struct sigaction &b) {
  if (a.sa_handler != b.sa_handler ||
      (a.sa_flags | kAddedByTheCLibrary) != (b.sa_flags | kAddedByTheCLibrary)) {
    return false;
  }
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&a.sa_mask, signal) != sigismember(&b.sa_mask, signal)) return false;
  }
  return true;
}

bool SameActions(const Snapshot &snapshot) {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!SameAction(ActionNow(signal), snapshot.actions[signal])) return false;
  }
  return true;
}

void TakeSnapshot(Snapshot *snapshot) {
  tcgetattr(gTty, &snapshot->mode);
  for (int signal = 1; signal < NSIG; ++signal) snapshot->actions[signal] = ActionNow(signal);
  snapshot->descriptors = OpenDescriptors();
}

// The entries of a directory of /proc whose names are numbers: descriptors,
// threads.
std::vector<int> NumberedEntries(const std::string &directory) {
  std::vector<int> fds;
  DIR *dir = opendir(directory.c_str());
  if (dir == nullptr) return fds;
  for (dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = atoi(entry->d_name);
    if (fd != dirfd(dir)) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

// Whether the calling thread can be cancelled; it reads the state without
// changing it.
bool Cancellable() {
  int state = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
  pthread_setcancelstate(state, nullptr);
  return state == PTHREAD_CANCEL_ENABLE;
}

// As AskYesNo asks, with the terminal its only way.
trovik::Answer AskOnTheTerminal(const QuestionOptions &options) {
  const trovik::Way kTerminalOnly[] = {trovik::AskOnTerminal};
  return trovik::AskInTurn(trovik::Question{options.text, options.caption}, kTerminalOnly, 1);
}

struct Asked {
  const QuestionOptions *options;
  trovik::Answer answer;
};

void *AskAndGoOn(void *argument) {
  Asked *asked = static_cast<Asked *>(argument);
  if (asked->options->firstThreadBlocks != 0) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, asked->options->firstThreadBlocks);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  }
  asked->answer = AskOnTheTerminal(*asked->options);
  pthread_testcancel();
  return nullptr;
}

trovik::Answer AskOnAThread(const QuestionOptions &options, bool *cancelled) {
  Asked asked = {&options, trovik::Answer::kCannotAsk};
  if (pthread_create(&gAskingThread, nullptr, AskAndGoOn, &asked) != 0) _exit(123);
  void *result = nullptr;
  pthread_join(gAskingThread, &result);
  *cancelled = result == PTHREAD_CANCELED;
  return asked.answer;
}

// Another process of the host's group, sharing its terminal, asks at the
// same time; its answer comes back through the pipe whose read end this
// returns.
int AskInAnotherProcess(const QuestionOptions &options) {
  int answer[2];
  if (pipe(answer) != 0) _exit(125);
  if (fork() == 0) {
    close(answer[0]);
    trovik::Answer asked = AskOnTheTerminal(options);
    _exit(write(answer[1], &asked, sizeof asked) == sizeof asked ? 0 : 1);
  }
  close(answer[1]);
  return answer[0];
}

trovik::Answer AnswerOfTheOtherProcess(int answerFd) {
  trovik::Answer answer = trovik::Answer::kCannotAsk;
  if (read(answerFd, &answer, sizeof answer) != sizeof answer) answer = trovik::Answer::kCannotAsk;
  close(answerFd);
  wait(nullptr);
  return answer;
}

// The child's ends of the trigger pipes: a byte read from `run` runs
// onTrigger, one written to `done` says it has returned. One argument, so
// that the two cannot be swapped.
struct TriggerEnds {
  int run;
  int done;
};

// The child's ends of its pipes to the test, named so that none is taken
// for another.
struct ChildEnds {
  int go;      // one byte read lets the child ask
  int report;  // see ExitReporting
  int waits;   // see ReportWaitsOn
  TriggerEnds triggers;
};

// Runs onTrigger each time the test asks for it, and says so.
void StartTriggers(void (*onTrigger)(), TriggerEnds ends) {
  std::thread([=] {
    char byte = 0;
    while (read(ends.run, &byte, 1) == 1) {
      onTrigger();
      // Past the wrapper: onTrigger may have made writes fail.
      if (syscall(SYS_write, ends.done, &byte, 1) != 1) _exit(124);
    }
  }).detach();
}

// The child: a session of its own with the pty as its controlling terminal,
// set up as the host would be, then its questions.
[[noreturn]] void RunChild(const QuestionOptions &options, const char *slaveName,
                           const ChildEnds &ends) {
  setsid();
  sem_init(&gSenderRecorded, 0, 0);
  gTty = open(slaveName, O_RDWR);  // a session leader's first terminal is its own
  if (gTty < 0) _exit(120);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("DISPLAY");  // a question put through AskYesNo is the terminal's
  unsetenv("WAYLAND_DISPLAY");
  gMainThread = pthread_self();
  gFirstOnAThread = options.firstOnAThread;
  if (options.setup != nullptr) options.setup(gTty);
  char byte = 0;
  // Ready, and asks when the test says so.
  if (write(ends.report, &byte, 1) != 1 || read(ends.go, &byte, 1) != 1) _exit(121);
  close(ends.go);
  ReportWaitsOn(ends.waits);
  if (options.onTrigger != nullptr) StartTriggers(options.onTrigger, ends.triggers);
  SignalAtNextClose(options.signalAtClose);
  SetPartialWrites(options.partialWrites);
  FailWritesAfter(options.failWritesAfter);
  WatchAllocations(options.failAllocation);
  QuestionReport result;
  result.sameDescriptors = true;
  result.sameActions = true;
  result.cancellable = true;
  trovik::Answer second = trovik::Answer::kCannotAsk;
  std::thread other;
  trovik::Answer answers[2] = {trovik::Answer::kCannotAsk, trovik::Answer::kCannotAsk};
  for (int question = 0; question < options.questions && question < 2; ++question) {
    if (question > 0 && options.between != nullptr) options.between(gTty);
    TakeSnapshot(&gBefore);
    int otherProcess = -1;
    if (question == 0 && options.twoProcesses) otherProcess = AskInAnotherProcess(options);
    if (question == 0 && options.twoThreads) {
      other = std::thread([&] { second = AskOnTheTerminal(options); });
    }
    if (question == 0 && options.firstOnAThread) {
      answers[question] = AskOnAThread(options, &result.cancelled);
    } else if (sigsetjmp(gJump, 1) == 0) {
      answers[question] = AskOnTheTerminal(options);
    } else {
      ++result.jumps;
    }
    if (other.joinable()) other.join();
    if (otherProcess >= 0) second = AnswerOfTheOtherProcess(otherProcess);
    result.sameDescriptors = result.sameDescriptors && OpenDescriptors() == gBefore.descriptors;
    result.sameActions = result.sameActions && SameActions(gBefore);
    result.cancellable = result.cancellable && Cancellable();
  }
  StopWatching();
  SetPartialWrites(false);
  while (options.senderAwaited && sem_wait(&gSenderRecorded) != 0) {
  }
  result.answer = answers[0];
  result.secondAnswer = options.twoThreads || options.twoProcesses ? second : answers[1];
  result.allocations = AllocationPoints();
  result.outstanding = BlocksOutstanding();
  result.hostHandlerRuns = gHostHandlerRuns;
  result.handlerFoundHostMode = gFoundHostMode != 0;
  result.handlerFoundHostActions = gFoundHostActions != 0;
  result.handlerFoundHostDescriptors = gFoundHostDescriptors != 0;
  result.nestedQuestions = gNestedQuestions;
  result.nestedConsents = gNestedConsents;
  result.sender = gSender;
  result.senderCode = gSenderCode;
  result.handlerOnTheAskingThread = gHandlerOnTheAskingThread != 0;
  ExitReporting(ends.report, &result, sizeof result);
}

}  // namespace

void CountHostHandlerRun() {
  gHostHandlerRuns = gHostHandlerRuns + 1;
  termios now = {};
  if (tcgetattr(gTty, &now) != 0 || !SameMode(now, gBefore.mode)) gFoundHostMode = 0;
  if (!SameActions(gBefore)) gFoundHostActions = 0;
  if (OpenDescriptors() != gBefore.descriptors) gFoundHostDescriptors = 0;
}

void JumpOut() { siglongjmp(gJump, 1); }

void AskFromTheHandler() {
  gNestedQuestions = gNestedQuestions + 1;
  if (trovik::AskYesNo(kNestedText, kNestedCaption)) gNestedConsents = gNestedConsents + 1;
}

void RecordTheSender(const siginfo_t *info) {
  gSender = info->si_pid;
  gSenderCode = info->si_code;
  pthread_t asking = gFirstOnAThread ? gAskingThread : gMainThread;
  gHandlerOnTheAskingThread = pthread_equal(pthread_self(), asking) ? 1 : 0;
  sem_post(&gSenderRecorded);
}

void CancelTheAskingThread() { pthread_cancel(gAskingThread); }

void WaitAsAHostThread() {
  gHostsWait->thread = static_cast<pid_t>(syscall(SYS_gettid));
  while (gHostsWait->ended == 0) {
    if (FutexWait(gHostsWait->ended, 0) != 0 && errno == EINTR) {
      gHostsWait->cutShort = true;
      return;
    }
  }
}

PtyQuestion::PtyQuestion(const QuestionOptions &options) {
  char slaveName[256];
  int go[2];
  int trigger[2];
  int triggered[2];
  int waits[2];
  if (openpty(&master_, &slave_, slaveName, nullptr, nullptr) != 0 || pipe(go) != 0 ||
      pipe(trigger) != 0 || pipe(triggered) != 0 || pipe(waits) != 0) {
    perror("pty question");
    abort();
  }
  void *shared =
      mmap(nullptr, sizeof(HostsWait), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) abort();
  hostsWait_ = new (shared) HostsWait;
  child_ = std::make_unique<Child>([&](int report) {
    gHostsWait = hostsWait_;
    const int theirs[] = {master_, slave_, go[1], trigger[1], triggered[0], waits[0]};
    for (int fd : theirs) close(fd);
    RunChild(options, slaveName, {go[0], report, waits[1], {trigger[0], triggered[1]}});
  });
  const int childs[] = {go[0], trigger[0], triggered[1], waits[1]};
  for (int fd : childs) close(fd);
  go_ = go[1];
  trigger_ = trigger[1];
  triggered_ = triggered[0];
  waits_ = waits[0];
  char ready;
  if (!child_->Read(&ready, 1)) abort();  // set up as a host, not asking yet
  hostMode_ = Mode();
}

PtyQuestion::~PtyQuestion() {
  child_.reset();
  hostsWait_->~HostsWait();
  munmap(hostsWait_, sizeof(HostsWait));
  const int fds[] = {master_, slave_, go_, trigger_, triggered_, waits_};
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

void PtyQuestion::Ask() {
  const char byte = 1;
  if (write(go_, &byte, 1) != 1) abort();
}

void PtyQuestion::Type(const std::string &keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) abort();
}

// The newline after the key is taken after it, and counted as typed ahead.
bool PtyQuestion::HoldOutput() {
  Type("\x13\n");
  long deadline = MillisecondsNow() + kWaitMs;
  while (Unread() < 1) {
    if (MillisecondsNow() > deadline) return false;
    ReadScreen(5);
  }
  return true;
}

void PtyQuestion::ReadScreen(int timeoutMs) {
  if (master_ < 0) return;
  pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) != 1) return;
  char chunk[4096];
  ssize_t got = read(master_, chunk, sizeof chunk);
  if (got > 0) screen_.append(chunk, static_cast<size_t>(got));
}

bool PtyQuestion::WaitFor(const std::string &expected) {
  long deadline = MillisecondsNow() + kWaitMs;
  while (screen_.find(expected) == std::string::npos) {
    if (child_->Ended()) {  // the question is over: what it showed is all there is
      ReadScreen(0);
      return screen_.find(expected) != std::string::npos;
    }
    if (MillisecondsNow() > deadline) return false;
    ReadScreen(20);
  }
  return true;
}

// A place's byte as a wait begins, in lower case once it has ended.
void PtyQuestion::TakeWaitReports() {
  pollfd ready = {waits_, POLLIN, 0};
  char bytes[256];
  while (poll(&ready, 1, 0) == 1) {
    ssize_t got = read(waits_, bytes, sizeof bytes);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      bool ends = bytes[i] >= 'a';
      auto place = static_cast<WaitPlace>(ends ? bytes[i] - 'a' + 'A' : bytes[i]);
      waiting_[place] += ends ? -1 : 1;
      if (!ends) ++begun_[place];
    }
  }
}

bool PtyQuestion::WaitUntilThreadsWaitAt(WaitPlace place, int count) {
  long deadline = MillisecondsNow() + kWaitMs;
  while (MillisecondsNow() < deadline) {
    TakeWaitReports();
    if (waiting_[place] >= count && begun_[place] > 0) {
      begun_[place] = 0;
      return true;
    }
    if (child_->Ended()) return false;
    ReadScreen(5);
  }
  return false;
}

// A thread moved to `counted` goes back to `ended` as the signal restarts
// its wait; EndTheHostsWait() wakes it at either.
bool PtyQuestion::SignalTheHostsWaitingThread(int signal) {
  long deadline = MillisecondsNow() + kWaitMs;
  while (MoveWaiters(hostsWait_->ended, hostsWait_->counted) < 1) {
    if (MillisecondsNow() > deadline || child_->Ended()) return false;
    ReadScreen(5);
  }
  return syscall(SYS_tgkill, pid(), hostsWait_->thread.load(), signal) == 0;
}

void PtyQuestion::EndTheHostsWait() {
  hostsWait_->ended = 1;
  FutexWakeAll(hostsWait_->ended);
  FutexWakeAll(hostsWait_->counted);
}

bool PtyQuestion::HostsWaitCutShort() const { return hostsWait_->cutShort; }

// Pending signals are in /proc's status as hexadecimal masks, bit n-1 for n.
bool PtyQuestion::WaitUntilSignalTaken(int signal) {
  std::string status = "/proc/" + std::to_string(pid()) + "/status";
  unsigned long long bit = 1ULL << (signal - 1);
  long deadline = MillisecondsNow() + kWaitMs;
  while (MillisecondsNow() < deadline) {
    std::ifstream fields(status);
    std::string field;
    bool pending = false;
    while (fields >> field) {
      if (field != "SigPnd:" && field != "ShdPnd:") continue;
      unsigned long long mask = 0;
      fields >> std::hex >> mask >> std::dec;
      pending = pending || (mask & bit) != 0;
    }
    if (!pending) return true;
    ReadScreen(1);
  }
  return false;
}

void PtyQuestion::Signal(int signal) { kill(pid(), signal); }

void PtyQuestion::Trigger() {
  const char byte = 1;
  if (write(trigger_, &byte, 1) != 1) abort();
}

bool PtyQuestion::WaitUntilTriggered() {
  long deadline = MillisecondsNow() + kWaitMs;
  pollfd done = {triggered_, POLLIN, 0};
  while (poll(&done, 1, 0) != 1) {
    if (MillisecondsNow() > deadline || child_->Ended()) return false;
    ReadScreen(5);
  }
  char byte;
  return read(triggered_, &byte, 1) == 1;
}

void PtyQuestion::HangUp() {
  ReadScreen(0);
  close(master_);
  master_ = -1;
}

bool PtyQuestion::Finish(QuestionReport *report) {
  bool reported = child_->Finish(report, sizeof *report, [this] { ReadScreen(20); });
  for (int drained = 0; drained < 16; ++drained) ReadScreen(0);
  return reported;
}

termios PtyQuestion::Mode() const {
  termios mode = {};
  tcgetattr(slave_, &mode);
  return mode;
}

int PtyQuestion::Unread() const {
  int unread = -1;
  ioctl(slave_, FIONREAD, &unread);
  return unread;
}

std::vector<int> PtyQuestion::ChildDescriptors() const {
  return NumberedEntries("/proc/" + std::to_string(pid()) + "/fd");
}

bool PtyQuestion::ChildDescriptorClosesOnExec(int fd) const {
  std::ifstream info("/proc/" + std::to_string(pid()) + "/fdinfo/" + std::to_string(fd));
  std::string field;
  while (info >> field) {
    if (field == "flags:") {
      unsigned long flags = 0;
      info >> std::oct >> flags;
      return (flags & O_CLOEXEC) != 0;
    }
  }
  return false;
}

}  // namespace trovik::test::question
