// The shell's commands over one table. Results go to `out`, one-line errors
// to `err`; a command with an error leaves the table untouched.

#ifndef TROVIK_SHELL_COMMANDS_H
#define TROVIK_SHELL_COMMANDS_H

#include <ostream>
#include <string>

#include "Trovik.h"

namespace trovik::shell {

class Commands {
 public:
  Commands(CTrovik &table, std::ostream &out, std::ostream &err)
      : table_(table), out_(out), err_(err) {}

  // Runs one input line. False when the line asks to quit.
  bool Run(const std::string &line);

 private:
  CTrovik &table_;
  std::ostream &out_;
  std::ostream &err_;
};

}  // namespace trovik::shell

#endif  // TROVIK_SHELL_COMMANDS_H
