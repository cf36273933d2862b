// The question on the terminal, driven through a pseudo-terminal: every answer
// word in every case, what the person sees, the terminal's mode and keys
// during and after the question whatever the host left, type-ahead, a host in
// the background, signals of every kind, Ctrl-Z, cancellation, partial and
// failing writes, descriptors, and each allocation of the platform failing in
// turn.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/answer_word.h"
#include "platform/linux/ask.h"
#include "platform/linux/codeset.h"
#include "platform/words.h"
#include "test/common/question_text.h"
#include "test/question/faults.h"
#include "test/question/pty_question.h"
#include "test/question/wrapped_libc.h"

namespace trovik::test::question {
namespace {

using trovik::Answer;

// Windows-1251, as the table passes them, and as the terminal must show them.
constexpr Cp1251 kText("Заменить?");
const char *const kCaption = kCaptionCp1251;
const std::string kShownQuestion = "\r\nЗаполнение\r\nЗаменить? [Да/нет] ";
const std::string kPrompt = " [Да/нет] ";
const std::string kAgain = "Да или нет? ";

// The keys typed, each as the byte it sends: kCtrlC and the rest.
#define QUESTION_KEY(name, byte) const std::string k##name(1, static_cast<char>(byte));
#include "test/question/question_cases.def"

int Count(const std::string &haystack, const std::string &needle) {
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

QuestionOptions Options(HostSetup setup = nullptr) {
  QuestionOptions options;
  options.text = kText.bytes;
  options.caption = kCaption;
  options.setup = setup;
  return options;
}

// The question's options with one of them changed.
template <class Value>
QuestionOptions With(Value QuestionOptions::*option, Value value, HostSetup setup = nullptr) {
  QuestionOptions options = Options(setup);
  options.*option = value;
  return options;
}

// The question's options, the question put on a thread of its own that
// blocks `signal`, as hosts keep signals to one thread.
QuestionOptions OnAThreadBlocking(int signal, HostSetup setup) {
  QuestionOptions options = Options(setup);
  options.firstOnAThread = true;
  options.firstThreadBlocks = signal;
  return options;
}

// What every question must leave behind: nothing allocated, no descriptor
// open, the host's signal actions, the host's terminal mode.
void ExpectLeftAsFound(const QuestionReport &report, const PtyQuestion &q) {
  EXPECT_EQ(report.outstanding, 0) << "blocks left allocated";
  EXPECT_TRUE(report.sameDescriptors) << "a descriptor left open";
  EXPECT_TRUE(report.sameActions) << "a signal action not given back";
  EXPECT_TRUE(SameMode(q.Mode(), q.HostMode())) << "the host's terminal mode was not restored";
}

// What a handler of the host's must find when the signal reaches it after
// the question: everything given back.
void ExpectHandlerFoundEverythingBack(const QuestionReport &report) {
  EXPECT_TRUE(report.handlerFoundHostMode) << "the handler ran in the question's mode";
  EXPECT_TRUE(report.handlerFoundHostActions) << "the handler ran with the library's actions";
  EXPECT_TRUE(report.handlerFoundHostDescriptors) << "the handler ran with descriptors open";
}

// Lets the child ask, and waits until the question is shown.
bool AskedAndShown(PtyQuestion &q) {
  q.Ask();
  return q.WaitFor(kPrompt);
}

// Lets the child ask and, once the question is shown, runs onTrigger in it
// and waits until that has returned.
::testing::AssertionResult ShownThenTriggered(PtyQuestion &q) {
  if (!AskedAndShown(q)) return ::testing::AssertionFailure() << "not shown: " << q.screen();
  q.Trigger();
  if (!q.WaitUntilTriggered()) {
    return ::testing::AssertionFailure() << "the trigger never returned, status " << q.status();
  }
  return ::testing::AssertionSuccess();
}

// The child's report, where it ended with one.
::testing::AssertionResult Reported(PtyQuestion &q, QuestionReport *report) {
  if (!q.Finish(report)) return ::testing::AssertionFailure() << "no report, status " << q.status();
  return ::testing::AssertionSuccess();
}

// Types `keys`, and waits for the question's end: `report`.
::testing::AssertionResult Answered(PtyQuestion &q, const std::string &keys,
                                    QuestionReport *report) {
  q.Type(keys);
  return Reported(q, report);
}

// Sends `signal`, and waits for the question's end: `report`.
::testing::AssertionResult Signalled(PtyQuestion &q, int signal, QuestionReport *report) {
  q.Signal(signal);
  return Reported(q, report);
}

// Types `keys`, waits until the screen shows `shown`, then types `answer`;
// `report` is the question's end. The strings come in the order they do on
// the terminal.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
::testing::AssertionResult AnsweredOnceShown(PtyQuestion &q, const std::string &keys,
                                             const std::string &shown, const std::string &answer,
                                             QuestionReport *report) {
  q.Type(keys);
  if (!q.WaitFor(shown)) return ::testing::AssertionFailure() << "never shown: " << q.screen();
  return Answered(q, answer, report);
}

// The question put by a host set up as `setup` and answered by `line`: taken
// as `answer`, and everything left as found.
void ExpectAnsweredAndLeftAsFound(HostSetup setup, const std::string &line, Answer answer) {
  PtyQuestion q(Options(setup));
  ASSERT_TRUE(AskedAndShown(q)) << q.screen();
  QuestionReport report;
  ASSERT_TRUE(Answered(q, line, &report));
  EXPECT_EQ(report.answer, answer);
  ExpectLeftAsFound(report, q);
}

// A host ended by `signal` at its default action, with the mode it left
// back on the terminal.
void ExpectEndedBy(int signal, PtyQuestion &q) {
  QuestionReport report;
  EXPECT_FALSE(q.Finish(&report)) << "the host lived on";
  EXPECT_TRUE(WIFSIGNALED(q.status()));
  EXPECT_EQ(WTERMSIG(q.status()), signal);
  EXPECT_TRUE(SameMode(q.Mode(), q.HostMode()));
}

// How many allocation points a question answered with `line` passes, the
// host set up as `setup` leaves it; -1 if it was not consent.
long AllocationPointsOfAConsent(HostSetup setup, const std::string &line) {
  PtyQuestion q(Options(setup));
  if (!AskedAndShown(q)) return -1;
  q.Type(line);
  QuestionReport report;
  if (!q.Finish(&report) || report.answer != Answer::kYes) return -1;
  return report.allocations;
}

// Host setups, run in the child before it asks.
void RawMode(int tty) {
  termios mode;
  tcgetattr(tty, &mode);
  cfmakeraw(&mode);     // no lines, no echo, no signal keys, no output processing
  mode.c_cc[VMIN] = 0;  // and reads that return at once
  mode.c_cc[VTIME] = 0;
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);  // nor CR LF for a newline, were output processed
  tcsetattr(tty, TCSANOW, &mode);
}

void CountingHandler(int) { CountHostHandlerRun(); }

void SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;  // no SA_RESTART: calls in progress are interrupted
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void Handle(int signal) { SetHandler(signal, CountingHandler); }

void RawModeHandlingAlarms(int tty) {
  RawMode(tty);
  Handle(SIGALRM);
}

void RawModeHandlingInterrupts(int tty) {
  RawMode(tty);
  Handle(SIGINT);
}

void IgnoringHangUps(int) { signal(SIGHUP, SIG_IGN); }

void AskingHandler(int) { AskFromTheHandler(); }

void RawModeAskingOnUsr1(int tty) {
  RawMode(tty);
  SetHandler(SIGUSR1, AskingHandler);
}

void RecordingHandler(int, siginfo_t *info, void *) { RecordTheSender(info); }

// Told of each signal's sender (SA_SIGINFO), for Ctrl-C and termination.
void RawModeRecordingSenders(int tty) {
  RawMode(tty);
  struct sigaction action = {};
  action.sa_sigaction = RecordingHandler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The host's own keys, as editors set them: the signal keys and end of input
// switched off, erase and kill moved to the old # and @, x and z ending
// lines, and no echo of erasing.
void MovedAndDisabledKeys(int tty) {
  termios mode;
  tcgetattr(tty, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHOE | ECHOK | ECHOKE);
  for (int key : {VINTR, VQUIT, VSUSP, VEOF}) mode.c_cc[key] = _POSIX_VDISABLE;
  mode.c_cc[VERASE] = '#';
  mode.c_cc[VKILL] = '@';
  mode.c_cc[VEOL] = 'x';
  mode.c_cc[VEOL2] = 'z';
  mode.c_cc[VMIN] = 0;  // and the timed reads that tell Escape from a key's sequence
  mode.c_cc[VTIME] = 5;
  tcsetattr(tty, TCSANOW, &mode);
}

template <int kSignal>
void KeysDisabledHandling(int tty) {
  RawMode(tty);
  MovedAndDisabledKeys(tty);
  Handle(kSignal);
}

// Input flags a host may leave that would keep Enter from ending a line, or
// take the eighth bit off every byte.
template <tcflag_t kFlags>
void InputFlags(int tty) {
  termios mode;
  tcgetattr(tty, &mode);
  mode.c_iflag |= kFlags;
  tcsetattr(tty, TCSANOW, &mode);
}

// Raw, but with Ctrl-S and Ctrl-Q still holding and releasing output.
void RawModeWithFlowControlHandlingInterrupts(int tty) {
  RawModeHandlingInterrupts(tty);
  InputFlags<IXON>(tty);
}

// A terminal whose Backspace sends Ctrl-H, set up for it.
void EraseIsCtrlH(int tty) {
  termios mode;
  tcgetattr(tty, &mode);
  mode.c_cc[VERASE] = kCtrlH[0];
  tcsetattr(tty, TCSANOW, &mode);
}

// Every signal whose default action ends the process, the real-time ones
// included.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {
#define ENDING_SIGNAL(name, sentUnderValgrind) name,
#include "test/question/question_cases.def"
  };
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// Whatever dispositions the test itself inherited (nohup ignores SIGHUP, a
// sanitizer catches faults); and no core files.
void RawModeWithDefaultActions(int tty) {
  RawMode(tty);
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

// Another process group takes the terminal, as a shell gives it to the job
// it runs in the foreground: the host is in the background. The other
// group's process ends with the host.
void InTheBackground(int tty) {
  pid_t host = getpid();
  pid_t foreground = fork();
  if (foreground == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != host) _exit(0);  // the host ended before it could say
    for (;;) pause();
  }
  setpgid(foreground, foreground);
  tcsetpgrp(tty, foreground);
}

// Run on a thread of the host while it asks: another program of the session
// takes the terminal.
void AnotherProgramTakesTheTerminal() {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  InTheBackground(tty);
  close(tty);
}

void HandlingInterruptsInTheBackground(int tty) {
  Handle(SIGINT);
  InTheBackground(tty);
}

void JumpingOut(int) {
  CountHostHandlerRun();
  JumpOut();
}

template <int kSignal>
void RawModeJumpingOutOn(int tty) {
  RawMode(tty);
  SetHandler(kSignal, JumpingOut);
}

const int kIgnoredSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGHUP, SIGTERM, SIGUSR1, SIGPIPE};

void IgnoringSignals(int) {
  for (int signal : kIgnoredSignals) ::signal(signal, SIG_IGN);
  ::signal(SIGRTMIN, SIG_IGN);
}

// Deeper than any thread's stack; each frame kept.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? 0 : Recurse(depth - 1) + frame[0];
}

