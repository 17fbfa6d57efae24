# Level 3, both complex precisions: TRMM and TRSM (Fortran-style and CBLAS,
# both layouts), error exits on, under the default selection, each target
# with complex Level-3 kernels, and with eight threads.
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
  foreach(p z c)
    tesmira_refprog_test(NAME refprog_${p}blat3_trsm_trmm_${sel} PROGRAM xblat3${p}
      INPUT ${p}blat3_trsm_trmm${suffix}.in ROUTINES ${p}trmm_ ${p}trsm_ MIN_PASS 4
      ENV ${env})
    tesmira_refprog_test(NAME refprog_${p}cblat3_trsm_trmm_${sel} PROGRAM x${p}cblat3
      INPUT ${p}cblat3_trsm_trmm${suffix}.in ROUTINES cblas_${p}trmm cblas_${p}trsm
      MIN_PASS 6 ENV ${env})
  endforeach()
endforeach()
