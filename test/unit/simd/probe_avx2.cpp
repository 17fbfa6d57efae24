// Layer instances on the SSE3, FMA3-128, AVX and AVX2 backends and the
// narrow halves of the 128-bit ones, in their VEX-encoded forms.
#include "unit/simd/probe_impl.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {
    make<sse3<double>>("sse3"), make<fma3_128<double>>("fma3_128"),
    make<avx<double>>("avx"), make<avx2<double>>("avx2"),
    make<avx<double>::half::half>("sse3 narrow 1"),
    make<avx2<double>::half::half>("fma3_128 narrow 1")};
const simd_test::probe<float> f[] = {
    make<sse3<float>>("sse3"), make<fma3_128<float>>("fma3_128"),
    make<avx<float>>("avx"), make<avx2<float>>("avx2"),
    make<avx<float>::half::half>("sse3 narrow 2"),
    make<avx2<float>::half::half>("fma3_128 narrow 2"),
    make<avx2<float>::half::half::half>("fma3_128 narrow 1")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_avx2_d() {
  return {TESMIRA_KNS::probe_impl::d, 6};
}
simd_test::probe_list<float> simd_test::probes_avx2_f() {
  return {TESMIRA_KNS::probe_impl::f, 7};
}
