# The reference test programs run against the library, each with our own
# input file, once with the default target selection and once forced onto
# each target whose kernels for the program's precision are built. Each
# family adds its programs here.

# Selections of the double-precision programs: the default and the targets
# with double-precision kernels (TESMIRA_CORETYPE names).
set(REFPROG_D_SELECTIONS default Haswell Zen SkylakeX Cooperlake)

# Level 3: GEMM and SYMM (Fortran-style and CBLAS, both layouts), error
# exits included.
foreach(sel ${REFPROG_D_SELECTIONS})
  if(sel STREQUAL "default")
    set(env "")
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat3_gemm_symm_${sel} PROGRAM xblat3d
    INPUT dblat3_gemm_symm.in ROUTINES dgemm_ dsymm_ MIN_PASS 4 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat3_gemm_symm_${sel} PROGRAM xdcblat3
    INPUT dcblat3_gemm_symm.in ROUTINES cblas_dgemm cblas_dsymm MIN_PASS 6
    ENV ${env})
endforeach()

# Level 1, double precision: every routine of both programs is ours (the
# CBLAS program also calls cblas_dzasum and cblas_dznrm2).
foreach(sel ${REFPROG_D_SELECTIONS})
  if(sel STREQUAL "default")
    set(env "")
  else()
    set(env TESMIRA_CORETYPE=${sel})
  endif()
  tesmira_refprog_test(NAME refprog_dblat1_${sel} PROGRAM xblat1d
    ROUTINES dasum_ daxpy_ dcopy_ ddot_ dnrm2_ drot_ drotg_ drotm_ drotmg_
             dscal_ dsdot_ dswap_ idamax_
    MIN_PASS 13 ENV ${env})
  tesmira_refprog_test(NAME refprog_dcblat1_${sel} PROGRAM xdcblat1
    ROUTINES cblas_dasum cblas_daxpy cblas_dcopy cblas_ddot cblas_dnrm2
             cblas_drot cblas_drotg cblas_dscal cblas_dswap cblas_idamax
             cblas_dzasum cblas_dznrm2
    MIN_PASS 10 ENV ${env})
endforeach()

# The same sections with eight threads configured: the larger symmetric
# products run on the threaded SYMM drivers (the programs' largest GEMM,
# 65 x 65 x 65, stays below the size that GEMM splits).
tesmira_refprog_test(NAME refprog_dblat3_gemm_symm_threads PROGRAM xblat3d
  INPUT dblat3_gemm_symm_threads.in ROUTINES dgemm_ dsymm_ MIN_PASS 4
  ENV TESMIRA_NUM_THREADS=8)
tesmira_refprog_test(NAME refprog_dcblat3_gemm_symm_threads PROGRAM xdcblat3
  INPUT dcblat3_gemm_symm_threads.in ROUTINES cblas_dgemm cblas_dsymm MIN_PASS 6
  ENV TESMIRA_NUM_THREADS=8)

# Each further routine family keeps its reference-program runs in a file of
# its own under families/, so that families can be added independently.
file(GLOB REFPROG_FAMILY_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/families/*.cmake)
list(SORT REFPROG_FAMILY_FILES)
foreach(family ${REFPROG_FAMILY_FILES})
  include(${family})
endforeach()
