// The question on the terminal, driven through a pseudo-terminal: every answer
// word in every case, what the person sees, the terminal's mode during and
// after the question whatever the host left, type-ahead, signals, partial
// writes, descriptors, and each allocation of the platform failing in turn.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/answer.h"
#include "test/platform/pty_question.h"

namespace {

using trovik::Answer;
using trovik_test::PtyQuestion;
using trovik_test::QuestionOptions;
using trovik_test::QuestionReport;

// Windows-1251, as the table passes them, and as the terminal must show them.
const char kText[] = "\xC7\xE0\xEC\xE5\xED\xE8\xF2\xFC?";            // Заменить?
const char kCaption[] = "\xC7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5";  // Заполнение
const std::string kShownQuestion = "\r\nЗаполнение\r\nЗаменить? [Да/нет] ";
const std::string kPrompt = " [Да/нет] ";
const std::string kAgain = "Да или нет? ";
const std::string kEndOfInput = "\x04";  // VEOF at the start of a line

int Count(const std::string &haystack, const std::string &needle) {
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

QuestionOptions Options(trovik_test::HostSetup setup = nullptr) {
  QuestionOptions options;
  options.text = kText;
  options.caption = kCaption;
  options.setup = setup;
  return options;
}

bool SameMode(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// What every question must leave behind: nothing allocated, no descriptor
// open, the host's terminal mode.
void ExpectLeftAsFound(const QuestionReport &report, const termios &before, const PtyQuestion &q) {
  EXPECT_EQ(report.outstanding, 0) << "blocks left allocated";
  EXPECT_TRUE(report.same_descriptors) << "a descriptor left open";
  EXPECT_TRUE(SameMode(q.Mode(), before)) << "the host's terminal mode was not restored";
}

// Host setups, run in the child before it asks.
void RawMode(int tty) {
  termios mode;
  tcgetattr(tty, &mode);
  cfmakeraw(&mode);     // no lines, no echo, no signal keys, no output processing
  mode.c_cc[VMIN] = 0;  // and reads that return at once
  mode.c_cc[VTIME] = 0;
  tcsetattr(tty, TCSANOW, &mode);
}

void CountingHandler(int) { trovik_test::CountHostHandlerRun(); }

void Handle(int signal) {
  struct sigaction action = {};
  action.sa_handler = CountingHandler;  // no SA_RESTART: calls in progress are interrupted
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void RawModeHandlingAlarms(int tty) {
  RawMode(tty);
  Handle(SIGALRM);
}

void RawModeHandlingInterrupts(int tty) {
  RawMode(tty);
  Handle(SIGINT);
}

// Signals whose default action ends the process: the four that end a
// question, and two that do not, which the host may handle (SIGALRM above).
const int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1};

// Whatever dispositions the test itself inherited (nohup ignores SIGHUP).
void RawModeWithDefaultActions(int tty) {
  RawMode(tty);
  for (int signal : kFatalSignals) ::signal(signal, SIG_DFL);
}

void IgnoringInterrupts(int) { signal(SIGINT, SIG_IGN); }

void IgnoringHangUps(int) { signal(SIGHUP, SIG_IGN); }

// --- Answer words -----------------------------------------------------------

enum class Taken { kConsent, kRefusal, kAsksAgain };

struct Typed {
  const char *name;
  std::string line;  // UTF-8, as typed; the newline is added
  Taken taken;
};

const Typed kTyped[] = {
    {"Empty", "", Taken::kConsent},
    {"y", "y", Taken::kConsent},
    {"Y", "Y", Taken::kConsent},
    {"yes", "yes", Taken::kConsent},
    {"YES", "YES", Taken::kConsent},
    {"Yes", "Yes", Taken::kConsent},
    {"yEs", "yEs", Taken::kConsent},
    {"d", "д", Taken::kConsent},
    {"D", "Д", Taken::kConsent},
    {"da", "да", Taken::kConsent},
    {"DA", "ДА", Taken::kConsent},
    {"Da", "Да", Taken::kConsent},
    {"dA", "дА", Taken::kConsent},
    {"n", "n", Taken::kRefusal},
    {"N", "N", Taken::kRefusal},
    {"no", "no", Taken::kRefusal},
    {"NO", "NO", Taken::kRefusal},
    {"No", "No", Taken::kRefusal},
    {"nO", "nO", Taken::kRefusal},
    {"en", "н", Taken::kRefusal},
    {"EN", "Н", Taken::kRefusal},
    {"net", "нет", Taken::kRefusal},
    {"NET", "НЕТ", Taken::kRefusal},
    {"Net", "Нет", Taken::kRefusal},
    {"nEt", "нЕт", Taken::kRefusal},
    {"neT", "неТ", Taken::kRefusal},
    {"LeadingTab", "\ty", Taken::kConsent},
    {"BlanksAround", " \t no \t ", Taken::kRefusal},
    {"TrailingCarriageReturn", "y\x16\r", Taken::kConsent},  // Ctrl-V: the CR itself
    {"CarriageReturnEndsTheLine", "n\r", Taken::kRefusal},
    {"BackspaceErasesACyrillicLetter", "д\x7fy", Taken::kConsent},  // д, Backspace, y
    {"LineOf63Bytes", "y" + std::string(62, ' '), Taken::kConsent},
    {"LineOf64Bytes", "y" + std::string(63, ' '), Taken::kAsksAgain},
    {"LongLineEndingInAWord", std::string(100, ' ') + "y", Taken::kAsksAgain},
    {"YesInLatinLookalikes", "ya", Taken::kAsksAgain},
    {"Ye", "ye", Taken::kAsksAgain},
    {"Yess", "yess", Taken::kAsksAgain},
    {"YesNo", "yes no", Taken::kAsksAgain},
    {"DaInLatin", "da", Taken::kAsksAgain},
    {"Ne", "не", Taken::kAsksAgain},
    {"Nett", "нетт", Taken::kAsksAgain},
    {"DSpaceA", "д а", Taken::kAsksAgain},
    {"Zero", "0", Taken::kAsksAgain},
    {"NotUtf8", "\xFF", Taken::kAsksAgain},
    {"CutUtf8", "\xD0", Taken::kAsksAgain},
};

class AnswerWord : public testing::TestWithParam<Typed> {};

// The word, then end of input if it asks again: only a word that is an answer
// decides, and nothing else is asked.
TEST_P(AnswerWord, IsTakenAsWritten) {
  const Typed &typed = GetParam();
  PtyQuestion q(Options());
  termios before = q.Mode();
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt)) << q.screen();
  q.Type(typed.line + "\n");
  if (q.WaitFor(kAgain)) q.Type(kEndOfInput);
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report)) << q.status();
  Answer expected = typed.taken == Taken::kConsent ? Answer::kYes : Answer::kNo;
  EXPECT_EQ(report.answer, expected);
  EXPECT_EQ(Count(q.screen(), kAgain), typed.taken == Taken::kAsksAgain ? 1 : 0) << q.screen();
  ExpectLeftAsFound(report, before, q);
}

