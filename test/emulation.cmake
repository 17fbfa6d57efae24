# Which tests of kernel tables run in this build.
#
# Each table runs where the processor offers what its instruction-set class
# asks for: the classes' one definition (TESMIRA_ISA_NEEDS_<class>,
# cmake/TesmiraKernels.cmake), which the library's selection reads too. The
# production build registers the tests of the tables whose classes the
# processor offers. The second copy of the library that `bash cmake/dev.sh
# test` builds with -DTESMIRA_SIMD_EMULATION=ON -DTESMIRA_EMULATION_TESTS=ON
# (its AVX-512 and FMA4 kernels are their exact emulations over AVX2 and
# FMA3, and its selection asks for what that build's code needs,
# TESMIRA_ISA_EMULATED_NEEDS_<class>, cmake/TesmiraSimd.cmake) registers
# the tests of the other tables, those it makes runnable here; it runs only
# on a processor with AVX2 and FMA3, its own code's instructions. A table
# that neither build runs here has no test, and the configure step says so.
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
set(host_flags "${TESMIRA_HOST_CPU_FLAGS}")
if(NOT host_flags AND EXISTS /proc/cpuinfo)
  file(STRINGS /proc/cpuinfo host_flags REGEX "^flags" LIMIT_COUNT 1)
  string(REGEX REPLACE "^flags[ \t]*:" "" host_flags "${host_flags}")
endif()
string(REGEX REPLACE "[ \t]+" ";" host_flags "${host_flags}")

# The /proc/cpuinfo flags that each isa_need bit stands for: the facts the
# library reads from CPUID (runtime/dynamic.cpp, processor_offers), which
# the kernel set registration test compares with this reading.
set(TESMIRA_NEED_FLAGS_sse3 pni)
set(TESMIRA_NEED_FLAGS_ssse3 ssse3)
set(TESMIRA_NEED_FLAGS_sse4_2 sse4_1 sse4_2 popcnt)
set(TESMIRA_NEED_FLAGS_sse4a sse4a)
set(TESMIRA_NEED_FLAGS_avx avx)
set(TESMIRA_NEED_FLAGS_fma3 avx fma)
set(TESMIRA_NEED_FLAGS_avx2 avx avx2)
set(TESMIRA_NEED_FLAGS_fma4 avx fma4)
set(TESMIRA_NEED_FLAGS_avx512 avx avx512f avx512cd avx512bw avx512dq avx512vl)
set(TESMIRA_NEED_FLAGS_avx512_bf16 ${TESMIRA_NEED_FLAGS_avx512} avx512_bf16)
set(TESMIRA_HOST_OFFERS)
foreach(need sse3 ssse3 sse4_2 sse4a avx fma3 avx2 fma4 avx512 avx512_bf16)
  set(offered TRUE)
  foreach(f ${TESMIRA_NEED_FLAGS_${need}})
    if(NOT f IN_LIST host_flags)
      set(offered FALSE)
    endif()
  endforeach()
  if(offered)
    list(APPEND TESMIRA_HOST_OFFERS ${need})
  endif()
endforeach()

# tesmira_host_offers(<var> <needs>...): whether the processor offers them all.
function(tesmira_host_offers var)
  set(all TRUE)
  foreach(n ${ARGN})
    if(NOT n IN_LIST TESMIRA_HOST_OFFERS)
      set(all FALSE)
    endif()
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# Names of the needs, for the messages.
set(need_name_sse3 SSE3)
set(need_name_ssse3 SSSE3)
set(need_name_sse4_2 SSE4.2)
set(need_name_sse4a SSE4a)
set(need_name_avx AVX)
set(need_name_fma3 FMA3)
set(need_name_avx2 AVX2)
set(need_name_fma4 FMA4)
set(need_name_avx512 AVX-512)
set(need_name_avx512_bf16 "AVX-512 BF16")
function(tesmira_missing_names var)
  set(names)
  foreach(n ${ARGN})
    if(NOT n IN_LIST TESMIRA_HOST_OFFERS)
      list(APPEND names "${need_name_${n}}")
    endif()
  endforeach()
  list(JOIN names ", " names)
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

# Whether the emulation build runs here at all: the processor executes its
# own code (AVX2 and FMA3).
tesmira_host_offers(TESMIRA_EMULATION_BUILD_RUNS ${TESMIRA_EMULATION_BUILD_NEEDS})
tesmira_missing_names(emulation_missing ${TESMIRA_EMULATION_BUILD_NEEDS})
# For `bash cmake/dev.sh test`, which skips the emulation build where it
# cannot run: "yes", or "no: <why>".
if(TESMIRA_EMULATION_BUILD_RUNS)
  set(emulation_here "yes")
else()
  set(emulation_here "no: this processor lacks ${emulation_missing}, which the emulation build's code needs")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/emulation_build_here.txt "${emulation_here}\n")

