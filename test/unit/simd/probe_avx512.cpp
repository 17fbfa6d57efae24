// Layer instances on the AVX-512 backend, natively or, in a build with
// TESMIRA_SIMD_EMULATE, on its emulation.
#include "unit/simd/probe_impl.h"
#include "unit/simd/probe_masked.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {make<avx512<double>>("avx512")};
const simd_test::probe<float> f[] = {make<avx512<float>>("avx512")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_avx512_d() {
  return {TESMIRA_KNS::probe_impl::d, 1};
}
simd_test::probe_list<float> simd_test::probes_avx512_f() {
  return {TESMIRA_KNS::probe_impl::f, 1};
}
void simd_test::avx512_masked_native(const double* a, const double* b, const double* c,
                                     unsigned m, double* out) {
  TESMIRA_KNS::probe_impl::masked<TESMIRA_KNS::simd::avx512<double>>(a, b, c, m, out);
}
