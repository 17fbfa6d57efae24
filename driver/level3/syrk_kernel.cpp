// The thirty-two exported triangle kernels of the rank-k and rank-2k
// updates, ssyrk_kernel_U ... zher2k_kernel_LC, from one template.
#include "driver/level3/syrk_kernel.h"

#include "driver/level3/syrk.h"

#include <unistd.h>

#include <cstdio>

namespace tesmira::level3 {

// Defines the exported triangle kernels as thin wrappers that build an alpha pair and call
// tri_kernel, which does the arithmetic, and supplies the heap scratch that tri_kernel takes when
// a band block outgrows its stack buffer. With u = 16, real double needs 16*16*8 = 2048 bytes and
// stays on the stack, while complex double needs 4096 and comes here. The result is never null,
// and tri_kernel releases it with std::free. On failure stdio is flushed by hand, because _exit
// does not flush it.
void* band_scratch(std::size_t bytes) {
  if (void* p = std::malloc(bytes)) return p;
  std::printf("Tesmira : Program is Terminated. Could not allocate %zu bytes for the "
              "diagonal blocks of a rank-k update.\n",
              bytes);
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace tesmira::level3

using namespace tesmira;

// The rank-k form passes band_flag as 1, but tri_kernel ignores it when Rank2 is false; the
// rank-2k form must forward the caller's flag, or the band would be added in both passes.
#define TT_RK_DEF_SK(p, x, up)                                                \
  TESMIRA_API int p##syrk_kernel_##x TT_RK_SYRK_KERNEL_PARAMS(p) {            \
    const TT_RK_REAL_##p al[2] = {TT_RK_ALPHA_PAIR_##p};                      \
    return level3::tri_kernel<prec_##p, up, level3::tri_sym, false>(          \
        m, n, k, al, pack_a, pack_b, c, ldc, diag_offset, 1);                 \
  }                                                                           \
  TESMIRA_API int p##syr2k_kernel_##x TT_RK_SYR2K_KERNEL_PARAMS(p) {          \
    const TT_RK_REAL_##p al[2] = {TT_RK_ALPHA_PAIR_##p};                      \
    return level3::tri_kernel<prec_##p, up, level3::tri_sym, true>(           \
        m, n, k, al, pack_a, pack_b, c, ldc, diag_offset, band_flag);         \
  }
// `tr` picks the conjugated side through rank_kind: false gives tri_herm_n (kernel_r), true gives
// tri_herm_c (kernel_l).
#define TT_RK_DEF_HK(p, v, up, tr)                                            \
  TESMIRA_API int p##herk_kernel_##v TT_RK_HERK_KERNEL_PARAMS(p) {            \
    const TT_RK_REAL_##p al[2] = {alpha, 0};                                  \
    return level3::tri_kernel<prec_##p, up, level3::rank_kind<tr, true>,      \
                              false>(m, n, k, al, pack_a, pack_b, c, ldc,     \
                                     diag_offset, 1);                         \
  }                                                                           \
  TESMIRA_API int p##her2k_kernel_##v TT_RK_HER2K_KERNEL_PARAMS(p) {          \
    const TT_RK_REAL_##p al[2] = {alpha_r, alpha_i};                          \
    return level3::tri_kernel<prec_##p, up, level3::rank_kind<tr, true>,      \
                              true>(m, n, k, al, pack_a, pack_b, c, ldc,      \
                                    diag_offset, band_flag);                  \
  }
#define TT_RK_DEF_SK_P(p) TESMIRA_SYRK_KERNEL_VARIANTS(TT_RK_DEF_SK, p)
#define TT_RK_DEF_HK_P(p) TESMIRA_HERK_VARIANTS(TT_RK_DEF_HK, p)
// These expand at global scope, so the unqualified level3:: and prec_ names rely on the
// using-directive above.
TESMIRA_SYRK_PRECISIONS(TT_RK_DEF_SK_P)
TESMIRA_HERK_PRECISIONS(TT_RK_DEF_HK_P)