// As hosts whose threads have alternate signal stacks (Go, Rust) overflow.
void StackOverflow() {
  static char alternate[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  Recurse(1 << 30);
}

void BreakTheTerminalsWrites() { FailWritesAfter(0); }

// --- Answer words -----------------------------------------------------------

template <class Row>
std::string NameOf(const testing::TestParamInfo<Row> &info) {
  return info.param.name;
}

// A line as the terminal hands it over, in UTF-8, and what it answers: the
// word folded and looked up, in this process.
struct Word {
  const char *name;
  std::string line;
  trovik::AnswerWord taken;
};

const Word kWords[] = {
    {"Empty", "", trovik::AnswerWord::kConsent},
    {"y", "y", trovik::AnswerWord::kNone},  // Н in the Cyrillic layout
    {"Y", "Y", trovik::AnswerWord::kNone},
    {"yes", "yes", trovik::AnswerWord::kConsent},
    {"YES", "YES", trovik::AnswerWord::kConsent},
    {"Yes", "Yes", trovik::AnswerWord::kConsent},
    {"yEs", "yEs", trovik::AnswerWord::kConsent},
    {"d", "д", trovik::AnswerWord::kConsent},
    {"D", "Д", trovik::AnswerWord::kConsent},
    {"da", "да", trovik::AnswerWord::kConsent},
    {"DA", "ДА", trovik::AnswerWord::kConsent},
    {"Da", "Да", trovik::AnswerWord::kConsent},
    {"dA", "дА", trovik::AnswerWord::kConsent},
    {"n", "n", trovik::AnswerWord::kRefusal},
    {"N", "N", trovik::AnswerWord::kRefusal},
    {"no", "no", trovik::AnswerWord::kRefusal},
    {"NO", "NO", trovik::AnswerWord::kRefusal},
    {"No", "No", trovik::AnswerWord::kRefusal},
    {"nO", "nO", trovik::AnswerWord::kRefusal},
    {"en", "н", trovik::AnswerWord::kRefusal},
    {"EN", "Н", trovik::AnswerWord::kRefusal},
    {"net", "нет", trovik::AnswerWord::kRefusal},
    {"NET", "НЕТ", trovik::AnswerWord::kRefusal},
    {"Net", "Нет", trovik::AnswerWord::kRefusal},
    {"nEt", "нЕт", trovik::AnswerWord::kRefusal},
    {"neT", "неТ", trovik::AnswerWord::kRefusal},
    {"LeadingTab", "\tyes", trovik::AnswerWord::kConsent},
    {"BlanksAround", " \t no \t ", trovik::AnswerWord::kRefusal},
    {"TrailingCarriageReturn", "yes\r", trovik::AnswerWord::kConsent},
    {"YesInLatinLookalikes", "ya", trovik::AnswerWord::kNone},
    {"Ye", "ye", trovik::AnswerWord::kNone},
    {"Yess", "yess", trovik::AnswerWord::kNone},
    {"YesNo", "yes no", trovik::AnswerWord::kNone},
    {"DaInLatin", "da", trovik::AnswerWord::kNone},
    {"Ne", "не", trovik::AnswerWord::kNone},
    {"Nett", "нетт", trovik::AnswerWord::kNone},
    {"DSpaceA", "д а", trovik::AnswerWord::kNone},
    {"Zero", "0", trovik::AnswerWord::kNone},
};

void PrintTo(const Word &word, std::ostream *out) { *out << word.name; }

class FoldedWord : public testing::TestWithParam<Word> {};

TEST_P(FoldedWord, IsTakenAsWritten) {
  std::vector<char> line(GetParam().line.begin(), GetParam().line.end());
  line.push_back('\0');
  EXPECT_EQ(trovik::TakeAnswerWord(line.data()), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Terminal, FoldedWord, testing::ValuesIn(kWords), NameOf<Word>);

// What only a terminal makes of a line: its editing and line keys, the length
// of a line the question reads, text that is not in the terminal's codeset.
enum class Taken { kConsent, kRefusal, kAsksAgain };

struct Typed {
  const char *name;
  std::string line;  // UTF-8, as typed; the newline is added
  Taken taken;
  HostSetup setup = nullptr;  // the keys the host left
};

void PrintTo(const Typed &typed, std::ostream *out) { *out << typed.name; }

const Typed kTyped[] = {
    {"TrailingCarriageReturn", "yes" + kCtrlV + "\r", Taken::kConsent},  // the CR itself
    {"CarriageReturnAlone", kCtrlV + "\r", Taken::kConsent},             // as Enter alone
    {"YAlone", "y", Taken::kAsksAgain},
    {"CarriageReturnEndsTheLine", "n\r", Taken::kRefusal},
    {"BackspaceErasesACyrillicLetter", "д" + kBackspace + "yes", Taken::kConsent},
    {"LineOf63Bytes", "yes" + std::string(60, ' '), Taken::kConsent},
    {"LineOf64Bytes", "yes" + std::string(61, ' '), Taken::kAsksAgain},
    {"LongLineEndingInAWord", std::string(100, ' ') + "yes", Taken::kAsksAgain},
    {"NotUtf8", "\xFF", Taken::kAsksAgain},
    {"CutUtf8", "\xD0", Taken::kAsksAgain},
    // A quoted newline ends no answer early; what follows it is the line's.
    {"QuotedNewline", "yes" + kCtrlV + "\nset 9 9", Taken::kAsksAgain},
    {"QuotedNewlineAlone", kCtrlV + "\n", Taken::kAsksAgain},
    // Ctrl-@ types NUL, which cuts no line short.
    {"NulBeforeNo", std::string("\0no", 3), Taken::kRefusal},
    {"NulBeforeNet", std::string("\0нет", 7), Taken::kRefusal},
    {"NulInsideAWord", std::string("y\0x", 3), Taken::kAsksAgain},
};

class AnswerWord : public testing::TestWithParam<Typed> {};

// The word, then end of input if it asks again: only a word that is an answer
// decides, and nothing else is asked.
TEST_P(AnswerWord, IsTakenAsWritten) {
  const Typed &typed = GetParam();
  PtyQuestion q(Options(typed.setup));
  ASSERT_TRUE(AskedAndShown(q)) << q.screen();
  q.Type(typed.line + "\n");
  if (q.WaitFor(kAgain)) q.Type(kCtrlD);
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report)) << q.status();
  Answer expected = typed.taken == Taken::kConsent ? Answer::kYes : Answer::kNo;
  EXPECT_EQ(report.answer, expected);
  EXPECT_EQ(Count(q.screen(), kAgain), typed.taken == Taken::kAsksAgain ? 1 : 0) << q.screen();
  ExpectLeftAsFound(report, q);
}

