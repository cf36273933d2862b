// The ways a POSIX host can be asked, tried in order by AskYesNo. Nothing here
// throws: a question that cannot be put is an answer of its own.

#ifndef TROVIK_PLATFORM_POSIX_ASK_H
#define TROVIK_PLATFORM_POSIX_ASK_H

namespace trovik {

enum class Answer { kYes, kNo, kCannotAsk };

// Each way takes the text and caption as the table gives them, NUL-terminated
// Windows-1251 bytes, and converts them into what it shows them in.

// A desktop dialog, when a display is reachable; kCannotAsk when it cannot be
// shown.
Answer AskOnDesktop(const char *text, const char *caption);

// The controlling terminal, /dev/tty, in the codeset of the environment's
// locale; kCannotAsk when there is none.
Answer AskOnTerminal(const char *text, const char *caption);

}  // namespace trovik

#endif  // TROVIK_PLATFORM_POSIX_ASK_H
