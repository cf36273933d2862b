// Stands in for the platform's question in tests: answers are queued by the
// test, and every question asked is recorded. Each thread has its own script.

#ifndef TROVIK_TEST_SCRIPTED_ANSWERS_H
#define TROVIK_TEST_SCRIPTED_ANSWERS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace trovik::test {

struct Question {
  std::string text;
  std::string caption;
};

// Clears answers, records and the hook.
void ResetAnswers();

// The answer to the next question. A question with none queued is refused
// and counted in UnscriptedQuestions().
void QueueAnswer(bool yes);

// Runs inside the next question, before it is answered, as a host's message
// handler would (for re-entry tests).
void WhileAsking(std::function<void()> action);

const std::vector<Question> &QuestionsAsked();
std::size_t PendingAnswers();
int UnscriptedQuestions();

// The question's expected bytes, derived from UTF-8 independently of the
// table's own constants.
const std::string &ExpectedText();
const std::string &ExpectedCaption();

}  // namespace trovik::test

#endif  // TROVIK_TEST_SCRIPTED_ANSWERS_H
