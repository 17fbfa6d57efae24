// Complex 3M micro-kernel and copies of the PILEDRIVER double-complex set
// (kernels.h):
// BULLDOZER's lines built again for this class where the set names them.
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
PILEDRIVER_Z_3M(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
