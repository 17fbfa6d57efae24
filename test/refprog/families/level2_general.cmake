# Level 2, general matrices (GEMV, GBMV, GER): the Fortran-style and the
# CBLAS program (both layouts), error exits on, under the default selection,
# each target with double-precision kernels, and with eight threads
# configured.
foreach(sel ${REFPROG_D_SELECTIONS} threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat2_general_${sel} PROGRAM xblat2d
    INPUT dblat2_general.in ROUTINES dgemv_ dgbmv_ dger_ MIN_PASS 6 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat2_general_${sel} PROGRAM xdcblat2
    INPUT dcblat2_general.in ROUTINES cblas_dgemv cblas_dgbmv cblas_dger
    MIN_PASS 9 ENV ${env})
endforeach()
