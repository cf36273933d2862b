// A host of the shipped library: stores 7 = 1, then 7 = 2, which puts the
// question, and reports what the table holds afterwards and what its standard
// input carried, so a test sees the answer and that the question left the
// host's input alone. A line written before the question stays in stdio's
// buffer while it is open, as a host's output often does.
//
// Like many real hosts it holds descriptors open without close-on-exec (4 and
// 20), and reports on standard error, with its pid, each run of its exit
// handler and of a static destructor: they must run once, in the host. After
// the question it reports how many dialog programs it still has as children
// (running or unreaped), once those that are ending have ended.
//   --busy-threads=N  N threads use locales, the heap and tables of their
//                     own while the question is open
//   --ignore-sigchld  the host ignores SIGCHLD, as daemons do
//   --catch-sigusr1   the host catches SIGUSR1, without SA_RESTART, so that
//                     the signal interrupts whatever call it meets
//   --ask-on-a-thread another thread puts the same question at the same time,
//                     for a table of its own, and reports its table's value on
//                     standard error
//   --without-stdin   descriptor 0 is closed while the question is open, as in
//                     a daemon: the library's own descriptors take the lowest
//   --block-and-ignore-signals
//                     SIGTERM and SIGUSR1 blocked, SIGHUP and SIGPIPE ignored,
//                     as servers and shells leave them
//   --fork-while-starting
//                     another thread forks a child just as the library starts
//                     a program (the host's posix_spawn is looked up first):
//                     the child holds whatever the host had open then, and
//                     sleeps until the host ends
//   --fork-and-exec-while-starting
//                     the same, the child then running cat, which reads from
//                     that pipe; the host reports "forked PID"
//   --die-as-the-dialog-starts
//                     the host reports "started PID" and is killed as soon as the
//                     library has started a program
//   --setegid=GID, --seteuid=UID
//                     the host takes another effective group or user before it
//                     asks, as a root daemon serving a user does
//   --without-pidfd   pidfd_open fails (ENOSYS), as under an older kernel or a
//                     sandbox's system call filter; the host reports the
//                     longest the library waited without looking for its
//                     program's end ("longest blind wait N ms")
//   --answer-as-the-program-ends
//                     the library's wait looks at the answer pipe just before
//                     the program writes its last report and ends, and at the
//                     program's end just after (the host's poll is looked up
//                     first)
//   --reap-interrupted
//                     the library's first wait to reap the program fails with
//                     EINTR, as when a signal the host catches arrives then
//                     (the host's waitpid is looked up first)
// Each report the library reads from a dialog program is written to standard
// error (dialog_reports.h).
//   --cancel-asking-thread
//                     the question is put on a thread of its own, which is
//                     cancelled (pthread_cancel) when the host gets SIGUSR2;
//                     the host reports whether it was cancelled and whether
//                     its descriptors are as before
//
// The host as programs that run in terminals are, each reporting on standard
// error what it saw:
//   --raw             the host leaves its terminal in raw mode, reads
//                     returning at once, as editors do; put back as it ends
//   --ignore=N,...    the host ignores these signals
//   --block=N,...     the host blocks these signals in every thread
//   --job-control-handlers  SIGTSTP and SIGCONT handled as full-screen
//                     programs do: the SIGTSTP handler reports whether the
//                     terminal had the host's mode, then stops the host
//   --jump-on-sigint  a SIGINT handler that leaves by siglongjmp, as REPLs
//                     do; the host then reports whether its thread can be
//                     cancelled again and whether (with --raw) its mode is
//                     back, and stores 7 = 3, which asks again
//   --fault-on-sigusr2=KIND  on SIGUSR2 another thread raises the fault of that
//                     kind (test/question/question_cases.def: segv, bus, fpe,
//                     ill, abort)
//   --then-ask-again  with --cancel-asking-thread, the host then stores 7 = 3,
//                     which asks again
//   With --jump-on-sigint and --cancel-asking-thread the host reports whether
//   the descriptors it has open are those it had before the first question.

#include <Trovik.h>

#include "dialog_reports.h"
#include "test/question/faults.h"
#include "test/question/same_mode.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using trovik::test::question::SameMode;

void ReportExit(const char *what) {
  char line[64];
  int size = std::snprintf(line, sizeof line, "%s in %d\n", what, static_cast<int>(getpid()));
  if (write(2, line, static_cast<size_t>(size)) < 0) std::abort();
}