INSTANTIATE_TEST_SUITE_P(Terminal, AnswerWord, testing::ValuesIn(kTyped), NameOf<Typed>);

// The usual keys whatever the host made of them, and the host's own keys
// nothing but characters. Ctrl-C and Ctrl-\ are under signals.
const Typed kKeys[] = {
    {"BackspaceErases", "n" + kBackspace + "yes", Taken::kConsent, MovedAndDisabledKeys},
    {"CtrlUKillsTheLine", "no" + kCtrlU + "yes", Taken::kConsent, MovedAndDisabledKeys},
    {"CtrlDEndsInput", kCtrlD, Taken::kRefusal, MovedAndDisabledKeys},
    {"HostsEraseIsACharacter", "yes#", Taken::kAsksAgain, MovedAndDisabledKeys},
    {"HostsKillIsACharacter", "n@yes", Taken::kAsksAgain, MovedAndDisabledKeys},
    {"HostsEndOfLineEndsNothing", "nx" + kBackspace + kBackspace + "yes", Taken::kConsent,
     MovedAndDisabledKeys},
    {"HostsSecondEndOfLineEndsNothing", "nz" + kCtrlU + "yes", Taken::kConsent,
     MovedAndDisabledKeys},
    {"CtrlHErasesWhereTheTerminalSendsIt", "n" + kCtrlH + "yes", Taken::kConsent, EraseIsCtrlH},
    {"CarriageReturnTheHostIgnores", "yes\rn", Taken::kConsent, InputFlags<IGNCR>},
    {"NewlineTheHostMapsToCarriageReturn", "yes", Taken::kConsent, InputFlags<INLCR>},
    {"CyrillicWhereTheHostStripsTheEighthBit", "да", Taken::kConsent, InputFlags<ISTRIP>},
};

INSTANTIATE_TEST_SUITE_P(HostKeys, AnswerWord, testing::ValuesIn(kKeys), NameOf<Typed>);

// --- What is shown, and what ends the question -------------------------------

TEST(TerminalQuestion, ShowsCaptionTextAndPromptInUtf8) {
  PtyQuestion q(Options());
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "yes\n", &report));
  EXPECT_EQ(q.screen(), kShownQuestion + "yes\r\n");  // exactly: no byte past a terminator
}

