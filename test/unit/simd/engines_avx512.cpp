// The engines on the AVX-512 backend: the instructions, or, in a build
// with TESMIRA_SIMD_EMULATE, their emulation.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::avx512<double>>("avx512")};
const simd_test::engine_set<float> f[] = {make<simd::avx512<float>>("avx512")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(avx512)