struct StaticObject {
  ~StaticObject() { ReportExit("static destructor"); }
} staticObject;

std::atomic<bool> answered{false};

void Ignore(int) {}

// Takes the C library's locks over and over, the locale lock most of the
// time: a copy of the host forked meanwhile would find it taken for ever.
void Busy(int seed) {
  CTrovik table;
  for (int i = 0; !answered.load(); ++i) {
    locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (locale != nullptr) freelocale(locale);
    if (i % 64 != 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "key %d", i % 1000);
    table.SetValue(name, seed);  // a new key the first time: no question
    table.DelKey(name);
    std::free(std::malloc(static_cast<size_t>(i % 4096) + 1));
  }
}

void AskToo() {
  CTrovik table;
  table.SetValue(7, 1);
  table.SetValue(7, 2);
  const int *value = static_cast<const int *>(table.GetValue(7));
  std::fprintf(stderr, "thread value %d\n", value != nullptr ? *value : -1);
}

// --- Hosts that run in terminals ----------------------------------------------

void Report(const char *line) {  // from signal handlers too
  if (write(2, line, std::strlen(line)) < 0) std::abort();
}

sigset_t Signals(const char *numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (const char *at = numbers; *at != '\0'; at += *at == ',' ? 1 : 0) {
    char *end = nullptr;
    sigaddset(&set, static_cast<int>(std::strtol(at, &end, 10)));
    at = end;
  }
  return set;
}

void IgnoreAll(const sigset_t &set) {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&set, signal) == 1) ::signal(signal, SIG_IGN);
  }
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

int terminal = -1;
termios original = {};
termios left = {};  // the mode the host left the terminal in

void LeaveTerminal(bool raw) {
  terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0 || tcgetattr(terminal, &original) != 0) std::abort();
  left = original;
  if (raw) {
    cfmakeraw(&left);
    left.c_cc[VMIN] = 0;
    left.c_cc[VTIME] = 0;
    tcsetattr(terminal, TCSANOW, &left);
    std::atexit([] {  // only its own terminal: a program in the background leaves it
      if (tcgetpgrp(terminal) == getpgrp()) tcsetattr(terminal, TCSANOW, &original);
    });
  }
}

void OnStop(int) {
  termios now = {};
  bool hosts = tcgetattr(terminal, &now) == 0 && SameMode(now, left);
  Report(hosts ? "tstp handler: the host's mode\n" : "tstp handler: another mode\n");
  SetAction(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // taken as this handler returns: the host stops
}

void OnContinue(int) {
  Report("cont handler ran\n");
  SetAction(SIGTSTP, OnStop);
}

sigjmp_buf jumpBack;

void JumpBack(int) { siglongjmp(jumpBack, 1); }

// SIGUSR2 is blocked in every thread and taken here.
void WaitForUsr2() {
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  int taken = 0;
  while (sigwait(&usr2, &taken) != 0) {
  }
}

void Fault(const std::string &kind) {
  WaitForUsr2();
  for (const trovik::test::question::Fault &fault : trovik::test::question::kFaults) {
    if (kind == fault.kind) fault.raise();
  }
  Report("no fault\n");
}

// 7 = 2, left by siglongjmp on SIGINT; then 7 = 3.
void AskAndJumpOnInterrupt(CTrovik &table) {
  SetAction(SIGINT, JumpBack);
  if (sigsetjmp(jumpBack, 1) == 0) {
    table.SetValue(7, 2);
    Report("no jump\n");
  } else {
    Report("jumped\n");
    int cancellation = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &cancellation);
    pthread_setcancelstate(cancellation, nullptr);
    Report(cancellation == PTHREAD_CANCEL_ENABLE ? "cancellable\n" : "not cancellable\n");
    termios now = {};
    if (terminal >= 0 && tcgetattr(terminal, &now) == 0) {
      Report(SameMode(now, left) ? "mode: the host's\n" : "mode: another\n");
    }
    table.SetValue(7, 3);
  }
}

bool dieAsTheDialogStarts = false;

// The program the library started last, and --answer-as-the-program-ends.
std::atomic<pid_t> dialog{0};
bool answerAsTheProgramEnds = false;
std::atomic<bool> answerHidden{false};
bool reapInterrupted = false;
std::atomic<bool> reapWasInterrupted{false};

