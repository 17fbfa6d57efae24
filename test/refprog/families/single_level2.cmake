# Level 2, single precision: the rank-1 update, Fortran-style and CBLAS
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
  tesmira_refprog_test(NAME refprog_sblat2_ger_${sel} PROGRAM xblat2s
    INPUT sblat2_ger.in ROUTINES sger_ MIN_PASS 2 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat2_ger_${sel} PROGRAM xscblat2
    INPUT scblat2_ger.in ROUTINES cblas_sger MIN_PASS 3 ENV ${env})
endforeach()
