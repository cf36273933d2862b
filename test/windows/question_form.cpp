// Trovik.dll's calls to the message box, the decoder and the heap are routed
// through here (ReplaceImport) and passed on, so the tests see which form
// of the box is called and with what, can make the decoding fail at each
// step, and see every UTF-16 copy of the words given back.

#include "question_form.h"

#include "Trovik.h"
#include "imports.h"
#include "message_box.h"
#include "report.h"
#include "text.h"
#include "win32.h"

namespace trovik::test::windows {
namespace {

typedef int(__stdcall *BoxA)(Handle, const char *, const char *, unsigned);
typedef int(__stdcall *BoxW)(Handle, const wchar_t *, const wchar_t *, unsigned);
typedef int(__stdcall *Decoder)(unsigned, Dword, const char *, int, wchar_t *, int);
typedef void *(__stdcall *Allocator)(Handle, Dword, SizeT);
typedef int(__stdcall *Releaser)(Handle, Dword, void *);

const unsigned kCyrillicCodePage = 1251;

BoxA realBoxA = nullptr;
BoxW realBoxW = nullptr;
Decoder realDecoder = nullptr;
Allocator realAllocator = nullptr;
Releaser realReleaser = nullptr;

int callsA = 0;
int callsW = 0;

// Where the decoding is made to fail: the decoder itself, or the heap when
// it is asked for the copy of the text or of the caption.
enum class Failure { kNone, kDecoder, kTextCopy, kCaptionCopy };
Failure failure = Failure::kNone;
int sizings = 0;  // decoder calls that ask how long the copy must be
bool copyNext = false;
int copiesHeld = 0;  // blocks taken for copies of the words, not yet given back
void *copies[2] = {nullptr, nullptr};

int __stdcall WatchedBoxA(Handle owner, const char *words, const char *caption, unsigned type) {
  ++callsA;
  CHECK(owner == nullptr && type == win32::kYesNo, "MessageBoxA: no owner, MB_YESNO");
  CHECK(SameText(words, kQuestion) && SameText(caption, kCaption),
        "MessageBoxA: the Windows-1251 bytes as they are");
  return realBoxA(owner, words, caption, type);
}

int __stdcall WatchedBoxW(Handle owner, const wchar_t *words, const wchar_t *caption,
                          unsigned type) {
  ++callsW;
  CHECK(owner == nullptr && type == win32::kYesNo, "MessageBoxW: no owner, MB_YESNO");
  CHECK(SameText(words, kQuestionRead) && SameText(caption, kCaptionRead),
        "MessageBoxW: the words decoded from Windows-1251");
  return realBoxW(owner, words, caption, type);
}

int __stdcall WatchedDecoder(unsigned codePage, Dword flags, const char *bytes, int size,
                             wchar_t *wide, int wideSize) {
  CHECK(codePage == kCyrillicCodePage, "decoded from Windows-1251");
  if (failure == Failure::kDecoder) return 0;
  if (wide == nullptr) {
    ++sizings;
    copyNext = true;
  }
  return realDecoder(codePage, flags, bytes, size, wide, wideSize);
}

void *__stdcall WatchedAllocator(Handle heap, Dword flags, SizeT size) {
  if (!copyNext) return realAllocator(heap, flags, size);
  copyNext = false;
  if ((failure == Failure::kTextCopy && sizings == 1) ||
      (failure == Failure::kCaptionCopy && sizings == 2))
    return nullptr;
  void *block = realAllocator(heap, flags, size);
  if (block != nullptr && copiesHeld < 2) copies[copiesHeld++] = block;
  return block;
}

int __stdcall WatchedReleaser(Handle heap, Dword flags, void *block) {
  for (int at = 0; at < copiesHeld; ++at) {
    if (copies[at] != block) continue;
    copies[at] = copies[--copiesHeld];
    break;
  }
  return realReleaser(heap, flags, block);
}

// Routes the module's calls through the functions above for one scope.
class Routed {
 public:
  Routed()
      : module_(GetModuleHandleA("Trovik.dll")),
        boxA_(module_, "USER32.dll", "MessageBoxA", realBoxA, &WatchedBoxA),
        boxW_(module_, "USER32.dll", "MessageBoxW", realBoxW, &WatchedBoxW),
        decoder_(module_, "KERNEL32.dll", "MultiByteToWideChar", realDecoder, &WatchedDecoder),
        allocator_(module_, "KERNEL32.dll", "HeapAlloc", realAllocator, &WatchedAllocator),
        releaser_(module_, "KERNEL32.dll", "HeapFree", realReleaser, &WatchedReleaser) {
    CHECK(boxA_.routed(), "MessageBoxA");
    CHECK(boxW_.routed(), "MessageBoxW");
    CHECK(decoder_.routed(), "MultiByteToWideChar");
    CHECK(allocator_.routed(), "HeapAlloc");
    CHECK(releaser_.routed(), "HeapFree");
  }

 private:
  Handle module_;
  RoutedImport<BoxA> boxA_;
  RoutedImport<BoxW> boxW_;
  RoutedImport<Decoder> decoder_;
  RoutedImport<Allocator> allocator_;
  RoutedImport<Releaser> releaser_;
};

struct Outcome {
  int boxesA;
  int boxesW;
  int answered;
  bool replaced;
};

// A present key meets SetValue with the watcher answering Yes.
Outcome ReplaceAnswered(Failure how) {
  CTrovik t;
  t.SetValue(1, 10);
  failure = how;
  sizings = 0;
  copyNext = false;
  callsA = callsW = 0;
  AnswerWith(win32::kYes);
  int before = BoxesAnswered();
  t.SetValue(1, 20);
  failure = Failure::kNone;
  int *value = static_cast<int *>(t.GetValue(1));
  return {callsA, callsW, BoxesAnswered() - before, value != nullptr && *value == 20};
}

}  // namespace

void QuestionTakesTheCodePagesForm() {
  Routed routed;
  Outcome o = ReplaceAnswered(Failure::kNone);
  const char *where = "the question's form under this code page";
  if (GetACP() == kCyrillicCodePage) {
    CHECK(o.boxesA == 1 && o.boxesW == 0 && sizings == 0, where);  // today's call, undecoded
  } else {
    CHECK(o.boxesA == 0 && o.boxesW == 1 && sizings == 2, where);
  }
  CHECK(o.answered == 1 && o.replaced, where);
  CHECK(copiesHeld == 0, "every copy of the words given back");
}

void UndecodableQuestionIsRefused() {
  struct Case {
    const char *name;
    Failure how;
  };
  const Case kCases[] = {
      {"the decoder fails", Failure::kDecoder},
      {"no memory for the text's copy", Failure::kTextCopy},
      {"no memory for the caption's copy", Failure::kCaptionCopy},
  };
  Routed routed;
  for (const Case &c : kCases) {
    Outcome o = ReplaceAnswered(c.how);
    if (GetACP() == kCyrillicCodePage) {
      CHECK(o.boxesA == 1 && o.answered == 1 && o.replaced, c.name);  // nothing to decode
    } else {
      CHECK(o.boxesA == 0 && o.boxesW == 0 && o.answered == 0, c.name);  // no box at all
      CHECK(!o.replaced, c.name);                                        // and refusal
    }
    CHECK(copiesHeld == 0, c.name);
  }
}

}  // namespace trovik::test::windows
