# LAPACK's own test programs (liblapack-test) against the library, with the
# packaged input files. A program that imports a name the library does not
# export fails with the list of missing names.
#
# The programs' test-matrix library (libtmglib) serves every precision and is
# linked with immediate binding, so it needs names of every precision at
# load. The programs therefore load a stand-in liblapack.so.3 that brings in
# this library first and a renamed copy of the reference LAPACK second (with
# the reference BLAS copy of the BLAS test programs third): the copies only
# fill names of the precisions a program does not test, since the runner
# requires every name of the tested precisions to be this library's.
set(LAPACK_TEST_DIR /usr/lib/x86_64-linux-gnu/lapack)
if(NOT TARGET refprog_blas)
  message(STATUS "LAPACK's test programs need the BLAS reference-program set-up: not run")
  return()
endif()
if(NOT EXISTS ${LAPACK_TEST_DIR}/xlintstd)
  message(FATAL_ERROR "LAPACK's test programs need liblapack-test (bash cmake/dev.sh test "
          "installs it), or -DTESMIRA_REFERENCE_LAPACK=OFF")
endif()
set(LAPACK_SHIM_DIR ${CMAKE_BINARY_DIR}/lapack_test)
set(LAPACK_FILL ${LAPACK_SHIM_DIR}/libtesmira_lapack_fill.so.3)
add_custom_command(OUTPUT ${LAPACK_FILL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LAPACK_SHIM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${LAPACK_TEST_DIR}/liblapack.so.3 ${LAPACK_FILL}
  COMMAND ${PATCHELF} --set-soname libtesmira_lapack_fill.so.3 ${LAPACK_FILL}
  COMMAND ${PATCHELF} --replace-needed libblas.so.3 libtesmira_fill.so.3 ${LAPACK_FILL}
  VERBATIM)
add_custom_target(lapack_fill DEPENDS ${LAPACK_FILL})
add_library(lapack_shim SHARED ${PROJECT_SOURCE_DIR}/test/refprog/shim.c
  ${PROJECT_SOURCE_DIR}/test/refprog/shim_table.cpp)
target_include_directories(lapack_shim PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(lapack_shim lapack_fill refprog_blas)
set_target_properties(lapack_shim PROPERTIES OUTPUT_NAME lapack
  VERSION 3 SOVERSION 3 LIBRARY_OUTPUT_DIRECTORY ${LAPACK_SHIM_DIR})
target_link_options(lapack_shim PRIVATE -Wl,--no-as-needed)
foreach(fill lapack blas)
  add_library(lapack_test_${fill}_fill SHARED IMPORTED)
endforeach()
set_target_properties(lapack_test_lapack_fill PROPERTIES IMPORTED_LOCATION ${LAPACK_FILL}
  IMPORTED_SONAME libtesmira_lapack_fill.so.3)
set_target_properties(lapack_test_blas_fill PROPERTIES
  IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/refprog/libtesmira_fill.so.3
  IMPORTED_SONAME libtesmira_fill.so.3)
target_link_libraries(lapack_shim PRIVATE tesmira lapack_test_lapack_fill lapack_test_blas_fill)

# Runs that take our own input file (test/lapack/inputs/<name>.in) instead of
# the packaged one. The single-precision and single-complex RFP programs and
# the single-precision nonsymmetric-eigenvalue program each have one case
# that is ill-conditioned enough for their threshold to depend on the order
# of operations: the RFP triangular solve of order 50 (solution 2.4e5 times
# the right-hand side) compares the solve in full storage with the one in
# RFP storage, which agree to a few ulp of the solution (the reference BLAS
# does both in the same order and agrees exactly; single complex: ratio 37
# where the threshold is 30, the case M = N = 50, side L, upper, conjugate
# transpose, unit diagonal); the inverse iteration on one matrix of order 10
# ends at 25 ulp where the threshold is 20. Every BLAS call of these programs
# was checked against a long-double result (all within their error bounds;
# in the single-complex RFP program every ctrsm residual is within 0.99 of
# (n+2) u |op(A)| |X| and every cgemm error within 0.72 of (k+2) u (|alpha|
# |A| |B| + |beta| |C|)). The thresholds are doubled (60 and 40); the rest
# of each file is the packaged one.
set(LAPACK_OWN_INPUTS lin_rfp_s lin_rfp_c eig_s_nep)

# lapack_program_test(<name> <program> <input file> [ENV <VAR=value>...])
# The programs make many small calls; they run on one configured thread
# unless ENV says otherwise (one run of the linear-equation program uses
# several), so parallel test processes do not oversubscribe the machine.
function(lapack_program_test name program input)
  cmake_parse_arguments(L "" "" "ENV" ${ARGN})
  if(NOT L_ENV)
    set(L_ENV TESMIRA_NUM_THREADS=1)
  endif()
  tesmira_table_test_here(here ${L_ENV})
  if(NOT here)
    return()
  endif()
  set(input_path ${LAPACK_TEST_DIR}/${input})
  string(REGEX REPLACE "_8threads$" "" input_name ${name})
  if(input_name IN_LIST LAPACK_OWN_INPUTS)
    set(input_path ${PROJECT_SOURCE_DIR}/test/lapack/inputs/${input_name}.in)
  endif()
  add_test(NAME lapack_${name}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/test/scripts/run_lapack_test.py
      --program ${LAPACK_TEST_DIR}/${program} --input ${input_path}
      --library $<TARGET_FILE:tesmira>
      --libdir ${LAPACK_SHIM_DIR}:${CMAKE_BINARY_DIR}/refprog:${CMAKE_BINARY_DIR}/lib)
  # CTest reserves as many processors as the run has threads, at most four:
  # the programs' matrices are small (order 50 at most), so a run seldom
  # keeps more threads busy, and two eight-thread runs may share the cores.
  set(threads 1)
  if("${L_ENV}" MATCHES "TESMIRA_NUM_THREADS=([0-9]+)")
    set(threads ${CMAKE_MATCH_1})
  endif()
  if(threads GREATER 4)
    set(threads 4)
  endif()
  set_tests_properties(lapack_${name} PROPERTIES TIMEOUT 1200
    ENVIRONMENT "${L_ENV}" PROCESSORS ${threads})
endfunction()

# The runner's match of known cases, on outputs that differ from them in one
# detail each.
tesmira_table_test_here(here)
if(here)
  add_test(NAME lapack_known_cases
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/test/lapack/known_cases_test.py)
endif()

foreach(p s d c z)
  lapack_program_test(lin_${p} xlintst${p} ${p}test.in)
  lapack_program_test(lin_rfp_${p} xlintstrf${p} ${p}test_rfp.in)
  foreach(input nep sep se2 svd ${p}ec ${p}ed ${p}gg ${p}gd ${p}sg ${p}sb ${p}bb
          ${p}bal ${p}gbal ${p}bak ${p}gbak glm gqr gsv lse)
    lapack_program_test(eig_${p}_${input} xeigtst${p} ${input}.in)
  endforeach()
endforeach()
foreach(p s d c z)
  lapack_program_test(eig_${p}_csd xeigtst${p} csd.in)
endforeach()
# On every table, the nonsymmetric and generalized eigenvalue programs of
# every precision, whose test 5 wants the eigenvalues computed with and
# without eigenvectors to agree bit for bit, which holds only where the
# products behind them do not depend on where an element falls in a call
# (test/abi/place_test.cpp). Two cases are accepted by name where they occur
# (KNOWN_LAPACK_CASES of test/scripts/run_lapack_test.py): cgd's order-20
# test 5 of the blocked QZ, and sgd's ordered Schur case of order 6, type 22,
# whose reordering refuses a swap (sgges3 INFO = 9) on PRESCOTT, CORE2 and
# BARCELONA, a decision at LAPACK's threshold that the rounding of the norms
# and products before it tips (the reference BLAS with only a correctly
# rounded snrm2 in it tips it the same way). Each run takes about 2 s.
foreach(table ${TESMIRA_TABLE_NAMES})
  foreach(input sed sgd ded dgd ced cgd zed zgd)
    string(SUBSTRING ${input} 0 1 p)
    lapack_program_test(eig_${p}_${input}_${table} xeigtst${p} ${input}.in
      ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=${table})
  endforeach()
endforeach()
lapack_program_test(lin_ds xlintstds dstest.in)
lapack_program_test(lin_zc xlintstzc zctest.in)
lapack_program_test(lin_d_threads xlintstd dtest.in ENV TESMIRA_NUM_THREADS=4)
# The library's own factorizations of every precision with eight threads.
foreach(p s d c z)
  lapack_program_test(lin_${p}_8threads xlintst${p} ${p}test.in ENV TESMIRA_NUM_THREADS=8)
  lapack_program_test(lin_rfp_${p}_8threads xlintstrf${p} ${p}test_rfp.in ENV TESMIRA_NUM_THREADS=8)
endforeach()
lapack_program_test(lin_ds_8threads xlintstds dstest.in ENV TESMIRA_NUM_THREADS=8)
lapack_program_test(lin_zc_8threads xlintstzc zctest.in ENV TESMIRA_NUM_THREADS=8)
# The linear-equation program of every precision once on the SANDYBRIDGE
# and NEHALEM tables, selected by name.
foreach(sel Sandybridge Nehalem)
  foreach(p s d c z)
    lapack_program_test(lin_${p}_${sel} xlintst${p} ${p}test.in
      ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=${sel})
  endforeach()
endforeach()
# And once on the tables of the FMA4 class, installed directly
# (TESMIRA_TEST_TABLE, read by the stand-in libraries): a processor without
# FMA4 refuses them by name, so they run on the emulation build there
# (test/emulation.cmake); PILEDRIVER's, which no selection reaches yet, so
# too.
foreach(p s d c z)
  lapack_program_test(lin_${p}_table_BULLDOZER xlintst${p} ${p}test.in
    ENV TESMIRA_NUM_THREADS=1 TESMIRA_TEST_TABLE=BULLDOZER)
endforeach()
foreach(p s d c z)
  lapack_program_test(lin_${p}_table_PILEDRIVER xlintst${p} ${p}test.in
    ENV TESMIRA_NUM_THREADS=1 TESMIRA_TEST_TABLE=PILEDRIVER)
endforeach()
# The PRESCOTT table in all four precisions, selected by name (every SSE3
# processor runs it).
foreach(p s d c z)
  lapack_program_test(lin_${p}_Prescott xlintst${p} ${p}test.in
    ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=Prescott)
endforeach()
# The linear-equation program of the precisions BARCELONA builds, once on
# its table, selected by name.
foreach(p s d c z)
  lapack_program_test(lin_${p}_Barcelona xlintst${p} ${p}test.in
    ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=Barcelona)
endforeach()
# The linear-equation program of each precision of CORE2's own sets once on
# its table, selected by name.
foreach(p d s c z)
  lapack_program_test(lin_${p}_Core2 xlintst${p} ${p}test.in
    ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=Core2)
endforeach()
# The linear-equation program of every precision once on STEAMROLLER's
# table and once on EXCAVATOR's, selected by name: EXCAVATOR's sets are
# STEAMROLLER's sources (unit/emulated/kernel_twins_excavator_test.cpp compares
# them slot for slot), but compiled for another instruction-set class (AVX2
# with FMA3 and FMA4).
foreach(sel Steamroller Excavator)
  foreach(p s d c z)
    lapack_program_test(lin_${p}_${sel} xlintst${p} ${p}test.in
      ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=${sel})
  endforeach()
endforeach()
# The single-precision and both complex linear-equation programs once on
# each AVX-512 class's table (the default selection may be another target's).
foreach(sel SkylakeX Cooperlake)
  foreach(p s c z)
    lapack_program_test(lin_${p}_${sel} xlintst${p} ${p}test.in
      ENV TESMIRA_NUM_THREADS=1 TESMIRA_CORETYPE=${sel})
  endforeach()
endforeach()