TEST(TerminalQuestion, UnknownWordsAskAgainUntilAnAnswer) {
  PtyQuestion q(Options());
  ASSERT_TRUE(AskedAndShown(q));
  q.Type("maybe\n");
  ASSERT_TRUE(q.WaitFor(kAgain));
  q.Type("later\n");
  ASSERT_TRUE(q.WaitFor(kAgain + "later\r\n" + kAgain));
  // Latin letters are not the word; the same in Cyrillic is.
  QuestionReport report;
  ASSERT_TRUE(AnsweredOnceShown(q, "da\n", kAgain + "da\r\n" + kAgain, "да\n", &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(Count(q.screen(), kAgain), 3);
}

// What follows a quoted newline is the same line, and goes with it: nothing of
// it is left for the host to read as a line of its own.
TEST(TerminalQuestion, LineWithAQuotedNewlineIsTakenWhole) {
  PtyQuestion q(Options());
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(AnsweredOnceShown(q, "yes" + kCtrlV + "\nset 9 9\n", kAgain, "no\n", &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(q.Unread(), 0) << "a part of the line left for the host";
}

// A terminal that sends CR NUL for Enter, as telnet does: the NUL after each
// line's CR starts the next line, and is no part of the answer typed there.
TEST(TerminalQuestion, EnterAsCrNulAnswersAsEnter) {
  struct Case {
    std::string answer;
    Answer answered;
  };
  const Case kCases[] = {{std::string("n\r\0", 3), Answer::kNo},
                         {std::string("\r\0", 2), Answer::kYes}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.answer);
    PtyQuestion q(Options(RawMode));
    ASSERT_TRUE(AskedAndShown(q));
    QuestionReport report;
    ASSERT_TRUE(AnsweredOnceShown(q, std::string("maybe\r\0", 7), kAgain, c.answer, &report));
    EXPECT_EQ(report.answer, c.answered);
    EXPECT_EQ(Count(q.screen(), kAgain), 1);
  }
}

// A line ended by Ctrl-D rather than Enter is no answer: asked again on a line
// of its own; Ctrl-D then ends input, and the prompt's line is ended.
TEST(TerminalQuestion, LineEndedByCtrlDAsksAgainOnALineOfItsOwn) {
  PtyQuestion q(Options());
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(AnsweredOnceShown(q, "yes" + kCtrlD, kAgain, kCtrlD, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(q.screen(), kShownQuestion + "yes\r\n" + kAgain + "\r\n");
}

// Input that ends without an answer word refuses: end of input, or the
// terminal gone (a read error) with the host ignoring the hang-up signal.
TEST(TerminalQuestion, InputEndingWithoutAWordRefuses) {
  struct Case {
    const char *name;
    HostSetup setup;
    void (*end)(PtyQuestion &q);
    bool terminalStays;  // the host's mode can be read back after
  };
  const Case kCases[] = {
      {"end of input", nullptr, [](PtyQuestion &q) { q.Type(kCtrlD); }, true},
      {"hang-up", IgnoringHangUps, [](PtyQuestion &q) { q.HangUp(); }, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    PtyQuestion q(Options(c.setup));
    ASSERT_TRUE(AskedAndShown(q));
    c.end(q);
    QuestionReport report;
    ASSERT_TRUE(q.Finish(&report));
    EXPECT_EQ(report.answer, Answer::kNo);
    if (c.terminalStays) {
      ExpectLeftAsFound(report, q);
    } else {
      EXPECT_EQ(report.outstanding, 0) << "blocks left allocated";
      EXPECT_TRUE(report.sameDescriptors) << "a descriptor left open";
    }
  }
}

// A Windows-1251 byte that is no character: nothing is shown rather than raw
// bytes, and nobody consented.
TEST(TerminalQuestion, TextWithoutAReadingIsNeverShown) {
  PtyQuestion q(With(&QuestionOptions::text, "\x98"));
  q.Ask();
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report));
  EXPECT_EQ(report.answer, Answer::kCannotAsk);
  EXPECT_EQ(q.screen(), "");
  ExpectLeftAsFound(report, q);
}

TEST(TerminalQuestion, PartialAndInterruptedWritesShowEverything) {
  PtyQuestion q(With(&QuestionOptions::partialWrites, true));
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(AnsweredOnceShown(q, "maybe\n", kAgain, "n\n", &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(q.screen(), kShownQuestion + "maybe\r\n" + kAgain + "n\r\n");
}

// Output held with Ctrl-S: the question waits to be shown, and is shown with
// Ctrl-Q; meanwhile a signal still ends it.
TEST(TerminalQuestion, OutputHeldWithCtrlSWaitsForCtrlQ) {
  {
    PtyQuestion q(Options());
    ASSERT_TRUE(q.HoldOutput());
    q.Ask();
    ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
    QuestionReport report;
    ASSERT_TRUE(AnsweredOnceShown(q, kCtrlQ, kPrompt, "yes\n", &report));
    EXPECT_EQ(report.answer, Answer::kYes);
  }
  PtyQuestion q(Options(RawModeWithFlowControlHandlingInterrupts));
  ASSERT_TRUE(q.HoldOutput());
  q.Ask();
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
  QuestionReport report;
  ASSERT_TRUE(Signalled(q, SIGINT, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.hostHandlerRuns, 1);
  ExpectLeftAsFound(report, q);
}

// A terminal that can no longer be written: the question is not asked again
// unseen, and no later line is read.
TEST(TerminalQuestion, FailedWriteOfAskAgainEndsTheQuestion) {
  PtyQuestion q(With(&QuestionOptions::onTrigger, BreakTheTerminalsWrites));
  ASSERT_TRUE(ShownThenTriggered(q));
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "maybe\nyes\n", &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(Count(q.screen(), kAgain), 0);
  EXPECT_EQ(q.Unread(), 4) << "a line read after the question could not be asked again";
}

// --- The terminal's mode -----------------------------------------------------

// The host left the terminal raw: no lines, no echo, no signal keys, no
// extended keys, CR left as CR, no output processing. The person still sees
// the question on lines of its own, Ctrl-Z as a signal, Ctrl-W erasing a
// word of the line, what is typed echoed, and Enter (a CR) ending the line.
TEST(TerminalMode, QuestionGetsLinesEchoSignalKeysAndCrWhateverTheHostLeft) {
  PtyQuestion q(Options(RawMode));
  ASSERT_TRUE(AskedAndShown(q));
  EXPECT_EQ(q.screen(), kShownQuestion);  // lines end in CR LF, not a staircase
  const std::string shownAgain = kShownQuestion + "^Z" + kShownQuestion;
  QuestionReport report;
  ASSERT_TRUE(AnsweredOnceShown(q, kCtrlZ, shownAgain, "no" + kCtrlW + "yes\r", &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(q.screen(), shownAgain + "no\b \b\b \byes\r\n");  // echoed, and erased as seen
}

// The host's raw mode back as it was, every field of it.
TEST(TerminalMode, HostModeIsRestoredAfterTheAnswer) {
  ExpectAnsweredAndLeftAsFound(RawMode, "n\r", Answer::kNo);
}

// The host's keys moved and switched off, as editors leave them: the usual
// keys, as the person sees them. Ctrl-Z shows the question again, Backspace
// takes the x off the screen, Ctrl-U ends the line it killed. (Each key alone
// is a row of HostKeys, Ctrl-C and Ctrl-\ are among the ending signals; VMIN
// and VTIME, which canonical reading ignores, show nowhere.)
TEST(TerminalMode, QuestionGetsTheUsualKeysWhateverTheHostSet) {
  PtyQuestion q(Options(MovedAndDisabledKeys));
  ASSERT_TRUE(AskedAndShown(q));
  const std::string shownAgain = kShownQuestion + "^Z" + kShownQuestion;
  QuestionReport report;
  ASSERT_TRUE(
      AnsweredOnceShown(q, kCtrlZ, shownAgain, "nx" + kBackspace + kCtrlU + "yes\n", &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(q.screen(), shownAgain + "nx\b \b^U\r\nyes\r\n");
  ExpectLeftAsFound(report, q);  // every key as the host had it
}

TEST(TerminalMode, TypeAheadIsDiscardedBeforeTheQuestion) {
  PtyQuestion q(Options());
  q.Type("yes\n\n");                      // typed before the question is shown
  ASSERT_TRUE(q.WaitFor("yes\r\n\r\n"));  // echoed: the terminal has taken it in
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "n\n", &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(Count(q.screen(), kAgain), 0);
  ExpectLeftAsFound(report, q);
}

// --- A host in the background ------------------------------------------------

struct Disposition {
  const char *name;
  HostSetup setup;
};

// Whatever the host does with the signals the kernel stops a background
// process with when it touches the terminal.
const Disposition kJobControlDispositions[] = {
    {"default", [](int tty) { InTheBackground(tty); }},
    {"ignored",
     [](int tty) {
       InTheBackground(tty);
       signal(SIGTTOU, SIG_IGN);
       signal(SIGTTIN, SIG_IGN);
     }},
    {"blocked",
     [](int tty) {
       InTheBackground(tty);
       sigset_t both;
       sigemptyset(&both);
       sigaddset(&both, SIGTTOU);
       sigaddset(&both, SIGTTIN);
       sigprocmask(SIG_BLOCK, &both, nullptr);
     }},
};

// The terminal belongs to the foreground group: a host in the background
// writes nothing, flushes nothing, changes no mode, and is refused.
TEST(TerminalForeground, BackgroundHostTouchesNothingAndIsRefused) {
  for (const Disposition &disposition : kJobControlDispositions) {
    SCOPED_TRACE(disposition.name);
    PtyQuestion q(Options(disposition.setup));
    q.Type("abc\n");                    // the foreground program's input
    ASSERT_TRUE(q.WaitFor("abc\r\n"));  // echoed: the terminal has taken it in
    q.Ask();
    QuestionReport report;
    ASSERT_TRUE(q.Finish(&report)) << q.status();
    EXPECT_EQ(report.answer, Answer::kCannotAsk);
    EXPECT_EQ(q.screen(), "abc\r\n");  // its echo, and nothing of the question
    EXPECT_EQ(q.Unread(), 4) << "the foreground program's input was taken";
    ExpectLeftAsFound(report, q);
  }
}

// Sent to the background while its output is held with Ctrl-S: the rest of
// the question is not written over the screen of the program that now holds
// the terminal, once Ctrl-Q lets output go on.
TEST(TerminalForeground, HostSentToTheBackgroundWhileShowingWritesNoMore) {
  PtyQuestion q(With(&QuestionOptions::onTrigger, AnotherProgramTakesTheTerminal));
  ASSERT_TRUE(q.HoldOutput());
  q.Ask();
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
  q.Trigger();
  ASSERT_TRUE(q.WaitUntilTriggered());
  QuestionReport report;
  ASSERT_TRUE(Answered(q, kCtrlQ, &report));
  EXPECT_EQ(report.answer, Answer::kCannotAsk);
  EXPECT_EQ(q.screen().find(kPrompt), std::string::npos) << q.screen();
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.sameDescriptors);
  EXPECT_TRUE(report.sameActions);
}

// Sent to the background with the question shown, then ended by a signal:
// the prompt's line is no longer the host's to end.
TEST(TerminalForeground, QuestionEndedInTheBackgroundEndsNoLine) {
  PtyQuestion q(With(&QuestionOptions::onTrigger, AnotherProgramTakesTheTerminal,
                     KeysDisabledHandling<SIGTERM>));
  ASSERT_TRUE(ShownThenTriggered(q));
  QuestionReport report;
  ASSERT_TRUE(Signalled(q, SIGTERM, &report));
  EXPECT_EQ(report.hostHandlerRuns, 1);
  EXPECT_EQ(q.screen(), kShownQuestion);
}

// Two questions on a raw terminal, the host changed by `between` after the
// first, which is answered Yes; where the second is shown, Yes again. Checks
// that everything was left as found, and returns the second answer.
Answer SecondAnswerAfter(HostSetup between, long failAllocation = -1) {
  QuestionOptions options = Options(RawMode);
  options.questions = 2;
  options.between = between;
  options.failAllocation = failAllocation;
  PtyQuestion q(options);
  QuestionReport report;
  if (!AskedAndShown(q)) {
    ADD_FAILURE() << "the first question was not shown: " << q.screen();
    return Answer::kYes;
  }
  q.Type("yes\r");
  if (q.WaitFor(kShownQuestion + "yes\r\n" + kShownQuestion)) q.Type("yes\r");
  if (!q.Finish(&report)) {
    ADD_FAILURE() << "no report, status " << q.status();
    return Answer::kYes;
  }
  EXPECT_EQ(report.answer, Answer::kYes);
  ExpectLeftAsFound(report, q);
  return report.secondAnswer;
}

// A question that cannot start takes nothing back from an earlier one: the
// handler the host installed between the two stays.
TEST(TerminalForeground, QuestionThatCannotStartLeavesTheHostsActions) {
  EXPECT_EQ(SecondAnswerAfter(HandlingInterruptsInTheBackground), Answer::kCannotAsk);
}

// Nor does one that fails at any allocation point of its own: the first
// question answered, the host installs a handler, and the second fails.
TEST(TerminalForeground, QuestionFailingAfterAnotherLeavesTheHostsActions) {
  long firstPoints = AllocationPointsOfAConsent(RawMode, "yes\r");
  ASSERT_GT(firstPoints, 0);
  for (long failing = firstPoints; failing < 2 * firstPoints; ++failing) {
    SCOPED_TRACE("allocation point " + std::to_string(failing));
    EXPECT_NE(SecondAnswerAfter([](int) { Handle(SIGINT); }, failing), Answer::kYes);
  }
}

// --- Signals -----------------------------------------------------------------

// Sends `signal` while the question waits for its answer, and waits until the
// child has taken it and the question waits again: taken before anything is
// typed (typed at once, the wait could end with the line instead), and the
// question not ended by it.
::testing::AssertionResult SignalledInTheWaitAndWaitingAgain(PtyQuestion &q, int signal) {
  if (!q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal)) {
    return ::testing::AssertionFailure() << "the question never waited";
  }
  q.Signal(signal);
  if (!q.WaitUntilSignalTaken(signal)) return ::testing::AssertionFailure() << "never taken";
  if (!q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal)) {
    return ::testing::AssertionFailure() << "the question did not wait again";
  }
  return ::testing::AssertionSuccess();
}

// A signal the host handles, arriving while the question waits, interrupts
// the wait; the question goes on.
TEST(TerminalSignals, HostsOwnSignalDoesNotEndTheQuestion) {
  PtyQuestion q(Options(RawModeHandlingAlarms));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(SignalledInTheWaitAndWaitingAgain(q, SIGALRM));
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "yes\r", &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(report.hostHandlerRuns, 1);
  EXPECT_EQ(Count(q.screen(), kAgain), 0);
}

// Ctrl-C with the host's own handler: the handler runs once, the question is
// refused, the host's mode is back.
TEST(TerminalSignals, CtrlCRunsTheHostsHandlerAndRefuses) {
  PtyQuestion q(Options(RawModeHandlingInterrupts));
  ASSERT_TRUE(AskedAndShown(q));
  termios asking = q.Mode();
  QuestionReport report;
  ASSERT_TRUE(Answered(q, kCtrlC, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.hostHandlerRuns, 1);
  EXPECT_EQ(q.screen(), kShownQuestion + "^C\r\n");  // the host goes on on a line of its own
  ExpectHandlerFoundEverythingBack(report);
  EXPECT_FALSE(SameMode(q.Mode(), asking));
  EXPECT_FALSE(q.Mode().c_lflag & (ICANON | ECHO));
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.sameDescriptors);
}

struct Ending {
  const char *name;
  HostSetup setup;
  std::string keys;  // typed, or else
  int signal;        // sent
};

// The signals that end a question whatever the host does with them, reaching
// the host's handler once the question has given everything back.
const Ending kEndings[] = {
    {"CtrlCWhereTheHostDisabledIt", KeysDisabledHandling<SIGINT>, kCtrlC, 0},
    {"CtrlBackslashWhereTheHostDisabledIt", KeysDisabledHandling<SIGQUIT>, kCtrlBackslash, 0},
    {"HangUpSignal", KeysDisabledHandling<SIGHUP>, "", SIGHUP},
    {"TerminationRequest", KeysDisabledHandling<SIGTERM>, "", SIGTERM},
};

TEST(TerminalSignals, EndingSignalReachesTheHostsHandlerWithEverythingBack) {
  for (const Ending &ending : kEndings) {
    SCOPED_TRACE(ending.name);
    PtyQuestion q(Options(ending.setup));
    ASSERT_TRUE(AskedAndShown(q));
    QuestionReport report;
    ASSERT_TRUE(ending.signal != 0 ? Signalled(q, ending.signal, &report)
                                   : Answered(q, ending.keys, &report));
    EXPECT_EQ(report.answer, Answer::kNo);
    EXPECT_EQ(report.hostHandlerRuns, 1);
    ExpectHandlerFoundEverythingBack(report);
    ExpectLeftAsFound(report, q);
  }
}

// A handler that leaves by siglongjmp, as REPLs do on Ctrl-C: nothing of the
// question stays behind, the lock included, and the next question works.
TEST(TerminalSignals, HandlerLeavingBySiglongjmpLeavesNothingBehind) {
  PtyQuestion q(With(&QuestionOptions::questions, 2, RawModeJumpingOutOn<SIGINT>));
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(
      AnsweredOnceShown(q, kCtrlC, kShownQuestion + "^C\r\n" + kShownQuestion, "yes\r", &report));
  EXPECT_EQ(report.jumps, 1);
  EXPECT_EQ(report.secondAnswer, Answer::kYes);
  EXPECT_EQ(report.hostHandlerRuns, 1);
  ExpectHandlerFoundEverythingBack(report);
  ExpectLeftAsFound(report, q);
}

// A question put from a signal handler that runs while another waits on the
// same thread: refused at once, the terminal untouched, and the first
// question goes on.
TEST(TerminalSignals, QuestionFromAHandlerInTheWaitIsRefusedAtOnce) {
  PtyQuestion q(Options(RawModeAskingOnUsr1));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(SignalledInTheWaitAndWaitingAgain(q, SIGUSR1))
      << "the handler's question never returned";
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "yes\r", &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(report.nestedQuestions, 1);
  EXPECT_EQ(report.nestedConsents, 0);
  EXPECT_EQ(q.screen(), kShownQuestion + "yes\r\n");
  ExpectLeftAsFound(report, q);
}

// The host's handler of a signal that ended the question is told of the
// signal's own sender, as if there had been no question, and runs on the
// thread that asked, as the signal reaches it: Ctrl-C, from the kernel; a
// termination request, from the test, to a host asking on another thread
// than its main one.
TEST(TerminalSignals, HandlerIsToldOfTheSendersSignal) {
  {
    PtyQuestion q(Options(RawModeRecordingSenders));
    ASSERT_TRUE(AskedAndShown(q));
    QuestionReport report;
    ASSERT_TRUE(Answered(q, kCtrlC, &report));
    EXPECT_EQ(report.sender, 0);
    EXPECT_EQ(report.senderCode, SI_KERNEL);
    EXPECT_TRUE(report.handlerOnTheAskingThread);
  }
  PtyQuestion q(With(&QuestionOptions::firstOnAThread, true, RawModeRecordingSenders));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
  QuestionReport report;
  ASSERT_TRUE(Signalled(q, SIGTERM, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.sender, getpid());
  EXPECT_EQ(report.senderCode, SI_USER);
  EXPECT_TRUE(report.handlerOnTheAskingThread) << "run on another thread, later";
  ExpectLeftAsFound(report, q);
}

void BlockingTermination(int tty) {
  RawModeRecordingSenders(tty);
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);  // the threads started after too
}

void TakingTermination() {
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
}

// Asked on the main thread, which blocks the signal: another thread takes it,
// and is told of its sender when it goes to the process again.
TEST(TerminalSignals, HandlerOnAnotherThreadIsToldOfTheSendersSignal) {
  QuestionOptions options =
      With(&QuestionOptions::onTrigger, TakingTermination, BlockingTermination);
  options.senderAwaited = true;
  PtyQuestion q(options);
  ASSERT_TRUE(ShownThenTriggered(q));
  QuestionReport report;
  ASSERT_TRUE(Signalled(q, SIGTERM, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.sender, getpid());
  EXPECT_EQ(report.senderCode, SI_USER);
  EXPECT_FALSE(report.handlerOnTheAskingThread);
}

// A signal the host leaves to its default action still ends the host, but
// with its terminal mode given back first: every one that ends a process.
TEST(TerminalSignals, DefaultActionEndsTheHostWithItsModeRestored) {
  for (int signal : EndingSignals()) {
    SCOPED_TRACE(strsignal(signal));
    PtyQuestion q(Options(RawModeWithDefaultActions));
    ASSERT_TRUE(AskedAndShown(q));
    q.Signal(signal);
    ExpectEndedBy(signal, q);
  }
}

// A fault in another thread of the host while the question waits: that
// thread cannot wait for the asking one, and still the mode is back before
// the process dies.
TEST(TerminalSignals, FaultInAnotherThreadEndsTheHostWithItsModeRestored) {
  std::vector<Fault> faults(std::begin(kFaults), std::end(kFaults));
  faults.push_back({"stack overflow", SIGSEGV, StackOverflow});  // these tests' own
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.kind);
    PtyQuestion q(With(&QuestionOptions::onTrigger, fault.raise, RawModeWithDefaultActions));
    ASSERT_TRUE(AskedAndShown(q));
    ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
    q.Trigger();
    ExpectEndedBy(fault.signal, q);
  }
}

struct LeftOpen {
  const char *name;
  HostSetup setup;
  std::vector<std::string> keys;  // typed, then
  std::vector<int> signals;       // sent
};

// Ignored signals stay ignored, typed or sent, and signals whose default
// action ends nothing leave the question alone: it goes on, shown once, and
// the host's actions are as it left them.
TEST(TerminalSignals, SignalsThatEndNothingLeaveTheQuestionOpen) {
  std::vector<int> ignored(std::begin(kIgnoredSignals), std::end(kIgnoredSignals));
  ignored.push_back(SIGRTMIN);
  const LeftOpen kCases[] = {
      {"ignored", IgnoringSignals, {kCtrlC, kCtrlBackslash, kCtrlZ}, ignored},
      // SIGTTIN and SIGTTOU stop no process in a group no shell watches.
      {"harmless",
       RawModeWithDefaultActions,
       {},
       {SIGCHLD, SIGWINCH, SIGURG, SIGTTIN, SIGTTOU, SIGCONT}},
  };
  for (const LeftOpen &open : kCases) {
    SCOPED_TRACE(open.name);
    PtyQuestion q(Options(open.setup));
    ASSERT_TRUE(AskedAndShown(q));
    // One at a time: each signal key flushes what the terminal has not yet
    // shown.
    for (const std::string &key : open.keys) {
      q.Type(key);
      ASSERT_TRUE(q.WaitFor(std::string("^") + static_cast<char>(key[0] + '@'))) << q.screen();
    }
    for (int signal : open.signals) {
      q.Signal(signal);
      ASSERT_TRUE(q.WaitUntilSignalTaken(signal));
    }
    ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
    QuestionReport report;
    ASSERT_TRUE(Answered(q, "yes\r", &report));
    EXPECT_EQ(report.answer, Answer::kYes);
    EXPECT_EQ(Count(q.screen(), kShownQuestion), 1);
    ExpectLeftAsFound(report, q);
  }
}

// A signal the question takes on another thread of the host does not cut
// short what that thread was doing: its blocking call goes on. The signal
// comes while the call waits in the kernel, where it would end the call
// (EINTR) unless its handler lets the call go on (SA_RESTART).
TEST(TerminalSignals, SignalTakenOnAnotherThreadLeavesItsCallGoingOn) {
  QuestionOptions options = Options(KeysDisabledHandling<SIGTERM>);
  options.questions = 2;
  options.onTrigger = WaitAsAHostThread;
  PtyQuestion q(options);
  ASSERT_TRUE(AskedAndShown(q));
  q.Trigger();
  ASSERT_TRUE(q.SignalTheHostsWaitingThread(SIGTERM));
  // Refused, its line ended, and asked again.
  ASSERT_TRUE(q.WaitFor(kShownQuestion + "\r\n" + kShownQuestion)) << q.screen();
  q.EndTheHostsWait();
  ASSERT_TRUE(q.WaitUntilTriggered());
  EXPECT_FALSE(q.HostsWaitCutShort()) << "the host's call was cut short";
  q.Type("yes\n");
  QuestionReport report;
  ASSERT_TRUE(q.Finish(&report)) << q.status();
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.secondAnswer, Answer::kYes);
  EXPECT_EQ(report.hostHandlerRuns, 1);
}

// The status a host thread ends the child with when a handler of the
// question's changed its errno.
const int kErrnoChanged = 126;

// Run on a thread of the host: Ctrl-C's signal is taken between a call that
// failed and the look at errno, and the question's handler fails to wake the
// asking thread, which sets errno.
void SignalTakenBeforeErrnoIsRead() {
  FailWritesAfter(0);
  errno = EDOM;
  raise(SIGINT);
  if (errno != EDOM) _exit(kErrnoChanged);
}

// The status a host thread ends the child with when a child it forked
// during the question kept the question's handler.
const int kChildKeptTheHandler = 125;

// Run on a thread of the host while it asks: a child forked now takes a
// termination request as the host left it, at its default action.
void ForkedChildEndsOnTermination() {
  pid_t child = fork();
  if (child == 0) {
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) _exit(kChildKeptTheHandler);
}

// The host set up as `setup` runs `onTrigger` on another thread while the
// question is shown, which is then answered yes; `report` is its end.
::testing::AssertionResult YesTypedAfter(void (*onTrigger)(), HostSetup setup,
                                         QuestionReport *report) {
  PtyQuestion q(With(&QuestionOptions::onTrigger, onTrigger, setup));
  ::testing::AssertionResult triggered = ShownThenTriggered(q);
  if (!triggered) return triggered;
  return Answered(q, "yes\r", report);
}

TEST(TerminalSignals, ChildForkedWhileAskingTakesSignalsAsTheHostLeftThem) {
  QuestionReport report;
  ASSERT_TRUE(YesTypedAfter(ForkedChildEndsOnTermination, RawModeWithDefaultActions, &report))
      << "the child kept the question's handler";
  EXPECT_EQ(report.answer, Answer::kYes);
}

// A signal the question notes on another thread of the host leaves that
// thread's errno as it was, whatever the handler's own calls set.
TEST(TerminalSignals, SignalTakenOnAnotherThreadLeavesItsErrno) {
  QuestionReport report;
  ASSERT_TRUE(YesTypedAfter(SignalTakenBeforeErrnoIsRead, RawModeHandlingInterrupts, &report))
      << "the thread's errno changed";
  EXPECT_EQ(report.hostHandlerRuns, 1);
}

// Asked on a thread that blocks Ctrl-C's signal, as hosts keep signals to one
// thread: another thread takes it, and after the question it goes to the
// process again, where its default action ends the host.
TEST(TerminalSignals, SignalTheAskingThreadBlocksGoesToTheProcessAgain) {
  PtyQuestion q(OnAThreadBlocking(SIGINT, RawModeWithDefaultActions));
  ASSERT_TRUE(AskedAndShown(q));
  q.Type(kCtrlC);
  ExpectEndedBy(SIGINT, q);
}

// --- Job control -------------------------------------------------------------

void RawModeHandlingStops(int tty) {
  RawMode(tty);
  Handle(SIGTSTP);
}

// Ctrl-Z, the question shown again once the host goes on, and answered yes;
// `report` is the question's end.
::testing::AssertionResult AnsweredYesAfterCtrlZ(PtyQuestion &q, QuestionReport *report) {
  return AnsweredOnceShown(q, kCtrlZ, kShownQuestion + "^Z" + kShownQuestion, "yes\r", report);
}

// Ctrl-Z: the host's mode back for its own action (here, in a process group
// no shell watches, the kernel does not stop it; a shell's fg is in the tests
// of the shipped library), then the question set up and shown again.
TEST(TerminalJobControl, CtrlZGivesTheHostItsModeThenAsksAgain) {
  const Disposition kStops[] = {{"default", RawModeWithDefaultActions},
                                {"handled", RawModeHandlingStops}};
  const std::string shownAgain = kShownQuestion + "^Z" + kShownQuestion;
  const std::string shownThrice = shownAgain + "^Z" + kShownQuestion;
  for (const Disposition &stop : kStops) {
    SCOPED_TRACE(stop.name);
    PtyQuestion q(Options(stop.setup));
    ASSERT_TRUE(AskedAndShown(q));
    q.Type(kCtrlZ);
    ASSERT_TRUE(q.WaitFor(shownAgain)) << q.screen();
    q.Type(kCtrlZ);  // and again: the signal is the question's again
    ASSERT_TRUE(q.WaitFor(shownThrice)) << q.screen();
    QuestionReport report;
    ASSERT_TRUE(Answered(q, "yes\r", &report));
    EXPECT_EQ(report.answer, Answer::kYes);
    if (stop.setup == RawModeHandlingStops) {
      EXPECT_EQ(report.hostHandlerRuns, 2);
      EXPECT_TRUE(report.handlerFoundHostMode);
    }
    ExpectLeftAsFound(report, q);
  }
}

void RawModeIgnoringNothingHandlingStops(int tty) {
  RawModeWithDefaultActions(tty);
  Handle(SIGTSTP);
}

// Asked on a thread that blocks SIGTSTP, as hosts keep signals to one thread:
// another thread takes Ctrl-Z, and the host's own action still takes it, on
// the asking thread, while the host has its mode back.
TEST(TerminalJobControl, CtrlZTheAskingThreadBlocksStillStops) {
  PtyQuestion q(OnAThreadBlocking(SIGTSTP, RawModeIgnoringNothingHandlingStops));
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(AnsweredYesAfterCtrlZ(q, &report));
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(report.hostHandlerRuns, 1) << "the host's SIGTSTP action never ran";
  EXPECT_TRUE(report.handlerFoundHostMode);
}

void NothingToDo(int) {}

// After Ctrl-Z and fg the thread takes signals only where it waits again: a
// signal sent as the question closes its descriptors waits for the question
// to have given everything back.
TEST(TerminalJobControl, AfterCtrlZSignalsAreTakenOnlyInTheWait) {
  QuestionOptions options = Options([](int tty) {
    RawMode(tty);
    signal(SIGTSTP, NothingToDo);
    Handle(SIGUSR1);
  });
  options.signalAtClose = SIGUSR1;
  PtyQuestion q(options);
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(AnsweredYesAfterCtrlZ(q, &report));
  EXPECT_EQ(report.hostHandlerRuns, 1);
  ExpectHandlerFoundEverythingBack(report);
  ExpectLeftAsFound(report, q);
}

// The mode a shell puts on the terminal while Ctrl-Z has the host stopped: a
// mark of its own in VMIN.
const cc_t kShellsMark = 7;

// While the host is stopped (here, in its own SIGTSTP handler) the shell puts
// its mode, then a fault ends the host: the fault leaves the shell's mode, as
// the question is not in its mode.
void ShellsModeThenFault(int) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode;
  tcgetattr(tty, &mode);
  mode.c_lflag |= ICANON | ECHO;
  mode.c_cc[VMIN] = kShellsMark;
  tcsetattr(tty, TCSANOW, &mode);
  Segfault();
}

TEST(TerminalJobControl, FaultWhileStoppedLeavesTheShellsMode) {
  PtyQuestion q(Options([](int tty) {
    RawModeWithDefaultActions(tty);
    signal(SIGTSTP, ShellsModeThenFault);
  }));
  ASSERT_TRUE(AskedAndShown(q));
  q.Type(kCtrlZ);
  QuestionReport report;
  EXPECT_FALSE(q.Finish(&report));
  EXPECT_TRUE(WIFSIGNALED(q.status()));
  EXPECT_EQ(WTERMSIG(q.status()), SIGSEGV);
  EXPECT_EQ(q.Mode().c_cc[VMIN], kShellsMark) << "the fault put the host's mode over the shell's";
}

// --- Cancellation ------------------------------------------------------------

// A thread cancelled while it asks finishes the question, then is cancelled:
// nothing of the question stays, the lock included.
TEST(TerminalCancellation, CancelledAskingThreadLeavesNothingBehind) {
  QuestionOptions options = Options(RawMode);
  options.firstOnAThread = true;
  options.questions = 2;
  options.onTrigger = CancelTheAskingThread;
  PtyQuestion q(options);
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
  q.Trigger();
  ASSERT_TRUE(q.WaitUntilTriggered());
  QuestionReport report;
  ASSERT_TRUE(
      AnsweredOnceShown(q, "yes\r", kShownQuestion + "yes\r\n" + kShownQuestion, "n\r", &report));
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.answer, Answer::kYes);
  EXPECT_EQ(report.secondAnswer, Answer::kNo);
  ExpectLeftAsFound(report, q);
}

// A signal the host handles, sent to the asking thread as the question
// closes its descriptors, is held until the thread takes signals again; its
// handler, leaving by siglongjmp, leaves the thread as cancellable as the host
// left it.
TEST(TerminalCancellation, HandlerLeavingAsTheQuestionEndsLeavesTheThreadCancellable) {
  PtyQuestion q(With(&QuestionOptions::signalAtClose, SIGUSR1, RawModeJumpingOutOn<SIGUSR1>));
  ASSERT_TRUE(AskedAndShown(q));
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "yes\r", &report));
  EXPECT_EQ(report.jumps, 1);
  EXPECT_TRUE(report.cancellable) << "left with cancellation disabled";
  ExpectLeftAsFound(report, q);
}

// --- Threads -----------------------------------------------------------------

// One question shown and another waiting its turn: the shown one answered
// yes, then the other shown and answered no, each line ended by `enter`, and
// never both prompts before an answer; `report` is their end.
::testing::AssertionResult AnsweredOneAfterTheOther(PtyQuestion &q, const std::string &enter,
                                                    QuestionReport *report) {
  const std::string first = kShownQuestion + "yes\r\n";
  if (q.screen() != kShownQuestion) return ::testing::AssertionFailure() << "shown " << q.screen();
  ::testing::AssertionResult answered =
      AnsweredOnceShown(q, "yes" + enter, first + kShownQuestion, "n" + enter, report);
  if (!answered) return answered;
  if (q.screen() != first + kShownQuestion + "n\r\n") {
    return ::testing::AssertionFailure() << "shown " << q.screen();
  }
  if (!(report->answer == Answer::kYes && report->secondAnswer == Answer::kNo) &&
      !(report->answer == Answer::kNo && report->secondAnswer == Answer::kYes)) {
    return ::testing::AssertionFailure() << "not one yes and one no";
  }
  return ::testing::AssertionSuccess();
}

// Two threads of the host asking at once: one question after the other on the
// terminal, never both prompts before an answer.
TEST(TerminalThreads, OneQuestionAtATime) {
  PtyQuestion q(With(&QuestionOptions::twoThreads, true));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kTerminal));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kThreadsTurn));  // the other waits its turn
  QuestionReport report;
  ASSERT_TRUE(AnsweredOneAfterTheOther(q, "\n", &report));
  EXPECT_EQ(report.outstanding, 0);
  EXPECT_TRUE(report.sameDescriptors);
}

