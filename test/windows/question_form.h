// Which call puts the question under this process's code page, with which
// words, and what a question that cannot be decoded does.

#ifndef TROVIK_TEST_WINDOWS_QUESTION_FORM_H
#define TROVIK_TEST_WINDOWS_QUESTION_FORM_H

namespace trovik::test::windows {

// Runs while the message-box watcher answers.
void QuestionTakesTheCodePagesForm();
void UndecodableQuestionIsRefused();

}  // namespace trovik::test::windows

#endif  // TROVIK_TEST_WINDOWS_QUESTION_FORM_H
