// The Win32 functions and constants the test and benchmark hosts use beyond
// those the module calls (platform/windows/win32.h), declared here since no
// Windows SDK is used to build them. Their import libraries are the module's.

#ifndef TROVIK_TEST_WINDOWS_WIN32_H
#define TROVIK_TEST_WINDOWS_WIN32_H

#include "platform/windows/win32.h"

// Declares by hand the part of the Windows ABI a host calls: types of the system's sizes, imported
// functions, and constant values. Types and functions sit at global scope and constants in a
// namespace, so callers write win32::kYes. An extern "C" symbol carries no parameter types, so a
// wrong type here can still compile and link, then fail at run time; sizes, signedness and calling
// conventions must match the system's.
#define TROVIK_WINAPI extern "C" __declspec(dllimport)

// Heaps, threads, modules and windows all share this type, so the compiler cannot catch one passed
// for another.
typedef void *Handle;
typedef unsigned long Dword;
typedef decltype(sizeof 0) SizeT;  // SIZE_T, and the WPARAM of a message
// Subtracting two pointers yields a signed integer, as wide as a pointer on both 32-bit and 64-bit
// targets.
typedef decltype(static_cast<char *>(nullptr) - static_cast<char *>(nullptr)) PtrDiff;  // LPARAM
typedef unsigned(__stdcall *ThreadStart)(void *);

// PROCESS_HEAP_ENTRY: one block or region of a heap, as HeapWalk reports it.
struct HeapEntry {
  void *data;
  Dword size;
  unsigned char overhead;
  unsigned char region;
  unsigned short flags;
  // In the 64-bit layout these two Dwords fill bytes 16 to 23, so the pointers after them are
  // aligned without padding.
  Dword committed;  // the region's view of the union; blocks use the same space
  Dword uncommitted;
  void *first;
  void *last;
};
// With 4-byte pointers: 4 + 4 + 1 + 1 + 2 + 4 + 4 + 4 + 4 = 28; with 8-byte pointers: 8 + 4 + 1 +
// 1 + 2 + 4 + 4 + 8 + 8 = 40. HeapWalk writes the whole struct, so a shorter one would be overrun.
static_assert(sizeof(HeapEntry) == (sizeof(void *) == 4 ? 28 : 40), "PROCESS_HEAP_ENTRY");

// EXCEPTION_RECORD as far as its code, and EXCEPTION_POINTERS.
struct ExceptionRecord {
  // Later members are left out, so use this only through the pointer the system passes, never by
  // copying or sizeof.
  Dword code;
};
struct ExceptionPointers {
  ExceptionRecord *record;
  void *context;
};
// Returning 0 passes the exception on to the next handler; -1 resumes execution.
typedef long(__stdcall *ExceptionHandler)(ExceptionPointers *exception);

TROVIK_WINAPI void *__stdcall AddVectoredExceptionHandler(unsigned long first,
                                                          ExceptionHandler handler);
TROVIK_WINAPI int __stdcall CloseHandle(Handle object);
TROVIK_WINAPI Handle __stdcall CreateThread(void *security, SizeT stack, ThreadStart start,
                                            void *argument, Dword flags, Dword *id);
TROVIK_WINAPI __declspec(noreturn) void __stdcall ExitProcess(unsigned code);
TROVIK_WINAPI __declspec(noreturn) void __stdcall ExitThread(Dword code);
TROVIK_WINAPI int __stdcall FreeLibrary(Handle module);
// Returns the length without the terminator when the value fits, the size needed with it when it
// does not, and 0 when the variable is missing. A reader must therefore bound the result by its
// own buffer too.
TROVIK_WINAPI Dword __stdcall GetEnvironmentVariableA(const char *name, char *value, Dword size);
TROVIK_WINAPI Dword __stdcall GetCurrentProcessId();
TROVIK_WINAPI Handle __stdcall GetModuleHandleA(const char *name);
TROVIK_WINAPI void *__stdcall GetProcAddress(Handle module, const char *name);
TROVIK_WINAPI Handle __stdcall GetStdHandle(Dword which);
TROVIK_WINAPI int __stdcall HeapLock(Handle heap);
TROVIK_WINAPI int __stdcall HeapUnlock(Handle heap);
// A null data member starts the walk; each later call needs the entry as the last one left it.
// Zero means the end or a failure.
TROVIK_WINAPI int __stdcall HeapWalk(Handle heap, HeapEntry *entry);
TROVIK_WINAPI Handle __stdcall LoadLibraryA(const char *name);
TROVIK_WINAPI int __stdcall QueryPerformanceCounter(long long *count);
TROVIK_WINAPI int __stdcall QueryPerformanceFrequency(long long *frequency);
TROVIK_WINAPI unsigned long __stdcall RemoveVectoredExceptionHandler(void *handler);
TROVIK_WINAPI void __stdcall Sleep(Dword milliseconds);
TROVIK_WINAPI void *__stdcall VirtualAlloc(void *address, SizeT size, Dword type, Dword protection);
TROVIK_WINAPI int __stdcall VirtualFree(void *address, SizeT size, Dword type);
TROVIK_WINAPI int __stdcall VirtualProtect(void *address, SizeT size, Dword protection, Dword *was);
TROVIK_WINAPI Dword __stdcall WaitForSingleObject(Handle object, Dword milliseconds);
TROVIK_WINAPI int __stdcall WriteFile(Handle file, const void *data, Dword size, Dword *written,
                                      void *overlapped);