// Two processes of one foreground group asking at once, as the two ends of a
// pipeline: one question after the other, each line to one of them whole,
// and the host's mode saved and given back by both, never the question's.
TEST(TerminalThreads, OneQuestionAtATimeAcrossProcesses) {
  PtyQuestion q(With(&QuestionOptions::twoProcesses, true, RawMode));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kProcessesTurn));  // the other one waits its turn
  QuestionReport report;
  ASSERT_TRUE(AnsweredOneAfterTheOther(q, "\r", &report));
  ExpectLeftAsFound(report, q);
}

// Ctrl-C while one process of the group asks and the other waits its turn:
// both questions end, and the waiting one shows nothing.
TEST(TerminalThreads, CtrlCEndsTheQuestionWaitingItsTurnUnseen) {
  PtyQuestion q(With(&QuestionOptions::twoProcesses, true, RawModeHandlingInterrupts));
  ASSERT_TRUE(AskedAndShown(q));
  ASSERT_TRUE(q.WaitUntilThreadsWaitAt(WaitPlace::kProcessesTurn));  // the other one, for its turn
  QuestionReport report;
  ASSERT_TRUE(Answered(q, kCtrlC, &report));
  EXPECT_EQ(report.answer, Answer::kNo);
  EXPECT_EQ(report.secondAnswer, Answer::kNo);
  EXPECT_EQ(q.screen(), kShownQuestion + "^C\r\n");
  ExpectLeftAsFound(report, q);
}

