// The complex dot products as C callers declare them: the Fortran-style
// names return a C complex value (both parts in registers, as a compiled
// Fortran COMPLEX function also returns), the CBLAS names the header's pair
// by value, and the _sub forms store the pair through the last argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "abi/table_taken.h"
#include "include/public/cblas.h"
#include "runtime/dynamic.h"
#include "runtime/target_table.h"

extern "C" {
__complex__ float cdotu_(const int*, const float*, const int*, const float*, const int*);
__complex__ float cdotc_(const int*, const float*, const int*, const float*, const int*);
__complex__ double zdotu_(const int*, const double*, const int*, const double*, const int*);
__complex__ double zdotc_(const int*, const double*, const int*, const double*, const int*);
}

namespace {

template <class T> struct data {
  // x = (1 + 2i, 3 - i), y = (3 + 4i, -2 + 5i):
  // sum x*y = (-5 + 10i) + (-1 + 17i), sum conj(x)*y = (11 - 2i) + (-11 + 13i).
  T x[4] = {1, 2, 3, -1};
  T y[4] = {3, 4, -2, 5};
};

}  // namespace

TEST(ComplexDotAbi, FortranNamesReturnACComplexValue) {
  const int n = 2, one = 1, back = -1;
  data<float> c;
  data<double> z;
  const __complex__ float cu = cdotu_(&n, c.x, &one, c.y, &one);
  const __complex__ float cc = cdotc_(&n, c.x, &one, c.y, &one);
  EXPECT_TRUE(__real__ cu == -6 && __imag__ cu == 27);
  EXPECT_TRUE(__real__ cc == 0 && __imag__ cc == 11);
  const __complex__ double zu = zdotu_(&n, z.x, &one, z.y, &one);
  const __complex__ double zc = zdotc_(&n, z.x, &one, z.y, &one);
  EXPECT_TRUE(__real__ zu == -6 && __imag__ zu == 27);
  EXPECT_TRUE(__real__ zc == 0 && __imag__ zc == 11);
  // A negative increment pairs x's last element with y's first:
  // (3 - i)(3 + 4i) + (1 + 2i)(-2 + 5i) = (13 + 9i) + (-12 + i).
  const __complex__ float cr = cdotu_(&n, c.x, &back, c.y, &one);
  EXPECT_TRUE(__real__ cr == 1 && __imag__ cr == 10);
}

TEST(ComplexDotAbi, CblasNamesReturnThePairOrStoreIt) {
  data<float> c;
  data<double> z;
  const tesmira_complex_float cu = cblas_cdotu(2, c.x, 1, c.y, 1);
  const tesmira_complex_double zc = cblas_zdotc(2, z.x, 1, z.y, 1);
  EXPECT_TRUE(cu.real == -6 && cu.imag == 27);
  EXPECT_TRUE(zc.real == 0 && zc.imag == 11);
  float cs[3] = {7, 7, 7};
  double zs[3] = {7, 7, 7};
  cblas_cdotc_sub(2, c.x, 1, c.y, 1, cs);
  cblas_zdotu_sub(2, z.x, 1, z.y, 1, zs);
  EXPECT_TRUE(cs[0] == 0 && cs[1] == 11 && cs[2] == 7);
  EXPECT_TRUE(zs[0] == -6 && zs[1] == 27 && zs[2] == 7);
  cblas_cdotu_sub(0, c.x, 1, c.y, 1, cs);
  EXPECT_TRUE(cs[0] == 0 && cs[1] == 0);
}

namespace {
// NaN-aware equality of the bits of two values.
template <class T> bool same(T a, T b) { return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The entry points hand back the selected table's dot value as it is,
// whether its kernel forms the real part once more (re + im*0.0) or not:
// x = (s, s) with itself, s*s finite and 2*s*s not (single), and (inf, 0)
// against (1, 1) (double). HASWELL's single dots form it once more, so
// with its table in place the first gives (NaN, inf): checked where the
// library runs HASWELL here; elsewhere the selected table's run is the test.
TEST(ComplexDotAbi, EntriesReturnTheTablesValue) {
  const int one = 1;
  const float s = 1.5e19f, cx[2] = {s, s};
  const double inf = std::numeric_limits<double>::infinity(), zx[2] = {inf, 0}, zy[2] = {1, 1};
  const auto ck = kolvane->cdotu_k(1, cx, 1, cx, 1);
  const auto zk = kolvane->zdotu_k(1, zx, 1, zy, 1);
  const __complex__ float cu = cdotu_(&one, cx, &one, cx, &one);
  const __complex__ double zu = zdotu_(&one, zx, &one, zy, &one);
  double zs[2] = {7, 7};
  cblas_zdotu_sub(1, zx, 1, zy, 1, zs);
  EXPECT_TRUE(same(__real__ cu, ck.re) && same(__imag__ cu, ck.im) && __imag__ cu == INFINITY);
  EXPECT_TRUE(same(__real__ zu, zk.re) && same(__imag__ zu, zk.im) && __imag__ zu == inf);
  EXPECT_TRUE(same(zs[0], zk.re) && same(zs[1], zk.im));
  if (!tesmira_test::library_runs("Haswell", kolvane_HASWELL)) return;  // checked on the selected table
  tesmira::target_table* const selected = kolvane;
  kolvane = &kolvane_HASWELL;
  const __complex__ float hu = cdotu_(&one, cx, &one, cx, &one);
  float hs[2] = {7, 7};
  cblas_cdotu_sub(1, cx, 1, cx, 1, hs);
  kolvane = selected;
  EXPECT_TRUE(std::isnan(__real__ hu) && __imag__ hu == INFINITY);
  EXPECT_TRUE(std::isnan(hs[0]) && hs[1] == INFINITY);
}
