# Level 3, complex: GEMM, HEMM and SYMM in both complex precisions, the
# rank-k and rank-2k updates (HERK, SYRK, HER2K, SYR2K) in both as well;
# Fortran-style and CBLAS (both layouts), error exits on, under the default
# selection, each target with complex Level-3 kernels, and with eight
# threads (sizes to 48: the threaded complex drivers start at a measure of
# 32768, 2 m m n for SYMM/HEMM, m n k for GEMM; the block edges are covered
# by the unit and ABI tests).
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
  foreach(p c z)
    tesmira_refprog_test(NAME refprog_${p}blat3_gemm_symm_${sel} PROGRAM xblat3${p}
      INPUT ${p}blat3_gemm_symm${suffix}.in ROUTINES ${p}gemm_ ${p}hemm_ ${p}symm_
      MIN_PASS 6 ENV ${env})
    tesmira_refprog_test(NAME refprog_${p}cblat3_gemm_symm_${sel} PROGRAM x${p}cblat3
      INPUT ${p}cblat3_gemm_symm${suffix}.in
      ROUTINES cblas_${p}gemm cblas_${p}hemm cblas_${p}symm MIN_PASS 9 ENV ${env})
  endforeach()
  foreach(p c z)
    tesmira_refprog_test(NAME refprog_${p}blat3_syrk_${sel} PROGRAM xblat3${p}
      INPUT ${p}blat3_syrk${suffix}.in ROUTINES ${p}herk_ ${p}syrk_ ${p}her2k_ ${p}syr2k_
      MIN_PASS 8 ENV ${env})
    tesmira_refprog_test(NAME refprog_${p}cblat3_syrk_${sel} PROGRAM x${p}cblat3
      INPUT ${p}cblat3_syrk${suffix}.in
      ROUTINES cblas_${p}herk cblas_${p}syrk cblas_${p}her2k cblas_${p}syr2k MIN_PASS 12
      ENV ${env})
  endforeach()
endforeach()