// --- Descriptors -------------------------------------------------------------

// A host without standard input, as daemons run: the question's descriptors
// take the lowest numbers, 0 among them, and are closed all the same.
TEST(TerminalDescriptors, ClosedStandardInputIsClosedAgainAfter) {
  ExpectAnsweredAndLeftAsFound([](int) { close(STDIN_FILENO); }, "yes\n", Answer::kYes);
}

// Whatever the question opens is closed on exec: a child the host starts
// meanwhile, on another thread, inherits none of it.
TEST(TerminalDescriptors, AllOpenedCloseOnExec) {
  PtyQuestion q(Options());
  std::vector<int> before = q.ChildDescriptors();
  ASSERT_TRUE(AskedAndShown(q));
  std::vector<int> opened;
  for (int fd : q.ChildDescriptors()) {
    if (std::find(before.begin(), before.end(), fd) == before.end()) opened.push_back(fd);
  }
  EXPECT_FALSE(opened.empty());
  for (int fd : opened) EXPECT_TRUE(q.ChildDescriptorClosesOnExec(fd)) << "descriptor " << fd;
  QuestionReport report;
  ASSERT_TRUE(Answered(q, "yes\n", &report));
  EXPECT_TRUE(report.sameDescriptors);
}

// --- Conversion --------------------------------------------------------------

