# Level 1, double complex: the Fortran-style and the CBLAS program (no input
# file), under the default selection, each target with double-complex
# Level-1 kernels, and with eight threads configured.
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_zblat1_${sel} PROGRAM xblat1z
    ROUTINES zdotc_ zdotu_ zaxpy_ zcopy_ zswap_ dznrm2_ dzasum_ zscal_
             zdscal_ izamax_
    MIN_PASS 10 ENV ${env})
  tesmira_refprog_test(NAME refprog_zcblat1_${sel} PROGRAM xzcblat1
    ROUTINES cblas_zdotc_sub cblas_zdotu_sub cblas_zaxpy cblas_zcopy
             cblas_zswap cblas_dznrm2 cblas_dzasum cblas_zscal cblas_zdscal
             cblas_izamax
    MIN_PASS 10 ENV ${env})
endforeach()
