# Level 3, single precision: SGEMM and SSYMM, STRMM and STRSM, SSYRK and
# SSYR2K (Fortran-style and CBLAS, both layouts), error exits on, under the
# default selection, each target with single-precision Level-3 kernels, and
# with eight threads.
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env "")
    set(suffix "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
    set(suffix "_threads")
  else()
    set(env TESMIRA_CORETYPE=${sel})
    set(suffix "")
  endif()
  tesmira_refprog_test(NAME refprog_sblat3_gemm_symm_${sel} PROGRAM xblat3s
    INPUT sblat3_gemm_symm${suffix}.in ROUTINES sgemm_ ssymm_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat3_gemm_symm_${sel} PROGRAM xscblat3
    INPUT scblat3_gemm_symm${suffix}.in ROUTINES cblas_sgemm cblas_ssymm MIN_PASS 6
    ENV ${env})
  tesmira_refprog_test(NAME refprog_sblat3_trsm_trmm_${sel} PROGRAM xblat3s
    INPUT sblat3_trsm_trmm${suffix}.in ROUTINES strmm_ strsm_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat3_trsm_trmm_${sel} PROGRAM xscblat3
    INPUT scblat3_trsm_trmm${suffix}.in ROUTINES cblas_strmm cblas_strsm MIN_PASS 6
    ENV ${env})
  tesmira_refprog_test(NAME refprog_sblat3_syrk_${sel} PROGRAM xblat3s
    INPUT sblat3_syrk${suffix}.in ROUTINES ssyrk_ ssyr2k_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat3_syrk_${sel} PROGRAM xscblat3
    INPUT scblat3_syrk${suffix}.in ROUTINES cblas_ssyrk cblas_ssyr2k MIN_PASS 6
    ENV ${env})
endforeach()
