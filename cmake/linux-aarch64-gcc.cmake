# Cross-builds for 64-bit Arm Linux with Debian's cross compiler, and runs
# what it builds under qemu-user with the cross C library. GoogleTest comes
# from its source (/usr/src/googletest) built with this same file; its
# package is named by GTest_DIR (the aarch64 stage does both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TROVIK_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
find_program(TROVIK_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TROVIK_QEMU} -L ${TROVIK_AARCH64_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${TROVIK_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
