# Level 2, double complex (GEMV, GBMV, HEMV, HBMV, HPMV, the six triangular
# routines, GERC, GERU, HER, HPR, HER2, HPR2): the Fortran-style and the
# CBLAS program (both layouts), error exits on, under the default selection,
# each target with double-complex Level-2 kernels, and with eight threads
# configured.
set(ZL2_ROUTINES zgemv zgbmv zhemv zhbmv zhpmv ztrmv ztbmv ztpmv ztrsv ztbsv
    ztpsv zgerc zgeru zher zhpr zher2 zhpr2)
set(ZL2_FORTRAN)
set(ZL2_CBLAS)
foreach(r ${ZL2_ROUTINES})
  list(APPEND ZL2_FORTRAN ${r}_)
  list(APPEND ZL2_CBLAS cblas_${r})
endforeach()
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_zblat2_${sel} PROGRAM xblat2z
    INPUT zblat2_level2.in ROUTINES ${ZL2_FORTRAN} MIN_PASS 34 ENV ${env})
  tesmira_refprog_test(NAME refprog_zcblat2_${sel} PROGRAM xzcblat2
    INPUT zcblat2_level2.in ROUTINES ${ZL2_CBLAS} MIN_PASS 51 ENV ${env})
endforeach()
