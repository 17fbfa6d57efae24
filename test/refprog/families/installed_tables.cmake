# The programs of every routine family (Level 1, 2 and 3, Fortran-style and
# CBLAS, error exits on), once with one thread and once with two, on tables
# whose set is new, selected by name: SANDYBRIDGE's and NEHALEM's in all four
# precisions, the AVX-512 tables' in single precision and both complex ones.
# A table that the processor's selection refuses or that no selection
# reaches yet is run the same way installed directly (TESMIRA_TEST_TABLE=
# <TARGET>, read by the stand-in libblas.so.3 of these runs).
#
# Each row: name, program, input file (- for none), least passes, routines.
set(REFPROG_D_PROGRAMS
  "dblat1|xblat1d|-|13|dasum_ daxpy_ dcopy_ ddot_ dnrm2_ drot_ drotg_ drotm_ drotmg_ dscal_ dsdot_ dswap_ idamax_"
  "dcblat1|xdcblat1|-|10|cblas_dasum cblas_daxpy cblas_dcopy cblas_ddot cblas_dnrm2 cblas_drot cblas_drotg cblas_dscal cblas_dswap cblas_idamax"
  "dblat2_general|xblat2d|dblat2_general.in|6|dgemv_ dgbmv_ dger_"
  "dcblat2_general|xdcblat2|dcblat2_general.in|9|cblas_dgemv cblas_dgbmv cblas_dger"
  "dblat2_symmetric|xblat2d|dblat2_symmetric.in|14|dsymv_ dsbmv_ dspmv_ dsyr_ dspr_ dsyr2_ dspr2_"
  "dcblat2_symmetric|xdcblat2|dcblat2_symmetric.in|21|cblas_dsymv cblas_dsbmv cblas_dspmv cblas_dsyr cblas_dspr cblas_dsyr2 cblas_dspr2"
  "dblat2_triangular|xblat2d|dblat2_triangular.in|12|dtrmv_ dtbmv_ dtpmv_ dtrsv_ dtbsv_ dtpsv_"
  "dcblat2_triangular|xdcblat2|dcblat2_triangular.in|18|cblas_dtrmv cblas_dtbmv cblas_dtpmv cblas_dtrsv cblas_dtbsv cblas_dtpsv"
  "dblat3_gemm_symm|xblat3d|dblat3_gemm_symm.in|4|dgemm_ dsymm_"
  "dcblat3_gemm_symm|xdcblat3|dcblat3_gemm_symm.in|6|cblas_dgemm cblas_dsymm"
  "dblat3_syrk|xblat3d|dblat3_syrk.in|4|dsyrk_ dsyr2k_"
  "dcblat3_syrk|xdcblat3|dcblat3_syrk.in|6|cblas_dsyrk cblas_dsyr2k"
  "dblat3_trsm_trmm|xblat3d|dblat3_trsm_trmm.in|4|dtrmm_ dtrsm_"
  "dcblat3_trsm_trmm|xdcblat3|dcblat3_trsm_trmm.in|6|cblas_dtrmm cblas_dtrsm")
set(REFPROG_S_PROGRAMS
  "sblat1|xblat1s|-|13|sasum_ saxpy_ scopy_ sdot_ snrm2_ srot_ srotg_ srotm_ srotmg_ sscal_ sdsdot_ sswap_ isamax_"
  "scblat1|xscblat1|-|10|cblas_sasum cblas_saxpy cblas_scopy cblas_sdot cblas_snrm2 cblas_srot cblas_srotg cblas_sscal cblas_sswap cblas_isamax"
  "sblat2_general|xblat2s|sblat2_general.in|6|sgemv_ sgbmv_ sger_"
  "scblat2_general|xscblat2|scblat2_general.in|9|cblas_sgemv cblas_sgbmv cblas_sger"
  "sblat2_symmetric|xblat2s|sblat2_symmetric.in|14|ssymv_ ssbmv_ sspmv_ ssyr_ sspr_ ssyr2_ sspr2_"
  "scblat2_symmetric|xscblat2|scblat2_symmetric.in|21|cblas_ssymv cblas_ssbmv cblas_sspmv cblas_ssyr cblas_sspr cblas_ssyr2 cblas_sspr2"
  "sblat2_triangular|xblat2s|sblat2_triangular.in|12|strmv_ stbmv_ stpmv_ strsv_ stbsv_ stpsv_"
  "scblat2_triangular|xscblat2|scblat2_triangular.in|18|cblas_strmv cblas_stbmv cblas_stpmv cblas_strsv cblas_stbsv cblas_stpsv"
  "sblat3_gemm_symm|xblat3s|sblat3_gemm_symm.in|4|sgemm_ ssymm_"
  "scblat3_gemm_symm|xscblat3|scblat3_gemm_symm.in|6|cblas_sgemm cblas_ssymm"
  "sblat3_syrk|xblat3s|sblat3_syrk.in|4|ssyrk_ ssyr2k_"
  "scblat3_syrk|xscblat3|scblat3_syrk.in|6|cblas_ssyrk cblas_ssyr2k"
  "sblat3_trsm_trmm|xblat3s|sblat3_trsm_trmm.in|4|strmm_ strsm_"
  "scblat3_trsm_trmm|xscblat3|scblat3_trsm_trmm.in|6|cblas_strmm cblas_strsm")

