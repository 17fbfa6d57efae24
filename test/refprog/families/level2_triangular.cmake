# Level 2, triangular matrices (TRMV, TBMV, TPMV, TRSV, TBSV, TPSV): the
# Fortran-style and the CBLAS program (both layouts), error exits on, under
# the default selection, each target with double-precision kernels, and with
# eight threads configured (the products then run on the threaded drivers).
foreach(sel ${REFPROG_D_SELECTIONS} threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat2_triangular_${sel} PROGRAM xblat2d
    INPUT dblat2_triangular.in
    ROUTINES dtrmv_ dtbmv_ dtpmv_ dtrsv_ dtbsv_ dtpsv_ MIN_PASS 12 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat2_triangular_${sel} PROGRAM xdcblat2
    INPUT dcblat2_triangular.in
    ROUTINES cblas_dtrmv cblas_dtbmv cblas_dtpmv cblas_dtrsv cblas_dtbsv cblas_dtpsv
    MIN_PASS 18 ENV ${env})
endforeach()
