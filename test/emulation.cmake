# Which tests of kernel tables run in this build.
#
# A table of an AVX-512 class runs on a processor with AVX-512 F, CD, BW, DQ
# and VL, a table of an FMA4 class on one with FMA4. The production build
# runs the tests of the tables this processor executes; the second copy of
# the library that `bash cmake/dev.sh test` builds with
# -DTESMIRA_SIMD_EMULATION=ON -DTESMIRA_EMULATION_TESTS=ON, whose AVX-512
# and FMA4 kernels are their exact emulations over AVX2 and FMA3, runs
# only the tests of the tables the processor lacks the instructions of.
#
# A test names its table by its environment: TESMIRA_CORETYPE=<name> or
# TESMIRA_TEST_TABLE=<TARGET>.
option(TESMIRA_EMULATION_TESTS
  "Build only the tests of the kernel tables whose instructions this processor lacks \
(with TESMIRA_SIMD_EMULATION)" OFF)
if(TESMIRA_EMULATION_TESTS AND NOT TESMIRA_SIMD_EMULATION)
  message(FATAL_ERROR "TESMIRA_EMULATION_TESTS needs -DTESMIRA_SIMD_EMULATION=ON")
endif()

# What the build machine executes, from /proc/cpuinfo (the tests run where
# they are built), or from TESMIRA_HOST_CPU_FLAGS, which stands for that
# line (to see the test sets of another machine).
set(TESMIRA_HOST_CPU_FLAGS "" CACHE STRING
  "The processor's flags as /proc/cpuinfo lists them (empty: read them there)")
set(TESMIRA_HOST_RUNS_avx512 FALSE)
set(TESMIRA_HOST_RUNS_fma4 FALSE)
set(host_flags "${TESMIRA_HOST_CPU_FLAGS}")
if(NOT host_flags AND EXISTS /proc/cpuinfo)
  file(STRINGS /proc/cpuinfo host_flags REGEX "^flags" LIMIT_COUNT 1)
endif()
if(host_flags)
  set(host_flags " ${host_flags} ")
  set(TESMIRA_HOST_RUNS_avx512 TRUE)
  foreach(f avx512f avx512cd avx512bw avx512dq avx512vl)
    if(NOT host_flags MATCHES " ${f} ")
      set(TESMIRA_HOST_RUNS_avx512 FALSE)
    endif()
  endforeach()
  if(host_flags MATCHES " fma4 ")
    set(TESMIRA_HOST_RUNS_fma4 TRUE)
  endif()
endif()
message(STATUS "Kernel tables this processor runs natively: AVX-512 ${TESMIRA_HOST_RUNS_avx512}, "
        "FMA4 ${TESMIRA_HOST_RUNS_fma4}")

# The instructions a table needs beyond AVX2 (avx512, fma4), by the names
# TESMIRA_CORETYPE and TESMIRA_TEST_TABLE give it.
set(TESMIRA_TABLE_NEEDS_avx512 SKYLAKEX COOPERLAKE SAPPHIRERAPIDS)
set(TESMIRA_TABLE_NEEDS_fma4 BULLDOZER PILEDRIVER STEAMROLLER EXCAVATOR)

# tesmira_table_test_here(<var> <environment>...): sets <var> to whether
# this build registers a test run with that environment.
function(tesmira_table_test_here var)
  set(need)
  foreach(e ${ARGN})
    if(e MATCHES "^TESMIRA_(CORETYPE|TEST_TABLE)=(.+)$")
      string(TOUPPER "${CMAKE_MATCH_2}" table)
      foreach(isa avx512 fma4)
        if(table IN_LIST TESMIRA_TABLE_NEEDS_${isa})
          set(need ${isa})
        endif()
      endforeach()
    endif()
  endforeach()
  if(need AND NOT TESMIRA_HOST_RUNS_${need})
    # The processor lacks the table's instructions: the emulation build's.
    set(here ${TESMIRA_EMULATION_TESTS})
  elseif(TESMIRA_EMULATION_TESTS)
    set(here FALSE)
  else()
    set(here TRUE)
  endif()
  set(${var} ${here} PARENT_SCOPE)
endfunction()

# The kernel tables, by the names TESMIRA_CORETYPE gives them.
set(TESMIRA_TABLE_NAMES Prescott Core2 Nehalem Barcelona Sandybridge Bulldozer Piledriver
    Steamroller Excavator Haswell Zen SkylakeX Cooperlake SapphireRapids)

# tesmira_place_tests(<binary>): the position-independence test (every
# precision, test/abi/place_test.cpp) once per table that this build runs,
# with the table forced; <binary> is a test program linked against this
# build's library.
function(tesmira_place_tests binary)
  foreach(table ${TESMIRA_TABLE_NAMES})
    tesmira_table_test_here(here TESMIRA_CORETYPE=${table})
    if(here)
      add_test(NAME place_${table} COMMAND ${binary} --gtest_filter=Place.*)
      set_tests_properties(place_${table} PROPERTIES ENVIRONMENT "TESMIRA_CORETYPE=${table}")
    endif()
  endforeach()
endfunction()
