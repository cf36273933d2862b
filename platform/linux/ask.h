// The ways a Linux host can be asked, tried in order by AskYesNo. Nothing here
// throws: a question that cannot be put is an answer of its own.

#ifndef TROVIK_PLATFORM_LINUX_ASK_H
#define TROVIK_PLATFORM_LINUX_ASK_H

#include <signal.h>
#include <stddef.h>

#include "platform/linux/signal_watch.h"
#include "platform/words.h"  // Question: as the table puts it, in Windows-1251

namespace trovik {

enum class Answer { kYes, kNo, kCannotAsk };

// What a way is given of the thread that asks, which blocks every signal
// while it asks: the mask the host left it, to wait with, and where the way
// adds the signals it took, raised again once the question is over.
struct Asking {
  sigset_t hostMask;
  NotedSignals noted;
};

// Each way converts the question into what it shows it in.

// A desktop dialog, when a display is reachable; kCannotAsk when it cannot be
// shown.
Answer AskOnDesktop(const Question &question, Asking *asking);

// The controlling terminal, /dev/tty, in the codeset of the environment's
// locale; kCannotAsk when there is none.
Answer AskOnTerminal(const Question &question, Asking *asking);

using Way = Answer (*)(const Question &question, Asking *asking);

// Each way in turn, until one could put the question; kCannotAsk when none
// could. One question at a time on a thread: one asked while another is
// open there (from a signal handler run in its wait) would wait for the
// question it interrupted, and is refused at once, touching nothing. The
// thread is not cancelled and takes signals only where a way waits; its
// cancellation state and mask are given back before the signals the ways
// took are raised again, so that a handler that never returns leaves nothing
// of the question behind.
Answer AskInTurn(const Question &question, const Way *ways, size_t count);

}  // namespace trovik

#endif  // TROVIK_PLATFORM_LINUX_ASK_H
