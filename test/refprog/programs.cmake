# The reference test programs run against the library, each with our own
# input file, once with the default target selection and once with
# TESMIRA_CORETYPE=Haswell. Each family adds its programs here.

# Level 3: GEMM and SYMM (Fortran-style and CBLAS, both layouts), error
# exits included.
foreach(sel default Haswell)
  if(sel STREQUAL "default")
    set(env "")
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat3_gemm_symm_${sel} PROGRAM xblat3d
    INPUT dblat3_gemm_symm.in ROUTINES dgemm_ dsymm_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat3_gemm_symm_${sel} PROGRAM xdcblat3
    INPUT dcblat3_gemm_symm.in ROUTINES cblas_dgemm cblas_dsymm MIN_PASS 6
    ENV ${env})
endforeach()