INSTANTIATE_TEST_SUITE_P(Terminal, AnswerWord, testing::ValuesIn(kTyped),
                         [](const testing::TestParamInfo<Typed> &info) {
                           return std::string(info.param.name);
                         });

// --- What is shown, and what ends the question -------------------------------

TEST(TerminalQuestion, ShowsCaptionTextAndPromptInUtf8) {
  PtyQuestion q(Options());
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type("y\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(q.screen(), kShownQuestion + "y\r\n");  // exactly: no byte past a terminator
}

TEST(TerminalQuestion, UnknownWordsAskAgainUntilAnAnswer) {
  PtyQuestion q(Options());
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type("maybe\n");
  ASSERT_TRUE(q.WaitFor(kAgain));
  q.Type("later\n");
  ASSERT_TRUE(q.WaitFor(kAgain + "later\r\n" + kAgain));
  q.Type("da\n");  // Latin letters: not the word
  ASSERT_TRUE(q.WaitFor(kAgain + "da\r\n" + kAgain));
  q.Type("да\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(Count(q.screen(), kAgain), 3);
}

TEST(TerminalQuestion, EndOfInputRefuses) {
  PtyQuestion q(Options());
  termios before = q.Mode();
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type(kEndOfInput);
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kNo);
  ExpectLeftAsFound(report, before, q);
}

// The terminal gone (a read error) with the host ignoring the hang-up signal.
TEST(TerminalQuestion, HangUpRefuses) {
  PtyQuestion q(Options(IgnoringHangUps));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.HangUp();
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.same_descriptors);
}

