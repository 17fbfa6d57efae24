// Layer instances on the SSE3 backend and its narrow halves, compiled with
// SSE3 flags (legacy encodings).
#include "unit/simd/probe_impl.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {make<sse3<double>>("sse3 legacy"),
                                      make<sse3<double>::half>("sse3 legacy narrow 1")};
const simd_test::probe<float> f[] = {make<sse3<float>>("sse3 legacy"),
                                     make<sse3<float>::half>("sse3 legacy narrow 2"),
                                     make<sse3<float>::half::half>("sse3 legacy narrow 1")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_sse3_d() {
  return {TESMIRA_KNS::probe_impl::d, 2};
}
simd_test::probe_list<float> simd_test::probes_sse3_f() {
  return {TESMIRA_KNS::probe_impl::f, 3};
}
