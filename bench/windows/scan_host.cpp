// trovik_scan_host: GetValue and GetType of the last of 512 integer keys in
// Trovik.dll, against a plain loop over the same keys in this host. Both are
// timed with QueryPerformanceCounter in batches run in turn, each round
// starting with the other way. Prints one tab-separated line per row:
// operation, n, ns per call of the DLL and of the loop (medians over the
// rounds), and the median of the per-round ratios DLL/loop.
//
// No C runtime: nothing here may need one (no static constructors, no 64-bit
// division, no large stack frames), as the DLL needs none either.

#include "Trovik.h"
#include "win32.h"

// The C runtime defines this where a program uses floating point; the
// linker asks for it, and nothing reads it.
extern "C" int _fltused = 0;

namespace {

const int kCount = 512;
const int kRounds = 201;
const double kBatchSeconds = 2e-3;  // 20 000 ticks of Wine's 10 MHz counter

int keys[kCount];
volatile int probe;  // read anew by every call, so no call can be hoisted
void *volatile sink;
volatile unsigned char typeSink;
double nanos[2][kRounds];
double ratios[kRounds];

// The plain loop a host would write: the first equal key in position order.
__declspec(noinline) const int *PlainFind(const int *begin, int count, int key) {
  for (const int *at = begin; at != begin + count; ++at) {
    if (*at == key) return at;
  }
  return nullptr;
}

// A way of looking the key up, done `times` times.
typedef void (*Way)(CTrovik &table, int times);

void TrovikValue(CTrovik &table, int times) {
  for (int i = 0; i < times; ++i) sink = table.GetValue(probe);
}
void TrovikType(CTrovik &table, int times) {
  for (int i = 0; i < times; ++i) typeSink = table.GetType(probe);
}
void LoopFind(CTrovik &, int times) {
  for (int i = 0; i < times; ++i) sink = const_cast<int *>(PlainFind(keys, kCount, probe));
}

double Seconds(Way way, CTrovik &table, int times) {
  long long frequency = 0;
  long long start = 0;
  long long end = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  way(table, times);
  QueryPerformanceCounter(&end);
  return static_cast<double>(end - start) / static_cast<double>(frequency);
}

int BatchSize(Way way, CTrovik &table) {
  int times = 1;
  while (Seconds(way, table, times) < kBatchSeconds) times *= 2;
  return times;
}

double Median(double *values, int count) {
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && values[j - 1] > values[j]; --j) {
      double swap = values[j];
      values[j] = values[j - 1];
      values[j - 1] = swap;
    }
  }
  return values[count / 2];
}

// Output, without a C runtime's printf.
char line[128];
int length;

void Put(const char *text) {
  while (*text != '\0') line[length++] = *text++;
}

// `value`, which is not negative, rounded to `decimals` digits after the
// point.
void PutNumber(double value, int decimals) {
  int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  double exact = value * scale;
  int scaled = static_cast<int>(exact);
  if (exact - scaled >= 0.5) ++scaled;
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0 || count <= decimals);
  while (count > 0) {
    if (count == decimals) line[length++] = '.';
    line[length++] = digits[--count];
  }
}

void EndLine() {
  line[length++] = '\n';
  unsigned long written = 0;
  WriteFile(GetStdHandle(trovik::test::windows::win32::kStdOutput), line,
            static_cast<unsigned long>(length), &written, nullptr);
  length = 0;
}

void Row(const char *operation, Way trovik, CTrovik &table) {
  Way ways[2] = {trovik, LoopFind};
  int batch[2] = {BatchSize(ways[0], table), BatchSize(ways[1], table)};
  for (int r = 0; r < kRounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      int w = (r + k) % 2;
      nanos[w][r] = Seconds(ways[w], table, batch[w]) * 1e9 / batch[w];
    }
    ratios[r] = nanos[0][r] / nanos[1][r];
  }
  Put(operation);
  Put("\t512\t");
  PutNumber(Median(nanos[0], kRounds), 1);
  Put("\t");
  PutNumber(Median(nanos[1], kRounds), 1);
  Put("\t");
  PutNumber(Median(ratios, kRounds), 3);
  EndLine();
}

// Distinct keys in a fixed pseudo-random order: a full-period linear
// congruential sequence repeats no value within 2^32 steps.
void MakeKeys() {
  unsigned state = 20261220;
  for (int &key : keys) {
    state = state * 1664525u + 1013904223u;
    key = static_cast<int>(state);
  }
}

}  // namespace

extern "C" void BenchStart() {
  MakeKeys();
  unsigned code = 0;
  {
    CTrovik table;
    for (int key : keys) table.SetValue(key, key);
    probe = keys[kCount - 1];
    if (table.GetValue(probe) == nullptr || PlainFind(keys, kCount, probe) == nullptr) {
      Put("FAILED: the last key is missing");
      EndLine();
      code = 1;
    } else {
      Row("GetValue last", TrovikValue, table);
      Row("GetType last", TrovikType, table);
    }
  }
  ExitProcess(code);
}
