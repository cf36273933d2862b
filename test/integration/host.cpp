// A host of the shipped library: stores 7 = 1, then 7 = 2, which puts the
// question, and reports what the table holds afterwards and what its standard
// input carried, so a test sees the answer and that the question left the
// host's input alone. A line written before the question stays in stdio's
// buffer while it is open, as a host's output often does.
//
// Like many real hosts it holds a descriptor open without close-on-exec, and
// reports on standard error, with its pid, each run of its exit handler and
// of a static destructor: they must run once, in the host.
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
//                     do; the host then reports whether (with --raw) its mode
//                     is back, and stores 7 = 3, which asks again
//   --fault-on-sigusr2=KIND  on SIGUSR2 another thread faults (segv, bus, fpe,
//                     ill) or calls abort()
//   --cancel-the-asking-thread  another thread asks and is cancelled on
//                     SIGUSR2; the host then stores 7 = 3, which asks again
//   Where the host asks again it reports whether the descriptors it has open
//   are those it had before the first question.

#include <Trovik.h>

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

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

bool SameMode(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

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

std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> names;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) std::abort();
  for (dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    if (std::atoi(entry->d_name) != dirfd(dir)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

sigjmp_buf jumpBack;

void JumpBack(int) { siglongjmp(jumpBack, 1); }

sigset_t OnlyUsr2() {
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  return usr2;
}

void WaitForUsr2() {
  sigset_t usr2 = OnlyUsr2();
  int taken = 0;
  sigwait(&usr2, &taken);
}

void Fault(const std::string &kind) {
  WaitForUsr2();
  if (kind == "segv") {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault itself
  } else if (kind == "bus") {
    FILE *empty = std::tmpfile();
    void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0);
    if (page == MAP_FAILED) std::abort();
    static_cast<volatile char *>(page)[0];  // past the end of the file
  } else if (kind == "fpe") {
    volatile int one = 1;
    volatile int zero = 0;
    volatile int quotient = one / zero;  // NOLINT(clang-analyzer-core.DivideZero): the fault
    (void)quotient;
  } else if (kind == "ill") {
    __builtin_trap();
  } else if (kind == "abort") {
    std::abort();
  }
  Report("no fault\n");
}

void *AskAndGoOn(void *table) {
  static_cast<CTrovik *>(table)->SetValue(7, 2);
  pthread_testcancel();
  Report("asking thread went on\n");
  return nullptr;
}

// 7 = 2 on another thread, cancelled while it asks; then 7 = 3 here.
void AskOnACancelledThread(CTrovik &table) {
  pthread_t asking;
  if (pthread_create(&asking, nullptr, AskAndGoOn, &table) != 0) std::abort();
  WaitForUsr2();
  pthread_cancel(asking);
  Report("cancel requested\n");
  void *result = nullptr;
  pthread_join(asking, &result);
  Report(result == PTHREAD_CANCELED ? "asking thread cancelled\n"
                                    : "asking thread not cancelled\n");
  table.SetValue(7, 3);
}

// 7 = 2, left by siglongjmp on SIGINT; then 7 = 3.
void AskAndJumpOnInterrupt(CTrovik &table) {
  SetAction(SIGINT, JumpBack);
  if (sigsetjmp(jumpBack, 1) == 0) {
    table.SetValue(7, 2);
    Report("no jump\n");
  } else {
    Report("jumped\n");
    termios now = {};
    if (terminal >= 0 && tcgetattr(terminal, &now) == 0) {
      Report(SameMode(now, left) ? "mode: the host's\n" : "mode: another\n");
    }
    table.SetValue(7, 3);
  }
}

}  // namespace

int main(int argc, char **argv) {
  int threads = 0;
  bool withoutStdin = false;
  bool askOnAThread = false;
  bool raw = false;
  bool jobControlHandlers = false;
  bool jumpOnSigint = false;
  bool cancelTheAskingThread = false;
  std::string fault;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--busy-threads=", 15) == 0) {
      threads = std::atoi(argv[i] + 15);
    } else if (std::strcmp(argv[i], "--ignore-sigchld") == 0) {
      signal(SIGCHLD, SIG_IGN);
    } else if (std::strcmp(argv[i], "--catch-sigusr1") == 0) {
      struct sigaction action = {};
      action.sa_handler = Ignore;
      sigaction(SIGUSR1, &action, nullptr);
    } else if (std::strcmp(argv[i], "--ask-on-a-thread") == 0) {
      askOnAThread = true;
    } else if (std::strcmp(argv[i], "--without-stdin") == 0) {
      withoutStdin = true;
    } else if (std::strcmp(argv[i], "--raw") == 0) {
      raw = true;
    } else if (std::strncmp(argv[i], "--ignore=", 9) == 0) {
      IgnoreAll(Signals(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--block=", 8) == 0) {
      sigset_t more = Signals(argv[i] + 8);
      sigorset(&blocked, &blocked, &more);
    } else if (std::strcmp(argv[i], "--job-control-handlers") == 0) {
      jobControlHandlers = true;
    } else if (std::strcmp(argv[i], "--jump-on-sigint") == 0) {
      jumpOnSigint = true;
    } else if (std::strncmp(argv[i], "--fault-on-sigusr2=", 19) == 0) {
      fault = argv[i] + 19;
    } else if (std::strcmp(argv[i], "--cancel-the-asking-thread") == 0) {
      cancelTheAskingThread = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::atexit([] { ReportExit("exit handler"); });
  // Inheritable and left open, above the few descriptors a child's setup
  // replaces anyway.
  int inheritable = open("/dev/zero", O_RDONLY);
  if (inheritable < 0 || dup2(inheritable, 20) < 0 || close(inheritable) != 0) return 1;
  int savedStdin = withoutStdin ? fcntl(0, F_DUPFD_CLOEXEC, 30) : -1;
  if (withoutStdin && (savedStdin < 0 || close(0) != 0)) return 1;
  if (raw || jobControlHandlers) LeaveTerminal(raw);
  if (jobControlHandlers) {
    SetAction(SIGTSTP, OnStop);
    SetAction(SIGCONT, OnContinue);
  }
  // Before any thread starts, so that every thread blocks them; SIGUSR2 is
  // taken by sigwait.
  if (!fault.empty() || cancelTheAskingThread) sigaddset(&blocked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads) + 1);
  for (int i = 0; i < threads; ++i) workers.emplace_back(Busy, i);
  if (askOnAThread) workers.emplace_back(AskToo);
  if (!fault.empty()) std::thread(Fault, fault).detach();

  CTrovik table;
  table.SetValue(7, 1);
  std::printf("asking\n");
  std::vector<std::string> descriptors = OpenDescriptors();
  if (cancelTheAskingThread) {
    AskOnACancelledThread(table);
  } else if (jumpOnSigint) {
    AskAndJumpOnInterrupt(table);
  } else {
    table.SetValue(7, 2);
  }
  if (cancelTheAskingThread || jumpOnSigint) {
    Report(OpenDescriptors() == descriptors ? "descriptors same\n" : "descriptors differ\n");
  }
  if (withoutStdin && (dup2(savedStdin, 0) < 0 || close(savedStdin) != 0)) return 1;
  answered = true;
  for (std::thread &worker : workers) worker.join();
  const int *value = static_cast<const int *>(table.GetValue(7));
  std::printf("value %d\nstdin ", value != nullptr ? *value : -1);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) std::putchar(c);
  return 0;
}
