// Layer instances on the SSE2 backend and its narrow halves, compiled for
// baseline x86-64 (SSE2 only).
#include "unit/simd/probe_impl.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {make<sse2<double>>("sse2"),
                                      make<sse2<double>::half>("sse2 narrow 1")};
const simd_test::probe<float> f[] = {make<sse2<float>>("sse2"),
                                     make<sse2<float>::half>("sse2 narrow 2"),
                                     make<sse2<float>::half::half>("sse2 narrow 1")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_sse2_d() {
  return {TESMIRA_KNS::probe_impl::d, 2};
}
simd_test::probe_list<float> simd_test::probes_sse2_f() {
  return {TESMIRA_KNS::probe_impl::f, 3};
}
