// The Win32 functions Trovik.dll calls, declared here since it is built
// without a Windows SDK. Their import libraries are made from module/imports.

#ifndef TROVIK_PLATFORM_WINDOWS_WIN32_H
#define TROVIK_PLATFORM_WINDOWS_WIN32_H

#define TROVIK_WINAPI extern "C" __declspec(dllimport)

// KERNEL32.dll
TROVIK_WINAPI void *__stdcall GetProcessHeap();
TROVIK_WINAPI void *__stdcall HeapAlloc(void *heap, unsigned long flags, decltype(sizeof 0) size);
TROVIK_WINAPI int __stdcall HeapFree(void *heap, unsigned long flags, void *block);
TROVIK_WINAPI unsigned __stdcall GetACP();
TROVIK_WINAPI int __stdcall MultiByteToWideChar(unsigned codePage, unsigned long flags,
                                                const char *bytes, int size, wchar_t *wide,
                                                int wideSize);

// USER32.dll
TROVIK_WINAPI int __stdcall MessageBoxA(void *owner, const char *text, const char *caption,
                                        unsigned type);
TROVIK_WINAPI int __stdcall MessageBoxW(void *owner, const wchar_t *text, const wchar_t *caption,
                                        unsigned type);

#undef TROVIK_WINAPI

#endif  // TROVIK_PLATFORM_WINDOWS_WIN32_H
