# Level 2, general matrices (GEMV): the Fortran-style and the CBLAS program
# (both layouts), error exits on, under the default selection, each target
# with double-precision kernels, and with eight threads configured.
foreach(sel ${REFPROG_D_SELECTIONS} threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat2_general_${sel} PROGRAM xblat2d
    INPUT dblat2_general.in ROUTINES dgemv_ MIN_PASS 2 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat2_general_${sel} PROGRAM xdcblat2
    INPUT dcblat2_general.in ROUTINES cblas_dgemv MIN_PASS 3 ENV ${env})
endforeach()
