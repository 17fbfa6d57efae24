// The BARCELONA symmetric products are PILEDRIVER's code (the products over
// the copy of alpha * x, at two lanes in double and four in single
// precision) built again for BARCELONA's class: the same input through both
// tables' slots gives the same bytes. The PILEDRIVER table runs where the
// processor has FMA4, and on the emulation build; the order itself is held
// to its model in piledriver_dkernels_test.cpp and
// piledriver_skernels_test.cpp.
#include <vector>

#include "unit/emulated/fma4_table.h"
#include "unit/emulated/real_twin_runners.h"

namespace {

using real_twins::bytes;
using i64 = std::int64_t;

// Whole products (offset m) and a part of four columns (valid for both
// triangles), unit and strided vectors, the work area both kernels need.
template <class T> bytes run_symv(tesmira::tf_symv<T>* f) {
  bytes out;
  for (i64 m : {1, 2, 5, 8, 13, 40})
    for (i64 offset : {m, i64(4)})
      for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {-1, 1}}) {
        if (offset != m && m % 4 != 0) continue;
        const auto a = real_twins::randoms<T>((m + 1) * m, 56);
        const auto x = real_twins::randoms<T>(m * 3, 57);
        auto y = real_twins::randoms<T>(m * 3, 58);
        std::vector<T> work(4 * m + 256);
        const T* px = ix < 0 ? x.data() + (m - 1) : x.data();
        f(m, offset, T(1.5), a.data(), m + 1, px, ix, y.data(), iy, work.data());
        real_twins::append(out, y.data(), i64(y.size()));
      }
  return out;
}

TEST(BarcelonaTwins, SymmetricProductsArePiledriversCode) {
  SKIP_WITHOUT_FMA4_TABLE();
  const tesmira::target_table& b = kolvane_BARCELONA;
  const tesmira::target_table& p = kolvane_PILEDRIVER;
  const real_twins::twin twins[] = {
      {"dsymv_U", run_symv(b.dsymv_U), run_symv(p.dsymv_U)},
      {"dsymv_L", run_symv(b.dsymv_L), run_symv(p.dsymv_L)},
      {"ssymv_U", run_symv(b.ssymv_U), run_symv(p.ssymv_U)},
      {"ssymv_L", run_symv(b.ssymv_L), run_symv(p.ssymv_L)}};
  real_twins::expect_same(twins);
}

}  // namespace
