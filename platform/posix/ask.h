// The ways a POSIX host can be asked, tried in order by AskYesNo. Nothing here
// throws: a question that cannot be put is an answer of its own.

#ifndef TROVIK_PLATFORM_POSIX_ASK_H
#define TROVIK_PLATFORM_POSIX_ASK_H

namespace trovik {

enum class Answer { kYes, kNo, kCannotAsk };

// A question as the table puts it: its text and caption, NUL-terminated
// Windows-1251 bytes. One argument, so that the two cannot be swapped.
struct Question {
  const char *text;
  const char *caption;
};

// Each way converts the question into what it shows it in.

// A desktop dialog, when a display is reachable; kCannotAsk when it cannot be
// shown.
Answer AskOnDesktop(const Question &question);

// The controlling terminal, /dev/tty, in the codeset of the environment's
// locale; kCannotAsk when there is none.
Answer AskOnTerminal(const Question &question);

}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_ASK_H