set(REFPROG_C_PROGRAMS
  "cblat1|xblat1c|-|10|cdotc_ cdotu_ caxpy_ ccopy_ cswap_ scnrm2_ scasum_ cscal_ csscal_ icamax_"
  "ccblat1|xccblat1|-|10|cblas_cdotc_sub cblas_cdotu_sub cblas_caxpy cblas_ccopy cblas_cswap cblas_scnrm2 cblas_scasum cblas_cscal cblas_csscal cblas_icamax"
  "cblat2_general|xblat2c|cblat2_general.in|8|cgemv_ cgbmv_ cgerc_ cgeru_"
  "ccblat2_general|xccblat2|ccblat2_general.in|12|cblas_cgemv cblas_cgbmv cblas_cgerc cblas_cgeru"
  "cblat2_hermitian|xblat2c|cblat2_hermitian.in|14|chemv_ chbmv_ chpmv_ cher_ chpr_ cher2_ chpr2_"
  "ccblat2_hermitian|xccblat2|ccblat2_hermitian.in|21|cblas_chemv cblas_chbmv cblas_chpmv cblas_cher cblas_chpr cblas_cher2 cblas_chpr2"
  "cblat2_triangular|xblat2c|cblat2_triangular.in|12|ctrmv_ ctbmv_ ctpmv_ ctrsv_ ctbsv_ ctpsv_"
  "ccblat2_triangular|xccblat2|ccblat2_triangular.in|18|cblas_ctrmv cblas_ctbmv cblas_ctpmv cblas_ctrsv cblas_ctbsv cblas_ctpsv"
  "cblat3_gemm_symm|xblat3c|cblat3_gemm_symm.in|6|cgemm_ chemm_ csymm_"
  "ccblat3_gemm_symm|xccblat3|ccblat3_gemm_symm.in|9|cblas_cgemm cblas_chemm cblas_csymm"
  "cblat3_syrk|xblat3c|cblat3_syrk.in|8|cherk_ csyrk_ cher2k_ csyr2k_"
  "ccblat3_syrk|xccblat3|ccblat3_syrk.in|12|cblas_cherk cblas_csyrk cblas_cher2k cblas_csyr2k"
  "cblat3_trsm_trmm|xblat3c|cblat3_trsm_trmm.in|4|ctrmm_ ctrsm_"
  "ccblat3_trsm_trmm|xccblat3|ccblat3_trsm_trmm.in|6|cblas_ctrmm cblas_ctrsm")
set(REFPROG_Z_PROGRAMS
  "zblat1|xblat1z|-|10|zdotc_ zdotu_ zaxpy_ zcopy_ zswap_ dznrm2_ dzasum_ zscal_ zdscal_ izamax_"
  "zcblat1|xzcblat1|-|10|cblas_zdotc_sub cblas_zdotu_sub cblas_zaxpy cblas_zcopy cblas_zswap cblas_dznrm2 cblas_dzasum cblas_zscal cblas_zdscal cblas_izamax"
  "zblat2|xblat2z|zblat2_level2.in|34|zgemv_ zgbmv_ zhemv_ zhbmv_ zhpmv_ ztrmv_ ztbmv_ ztpmv_ ztrsv_ ztbsv_ ztpsv_ zgerc_ zgeru_ zher_ zhpr_ zher2_ zhpr2_"
  "zcblat2|xzcblat2|zcblat2_level2.in|51|cblas_zgemv cblas_zgbmv cblas_zhemv cblas_zhbmv cblas_zhpmv cblas_ztrmv cblas_ztbmv cblas_ztpmv cblas_ztrsv cblas_ztbsv cblas_ztpsv cblas_zgerc cblas_zgeru cblas_zher cblas_zhpr cblas_zher2 cblas_zhpr2"
  "zblat3_gemm_symm|xblat3z|zblat3_gemm_symm.in|6|zgemm_ zhemm_ zsymm_"
  "zcblat3_gemm_symm|xzcblat3|zcblat3_gemm_symm.in|9|cblas_zgemm cblas_zhemm cblas_zsymm"
  "zblat3_syrk|xblat3z|zblat3_syrk.in|8|zherk_ zsyrk_ zher2k_ zsyr2k_"
  "zcblat3_syrk|xzcblat3|zcblat3_syrk.in|12|cblas_zherk cblas_zsyrk cblas_zher2k cblas_zsyr2k"
  "zblat3_trsm_trmm|xblat3z|zblat3_trsm_trmm.in|4|ztrmm_ ztrsm_"
  "zcblat3_trsm_trmm|xzcblat3|zcblat3_trsm_trmm.in|6|cblas_ztrmm cblas_ztrsm")

