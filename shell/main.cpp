// trovik-shell: an interactive host over one table. Commands come from
// standard input, typed or piped; the table's own question goes to the person
// through the desktop or the terminal, never through standard input.

#include <unistd.h>

#include <iostream>
#include <string>

#include "Trovik.h"
#include "shell/commands.h"

int main() {
  bool interactive = isatty(STDIN_FILENO) == 1;
  CTrovik table;
  trovik::shell::Commands commands(table, std::cout, std::cerr);
  if (interactive) std::cout << "Trovik shell. Type help for the commands.\n";
  std::string line;
  while (true) {
    if (interactive) std::cout << "trovik> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    if (!commands.Run(line)) break;
    std::cout << std::flush;
  }
  if (interactive) std::cout << "\n";
  return 0;
}