// --fork-while-starting: the forking thread and the moment it forks.
bool forkWhileStarting = false;
bool forkExecs = false;
sem_t forkNow;
sem_t forked;
int sleepUntilHostEnds[2];  // children read the first, the host holds the second

void ForkWhenAsked() {
  for (;;) {
    while (sem_wait(&forkNow) != 0) {
    }
    pid_t child = fork();
    if (child == 0 && forkExecs) {
      int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(sleepUntilHostEnds[0], 0) < 0 || dup2(null, 1) < 0) _exit(127);
      execlp("cat", "cat", static_cast<char *>(nullptr));
      _exit(127);
    }
    if (child == 0) {
      close(sleepUntilHostEnds[1]);
      char byte;
      while (read(sleepUntilHostEnds[0], &byte, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    if (forkExecs) std::fprintf(stderr, "forked %d\n", static_cast<int>(child));
    sem_post(&forked);
  }
}

// The process's system calls, with pidfd_open failing as where the kernel
// has none. Set before any thread starts, so that every thread has it.
bool FailPidfdOpen() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What /proc/self/fd lists, each descriptor with what it names.
std::string Descriptors() {
  std::string listing;
  DIR *directory = opendir("/proc/self/fd");
  if (directory == nullptr) return "unreadable";
  int own = dirfd(directory);
  for (dirent *entry; (entry = readdir(directory)) != nullptr;) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[256] = {};
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
    listing += std::string(entry->d_name) + " " + target + "\n";
  }
  closedir(directory);
  return listing;
}

// How long a program that has answered may take to end: far longer than a
// loaded machine takes, so that only one that never ends reaches it.
const int kEndLimitMs = 120 * 1000;

// Whether `program`, a child of ours, ends within kEndLimitMs: once its
// pidfd is readable, or, where the kernel gives none (--without-pidfd), once
// waitid finds it ended, looked at every 10 ms. It is left unreaped (or to
// the kernel, where SIGCHLD is ignored).
bool Ends(pid_t program) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
  if (pidfd >= 0) {
    // ppoll, not poll: the host's own poll is the library's.
    const timespec limit = {kEndLimitMs / 1000, kEndLimitMs % 1000 * 1000000L};
    pollfd end = {pidfd, POLLIN, 0};
    int ready = 0;
    while ((ready = ppoll(&end, 1, &limit, nullptr)) < 0 && errno == EINTR) {
    }
    close(pidfd);
    return ready == 1;
  }
  for (int waited = 0;; waited += 10) {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return errno == ECHILD;  // reaped by the kernel
    }
    if (info.si_pid == program) return true;
    if (waited >= kEndLimitMs) return false;
    usleep(10 * 1000);
  }
}

// A child of ours named trovik-dialog, and whether it has ended (unreaped).
struct DialogChild {
  pid_t pid;
  bool ended;
};

std::vector<DialogChild> DialogChildren() {
  std::vector<DialogChild> children;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) std::abort();
  for (dirent *entry; (entry = readdir(proc)) != nullptr;) {
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) continue;
    char line[512] = {};
    bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char *name_end = read ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    int parent = 0;
    if (name_end == nullptr || std::sscanf(name_end, ") %c %d", &state, &parent) != 2) continue;
    if (parent == getpid() && std::strstr(line, "(trovik-dialog)") != nullptr) {
      children.push_back({static_cast<pid_t>(std::atoi(entry->d_name)), state == 'Z'});
    }
  }
  closedir(proc);
  return children;
}

// Waits for the programs that are still running to end, then reports those
// still there: none, when the library reaped its own child.
void ReportDialogChildren() {
  for (const DialogChild &child : DialogChildren()) {
    if (!child.ended) Ends(child.pid);
  }
  std::fprintf(stderr, "dialog children left %zu\n", DialogChildren().size());
}

extern "C" void *AskAndGetCancelled(void *table) {
  static_cast<CTrovik *>(table)->SetValue(7, 2);
  pthread_testcancel();  // a cancellation held back while it asked acts here
  Report("asking thread went on\n");
  return nullptr;
}

