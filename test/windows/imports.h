// Redirecting a loaded module's calls to one system function, as a shim or a
// debugger does: through the module's import address table.

#ifndef TROVIK_TEST_WINDOWS_IMPORTS_H
#define TROVIK_TEST_WINDOWS_IMPORTS_H

#include "win32.h"

namespace trovik::test::windows {

// From now on the module's calls to `function` of `dll` (imported by name)
// reach `replacement`. Returns what they reached before, or null when the
// module does not import it.
void *ReplaceImport(Handle module, const char *dll, const char *function, void *replacement);

// For its lifetime the module's calls to `function` of `dll` reach
// `replacement`, and `real` holds what they reached before (null when the
// module does not import it); afterwards they reach that again.
template <class Function>
class RoutedImport {
 public:
  RoutedImport(Handle module, const char *dll, const char *function, Function &real,
               Function replacement)
      : module_(module), dll_(dll), function_(function), real_(real) {
    real = reinterpret_cast<Function>(
        ReplaceImport(module, dll, function, reinterpret_cast<void *>(replacement)));
  }
  ~RoutedImport() {
    if (real_ != nullptr) ReplaceImport(module_, dll_, function_, reinterpret_cast<void *>(real_));
  }
  RoutedImport(const RoutedImport &) = delete;
  RoutedImport &operator=(const RoutedImport &) = delete;

  bool routed() const { return real_ != nullptr; }

 private:
  Handle module_;
  const char *dll_;
  const char *function_;
  Function &real_;
};

}  // namespace trovik::test::windows

#endif  // TROVIK_TEST_WINDOWS_IMPORTS_H
