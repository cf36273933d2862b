# Cross-builds the 64-bit Trovik.dll (PE32+, x86-64) with the MSVC x64 C++ ABI.
set(TROVIK_WINDOWS_TARGET x86_64-pc-windows-msvc)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
# SSE2 is part of x86-64: no processor flags to add.
include(${CMAKE_CURRENT_LIST_DIR}/windows-msvc.cmake)

# Tests run the DLL and its hosts under Wine's 64-bit loader. Debian's `wine`
# starts the 32-bit one, so the 64-bit loader is named directly.
find_program(TROVIK_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TROVIK_WINE wine64)
if(TROVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TROVIK_WINE})
endif()
