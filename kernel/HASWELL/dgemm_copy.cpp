// GEMM packing copies and the beta kernel of the HASWELL double set
// (kernels.h): inner panels 4 wide, outer panels 8 wide.
#include <cstdint>

#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {

// The beta kernel in the slot's argument list.
template <class T>
inline int gemm_beta_slot(std::int64_t m, std::int64_t n, std::int64_t, T beta, T*,
                          std::int64_t, T*, std::int64_t, T* c, std::int64_t ldc) {
  return gemm_beta<T>(m, n, beta, c, ldc);
}

HASWELL_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
