# Cross-builds Trovik.dll for 32-bit Windows with the MSVC C++ ABI, using
# clang-cl and the LLVM binary tools. Nothing from a Windows SDK or a C
# runtime is used: the module declares the few Win32 functions it calls, and
# their import libraries are made from .def files at build time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TROVIK_WINDOWS_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER_TARGET ${TROVIK_WINDOWS_TARGET})  # without it, clang-cl links x64
# SSE2, as Visual C++ assumes for 32-bit code and every 32-bit Windows since 8
# requires: the scans use it.
set(TROVIK_WINDOWS_CPU_FLAGS "/arch:SSE2")
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-lib)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT "")
find_program(TROVIK_DLLTOOL llvm-dlltool REQUIRED)
find_program(TROVIK_READOBJ llvm-readobj REQUIRED)

# No runtime exists to link a test program, and none is named in objects.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
# CMake's default for MSVC-like compilers is Debug; build what ships.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type")
endif()
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/windows-crt-free-flags.cmake)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Tests run the real DLL and its hosts under Wine.
find_program(TROVIK_WINE wine)
if(TROVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TROVIK_WINE})
endif()
