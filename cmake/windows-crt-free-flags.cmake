# Compiler and linker flags for code that runs without a C or C++ runtime.
# They replace CMake's defaults, whose /GR /EHsc would need the runtime's
# frame handler and type info, whose /RTC1 calls the runtime's checks, and
# whose standard libraries are the Windows SDK's.
#   /GR- /EHs-c-  no type info, no exceptions
#   /GS-          no security cookie (its check lives in the runtime)
#   /Zl           no default runtime library named in objects
#   -ffreestanding  no hosted C library: the compiler's own headers (the
#                 vector intrinsics) do not reach for one
# and the processor flags the toolchain file names, if any.
set(CMAKE_CXX_FLAGS_INIT
  "/DWIN32 /D_WINDOWS /GR- /EHs-c- /GS- /Zl /clang:-ffreestanding ${TROVIK_WINDOWS_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "/Zi /Ob0 /Od")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "")
# /manifest:no: no side-by-side runtime to name; /NODEFAULTLIB: link nothing
# that is not listed.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/manifest:no /NODEFAULTLIB")
endforeach()
