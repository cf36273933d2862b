#include "test/table/scripted_answers.h"

#include <deque>
#include <stdexcept>

#include "platform/question.h"
#include "test/common/allocations.h"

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

// The Windows-1251 bytes of Russian text written in UTF-8: ASCII as it is,
// А to я (U+0410 to U+044F) from 0xC0 on, Ё and ё at 0xA8 and 0xB8. Spelled
// out here rather than asked of iconv, whose converters a cross-built C
// library (the AArch64 tests under qemu) does not have.
std::string ToCp1251(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    if ((lead & 0xE0) != 0xC0 || i + 1 == utf8.size()) throw std::runtime_error("not Cyrillic");
    unsigned code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (code >= 0x410 && code <= 0x44F) {
      out += static_cast<char>(0xC0 + (code - 0x410));
    } else if (code == 0x401 || code == 0x451) {
      out += code == 0x401 ? '\xA8' : '\xB8';
    } else {
      throw std::runtime_error("not Cyrillic");
    }
  }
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
    test::UncountedScope bookkeeping;
    script.asked.push_back(test::Question{text, caption});
  }
  if (script.whileAsking) {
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
