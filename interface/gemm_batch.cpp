// Exported batched GEMM entry points cblas_?gemm_batch for the precisions
// whose kernels are built (the same list rule as the GEMM entry points).
#include "include/public/cblas.h"
#include "interface/gemm_batch_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEMM_BATCH_REAL_ENTRIES(X) X(d, double) X(s, float)
// T must be the real type of the matching prec_ type: the casts in the complex macro go to T, and
// the call compiles only if that is what the template expects.
#define TESMIRA_GEMM_BATCH_COMPLEX_ENTRIES(X) X(z, double) X(c, float)

// Options, sizes, leading dimensions and scalars have one element per group, while a_array,
// b_array and c_array have one per matrix, running on across groups. With group_size {2, 3}, the
// second group uses alpha_array[1] and the matrix pointers at 2 to 4. The records point into the
// scalar arrays, so nothing is copied here.
#define TT_GEMM_BATCH_REAL(p, T)                                              \
  TESMIRA_API void cblas_##p##gemm_batch(                                     \
      CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE* transa_array,               \
      const CBLAS_TRANSPOSE* transb_array, const int* m_array,                \
      const int* n_array, const int* k_array, const T* alpha_array,           \
      const T** a_array, const int* lda_array, const T** b_array,             \
      const int* ldb_array, const T* beta_array, T** c_array,                 \
      const int* ldc_array, int group_count, const int* group_size) {         \
    gemm_batch_cblas<prec_##p>(                                               \
        layout, transa_array, transb_array, m_array, n_array,                 \
        k_array, alpha_array, a_array, lda_array, b_array, ldb_array,         \
        beta_array, c_array, ldc_array, group_count, group_size);             \
  }

// alpha_array and beta_array are packed pairs, not arrays of pointers: group 3 has its parts at T
// elements 6 and 7. The matrix arrays do hold pointers, and static_cast cannot turn void** into T*
// const*, hence reinterpret_cast; it relies on both pointer types having the same representation.
#define TT_GEMM_BATCH_COMPLEX(p, T)                                           \
  TESMIRA_API void cblas_##p##gemm_batch(                                     \
      CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE* transa_array,               \
      const CBLAS_TRANSPOSE* transb_array, const int* m_array,                \
      const int* n_array, const int* k_array, const void* alpha_array,        \
      const void** a_array, const int* lda_array, const void** b_array,       \
      const int* ldb_array, const void* beta_array, void** c_array,           \
      const int* ldc_array, int group_count, const int* group_size) {         \
    gemm_batch_cblas<prec_##p>(                                               \
        layout, transa_array, transb_array, m_array, n_array,                 \
        k_array, static_cast<const T*>(alpha_array),                          \
        reinterpret_cast<const T* const*>(a_array), lda_array,                \
        reinterpret_cast<const T* const*>(b_array), ldb_array,                \
        static_cast<const T*>(beta_array),                                    \
        reinterpret_cast<T* const*>(c_array), ldc_array, group_count,         \
        group_size);                                                          \
  }

// Trans is deduced as CBLAS_TRANSPOSE, so the option arrays are read in place and each value
// becomes an int only when its group is decoded.
TESMIRA_GEMM_BATCH_REAL_ENTRIES(TT_GEMM_BATCH_REAL)
TESMIRA_GEMM_BATCH_COMPLEX_ENTRIES(TT_GEMM_BATCH_COMPLEX)
