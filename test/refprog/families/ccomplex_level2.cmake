# Level 2, single complex: general (GEMV, GBMV, GERC, GERU), Hermitian (HEMV,
# HBMV, HPMV, HER, HPR, HER2, HPR2) and triangular (TRMV, TBMV, TPMV, TRSV,
# TBSV, TPSV) sections of the Fortran-style and the CBLAS program (both
# layouts), error exits on, under the default selection, each target with
# single-complex Level-2 kernels, and with eight threads configured. Each
# routine passes its error exits and its computational tests (CBLAS: in
# both layouts). The single selections run on one thread: complex products
# of 65 x 65 already split among threads, and every thread of every
# parallel test process would spin for them; the threaded drivers run in
# the eight-thread pass.
set(CL2_general cgemv_ cgbmv_ cgerc_ cgeru_)
set(CL2_hermitian chemv_ chbmv_ chpmv_ cher_ chpr_ cher2_ chpr2_)
set(CL2_triangular ctrmv_ ctbmv_ ctpmv_ ctrsv_ ctbsv_ ctpsv_)
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env TESMIRA_NUM_THREADS=1)
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel} TESMIRA_NUM_THREADS=1)
  endif()
  foreach(group general hermitian triangular)
    set(fortran ${CL2_${group}})
    list(TRANSFORM fortran REPLACE "_$" "" OUTPUT_VARIABLE cblas)
    list(TRANSFORM cblas PREPEND "cblas_")
    list(LENGTH fortran count)
    math(EXPR fortran_passes "2 * ${count}")
    math(EXPR cblas_passes "3 * ${count}")
    tesmira_refprog_test(NAME refprog_cblat2_${group}_${sel} PROGRAM xblat2c
      INPUT cblat2_${group}.in ROUTINES ${fortran} MIN_PASS ${fortran_passes}
      ENV ${env})
    tesmira_refprog_test(NAME refprog_ccblat2_${group}_${sel} PROGRAM xccblat2
      INPUT ccblat2_${group}.in ROUTINES ${cblas} MIN_PASS ${cblas_passes}
      ENV ${env})
  endforeach()
endforeach()
