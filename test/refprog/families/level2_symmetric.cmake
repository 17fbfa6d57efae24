# Level 2, symmetric matrices (SYMV, SBMV, SPMV, SYR, SPR, SYR2, SPR2): the
# Fortran-style and the CBLAS program (both layouts), error exits on, under
# the default selection, each target with double-precision kernels, and
# with eight threads configured.
foreach(sel ${REFPROG_D_SELECTIONS} threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat2_symmetric_${sel} PROGRAM xblat2d
    INPUT dblat2_symmetric.in
    ROUTINES dsymv_ dsbmv_ dspmv_ dsyr_ dspr_ dsyr2_ dspr2_
    MIN_PASS 14 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat2_symmetric_${sel} PROGRAM xdcblat2
    INPUT dcblat2_symmetric.in
    ROUTINES cblas_dsymv cblas_dsbmv cblas_dspmv cblas_dsyr cblas_dspr
             cblas_dsyr2 cblas_dspr2
    MIN_PASS 21 ENV ${env})
endforeach()