// A Windows-1251 byte that is no character: nothing is shown rather than raw
// bytes, and nobody consented.
TEST(TerminalQuestion, TextWithoutAReadingIsNeverShown) {
  QuestionOptions options = Options();
  options.text = "\x98";
  PtyQuestion q(options);
  termios before = q.Mode();
  q.Ask();
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kCannotAsk);
  EXPECT_EQ(q.screen(), "");
  ExpectLeftAsFound(report, before, q);
}

TEST(TerminalQuestion, PartialAndInterruptedWritesShowEverything) {
  QuestionOptions options = Options();
  options.partial_writes = true;
  PtyQuestion q(options);
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type("maybe\n");
  ASSERT_TRUE(q.WaitFor(kAgain));
  q.Type("n\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(q.screen(), kShownQuestion + "maybe\r\n" + kAgain + "n\r\n");
}

// --- The terminal's mode -----------------------------------------------------

TEST(TerminalMode, QuestionGetsLinesEchoSignalKeysAndCrWhateverTheHostLeft) {
  PtyQuestion q(Options(RawMode));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  termios asking = q.Mode();
  EXPECT_TRUE(asking.c_lflag & ICANON);
  EXPECT_TRUE(asking.c_lflag & ECHO);
  EXPECT_TRUE(asking.c_lflag & ISIG);
  EXPECT_TRUE(asking.c_iflag & ICRNL);
  EXPECT_TRUE(asking.c_oflag & OPOST);
  EXPECT_EQ(q.screen(), kShownQuestion);  // lines end in CR LF, not a staircase
  q.Type("y\r");                          // Enter in raw mode sends CR
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(q.screen(), kShownQuestion + "y\r\n");  // echoed
}

TEST(TerminalMode, HostModeIsRestoredAfterTheAnswer) {
  PtyQuestion q(Options(RawMode));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type("n\r");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  termios after = q.Mode();
  EXPECT_FALSE(after.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(after.c_cc[VMIN], 0);
  EXPECT_EQ(report.answer, Answer::kNo);
}

TEST(TerminalMode, TypeAheadIsDiscardedBeforeTheQuestion) {
  PtyQuestion q(Options());
  termios before = q.Mode();
  q.Type("y\n\n");  // typed before the question is shown
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type("n\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(Count(q.screen(), kAgain), 0);
  ExpectLeftAsFound(report, before, q);
}

// --- Signals -----------------------------------------------------------------

// A signal the host handles, arriving while the question waits, interrupts
// the wait; the question goes on.
TEST(TerminalSignals, HostsOwnSignalDoesNotEndTheQuestion) {
  PtyQuestion q(Options(RawModeHandlingAlarms));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  // The signal interrupts the wait, and is taken before anything is typed:
  // typed at once, the wait could end with the line instead.
  ASSERT_TRUE(q.WaitUntilThreadsSleepIn("poll", 1));
  q.Signal(SIGALRM);
  ASSERT_TRUE(q.WaitUntilSignalTaken(SIGALRM));
  q.WaitUntilThreadsSleepIn("poll", 1);
  q.Type("y\r");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(report.host_handler_runs, 1);
  EXPECT_EQ(Count(q.screen(), kAgain), 0);
}

// Ctrl-C with the host's own handler: the handler runs once, the question is
// refused, the host's mode is back.
TEST(TerminalSignals, CtrlCRunsTheHostsHandlerAndRefuses) {
  PtyQuestion q(Options(RawModeHandlingInterrupts));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  termios asking = q.Mode();
  q.Type("\x03");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.host_handler_runs, 1);
  EXPECT_FALSE(SameMode(q.Mode(), asking));
  EXPECT_FALSE(q.Mode().c_lflag & (ICANON | ECHO));
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.same_descriptors);
}

// A signal the host leaves to its default action still ends the host, but
// with its terminal mode given back first.
TEST(TerminalSignals, DefaultActionEndsTheHostWithItsModeRestored) {
  for (int signal : kFatalSignals) {
    SCOPED_TRACE(strsignal(signal));
    PtyQuestion q(Options(RawModeWithDefaultActions));
    q.Ask();
    ASSERT_TRUE(q.WaitFor(kPrompt));
    q.Signal(signal);
    QuestionReport report;
    EXPECT_FALSE(q.Finish(&report));
    EXPECT_TRUE(WIFSIGNALED(q.status()));
    EXPECT_EQ(WTERMSIG(q.status()), signal);
    EXPECT_FALSE(q.Mode().c_lflag & (ICANON | ECHO | ISIG));
  }
}

TEST(TerminalSignals, IgnoredInterruptStaysIgnored) {
  PtyQuestion q(Options(IgnoringInterrupts));
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  q.Type(
      "\x03"
      "y\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report)) << q.status();
  EXPECT_EQ(report.answer, Answer::kYes);
}

// --- Threads -----------------------------------------------------------------

// Two threads of the host asking at once: one question after the other on the
// terminal, never both prompts before an answer.
TEST(TerminalThreads, OneQuestionAtATime) {
  QuestionOptions options = Options();
  options.two_threads = true;
  PtyQuestion q(options);
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  ASSERT_TRUE(q.WaitUntilThreadsSleepIn("poll", 1));
  ASSERT_TRUE(q.WaitUntilThreadsSleepIn("futex", 1));  // the other waits its turn
  EXPECT_EQ(q.screen(), kShownQuestion);
  q.Type("y\n");
  ASSERT_TRUE(q.WaitFor(kShownQuestion + "y\r\n" + kShownQuestion));
  q.Type("n\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(q.screen(), kShownQuestion + "y\r\n" + kShownQuestion + "n\r\n");
  EXPECT_TRUE((report.answer == Answer::kYes && report.second_answer == Answer::kNo) ||
              (report.answer == Answer::kNo && report.second_answer == Answer::kYes));
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.same_descriptors);
}

// --- Descriptors -------------------------------------------------------------

// Whatever the question opens is closed on exec: a child the host starts
// meanwhile, on another thread, inherits none of it.
TEST(TerminalDescriptors, AllOpenedCloseOnExec) {
  PtyQuestion q(Options());
  std::vector<int> before = q.ChildDescriptors();
  q.Ask();
  ASSERT_TRUE(q.WaitFor(kPrompt));
  std::vector<int> opened;
  for (int fd : q.ChildDescriptors()) {
    if (std::find(before.begin(), before.end(), fd) == before.end()) opened.push_back(fd);
  }
  EXPECT_FALSE(opened.empty());
  for (int fd : opened) EXPECT_TRUE(q.ChildDescriptorClosesOnExec(fd)) << "descriptor " << fd;
  q.Type("y\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_TRUE(report.same_descriptors);
}

// --- Memory and descriptors running out --------------------------------------

// Each allocation point of the platform fails in turn, the person consenting
// whenever the question is shown: every failure is refusal, never the raw
// Windows-1251 bytes on the screen, and nothing is left behind.
TEST(TerminalAllocationFailure, EachFailureRefusesAndLeavesNothing) {
  QuestionOptions clean = Options();
  long points = 0;
  {
    PtyQuestion q(clean);
    q.Ask();
    ASSERT_TRUE(q.WaitFor(kPrompt));
    q.Type("y\n");
    QuestionReport report;
    ASSERT_TRUE(q.Finish(&report));
    ASSERT_EQ(report.answer, Answer::kYes);
    points = report.allocations;
  }
  ASSERT_GE(points, 5);  // the codeset, four texts and a converter at least
  for (long failing = 0; failing < points; ++failing) {
    SCOPED_TRACE("allocation point " + std::to_string(failing));
    QuestionOptions options = Options();
    options.fail_allocation = failing;
    PtyQuestion q(options);
    termios before = q.Mode();
    q.Ask();
    // Shown only where the failure comes after the question; then consent.
    if (q.WaitFor(kPrompt)) q.Type("y\n");
    QuestionReport report;
    ASSERT_TRUE(q.Finish(&report));
    EXPECT_NE(report.answer, Answer::kYes);
    EXPECT_EQ(q.screen().find(kCaption), std::string::npos) << "raw bytes shown";
    ExpectLeftAsFound(report, before, q);
  }
}

}  // namespace
