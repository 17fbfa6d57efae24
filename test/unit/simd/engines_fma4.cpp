// The engines on the FMA4 backends, built with the flags of an FMA4 class.
// Nothing runs this object (no FMA4 on the machines the tests run on; the
// emulation runs the same engines): it is disassembled to show that it holds
// FMA4 code and nothing beyond its class (test/scripts/check_isa.py).
#include "unit/simd/engines_impl.h"

namespace TESMIRA_KNS {
namespace engines_impl {
const simd_test::engine_set<double> d[] = {make<simd::fma4_128<double>>("fma4_128"),
                                           make<simd::fma4_256<double>>("fma4_256")};
const simd_test::engine_set<float> f[] = {make<simd::fma4_128<float>>("fma4_128"),
                                          make<simd::fma4_256<float>>("fma4_256")};
}  // namespace engines_impl
}  // namespace TESMIRA_KNS

// Keeps the sets (and the instances they point to) in the object.
extern "C" const void* const tesmira_engine_fma4_sets[2];
extern "C" const void* const tesmira_engine_fma4_sets[2] = {TESMIRA_KNS::engines_impl::d,
                                                            TESMIRA_KNS::engines_impl::f};