// Converted into ever larger blocks while the result does not fit: a result
// twice as long as the text, and one that fills the first block, leaving no
// room for the terminator. A byte with no reading ends the conversion at
// once, with no larger block than a text that fits; nothing is left
// allocated.
TEST(TerminalConversion, GrowsOnlyForRoom) {
  constexpr Cp1251 kTwiceAsLong("Да");
  constexpr Cp1251 kAsLongAsTheFirstBlock("Ы");
  const trovik::Codesets kToUtf8 = {trovik::kWindows1251, "UTF-8"};
  WatchAllocations(-1);
  {
    trovik::Recoded grown(kTwiceAsLong.bytes, kToUtf8);
    trovik::Recoded filling(kAsLongAsTheFirstBlock.bytes, kToUtf8);
    EXPECT_STREQ(grown.get(), "Да");
    EXPECT_STREQ(filling.get(), "Ы");
  }
  long before = AllocationPoints();
  {
    trovik::Recoded fitting("ab", kToUtf8);
    EXPECT_STREQ(fitting.get(), "ab");
  }
  long fitting = AllocationPoints() - before;
  {
    trovik::Recoded unreadable("\xC4\x98", kToUtf8);
    EXPECT_EQ(unreadable.get(), nullptr);
  }
  long failing = AllocationPoints() - before - fitting;
  StopWatching();
  EXPECT_LE(failing, fitting) << "larger blocks tried for a byte with no reading";
  EXPECT_EQ(BlocksOutstanding(), 0) << "blocks left allocated";
}

// --- Memory and descriptors running out --------------------------------------

// Each allocation point of the platform fails in turn, the person consenting
// whenever the question is shown: every failure is refusal, never the raw
// Windows-1251 bytes on the screen, and nothing is left behind.
TEST(TerminalAllocationFailure, EachFailureRefusesAndLeavesNothing) {
  long points = AllocationPointsOfAConsent(nullptr, "yes\n");
  ASSERT_GE(points, 5);  // the codeset, four texts and a converter at least
  for (long failing = 0; failing < points; ++failing) {
    SCOPED_TRACE("allocation point " + std::to_string(failing));
    PtyQuestion q(With(&QuestionOptions::failAllocation, failing));
    q.Ask();
    // Shown only where the failure comes after the question; then consent.
    if (q.WaitFor(kPrompt)) q.Type("yes\n");
    QuestionReport report;
    ASSERT_TRUE(q.Finish(&report));
    EXPECT_NE(report.answer, Answer::kYes);
    EXPECT_EQ(q.screen().find(kCaption), std::string::npos) << "raw bytes shown";
    ExpectLeftAsFound(report, q);
  }
}

}  // namespace
}  // namespace trovik::test::question
