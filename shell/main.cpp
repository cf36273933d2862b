// trovik-shell: a host over one table. Commands come from a file or from
// standard input, typed or piped; the table's own question goes to the person
// through the desktop or the terminal, never through either of those.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "Trovik.h"
#include "shell/commands.h"
#include "shell/tokens.h"

namespace {

// Shared by --help, which prints it to standard output ahead of kAbout, and by usage errors, which
// print it to standard error.
const char kUsage[] =
    "usage: trovik-shell [FILE]\n"
    "       trovik-shell --help | --version\n";

const char kAbout[] =
    "Runs commands over one table: from FILE, or else (also when FILE is -) from\n"
    "standard input, one command a line; the command help lists them. Before a\n"
    "value is replaced the table asks on the desktop or the terminal, never on\n"
    "FILE or standard input. A UTF-8 byte order mark before the first command\n"
    "is skipped.\n"
    "\n"
    "  --help     show this and leave\n"
    "  --version  show the version and leave\n"
    "  --         end of options: the next argument is FILE\n"
    "\n"
    "Exit status: 0 when every command ran, and always after a session typed at\n"
    "a terminal; 1 when a command from FILE or a pipe failed (its error goes to\n"
    "standard error and the commands after it still run); 2 for a usage error,\n"
    "a FILE or standard input that cannot be read, or output that cannot be\n"
    "written.\n";

enum ExitStatus { kSucceeded = 0, kCommandFailed = 1, kCannotRun = 2 };

// The defaults describe a run with no arguments: execute commands from standard input.
struct CommandLine {
  enum Action { kRun, kHelp, kVersion, kUsageError } action = kRun;
  std::string file = "-";  // standard input
  std::string error;       // for kUsageError
};

CommandLine UsageError(const std::string &error) {
  CommandLine line;
  line.action = CommandLine::kUsageError;
  line.error = error;
  return line;
}

// The first of --help and --version wins over whatever follows it.
CommandLine Parse(int argc, char **argv) {
  CommandLine line;
  bool haveFile = false;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" is too short to be an option and so falls through to FILE, as does an empty
    // argument. After "--" everything does: `-- --help` names a file called --help.
    bool isOption = options && argument.size() > 1 && argument[0] == '-';
    if (isOption && argument == "--") {
      options = false;
    } else if (isOption && argument == "--help") {
      line.action = CommandLine::kHelp;
      return line;
    } else if (isOption && argument == "--version") {
      line.action = CommandLine::kVersion;
      return line;
    } else if (isOption) {
      return UsageError("unknown option " + trovik::shell::Quote(argument));
    } else if (haveFile) {
      // Arguments are judged left to right, so `a --help` shows the help, but `a b --help` stops
      // here at b.
      return UsageError("more than one FILE");
    } else {
      line.file = argument;
      haveFile = true;
    }
  }
  return line;
}

// An editor's UTF-8 byte order mark before the first command is no part of it.
void DropByteOrderMark(std::string &line) {
  static const char kMark[] = "\xEF\xBB\xBF";
  if (line.compare(0, sizeof kMark - 1, kMark) == 0) line.erase(0, sizeof kMark - 1);
}

// std::cin reads through stdio and takes a read error for the end of input;
// only stdio's own flag tells the two apart.
bool ReadFailed(const std::istream &in) {
  return in.bad() || (&in == &std::cin && std::ferror(stdin));
}

// Runs every line of `in`; `source` names it in error messages, empty for
// standard input.
int RunSession(std::istream &in, const std::string &source, bool interactive) {
  CTrovik table;
  trovik::shell::Commands commands(table, std::cout);
  if (interactive) std::cout << "Trovik shell. Type help for the commands.\n";
  bool failed = false;
  std::string line;
  std::string error;
  for (long number = 1;; ++number) {
    if (interactive) std::cout << "trovik> " << std::flush;
    if (!std::getline(in, line)) break;
    if (number == 1) DropByteOrderMark(line);
    trovik::shell::Outcome outcome = commands.Run(line, error);
    if (outcome == trovik::shell::Outcome::kQuit) break;
    if (outcome == trovik::shell::Outcome::kFailed) {
      failed = true;
      if (!source.empty()) std::cerr << source << ":" << number << ": ";
      std::cerr << "error: " << error << "\n";
    }
    std::cout << std::flush;
  }
  if (interactive) std::cout << "\n";
  if (ReadFailed(in)) {
    std::cerr << "trovik-shell: cannot read " << (source.empty() ? "standard input" : source)
              << ": " << std::strerror(errno) << "\n";
    return kCannotRun;
  }
  return failed && !interactive ? kCommandFailed : kSucceeded;
}

// Returns its status instead of exiting, so that main can still check the output on every path,
// --help and --version included.
int Run(int argc, char **argv) {
  CommandLine commandLine = Parse(argc, argv);
  switch (commandLine.action) {
    case CommandLine::kHelp:
      std::cout << kUsage << kAbout;
      return kSucceeded;
    case CommandLine::kVersion:
      std::cout << "trovik-shell " TROVIK_VERSION "\n";
      return kSucceeded;
    case CommandLine::kUsageError:
      std::cerr << "trovik-shell: " << commandLine.error << "\n"
                << kUsage << "Try trovik-shell --help.\n";
      return kCannotRun;
    case CommandLine::kRun:
      break;
  }
  // Prompts and the greeting appear only when standard input is a terminal; piped or redirected
  // input runs without them.
  if (commandLine.file == "-") return RunSession(std::cin, "", isatty(STDIN_FILENO) == 1);
  std::ifstream file(commandLine.file);
  // For messages only; the file is opened by its name as given.
  std::string shown = trovik::shell::Escape(commandLine.file);
  if (!file.is_open()) {
    std::cerr << "trovik-shell: cannot open " << shown << ": " << std::strerror(errno) << "\n";
    return kCannotRun;
  }
  return RunSession(file, shown, false);
}

}  // namespace

int main(int argc, char **argv) {
  int status = Run(argc, argv);
  // Replies that never arrived are a failure, not a quiet success.
  if (!std::cout.flush()) {
    std::cerr << "trovik-shell: cannot write standard output\n";
    // Replaces whatever Run returned, so a failed command's 1 also becomes 2 here.
    return kCannotRun;
  }
  return status;
}
