// The single-precision and complex kernels of the SKYLAKEX set, which
// are the HASWELL set's code (kernels.h).
#include "kernel/HASWELL/sl1.h"
#include "kernel/HASWELL/sl2.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/cgemv_4.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/csymv.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm3m_copy.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/sgemm_kernel_8x4.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/trsm_kernel.h"
#include "kernel/shared/zl1.h"

namespace TESMIRA_KNS {
// The slot list receives TESMIRA_SET_KERNEL as its argument and expands here, inside the target's
// kernel namespace, so the templates its lines name must already be declared at this point. A line
// added to the list that binds a template from another header needs that header included above as
// well.
SKYLAKEX_SZ_AS_HASWELL(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
