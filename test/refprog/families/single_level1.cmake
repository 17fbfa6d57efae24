# Level 1, single precision: the Fortran-style and the CBLAS program (no
# input file), under the default selection, each target with single
# Level-1 kernels, and with eight threads configured. The CBLAS program also
# calls cblas_scasum and cblas_scnrm2, which come from the reference library
# until the single-complex kernels exist.
foreach(sel default Haswell Zen threads)
  if(sel STREQUAL "default")
    set(env "")
  elseif(sel STREQUAL "threads")
    set(env TESMIRA_NUM_THREADS=8)
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_sblat1_${sel} PROGRAM xblat1s
    ROUTINES sasum_ saxpy_ scopy_ sdot_ snrm2_ srot_ srotg_ srotm_ srotmg_
             sscal_ sdsdot_ sswap_ isamax_
    MIN_PASS 13 ENV ${env})
  tesmira_refprog_test(NAME refprog_scblat1_${sel} PROGRAM xscblat1
    ROUTINES cblas_sasum cblas_saxpy cblas_scopy cblas_sdot cblas_snrm2
             cblas_srot cblas_srotg cblas_sscal cblas_sswap cblas_isamax
    MIN_PASS 10 ENV ${env})
endforeach()
