/*
 * Drives a fresh table through a case's two steps and checks its state and the questions put. The
 * answer queue and question log are shared between cases, so RunCase resets them before and after.
 */
#include "test/common/cases.h"

#include <cctype>

#include "test/table/observe.h"
#include "test/table/scripted_answers.h"

namespace trovik::test {

void RunCase(const Case &c) {
  ResetAnswers();
  CTrovik t;
  c.before(t);
  // Checked before any answer is queued, so filling cannot use up an answer meant for `act`.
  if (!QuestionsAsked().empty()) {
    ADD_FAILURE() << "filling the table asked";
    return;
  }
  for (bool yes : c.answers) QueueAnswer(yes);
  c.act(t);
  EXPECT_EQ(Describe(t), c.after);
  EXPECT_EQ(QuestionsAsked().size(), c.answers.size()) << "questions asked";
  for (const Question &q : QuestionsAsked()) {
    EXPECT_EQ(q.text, ExpectedText());
    EXPECT_EQ(q.caption, ExpectedCaption());
  }
  EXPECT_EQ(PendingAnswers(), 0u) << "a question the case expected did not come";
  EXPECT_EQ(UnscriptedQuestions(), 0) << "a question came that the case did not expect";
  ResetAnswers();
}

std::string TestName(const std::string &words) {
  std::string name;
  bool gap = false;
  for (char c : words) {
    if (c == '\'') continue;  // "key's" -> keys
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      // The underscore waits for the next kept character, so "a, b!" gives a_b, with none doubled
      // or trailing.
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

void OneEntryPerStore(CTrovik &t) {
  t.SetValue(1, 10);
  t.SetValue(2, "two");
  t.SetValue("three", 3);
  t.SetValue("four", "4");
}

const char kOneEntryPerStore[] = R"(ints [1=10 | 2="two"] strs ["three"=3 | "four"="4"])";

}  // namespace trovik::test
