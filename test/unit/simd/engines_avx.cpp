// The engines on the AVX backend without fused multiply-adds, compiled with
// the flags of the AVX class.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::avx<double>>("avx")};
const simd_test::engine_set<float> f[] = {make<simd::avx<float>>("avx")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(avx)
