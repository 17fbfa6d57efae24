# Level 2, single precision: general (SGEMV, SGBMV, SGER), symmetric
# (SSYMV, SSBMV, SSPMV, SSYR, SSPR, SSYR2, SSPR2) and triangular (STRMV,
# STBMV, STPMV, STRSV, STBSV, STPSV) matrices, Fortran-style and CBLAS
# program (both layouts), error exits on, under the default selection, each
# target with single Level-2 kernels, and with eight threads configured.
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_sblat2_general_${sel} PROGRAM xblat2s
    INPUT sblat2_general.in ROUTINES sgemv_ sgbmv_ sger_ MIN_PASS 6 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat2_general_${sel} PROGRAM xscblat2
    INPUT scblat2_general.in ROUTINES cblas_sgemv cblas_sgbmv cblas_sger
    MIN_PASS 9 ENV ${env})
  tesmira_refprog_test(NAME refprog_sblat2_symmetric_${sel} PROGRAM xblat2s
    INPUT sblat2_symmetric.in
    ROUTINES ssymv_ ssbmv_ sspmv_ ssyr_ sspr_ ssyr2_ sspr2_
    MIN_PASS 14 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat2_symmetric_${sel} PROGRAM xscblat2
    INPUT scblat2_symmetric.in
    ROUTINES cblas_ssymv cblas_ssbmv cblas_sspmv cblas_ssyr cblas_sspr
             cblas_ssyr2 cblas_sspr2
    MIN_PASS 21 ENV ${env})
  tesmira_refprog_test(NAME refprog_sblat2_triangular_${sel} PROGRAM xblat2s
    INPUT sblat2_triangular.in
    ROUTINES strmv_ stbmv_ stpmv_ strsv_ stbsv_ stpsv_ MIN_PASS 12 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat2_triangular_${sel} PROGRAM xscblat2
    INPUT scblat2_triangular.in
    ROUTINES cblas_strmv cblas_stbmv cblas_stpmv cblas_strsv cblas_stbsv cblas_stpsv
    MIN_PASS 18 ENV ${env})
endforeach()
