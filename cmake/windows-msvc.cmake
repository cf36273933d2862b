# What both Windows toolchains share: clang-cl for the MSVC C++ ABI and the
# LLVM binary tools, cross-building on Linux. Nothing from a Windows SDK or a
# C runtime is used: the module declares the few Win32 functions it calls, and
# their import libraries are made from .def files at build time. The including
# file sets TROVIK_WINDOWS_TARGET and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER_TARGET ${TROVIK_WINDOWS_TARGET})  # without it, clang-cl picks the host's
# LLD 16: LLD 14 writes every export table with ordinal base 0 and an empty
# entry 0, so the members' ordinals could not start at 1.
set(CMAKE_LINKER lld-link-16)
set(CMAKE_AR llvm-lib)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT "")
find_program(TROVIK_DLLTOOL llvm-dlltool REQUIRED)
find_program(TROVIK_READOBJ llvm-readobj REQUIRED)
find_program(TROVIK_NM llvm-nm REQUIRED)
find_program(TROVIK_UNDNAME llvm-undname REQUIRED)

# No runtime exists to link a test program, and none is named in objects.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/windows-crt-free-flags.cmake)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
