#include "test/table/scripted_answers.h"

#include <deque>

#include "platform/question.h"
#include "test/common/allocations.h"
#include "test/common/question_text.h"

namespace trovik::test {
namespace {

struct Script {
  std::deque<bool> answers;
  std::vector<Question> asked;
  std::function<void()> whileAsking;
  int unscripted = 0;
};

Script &TheScript() {
  thread_local Script script;  // each thread its own, for the threaded tests
  return script;
}

}  // namespace

void ResetAnswers() { TheScript() = Script(); }
void QueueAnswer(bool yes) { TheScript().answers.push_back(yes); }
void WhileAsking(std::function<void()> action) { TheScript().whileAsking = std::move(action); }
const std::vector<Question> &QuestionsAsked() { return TheScript().asked; }
std::size_t PendingAnswers() { return TheScript().answers.size(); }
int UnscriptedQuestions() { return TheScript().unscripted; }

const std::string &ExpectedText() {
  static const std::string text = kQuestionCp1251;
  return text;
}

const std::string &ExpectedCaption() {
  static const std::string caption = kCaptionCp1251;
  return caption;
}

}  // namespace trovik::test

bool trovik::AskYesNo(const char *text, const char *caption) {
  test::Script &script = test::TheScript();
  {
    // The scope closes before the hook runs, so it covers the recording alone.
    test::UncountedScope bookkeeping;
    script.asked.push_back(test::Question{text, caption});
  }
  if (script.whileAsking) {
    // Running from a local keeps the action alive even if it calls WhileAsking or ResetAnswers.
    std::function<void()> action = std::move(script.whileAsking);
    script.whileAsking = nullptr;  // once: the action may ask again itself
    action();
  }
  if (script.answers.empty()) {
    ++script.unscripted;
    return false;
  }
  bool yes = script.answers.front();
  script.answers.pop_front();
  return yes;
}
