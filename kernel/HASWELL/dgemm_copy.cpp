// GEMM packing copies and the beta kernel of the double-precision block:
// inner panels 4 wide, outer panels 8 wide.
#include <cstdint>

#include "kernel/shared/gemm_beta.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
namespace {

int dgemm_beta(std::int64_t m, std::int64_t n, std::int64_t, double beta,
               double*, std::int64_t, double*, std::int64_t, double* c,
               std::int64_t ldc) {
  return gemm_beta<double>(m, n, beta, c, ldc);
}

}  // namespace
}  // namespace TESMIRA_KNS

TESMIRA_KERNEL(dgemm_incopy, gcopy, double, TESMIRA_KNS::gemm_ncopy<4, double>)
TESMIRA_KERNEL(dgemm_itcopy, gcopy, double, TESMIRA_KNS::gemm_tcopy<4, double>)
TESMIRA_KERNEL(dgemm_oncopy, gcopy, double, TESMIRA_KNS::gemm_ncopy<8, double>)
TESMIRA_KERNEL(dgemm_otcopy, gcopy, double, TESMIRA_KNS::gemm_tcopy<8, double>)
TESMIRA_KERNEL(dgemm_beta, beta, double, TESMIRA_KNS::dgemm_beta)
