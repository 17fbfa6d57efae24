// The engines on the exact emulations of AVX-512 and FMA4.
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::avx512_emu<double>>("avx512_emu"),
                                           make<simd::fma4_emu_128<double>>("fma4_emu_128"),
                                           make<simd::fma4_emu_256<double>>("fma4_emu_256")};
const simd_test::engine_set<float> f[] = {make<simd::avx512_emu<float>>("avx512_emu"),
                                          make<simd::fma4_emu_128<float>>("fma4_emu_128"),
                                          make<simd::fma4_emu_256<float>>("fma4_emu_256")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

TESMIRA_ENGINE_LISTS(emulated)
