// The shell's commands over one table. Results go to `out`; a command with
// an error leaves the table untouched.

#ifndef TROVIK_SHELL_COMMANDS_H
#define TROVIK_SHELL_COMMANDS_H

#include <ostream>
#include <string>

#include "Trovik.h"

namespace trovik::shell {

// What became of one input line.
enum class Outcome { kDone, kFailed, kQuit };

class Commands {
 public:
  Commands(CTrovik &table, std::ostream &out) : table_(table), out_(out) {}

  // Runs one input line. kFailed, with `error` set to a one-line message,
  // when the line could not be run.
  Outcome Run(const std::string &line, std::string &error);

 private:
  CTrovik &table_;
  std::ostream &out_;
};

}  // namespace trovik::shell

#endif  // TROVIK_SHELL_COMMANDS_H
