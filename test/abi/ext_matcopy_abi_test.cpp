// The matrix add and scaled copy entry points as a program reaches them in
// the shared library: both calling conventions of each, exported under their
// plain names.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "include/public/cblas.h"

extern "C" {
void sgeadd_(const int*, const int*, const float*, const float*, const int*,
             const float*, float*, const int*);
void dgeadd_(const int*, const int*, const double*, const double*, const int*,
             const double*, double*, const int*);
void domatcopy_(const char*, const char*, const int*, const int*,
                const double*, const double*, const int*, double*, const int*);
void dimatcopy_(const char*, const char*, const int*, const int*,
                const double*, double*, const int*, const int*);
}

namespace {

template <class T, std::size_t N>
void expect_values(const T (&got)[N], const std::type_identity_t<T> (&want)[N],
                   const char* what) {
  for (std::size_t i = 0; i < N; ++i) EXPECT_EQ(got[i], want[i]) << what << " element " << i;
}

// A = [1 3 5; 2 4 6], 2 x 3 stored by columns.
template <class T, class F, class C>
void check_geadd(F fortran, C cblas, const char* fname, const char* cname) {
  const T a[6] = {1, 2, 3, 4, 5, 6};
  const int m = 2, n = 3, ld2 = 2;
  const T two = 2, one = 1;
  T c[6] = {1, 1, 1, 1, 1, 1};
  fortran(&m, &n, &two, a, &ld2, &one, c, &ld2);
  expect_values(c, {3, 5, 7, 9, 11, 13}, fname);
  // The same storage read as a 3 x 2 matrix by rows.
  cblas(CblasRowMajor, 3, 2, T(1), a, 2, T(-1), c, 2);
  expect_values(c, {-2, -3, -4, -5, -6, -7}, cname);
}

TEST(ExtMatcopyAbi, BothConventionsOfEachEntryPoint) {
  const double a[6] = {1, 2, 3, 4, 5, 6};
  const int m = 2, n = 3, ld2 = 2, ld3 = 3;
  const double two = 2, one = 1;

  check_geadd<float>(sgeadd_, cblas_sgeadd, "sgeadd_", "cblas_sgeadd");
  check_geadd<double>(dgeadd_, cblas_dgeadd, "dgeadd_", "cblas_dgeadd");

  double b[6] = {};
  domatcopy_("C", "T", &m, &n, &two, a, &ld2, b, &ld3);
  expect_values(b, {2, 6, 10, 4, 8, 12}, "domatcopy_");
  cblas_domatcopy(CblasRowMajor, CblasNoTrans, 2, 3, -1.0, a, 3, b, 3);
  expect_values(b, {-1, -2, -3, -4, -5, -6}, "cblas_domatcopy");

  double ab[6] = {1, 2, 3, 4, 5, 6};
  dimatcopy_("C", "T", &m, &n, &one, ab, &ld2, &ld3);
  expect_values(ab, {1, 3, 5, 2, 4, 6}, "dimatcopy_");
  // Now [1 3; 5 2; 4 6] by rows; its transpose times 2, by rows.
  cblas_dimatcopy(CblasRowMajor, CblasTrans, 3, 2, 2.0, ab, 2, 3);
  expect_values(ab, {2, 10, 8, 6, 4, 12}, "cblas_dimatcopy");
}

}  // namespace
