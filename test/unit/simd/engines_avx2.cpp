// The engines on the AVX2 and FMA3 backends, fused, and on AVX2 with the
// products rounded apart.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::avx2<double>>("avx2"),
                                           make<simd::fma3_128<double>>("fma3_128"),
                                           make<simd::avx2<double>, false>("avx2 unfused")};
const simd_test::engine_set<float> f[] = {make<simd::avx2<float>>("avx2"),
                                          make<simd::fma3_128<float>>("fma3_128"),
                                          make<simd::avx2<float>, false>("avx2 unfused")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(avx2)
