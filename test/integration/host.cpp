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

#include <Trovik.h>

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char **argv) {
  int threads = 0;
  bool withoutStdin = false;
  bool askOnAThread = false;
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
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads) + 1);
  for (int i = 0; i < threads; ++i) workers.emplace_back(Busy, i);
  if (askOnAThread) workers.emplace_back(AskToo);

  CTrovik table;
  table.SetValue(7, 1);
  std::printf("asking\n");
  table.SetValue(7, 2);
  if (withoutStdin && (dup2(savedStdin, 0) < 0 || close(savedStdin) != 0)) return 1;
  answered = true;
  for (std::thread &worker : workers) worker.join();
  const int *value = static_cast<const int *>(table.GetValue(7));
  std::printf("value %d\nstdin ", value != nullptr ? *value : -1);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) std::putchar(c);
  return 0;
}
