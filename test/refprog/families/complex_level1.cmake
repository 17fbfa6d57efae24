# Level 1, single and double complex: the Fortran-style and the CBLAS program
# of each (no input file), under the default selection, each target with
# complex Level-1 kernels, and with eight threads configured. r is the
# prefix of the real results (sc, dz), s of the real-factor scaling (cs, zd).
foreach(prec "c;sc;cs;xccblat1" "z;dz;zd;xzcblat1")
  list(GET prec 0 p)
  list(GET prec 1 r)
  list(GET prec 2 s)
  list(GET prec 3 cprog)
  foreach(sel default Haswell Zen threads)
    if(sel STREQUAL "default")
      set(env "")
    elseif(sel STREQUAL "threads")
      set(env TESMIRA_NUM_THREADS=8)
    else()
      set(env TESMIRA_CORETYPE=${sel})
    endif()
    tesmira_refprog_test(NAME refprog_${p}blat1_${sel} PROGRAM xblat1${p}
      ROUTINES ${p}dotc_ ${p}dotu_ ${p}axpy_ ${p}copy_ ${p}swap_ ${r}nrm2_
               ${r}asum_ ${p}scal_ ${s}scal_ i${p}amax_
      MIN_PASS 10 ENV ${env})
    tesmira_refprog_test(NAME refprog_${p}cblat1_${sel} PROGRAM ${cprog}
      ROUTINES cblas_${p}dotc_sub cblas_${p}dotu_sub cblas_${p}axpy
               cblas_${p}copy cblas_${p}swap cblas_${r}nrm2 cblas_${r}asum
               cblas_${p}scal cblas_${s}scal cblas_i${p}amax
      MIN_PASS 10 ENV ${env})
  endforeach()
endforeach()
