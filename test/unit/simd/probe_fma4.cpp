// The FMA4 backends built with the FMA4 instructions. Nothing runs this
// object: it is disassembled to show that it holds the four-operand fused
// multiply-adds (test/scripts/check_isa.py --objects).
#include "unit/simd/probe_impl.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
const simd_test::probe<double> d[] = {make<fma4_native_128<double>>("fma4_128"),
                                      make<fma4_native_256<double>>("fma4_256"),
                                      make<fma4_native_128<double>::half>("fma4 narrow 1")};
const simd_test::probe<float> f[] = {make<fma4_native_128<float>>("fma4_128"),
                                     make<fma4_native_256<float>>("fma4_256"),
                                     make<fma4_native_128<float>::half>("fma4 narrow 2")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

// Keeps the tables (and the instances they point to) in the object.
extern "C" const void* const tesmira_simd_fma4_probes[2];
extern "C" const void* const tesmira_simd_fma4_probes[2] = {TESMIRA_KNS::probe_impl::d,
                                                             TESMIRA_KNS::probe_impl::f};
