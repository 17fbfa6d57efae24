// The 3M drivers of both complex precisions from one loop nest and one
// threaded template: ?gemm3m_XY and ?gemm3m_thread_XY (32 each),
// ?symm3m_SU, ?hemm3m_SU and their threaded twins (16 each).
#include "driver/level3/gemm3m_thread.h"
#include "driver/level3/level3_3m.h"

using namespace tesmira;

// The operation class is variadic because the preprocessor splits its template arguments at their
// commas; __VA_ARGS__ joins them again. The serial function comes first, since the threaded one
// takes its address as a template argument and runs it on slices, or whole for small C.
#define TT_L3_DEF_3M(p, fam, v, ...)                                          \
  TESMIRA_API int p##fam##_##v TESMIRA_DRIVER_PARAMS {                        \
    (void)part_index;                                                         \
    return level3::gemm3m_loop<p3m<prec_##p>, __VA_ARGS__>(                   \
        args, range_m, range_n, pack_a, pack_b);                              \
  }                                                                           \
  TESMIRA_API int p##fam##_thread_##v TESMIRA_DRIVER_PARAMS {                 \
    (void)part_index;                                                         \
    return level3::gemm3m_thread<p3m<prec_##p>, __VA_ARGS__, &p##fam##_##v>(  \
        args, range_m, range_n, pack_a, pack_b);                              \
  }
// Codes of 2 and above conjugate and odd codes transpose, so ta = 3 does both to A.
#define TT_L3_DEF_GEMM3M(p, v, ta, tb) \
  TT_L3_DEF_3M(p, gemm3m, v, level3::gemm3m_op<p3m<prec_##p>, ta, tb>)
// Only the last flag differs: it selects the Hermitian copies, while weights and alpha stay those
// of the plain product.
#define TT_L3_DEF_SYMM3M(p, v, s, u)                                         \
  TT_L3_DEF_3M(p, symm3m, v, level3::symm3m_op<p3m<prec_##p>, s, u, false>)  \
  TT_L3_DEF_3M(p, hemm3m, v, level3::symm3m_op<p3m<prec_##p>, s, u, true>)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM3M, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DEF_GEMM3M, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM3M, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DEF_SYMM3M, z)
