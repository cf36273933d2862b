// A UI-automation thread that plays the person at the screen: it finds the
// table's message box, checks what it shows, and answers it as told.

#ifndef TROVIK_TEST_WINDOWS_MESSAGE_BOX_H
#define TROVIK_TEST_WINDOWS_MESSAGE_BOX_H

namespace trovik::test::windows {

void StartAnswering();
void StopAnswering();

// The button (IDYES or IDNO) that answers every box from now on.
void AnswerWith(int button);

// How many boxes were answered since the start. A box is counted before it
// is answered, so the count is current once SetValue has returned.
int BoxesAnswered();

}  // namespace trovik::test::windows

#endif  // TROVIK_TEST_WINDOWS_MESSAGE_BOX_H
