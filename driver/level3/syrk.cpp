// The serial and threaded rank-k and rank-2k drivers, ssyrk_UN ...
// zher2k_LC and ssyrk_thread_UN ... zherk_thread_LC, from the templates of
// syrk_driver.h and syrk_thread.h.
#include "driver/level3/syrk.h"

#include "driver/level3/syrk_driver.h"
#include "driver/level3/syrk_thread.h"

using namespace tesmira;

// Expands to three functions per variant: (c, UC, true, true, true, herk, her2k) gives cherk_UC,
// cher2k_UC and cherk_thread_UC. The threaded one takes its serial twin's address as a template
// argument, so both must share a variant and signature.
#define TT_RK_DEF(p, v, up, tr, herm, rk, r2k)                              \
  TESMIRA_API int p##rk##_##v TESMIRA_DRIVER_PARAMS {                       \
    return level3::syrk_driver<prec_##p, up, tr, herm>(                     \
        args, range_m, range_n, pack_a, pack_b, part_index);                \
  }                                                                         \
  TESMIRA_API int p##r2k##_##v TESMIRA_DRIVER_PARAMS {                      \
    return level3::syr2k_driver<prec_##p, up, tr, herm>(                    \
        args, range_m, range_n, pack_a, pack_b, part_index);                \
  }                                                                         \
  TESMIRA_API int p##rk##_thread_##v TESMIRA_DRIVER_PARAMS {                \
    return level3::syrk_thread_driver<prec_##p, up, tr, herm,               \
                                      &p##rk##_##v>(                        \
        args, range_m, range_n, pack_a, pack_b, part_index);                \
  }
#define TT_RK_DEF_S(p, v, up, tr) TT_RK_DEF(p, v, up, tr, false, syrk, syr2k)
// Only complex precisions may come here: with herm true, rank_beta zeroes element [1] of each
// diagonal entry it scales, which in real data would be a neighbouring entry.
#define TT_RK_DEF_H(p, v, up, tr) TT_RK_DEF(p, v, up, tr, true, herk, her2k)
// Adapts the one-argument precision lists to the variant list, which also needs the precision
// letter.
#define TT_RK_DEF_S_P(p) TESMIRA_SYRK_VARIANTS(TT_RK_DEF_S, p)
#define TT_RK_DEF_H_P(p) TESMIRA_HERK_VARIANTS(TT_RK_DEF_H, p)
// Four precisions times four variants yield 48 functions here.
TESMIRA_SYRK_PRECISIONS(TT_RK_DEF_S_P)
TESMIRA_HERK_PRECISIONS(TT_RK_DEF_H_P)