TROVIK_WINAPI Handle __stdcall FindWindowExW(Handle parent, Handle after,
                                             const wchar_t *windowClass, const wchar_t *title);
TROVIK_WINAPI Dword __stdcall GetWindowThreadProcessId(Handle window, Dword *process);
TROVIK_WINAPI int __stdcall GetClassNameA(Handle window, char *name, int size);
TROVIK_WINAPI int __stdcall GetDlgCtrlID(Handle window);
TROVIK_WINAPI unsigned __stdcall GetDlgItemTextA(Handle dialog, int id, char *text, int size);
TROVIK_WINAPI unsigned __stdcall GetDlgItemTextW(Handle dialog, int id, wchar_t *text, int size);
TROVIK_WINAPI Handle __stdcall GetWindow(Handle window, unsigned relation);
TROVIK_WINAPI long __stdcall GetWindowLongA(Handle window, int index);
TROVIK_WINAPI int __stdcall GetWindowTextA(Handle window, char *text, int size);
TROVIK_WINAPI int __stdcall GetWindowTextW(Handle window, wchar_t *text, int size);
TROVIK_WINAPI int __stdcall IsWindow(Handle window);
TROVIK_WINAPI int __stdcall PostMessageA(Handle window, unsigned message, SizeT wparam,
                                         PtrDiff lparam);
TROVIK_WINAPI PtrDiff __stdcall SendMessageA(Handle window, unsigned message, SizeT wparam,
                                             PtrDiff lparam);
// Variadic, hence __cdecl: only the caller knows how many argument bytes to pop.
TROVIK_WINAPI int __cdecl wsprintfA(char *out, const char *format, ...);

namespace trovik::test::windows::win32 {

// GetStdHandle takes an unsigned value, so -11 wraps to 0xFFFFFFF5.
const Dword kStdOutput = static_cast<Dword>(-11);  // STD_OUTPUT_HANDLE
const Dword kInfinite = 0xFFFFFFFF;
const Dword kReadWrite = 0x04;           // PAGE_READWRITE
const Dword kNoAccess = 0x01;            // PAGE_NOACCESS
const Dword kReserveAndCommit = 0x3000;  // MEM_COMMIT | MEM_RESERVE
// VirtualFree requires size 0 with this, and the address VirtualAlloc returned.
const Dword kRelease = 0x8000;           // MEM_RELEASE
// A bit to test with &, as ProcessHeapUse does to skip free blocks and regions.
const unsigned short kBusy = 0x0004;     // PROCESS_HEAP_ENTRY_BUSY
const unsigned kChild = 5;               // GW_CHILD
const unsigned kNext = 2;                // GW_HWNDNEXT
const int kStyle = -16;                  // GWL_STYLE
const long kVisible = 0x10000000;        // WS_VISIBLE
const unsigned kCommand = 0x0111;        // WM_COMMAND
// The type is a number in the low four bits, so mask before comparing: 0x50010001 & 0xF is 1, a
// default button.
const long kButtonTypeMask = 0xF;        // BS_TYPEMASK
const long kDefaultButton = 0x1;         // BS_DEFPUSHBUTTON
const unsigned kGetIcon = 0x0171;        // STM_GETICON
const unsigned kYesNo = 0x4;             // MB_YESNO
const int kYes = 6;                      // IDYES
const int kNo = 7;                       // IDNO
// As an int this is 65535, not -1.
const int kStaticText = 0xFFFF;          // the message box's text control

}  // namespace trovik::test::windows::win32

#endif  // TROVIK_TEST_WINDOWS_WIN32_H
