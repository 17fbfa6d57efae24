# Level 3, rank-k and rank-2k updates (DSYRK, DSYR2K): the Fortran-style and
# the CBLAS program (both layouts), error exits on, under the default
# selection, each target with double-precision kernels, and with eight
# threads configured (the larger rank-2k updates then run on column slices
# in parallel).
foreach(sel ${REFPROG_D_SELECTIONS} threads)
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
  tesmira_refprog_test(NAME refprog_dblat3_syrk_${sel} PROGRAM xblat3d
    INPUT dblat3_syrk${suffix}.in ROUTINES dsyrk_ dsyr2k_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat3_syrk_${sel} PROGRAM xdcblat3
    INPUT dcblat3_syrk${suffix}.in ROUTINES cblas_dsyrk cblas_dsyr2k MIN_PASS 6
    ENV ${env})
endforeach()
