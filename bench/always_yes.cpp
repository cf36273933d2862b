// The person at the screen, for benchmarks: consents to every replacement at
// once, so a timed SetValue of a present key measures the table alone.

#include "platform/question.h"

bool trovik::AskYesNo(const char *, const char *) { return true; }
