// Plays the person at the screen from a thread of its own, through the same
// window functions a UI-automation tool would use.

#include "message_box.h"

#include "report.h"
#include "text.h"
#include "win32.h"

namespace trovik::test::windows {
namespace {

const unsigned kCyrillicCodePage = 1251;
const wchar_t kDialogClass[] = L"#32770";
const char kWhere[] = "message box";

int answer = win32::kNo;
int answered = 0;
int stopping = 0;
Handle watcher = nullptr;

bool IsClass(Handle window, const char *name) {
  char found[64];
  return GetClassNameA(window, found, sizeof found) > 0 && SameText(found, name);
}

bool IsVisible(Handle window) {
  return (GetWindowLongA(window, win32::kStyle) & win32::kVisible) != 0;
}

// The default button is the one drawn as such, which Return presses.
bool IsDefaultButton(Handle button) {
  return (GetWindowLongA(button, win32::kStyle) & win32::kButtonTypeMask) == win32::kDefaultButton;
}

// Exactly the Yes and No buttons, Yes the default, and no control that shows
// an icon.
void CheckControls(Handle box) {
  int buttons = 0, yes = 0, no = 0, defaults = 0, icons = 0;
  for (Handle child = GetWindow(box, win32::kChild); child != nullptr;
       child = GetWindow(child, win32::kNext)) {
    if (!IsVisible(child)) continue;
    if (IsClass(child, "Button")) {
      ++buttons;
      int id = GetDlgCtrlID(child);
      yes += id == win32::kYes;
      no += id == win32::kNo;
      if (IsDefaultButton(child)) defaults += id == win32::kYes ? 1 : 2;
    } else if (IsClass(child, "Static") && SendMessageA(child, win32::kGetIcon, 0, 0) != 0) {
      ++icons;
    }
  }
  CHECK(buttons == 2 && yes == 1 && no == 1, kWhere);
  CHECK(defaults == 1, kWhere);  // Yes alone
  CHECK(icons == 0, kWhere);
}

// The text as the person reads it; under code page 1251 also the bytes as
// the table handed them over, which 8-bit tools there read back.
void CheckWords(Handle box) {
  wchar_t read[256];
  CHECK(GetWindowTextW(box, read, 256) > 0 && SameText(read, kCaptionRead), kWhere);
  CHECK(GetDlgItemTextW(box, win32::kStaticText, read, 256) > 0 && SameText(read, kQuestionRead),
        kWhere);
  if (GetACP() != kCyrillicCodePage) return;
  char bytes[256];
  CHECK(GetWindowTextA(box, bytes, sizeof bytes) > 0 && SameText(bytes, kCaption), kWhere);
  CHECK(GetDlgItemTextA(box, win32::kStaticText, bytes, sizeof bytes) > 0 &&
            SameText(bytes, kQuestion),
        kWhere);
}

void CheckBox(Handle box) {
  CheckWords(box);
  CheckControls(box);
}

// Polls `done` for up to ten seconds; a box that never gets there fails its
// check instead of hanging the test.
template <class Done>
bool WaitFor(Done done) {
  for (int waited = 0; !done() && waited < 10000; waited += 5) Sleep(5);
  return done();
}

void AnswerBox(Handle box) {
  // Found as soon as it exists, which may be before its controls are: a
  // modal box is shown only once it is complete.
  if (CHECK(WaitFor([box] { return IsVisible(box); }), kWhere)) CheckBox(box);
  __atomic_fetch_add(&answered, 1, __ATOMIC_SEQ_CST);
  PostMessageA(box, win32::kCommand, static_cast<SizeT>(__atomic_load_n(&answer, __ATOMIC_SEQ_CST)),
               0);
  CHECK(WaitFor([box] { return IsWindow(box) == 0; }), "message box closes when answered");
}

// A dialog box of this process, whatever it shows: found by class, not by
// its caption, so a box with the wrong words is checked and answered, not
// left open. Hosts under other code pages run at the same time, on the same
// desktop, and put the same question.
Handle FindOwnBox() {
  Handle box = nullptr;
  Dword process = 0;
  do {
    box = FindWindowExW(nullptr, box, kDialogClass, nullptr);
  } while (box != nullptr &&
           (GetWindowThreadProcessId(box, &process) == 0 || process != GetCurrentProcessId()));
  return box;
}

unsigned __stdcall Watch(void *) {
  while (__atomic_load_n(&stopping, __ATOMIC_SEQ_CST) == 0) {
    Handle box = FindOwnBox();
    if (box != nullptr) {
      AnswerBox(box);
    } else {
      Sleep(5);
    }
  }
  return 0;
}

}  // namespace

void StartAnswering() {
  watcher = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
  CHECK(watcher != nullptr, "message box watcher starts");
}

void StopAnswering() {
  if (watcher == nullptr) return;
  __atomic_store_n(&stopping, 1, __ATOMIC_SEQ_CST);
  WaitForSingleObject(watcher, win32::kInfinite);
  CloseHandle(watcher);
}

void AnswerWith(int button) { __atomic_store_n(&answer, button, __ATOMIC_SEQ_CST); }

int BoxesAnswered() { return __atomic_load_n(&answered, __ATOMIC_SEQ_CST); }

}  // namespace trovik::test::windows
