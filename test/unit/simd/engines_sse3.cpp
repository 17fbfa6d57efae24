// The engines on the SSE3 backend, compiled with SSE3 flags.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::sse3<double>>("sse3")};
const simd_test::engine_set<float> f[] = {make<simd::sse3<float>>("sse3")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(sse3)
