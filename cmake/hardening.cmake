# Debian's default hardening for the shipped Linux binaries: stack protector,
# fortified C library calls where the code is optimised, control-flow
# protection where the compiler offers it, and a GOT made read-only after
# start (full RELRO). Sanitizer builds are not shipped and have their own
# instrumentation, so they go without (TROVIK_HARDENING, TROVIK_SANITIZE).
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)

# trovik_harden(<target>...): compiled and, for a linked target, linked hardened.
function(trovik_harden)
  if(NOT TROVIK_HARDENING OR TROVIK_SANITIZE)
    return()
  endif()
  # Control-flow protection: CET on x86, pointer authentication and branch
  # targets on AArch64. The checks' results are cached: they run once.
  check_cxx_compiler_flag(-fcf-protection TROVIK_HAVE_CF_PROTECTION)
  set(control_flow "")
  if(TROVIK_HAVE_CF_PROTECTION)
    set(control_flow -fcf-protection)
  else()
    check_cxx_compiler_flag(-mbranch-protection=standard TROVIK_HAVE_BRANCH_PROTECTION)
    if(TROVIK_HAVE_BRANCH_PROTECTION)
      set(control_flow -mbranch-protection=standard)
    endif()
  endif()
  # Fortification needs an optimiser; without one glibc warns and checks nothing.
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fstack-protector-strong
      $<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2> ${control_flow})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
    endif()
  endforeach()
endfunction()
