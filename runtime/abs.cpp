// Small numeric and character helpers that LAPACK expects from a BLAS.
#include <cmath>

#include "runtime/errors.h"

namespace {

// The larger and smaller magnitude of (re, im); a NaN never causes the
// exchange, so it stays where the comparison found it.
template <class T> void order_parts(const T* z, T& a, T& b) {
  a = std::fabs(z[0]);
  b = std::fabs(z[1]);
  if (b > a) {
    T t = a;
    a = b;
    b = t;
  }
}

}  // namespace

// An infinite part makes the magnitude infinite whatever the other part is
// (the scaled form alone would give infinity over infinity, a NaN).
extern "C" float c_abs(const float* z) {
  float a, b;
  order_parts(z, a, b);
  if (std::isinf(a) || std::isinf(b)) return HUGE_VALF;
  if (b == 0.0f) return a;
  float r = b / a;
  double rd = r;
  return static_cast<float>(static_cast<double>(a) * std::sqrt(1.0 + rd * rd));
}

extern "C" double z_abs(const double* z) {
  double a, b;
  order_parts(z, a, b);
  if (std::isinf(a) || std::isinf(b)) return HUGE_VAL;
  if (b == 0.0) return a;
  double r = b / a;
  return a * std::sqrt(1.0 + r * r);
}

extern "C" float scabs1_(const float* z) { return std::fabs(z[0]) + std::fabs(z[1]); }
extern "C" double dcabs1_(const double* z) { return std::fabs(z[0]) + std::fabs(z[1]); }

extern "C" int lsame_(const char* a, const char* b) {
  unsigned x = static_cast<unsigned char>(*a);
  unsigned y = static_cast<unsigned char>(*b);
  if (x >= 97) x -= 32;
  if (y >= 97) y -= 32;
  return x == y;
}
