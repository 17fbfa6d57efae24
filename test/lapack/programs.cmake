# LAPACK's own test programs (liblapack-test) against the library, with the
# packaged input files. A program whose routines are not all built yet is
# skipped with the list of missing names.
set(LAPACK_TEST_DIR /usr/lib/x86_64-linux-gnu/lapack)
if(NOT EXISTS ${LAPACK_TEST_DIR}/xlintstd)
  message(FATAL_ERROR "LAPACK's test programs need liblapack-test (bash cmake/dev.sh test "
          "installs it), or -DTESMIRA_REFERENCE_LAPACK=OFF")
endif()

# lapack_program_test(<name> <program> <input file> [ENV <VAR=value>...])
function(lapack_program_test name program input)
  cmake_parse_arguments(L "" "" "ENV" ${ARGN})
  add_test(NAME lapack_${name}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/test/scripts/run_lapack_test.py
      --program ${LAPACK_TEST_DIR}/${program} --input ${LAPACK_TEST_DIR}/${input}
      --library $<TARGET_FILE:tesmira> --libdir ${CMAKE_BINARY_DIR}/lib)
  set_tests_properties(lapack_${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200
    ENVIRONMENT "${L_ENV}")
endfunction()

foreach(p s d c z)
  lapack_program_test(lin_${p} xlintst${p} ${p}test.in)
  lapack_program_test(lin_rfp_${p} xlintstrf${p} ${p}test_rfp.in)
  foreach(input nep sep se2 svd ${p}ec ${p}ed ${p}gg ${p}gd ${p}sg ${p}sb ${p}bb
          ${p}bal ${p}gbal ${p}bak ${p}gbak glm gqr gsv lse)
    lapack_program_test(eig_${p}_${input} xeigtst${p} ${input}.in)
  endforeach()
endforeach()
lapack_program_test(eig_d_csd xeigtstd csd.in)
lapack_program_test(eig_z_csd xeigtstz csd.in)
lapack_program_test(lin_ds xlintstds dstest.in)
lapack_program_test(lin_zc xlintstzc zctest.in)
lapack_program_test(lin_d_threads xlintstd dtest.in ENV TESMIRA_NUM_THREADS=8)
