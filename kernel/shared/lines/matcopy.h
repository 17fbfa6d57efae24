// Line families of the matrix copy, transpose and add kernels and of the
// packing copies nothing in the library calls (negating, row-interchange):
// K(slot, family, scalar type, kernel) lines over a slot prefix p, scalar
// type T and the panel widths, inner M and outer N, composed by the kernel
// sets (kernel/<SET>/kernels.h).
#pragma once

// Real matrix copy, transpose and add (kernel/shared/matcopy.h, geadd.h),
// the add through the p scal and axpby slots of the current table.
#define LINES_MATCOPY_ADD(K, p, T) LINES_MATCOPY_ADD_RT(K, p, T, omatcopy_rt<T>)
// ... with the row-major transposing copy RT.
#define LINES_MATCOPY_ADD_RT(K, p, T, RT)                                 \
  K(p##omatcopy_k_cn, omatcopy, T, omatcopy_cn<T>)                       \
  K(p##omatcopy_k_ct, omatcopy, T, omatcopy_ct<T>)                       \
  K(p##omatcopy_k_rn, omatcopy, T, omatcopy_rn<T>)                       \
  K(p##omatcopy_k_rt, omatcopy, T, RT)                                   \
  K(p##imatcopy_k_cn, imatcopy, T, imatcopy_cn<T>)                       \
  K(p##imatcopy_k_ct, imatcopy, T, imatcopy_ct<T>)                       \
  K(p##imatcopy_k_rn, imatcopy, T, imatcopy_rn<T>)                       \
  K(p##imatcopy_k_rt, imatcopy, T, imatcopy_rt<T>)                       \
  K(p##geadd_k, geadd, T,                                                \
    geadd<T, &::tesmira::target_table::p##scal_k,                        \
          &::tesmira::target_table::p##axpby_k>)
// ... with the negating copy at width M and the row-interchange copy at
// width N, one row at a time (kernel/shared/gemm_copy.h, laswp_ncopy.h).
#define LINES_MATCOPY(K, p, T, M, N) LINES_MATCOPY_RT(K, p, T, M, N, omatcopy_rt<T>)
// ... with the row-major transposing copy RT.
#define LINES_MATCOPY_RT(K, p, T, M, N, RT)                              \
  LINES_MATCOPY_ADD_RT(K, p, T, RT)                                      \
  K(p##neg_tcopy, gcopy, T, neg_tcopy<M, T>)                             \
  K(p##laswp_ncopy, laswp, T, laswp_ncopy<N, T>)

// The negating copy at width M and the row-interchange copy at width N,
// rows two at a time.
#define LINES_NEG_LASWP_PAIRS(K, p, T, M, N)       \
  K(p##neg_tcopy, gcopy, T, neg_tcopy<M, T>)       \
  K(p##laswp_ncopy, laswp, T, (laswp_ncopy_pairs<T, N>))
// LINES_MATCOPY with the row-interchange copy taking the rows two at a time.
#define LINES_MATCOPY_PAIRS(K, p, T, M, N) \
  LINES_MATCOPY_ADD(K, p, T) LINES_NEG_LASWP_PAIRS(K, p, T, M, N)

// Complex matrix copy, transpose and add (through the p scal and axpby
// slots of the current table); the negating copy at width M and the
// row-interchange copy at width N, rows two at a time, over pairs of T; F:
// the scaling's products fused (LINES_CMATCOPY: not).
#define LINES_CMATCOPY_F(K, p, T, M, N, F)                                         \
  K(p##omatcopy_k_cn, comatcopy, T, comatcopy<T, false, false, false, F>)          \
  K(p##omatcopy_k_rn, comatcopy, T, comatcopy<T, true, false, false, F>)           \
  K(p##omatcopy_k_ct, comatcopy, T, comatcopy<T, false, true, false, F>)           \
  K(p##omatcopy_k_rt, comatcopy, T, comatcopy<T, true, true, false, F>)            \
  K(p##omatcopy_k_cnc, comatcopy, T, comatcopy<T, false, false, true, F>)          \
  K(p##omatcopy_k_rnc, comatcopy, T, comatcopy<T, true, false, true, F>)           \
  K(p##omatcopy_k_ctc, comatcopy, T, comatcopy<T, false, true, true, F>)           \
  K(p##omatcopy_k_rtc, comatcopy, T, comatcopy<T, true, true, true, F>)            \
  K(p##imatcopy_k_cn, cimatcopy, T, cimatcopy_n<T, false, false, true, F>)         \
  K(p##imatcopy_k_rn, cimatcopy, T, cimatcopy_n<T, true, false, false, F>)         \
  K(p##imatcopy_k_cnc, cimatcopy, T, cimatcopy_n<T, false, true, false, F>)        \
  K(p##imatcopy_k_rnc, cimatcopy, T, cimatcopy_n<T, true, true, false, F>)         \
  K(p##imatcopy_k_ct, cimatcopy, T, cimatcopy_t<T, false, F>)                      \
  K(p##imatcopy_k_rt, cimatcopy, T, cimatcopy_t<T, false, F>)                      \
  K(p##imatcopy_k_ctc, cimatcopy, T, cimatcopy_t<T, true, F>)                      \
  K(p##imatcopy_k_rtc, cimatcopy, T, cimatcopy_t<T, true, F>)                      \
  K(p##geadd_k, cgeadd, T,                                                         \
    cgeadd<T, &::tesmira::target_table::p##scal_k,                                 \
           &::tesmira::target_table::p##axpby_k>)                                  \
  K(p##neg_tcopy, gcopy, T, neg_tcopy<M, T, 2>)                                    \
  K(p##laswp_ncopy, laswp, T, (laswp_ncopy_pairs<T, N, 2>))
#define LINES_CMATCOPY(K, p, T, M, N) LINES_CMATCOPY_F(K, p, T, M, N, false)