# TESMIRA_TABLE_BUILD_<TARGET>: which build registers the tests of each
# table (TESMIRA_TABLE_NAMES, the names TESMIRA_CORETYPE gives them, from
# the descriptors: cmake/TesmiraKernels.cmake) here (production, emulation
# or none), and why not the other.
foreach(entry ${TESMIRA_TARGET_ISAS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 t)
  list(GET pair 1 class)
  set(class_of_${t} ${class})
endforeach()
set(tables_production)
set(tables_emulation)
set(tables_none)
foreach(name ${TESMIRA_TABLE_NAMES})
  string(TOUPPER ${name} t)
  if(NOT DEFINED class_of_${t})
    message(FATAL_ERROR "test/emulation.cmake: the table ${name} has no kernels (TESMIRA_TARGET_ISAS)")
  endif()
  set(class ${class_of_${t}})
  tesmira_host_offers(native ${TESMIRA_ISA_NEEDS_${class}})
  tesmira_host_offers(emulated ${TESMIRA_ISA_EMULATED_NEEDS_${class}})
  tesmira_missing_names(missing ${TESMIRA_ISA_NEEDS_${class}})
  if(native)
    set(TESMIRA_TABLE_BUILD_${t} production)
    list(APPEND tables_production ${t})
  elseif(emulated AND TESMIRA_EMULATION_BUILD_RUNS)
    set(TESMIRA_TABLE_BUILD_${t} emulation)
    list(APPEND tables_emulation "${t} (lacks ${missing})")
  else()
    # (Every class asks for less in the emulation build than that build's
    # own code does, so a table lands here only where that build cannot run.)
    set(TESMIRA_TABLE_BUILD_${t} none)
    list(APPEND tables_none "${t} (lacks ${missing})")
  endif()
endforeach()
list(JOIN tables_production ", " tables_production)
list(JOIN tables_emulation ", " tables_emulation)
list(JOIN tables_none ", " tables_none)
if(NOT tables_emulation)
  set(tables_emulation "none")
endif()
if(NOT tables_none)
  set(tables_none "none")
endif()
message(STATUS "Kernel tables the production build tests here: ${tables_production}")
message(STATUS "Kernel tables the emulation build tests here: ${tables_emulation}")
if(NOT TESMIRA_EMULATION_BUILD_RUNS)
  message(STATUS "The emulation build does not run here: this processor lacks ${emulation_missing}, "
          "which that build's code needs")
endif()
if(NOT tables_none STREQUAL "none")
  message(STATUS "Kernel tables no build tests on this processor: ${tables_none}")
endif()

# The build that registers the tests of table <TARGET> here.
set(this_build production)
if(TESMIRA_EMULATION_TESTS)
  set(this_build emulation)
endif()

# tesmira_table_build_runs(<var> <TARGET>): whether this build registers the
# tests of that table.
function(tesmira_table_build_runs var t)
  string(TOUPPER "${t}" t)
  if(TESMIRA_TABLE_BUILD_${t} STREQUAL this_build)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# tesmira_table_test_here(<var> <environment>...): sets <var> to whether
# this build registers a test run with that environment: a test that names
# a table where its table's build is this one, any other test in the
# production build.
function(tesmira_table_test_here var)
  set(table)
  foreach(e ${ARGN})
    if(e MATCHES "^TESMIRA_(CORETYPE|TEST_TABLE)=(.+)$")
      string(TOUPPER "${CMAKE_MATCH_2}" table)
    endif()
  endforeach()
  if(table)
    if(NOT DEFINED TESMIRA_TABLE_BUILD_${table})
      message(FATAL_ERROR "a test names the table ${table}, which is not a kernel table")
    endif()
    tesmira_table_build_runs(here ${table})
  elseif(TESMIRA_EMULATION_TESTS)
    set(here FALSE)
  else()
    set(here TRUE)
  endif()
  set(${var} ${here} PARENT_SCOPE)
endfunction()

# tesmira_tables_tested_here(<var>): the tables (by their TESMIRA_CORETYPE
# names) whose tests this build registers.
function(tesmira_tables_tested_here var)
  set(tables)
  foreach(table ${TESMIRA_TABLE_NAMES})
    tesmira_table_test_here(here TESMIRA_CORETYPE=${table})
    if(here)
      list(APPEND tables ${table})
    endif()
  endforeach()
  set(${var} ${tables} PARENT_SCOPE)
endfunction()

# tesmira_forced_table_tests(<name> <binary> <gtest filter> [<property> <value>]...):
# one test <name>_<Table> per table that this build runs, which runs the
# tests of <binary> that the filter selects with that table forced
# (TESMIRA_CORETYPE=<Table>), and takes the test properties given.
function(tesmira_forced_table_tests name binary filter)
  tesmira_tables_tested_here(tables)
  foreach(table ${tables})
    add_test(NAME ${name}_${table} COMMAND ${binary} --gtest_filter=${filter})
    set_tests_properties(${name}_${table} PROPERTIES ENVIRONMENT "TESMIRA_CORETYPE=${table}" ${ARGN})
  endforeach()
endfunction()

# tesmira_place_tests(<binary>): the position-independence test (every
# precision, test/abi/place_test.cpp) once per table that this build runs;
# <binary> is a test program linked against this build's library.
function(tesmira_place_tests binary)
  tesmira_forced_table_tests(place ${binary} "Place.*")
endfunction()