// --cancel-asking-thread: 7 = 2 on a thread that is cancelled at SIGUSR2.
bool AskOnACancelledThread(CTrovik *table) {
  pthread_t asker;
  if (pthread_create(&asker, nullptr, AskAndGetCancelled, table) != 0) return false;
  WaitForUsr2();
  pthread_cancel(asker);
  Report("cancel requested\n");
  void *result = nullptr;
  pthread_join(asker, &result);
  Report(result == PTHREAD_CANCELED ? "asking thread cancelled\n"
                                    : "asking thread not cancelled\n");
  return true;
}

// The first byte waiting in `pipe`, left there (tee copies it without
// reading it), or -1.
int NextByte(int pipe) {
  int copy[2];
  if (pipe2(copy, O_CLOEXEC) != 0) return -1;
  unsigned char byte = 0;
  bool peeked =
      tee(pipe, copy[1], 1, SPLICE_F_NONBLOCK) == 1 && UnwatchedRead(copy[0], &byte, 1) == 1;
  close(copy[0]);
  close(copy[1]);
  return peeked ? byte : -1;
}

}  // namespace

// The library's posix_spawn, found here before the C library's: with
// --fork-while-starting the forking thread forks first; with
// --die-as-the-dialog-starts the host dies after.
extern "C" int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                           const posix_spawnattr_t *attributes, char *const argv[],
                           char *const envp[]) {
  if (forkWhileStarting) {
    sem_post(&forkNow);
    while (sem_wait(&forked) != 0) {
    }
  }
  int started = SpawnNoted(pid, path, actions, attributes, argv, envp);
  if (started == 0) dialog = *pid;
  if (dieAsTheDialogStarts && started == 0) {
    std::fprintf(stderr, "started %d\n", static_cast<int>(*pid));
    kill(getpid(), SIGKILL);
  }
  return started;
}

// The library's waitpid, found here before the C library's. With
// --reap-interrupted, its first wait for the program it started fails as a
// signal the host catches, arriving then, makes it fail.
extern "C" pid_t waitpid(pid_t pid, int *status, int options) {
  using Wait = pid_t (*)(pid_t, int *, int);
  static Wait real = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "waitpid"));
  if (reapInterrupted && pid > 0 && pid == dialog && !reapWasInterrupted.exchange(true)) {
    errno = EINTR;
    return -1;
  }
  return real(pid, status, options);
}

// With --without-pidfd: the longest the library's wait on its program went
// without looking for the program's end, in milliseconds (INT_MAX: no limit).
std::atomic<int> longestBlindWait{0};

// The library's poll, found here before the C library's. With
// --answer-as-the-program-ends, the answer pipe found holding the program's
// answer (Y or N, its last report) is reported, once, as not ready, and the
// program's pidfd (the second descriptor, where it is not -1) as ready, once
// the program has ended: what the wait sees when the program writes its
// answer and ends between the wait's look at the pipe and its look at the
// program.
extern "C" int poll(pollfd *fds, nfds_t count, int timeout) {
  using Poll = int (*)(pollfd *, nfds_t, int);
  static Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  if (count == 3 && fds[1].fd < 0) {  // the library's wait on a program, without a pidfd
    int blind = timeout < 0 ? INT_MAX : timeout;
    for (int longest = longestBlindWait; blind > longest;) {
      if (longestBlindWait.compare_exchange_weak(longest, blind)) break;
    }
  }
  int ready = real(fds, count, timeout);
  struct stat pipe;
  if (!answerAsTheProgramEnds || answerHidden || ready <= 0 || dialog <= 0 || count > 3 ||
      fds[0].revents == 0 || fstat(fds[0].fd, &pipe) != 0 || !S_ISFIFO(pipe.st_mode)) {
    return ready;
  }
  int report = NextByte(fds[0].fd);
  if ((report != 'Y' && report != 'N') || !Ends(dialog)) {
    return ready;
  }
  answerHidden = true;
  fds[0].revents = 0;
  if (count == 1 || fds[1].fd < 0) return 0;
  fds[1].revents = POLLIN;
  return 1;
}

