// Layer instances on the SSE, FMA3-128, AVX and AVX2 backends.
#include "unit/simd/probe_impl.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {
    make<sse<double>>("sse"), make<fma3_128<double>>("fma3_128"),
    make<avx<double>>("avx"), make<avx2<double>>("avx2")};
const simd_test::probe<float> f[] = {
    make<sse<float>>("sse"), make<fma3_128<float>>("fma3_128"),
    make<avx<float>>("avx"), make<avx2<float>>("avx2")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_avx2_d() {
  return {TESMIRA_KNS::probe_impl::d, 4};
}
simd_test::probe_list<float> simd_test::probes_avx2_f() {
  return {TESMIRA_KNS::probe_impl::f, 4};
}
