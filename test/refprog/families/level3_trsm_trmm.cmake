# Level 3: TRMM and TRSM (Fortran-style and CBLAS, both layouts), error exits
# included, under the default selection and each target with double
# kernels, and with eight threads (sizes from 31 x 33 up, at and beyond the
# 1024 elements from which B is split among the threads).
foreach(sel ${REFPROG_D_SELECTIONS})
  if(sel STREQUAL "default")
    set(env "")
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat3_trsm_trmm_${sel} PROGRAM xblat3d
    INPUT dblat3_trsm_trmm.in ROUTINES dtrmm_ dtrsm_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat3_trsm_trmm_${sel} PROGRAM xdcblat3
    INPUT dcblat3_trsm_trmm.in ROUTINES cblas_dtrmm cblas_dtrsm MIN_PASS 6
    ENV ${env})
endforeach()
tesmira_refprog_test(NAME refprog_dblat3_trsm_trmm_threads PROGRAM xblat3d
  INPUT dblat3_trsm_trmm_threads.in ROUTINES dtrmm_ dtrsm_ MIN_PASS 4
  ENV TESMIRA_NUM_THREADS=8)
tesmira_refprog_test(NAME refprog_dcblat3_trsm_trmm_threads PROGRAM xdcblat3
  INPUT dcblat3_trsm_trmm_threads.in ROUTINES cblas_dtrmm cblas_dtrsm
  MIN_PASS 6 ENV TESMIRA_NUM_THREADS=8)
