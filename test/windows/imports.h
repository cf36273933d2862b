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

}  // namespace trovik::test::windows

#endif  // TROVIK_TEST_WINDOWS_IMPORTS_H
