/*
 * Answers the table's yes/no question from a script, so that tests run without a user. Tests queue
 * answers; AskYesNo records each question, runs a waiting action if there is one, and then takes
 * the next answer. The script belongs to one thread, so answers must be queued on the thread that
 * makes the call. The expected text and caption are converted to CP1251 once, at first use.
 */
#include "test/support/scripted_answers.h"

#include <iconv.h>

#include <deque>
#include <stdexcept>

#include "platform/question.h"
#include "test/support/allocations.h"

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

std::string ToCp1251(const std::string &utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  // iconv reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    throw std::runtime_error("no CP1251 converter");
  }
  std::string in = utf8;
  // CP1251 takes one byte for each character, so the result is never longer than the UTF-8 input;
  // the resize below cuts the rest, as "Ключ" shrinks from 8 bytes to 4.
  std::string out(in.size(), '\0');
  char *from = in.data();
  char *to = out.data();
  size_t left = in.size();
  size_t room = out.size();
  size_t done = iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) throw std::runtime_error("not convertible");
  out.resize(out.size() - room);
  return out;
}

}  // namespace

void ResetAnswers() { TheScript() = Script(); }
void QueueAnswer(bool yes) { TheScript().answers.push_back(yes); }
void WhileAsking(std::function<void()> action) { TheScript().whileAsking = std::move(action); }
const std::vector<Question> &QuestionsAsked() { return TheScript().asked; }
std::size_t PendingAnswers() { return TheScript().answers.size(); }
int UnscriptedQuestions() { return TheScript().unscripted; }

const std::string &ExpectedText() {
  static const std::string text = ToCp1251("Ключ уже существует, заменить значение?");
  return text;
}

const std::string &ExpectedCaption() {
  static const std::string caption = ToCp1251("Заполнение");
  return caption;
}

}  // namespace trovik::test

bool trovik::AskYesNo(const char *text, const char *caption) {
  test::Script &script = test::TheScript();
  {
    // Recording allocates too, and must not shift which allocation of the call under test fails.
    test::UncountedScope bookkeeping;
    script.asked.push_back(test::Question{text, caption});
  }
  if (script.whileAsking) {
    std::function<void()> action = std::move(script.whileAsking);
    script.whileAsking = nullptr;  // once: the action may ask again itself
    action();
  }
  // Looked at only after the action, whose own questions have by then taken answers from the
  // front.
  if (script.answers.empty()) {
    ++script.unscripted;
    return false;
  }
  bool yes = script.answers.front();
  script.answers.pop_front();
  return yes;
}