# tesmira_refprog_rows(<tag> <setting> <row>...): each row's program with
# the environment setting (a table installed directly, or a selection by
# name), with one and with two threads, as refprog_<name>_<tag>_t<threads>.
function(tesmira_refprog_rows tag setting)
  foreach(row ${ARGN})
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 name)
    list(GET f 1 program)
    list(GET f 2 input)
    list(GET f 3 min_pass)
    list(GET f 4 routines)
    string(REPLACE " " ";" routines "${routines}")
    set(input_args)
    if(NOT input STREQUAL "-")
      set(input_args INPUT ${input})
    endif()
    foreach(threads 1 2)
      tesmira_refprog_test(NAME refprog_${name}_${tag}_t${threads} PROGRAM ${program}
        ${input_args} ROUTINES ${routines} MIN_PASS ${min_pass}
        ENV ${setting} TESMIRA_NUM_THREADS=${threads})
    endforeach()
  endforeach()
endfunction()

foreach(sel Sandybridge Nehalem)
  tesmira_refprog_rows(${sel} TESMIRA_CORETYPE=${sel} ${REFPROG_D_PROGRAMS}
    ${REFPROG_S_PROGRAMS} ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
endforeach()
# BULLDOZER's table, on the emulation build where the processor lacks FMA4
# (test/emulation.cmake).
tesmira_refprog_rows(table_BULLDOZER TESMIRA_TEST_TABLE=BULLDOZER ${REFPROG_D_PROGRAMS}
  ${REFPROG_S_PROGRAMS} ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
# PILEDRIVER's table, likewise.
tesmira_refprog_rows(table_PILEDRIVER TESMIRA_TEST_TABLE=PILEDRIVER ${REFPROG_D_PROGRAMS}
  ${REFPROG_S_PROGRAMS} ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
# PRESCOTT's table in all four precisions, selected by name: the whole
# reference suite as a processor reporting SSE2 and SSE3 alone runs it (the
# table every fallback chain ends on).
tesmira_refprog_rows(Prescott TESMIRA_CORETYPE=Prescott ${REFPROG_D_PROGRAMS} ${REFPROG_S_PROGRAMS}
  ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
# BARCELONA's table, selected by name (the processor runs its SSE4a, MMX
# and AMD prefetch code): the programs of the precisions it builds.
tesmira_refprog_rows(Barcelona TESMIRA_CORETYPE=Barcelona ${REFPROG_D_PROGRAMS}
  ${REFPROG_S_PROGRAMS} ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
# CORE2's table, selected by name: the precisions of its own sets.
tesmira_refprog_rows(Core2 TESMIRA_CORETYPE=Core2 ${REFPROG_D_PROGRAMS} ${REFPROG_S_PROGRAMS}
  ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
# STEAMROLLER's and EXCAVATOR's tables, selected by name, on the emulation
# build where the processor lacks FMA4.
foreach(sel Steamroller Excavator)
  tesmira_refprog_rows(${sel} TESMIRA_CORETYPE=${sel} ${REFPROG_D_PROGRAMS} ${REFPROG_S_PROGRAMS}
    ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
endforeach()

# The single and complex programs on the AVX-512 tables: selected by name,
# and SAPPHIRERAPIDS, which a processor without its AMX units never
# selects, installed directly.
foreach(sel SkylakeX Cooperlake)
  tesmira_refprog_rows(${sel} TESMIRA_CORETYPE=${sel} ${REFPROG_S_PROGRAMS} ${REFPROG_C_PROGRAMS}
    ${REFPROG_Z_PROGRAMS})
endforeach()
tesmira_refprog_rows(table_SAPPHIRERAPIDS TESMIRA_TEST_TABLE=SAPPHIRERAPIDS ${REFPROG_S_PROGRAMS}
  ${REFPROG_C_PROGRAMS} ${REFPROG_Z_PROGRAMS})
