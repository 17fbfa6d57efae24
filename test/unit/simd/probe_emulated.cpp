// Layer instances on the exact emulations of AVX-512 and FMA4.
#include "unit/simd/probe_impl.h"
#include "unit/simd/probe_masked.h"

namespace TESMIRA_KNS {
namespace probe_impl {
using namespace simd;
// The number after "narrow" is the lane count: half of a 128-bit double register is 1 lane.
const simd_test::probe<double> d[] = {make<avx512_emu<double>>("avx512_emu"),
                                      make<fma4_emu_128<double>>("fma4_emu_128"),
                                      make<fma4_emu_256<double>>("fma4_emu_256"),
                                      make<fma4_emu_128<double>::half>("fma4_emu narrow 1")};
// A 128-bit float register has 4 lanes, so it can be halved twice, to 2 lanes and then to 1.
const simd_test::probe<float> f[] = {make<avx512_emu<float>>("avx512_emu"),
                                     make<fma4_emu_128<float>>("fma4_emu_128"),
                                     make<fma4_emu_256<float>>("fma4_emu_256"),
                                     make<fma4_emu_128<float>::half>("fma4_emu narrow 2"),
                                     make<fma4_emu_128<float>::half::half>("fma4_emu narrow 1")};
}  // namespace probe_impl
}  // namespace TESMIRA_KNS

simd_test::probe_list<double> simd_test::probes_emulated_d() {
  // The count is written by hand and must equal the length of d: a smaller one drops probes
  // unnoticed, a larger one makes readers run past the array.
  return {TESMIRA_KNS::probe_impl::d, 4};
}
simd_test::probe_list<float> simd_test::probes_emulated_f() {
  // Likewise tied to the five entries of f.
  return {TESMIRA_KNS::probe_impl::f, 5};
}
void simd_test::avx512_masked_emulated(const double* a, const double* b, const double* c,
                                       unsigned m, double* out) {
  // Takes the same arguments as the native counterpart, so both can be fed one input and their
  // outputs compared.
  TESMIRA_KNS::probe_impl::masked<TESMIRA_KNS::simd::avx512_emu<double>>(a, b, c, m, out);
}