namespace {

// What the options ask of main(); those that the host's posix_spawn, waitpid
// and poll read are the globals above.
struct Options {
  Options() { sigemptyset(&blocked); }
  int busyThreads = 0;
  bool withoutStdin = false;
  bool askOnAThread = false;
  bool raw = false;
  bool jobControlHandlers = false;
  bool jumpOnSigint = false;
  bool cancelAskingThread = false;
  bool withoutPidfd = false;
  bool askAgain = false;
  std::string fault;
  sigset_t blocked;     // in every thread
  int savedStdin = -1;  // with --without-stdin, while the question is open
};

// Each option's set-up, given what follows its '=' (nothing, for an option
// without a value): false when it failed, and the host ends.
using SetUp = bool (*)(Options &, const char *value);

// An option that only turns on a flag of main()'s.
template <bool Options::*flag>
bool Enable(Options &o, const char *) {
  o.*flag = true;
  return true;
}

// An option that only turns on a flag the host's posix_spawn, waitpid or
// poll reads.
template <bool *flag>
bool EnableGlobal(Options &, const char *) {
  *flag = true;
  return true;
}

bool SetBusyThreads(Options &o, const char *value) {
  o.busyThreads = std::atoi(value);
  return true;
}

bool IgnoreSigchld(Options &, const char *) {
  signal(SIGCHLD, SIG_IGN);
  return true;
}

bool CatchSigusr1(Options &, const char *) {
  SetAction(SIGUSR1, Ignore);
  return true;
}

bool IgnoreSignals(Options &, const char *numbers) {
  IgnoreAll(Signals(numbers));
  return true;
}

bool BlockSignals(Options &o, const char *numbers) {
  sigset_t more = Signals(numbers);
  sigorset(&o.blocked, &o.blocked, &more);
  return true;
}

bool SetFault(Options &o, const char *kind) {
  o.fault = kind;
  return true;
}

bool BlockAndIgnoreSignals(Options &o, const char *) {
  sigaddset(&o.blocked, SIGTERM);
  sigaddset(&o.blocked, SIGUSR1);
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

bool SetForkAndExecWhileStarting(Options &, const char *) {
  forkWhileStarting = true;
  forkExecs = true;
  return true;
}

bool TakeGroup(Options &, const char *gid) {
  return setegid(static_cast<gid_t>(std::atoi(gid))) == 0;
}

bool TakeUser(Options &, const char *uid) {
  return seteuid(static_cast<uid_t>(std::atoi(uid))) == 0;
}

bool SetWithoutPidfd(Options &o, const char *) {
  o.withoutPidfd = true;
  return FailPidfdOpen();
}

struct Option {
  const char *name;
  bool takesValue;  // written --name=VALUE
  SetUp setUp;
};

const Option kOptions[] = {
    {"--busy-threads", true, SetBusyThreads},
    {"--ignore-sigchld", false, IgnoreSigchld},
    {"--catch-sigusr1", false, CatchSigusr1},
    {"--ask-on-a-thread", false, Enable<&Options::askOnAThread>},
    {"--without-stdin", false, Enable<&Options::withoutStdin>},
    {"--raw", false, Enable<&Options::raw>},
    {"--ignore", true, IgnoreSignals},
    {"--block", true, BlockSignals},
    {"--job-control-handlers", false, Enable<&Options::jobControlHandlers>},
    {"--jump-on-sigint", false, Enable<&Options::jumpOnSigint>},
    {"--fault-on-sigusr2", true, SetFault},
    {"--block-and-ignore-signals", false, BlockAndIgnoreSignals},
    {"--fork-while-starting", false, EnableGlobal<&forkWhileStarting>},
    {"--fork-and-exec-while-starting", false, SetForkAndExecWhileStarting},
    {"--die-as-the-dialog-starts", false, EnableGlobal<&dieAsTheDialogStarts>},
    {"--setegid", true, TakeGroup},
    {"--seteuid", true, TakeUser},
    {"--without-pidfd", false, SetWithoutPidfd},
    {"--answer-as-the-program-ends", false, EnableGlobal<&answerAsTheProgramEnds>},
    {"--reap-interrupted", false, EnableGlobal<&reapInterrupted>},
    {"--cancel-asking-thread", false, Enable<&Options::cancelAskingThread>},
    {"--then-ask-again", false, Enable<&Options::askAgain>},
};

// Sets up one argument: 0, or the host's exit status (1: the set-up failed,
// 2: no such option).
int SetUpOption(Options &o, const char *argument) {
  for (const Option &option : kOptions) {
    size_t length = std::strlen(option.name);
    if (std::strncmp(argument, option.name, length) != 0) continue;
    const char *rest = argument + length;
    if (option.takesValue ? *rest != '=' : *rest != '\0') continue;
    return option.setUp(o, option.takesValue ? rest + 1 : rest) ? 0 : 1;
  }
  std::fprintf(stderr, "unknown option %s\n", argument);
  return 2;
}

// Inheritable and left open, just above the answer pipe's place in the
// program and far above it.
bool OpenInheritableDescriptors() {
  int inheritable = open("/dev/zero", O_RDONLY);
  return inheritable >= 0 && dup2(inheritable, 4) >= 0 && dup2(inheritable, 20) >= 0 &&
         close(inheritable) == 0;
}

// Standard input, the terminal and the signals as the options leave them,
// before any thread starts, so that every thread blocks the same signals;
// SIGUSR2 is taken by sigwait.
bool PrepareProcess(Options &o) {
  if (o.withoutStdin) {
    o.savedStdin = fcntl(0, F_DUPFD_CLOEXEC, 30);
    if (o.savedStdin < 0 || close(0) != 0) return false;
  }
  if (o.raw || o.jobControlHandlers) LeaveTerminal(o.raw);
  if (o.jobControlHandlers) {
    SetAction(SIGTSTP, OnStop);
    SetAction(SIGCONT, OnContinue);
  }
  if (!o.fault.empty() || o.cancelAskingThread) sigaddset(&o.blocked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &o.blocked, nullptr);
  return true;
}

// The threads that work while the question is open, joined in `workers`
// once it is answered, and those left to run until the host ends.
bool StartThreads(const Options &o, std::vector<std::thread> &workers) {
  workers.reserve(static_cast<size_t>(o.busyThreads) + 1);
  for (int i = 0; i < o.busyThreads; ++i) workers.emplace_back(Busy, i);
  if (o.askOnAThread) workers.emplace_back(AskToo);
  if (!o.fault.empty()) std::thread(Fault, o.fault).detach();
  if (forkWhileStarting) {
    if (sem_init(&forkNow, 0, 0) != 0 || sem_init(&forked, 0, 0) != 0 ||
        pipe2(sleepUntilHostEnds, O_CLOEXEC) != 0) {
      return false;
    }
    std::thread(ForkWhenAsked).detach();
  }
  return true;
}

// Stores 7 = 2, which puts the question, in the way the options ask.
bool Ask(const Options &o, CTrovik &table) {
  std::string descriptors = Descriptors();
  if (o.cancelAskingThread) {
    if (!AskOnACancelledThread(&table)) return false;
    if (o.askAgain) table.SetValue(7, 3);
  } else if (o.jumpOnSigint) {
    AskAndJumpOnInterrupt(table);
  } else {
    table.SetValue(7, 2);
  }
  if (o.cancelAskingThread || o.jumpOnSigint) {
    std::string now = Descriptors();
    std::fprintf(stderr, "descriptors %s\n", now == descriptors ? "as before" : now.c_str());
  }
  return true;
}

bool RestoreStdin(const Options &o) {
  return !o.withoutStdin || (dup2(o.savedStdin, 0) >= 0 && close(o.savedStdin) == 0);
}

// What the host's poll saw of the library's waits.
void ReportTheWait(const Options &o) {
  if (answerAsTheProgramEnds) {
    std::fprintf(stderr, "answer seen after the program's end: %s\n", answerHidden ? "yes" : "no");
  }
  if (o.withoutPidfd) std::fprintf(stderr, "longest blind wait %d ms\n", longestBlindWait.load());
}

void ReportValueAndStdin(CTrovik &table) {
  const int *value = static_cast<const int *>(table.GetValue(7));
  std::printf("value %d\nstdin ", value != nullptr ? *value : -1);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) std::putchar(c);
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    int status = SetUpOption(options, argv[i]);
    if (status != 0) return status;
  }
  std::atexit([] { ReportExit("exit handler"); });
  std::vector<std::thread> workers;
  if (!OpenInheritableDescriptors() || !PrepareProcess(options) ||
      !StartThreads(options, workers)) {
    return 1;
  }
  CTrovik table;
  table.SetValue(7, 1);
  std::printf("asking\n");
  if (!Ask(options, table) || !RestoreStdin(options)) return 1;
  ReportTheWait(options);
  answered = true;
  for (std::thread &worker : workers) worker.join();
  ReportDialogChildren();
  ReportValueAndStdin(table);
  return 0;
}
