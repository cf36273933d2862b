# Cross-builds the 32-bit Trovik.dll (PE32, i386) with the MSVC C++ ABI.
set(TROVIK_WINDOWS_TARGET i686-pc-windows-msvc)
set(CMAKE_SYSTEM_PROCESSOR x86)
# SSE2, as Visual C++ assumes for 32-bit code and every 32-bit Windows since 8
# requires: the scans use it.
set(TROVIK_WINDOWS_CPU_FLAGS "/arch:SSE2")
include(${CMAKE_CURRENT_LIST_DIR}/windows-msvc.cmake)

# Tests run the DLL and its hosts under Wine's 32-bit loader.
find_program(TROVIK_WINE wine)
if(TROVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TROVIK_WINE})
endif()
