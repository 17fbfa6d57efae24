// The engines on the SSE2 backend, products and sums rounded apart,
// compiled for baseline x86-64.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::sse2<double>>("sse2")};
const simd_test::engine_set<float> f[] = {make<simd::sse2<float>>("sse2")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(sse2)
