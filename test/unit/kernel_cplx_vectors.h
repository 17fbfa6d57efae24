// Complex vectors for the kernel tests of both complex precisions: n
// interleaved (re, im) elements at any increment, placed at a chosen offset
// from a 32-byte boundary with canaries around and between them, and a pair
// of identical vector pairs (one for the kernel, one for the model).
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "unit/kernel_vectors.h"

namespace dl {

// Bit patterns of the element type.
inline std::uint64_t elem_bits(double v) { return bits(v); }
inline std::uint32_t elem_bits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

template <class T> T canary_value();
template <> inline double canary_value<double>() { return kCanary; }
template <> inline float canary_value<float>() {
  const std::uint32_t u = 0x7fa5c0deu;
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// A value with a full significand scaled by 2^-3 .. 2^3: sums and products
// of such values round in different places, so that fused and unfused forms
// and different orders of addition give different bits.
template <class T> T random_value(rng& r);
template <> inline double random_value<double>(rng& r) { return r.value(); }
template <> inline float random_value<float>(rng& r) {
  return std::ldexp(float(std::int32_t(r.next() >> 40) - (1 << 23)) / float(1 << 23),
                    r.below(7) - 3);
}

// n complex elements, element i at 2*i*inc reals from ptr() (the far end
// of the storage for a negative increment), storage `offset` reals after a
// 32-byte boundary, canaries everywhere else.
template <class T> class cplx_vec {
 public:
  cplx_vec(i64 n, i64 inc, int offset = 0) : n_(n), inc_(inc) {
    const i64 step = inc < 0 ? -inc : inc;
    span_ = n > 0 ? 2 * (n - 1) * step + 2 : 0;
    store_.assign(span_ + 2 * kPad + 8, canary_value<T>());
    auto base = reinterpret_cast<std::uintptr_t>(store_.data() + kPad);
    first_ = reinterpret_cast<T*>((base + 31) & ~std::uintptr_t(31)) + offset;
    for (i64 i = 0; i < n; ++i) re(i) = im(i) = T(0);
  }
  T* ptr() { return inc_ < 0 ? first_ + span_ - 2 : first_; }
  T* at(i64 i) { return ptr() + 2 * i * inc_; }
  T& re(i64 i) { return at(i)[0]; }
  T& im(i64 i) { return at(i)[1]; }
  i64 inc() const { return inc_; }
  i64 n() const { return n_; }
  std::vector<T> values() {
    std::vector<T> v;
    for (i64 i = 0; i < n_; ++i) v.push_back(re(i)), v.push_back(im(i));
    return v;
  }
  bool canaries_intact() const {
    const i64 step = inc_ < 0 ? -inc_ : inc_;
    for (const T* p = store_.data(); p < store_.data() + store_.size(); ++p) {
      if (p >= first_ && p < first_ + span_) {
        const i64 k = (p - first_) / 2;
        if (step == 0 || k % step == 0) continue;
      }
      if (elem_bits(*p) != elem_bits(canary_value<T>())) return false;
    }
    return true;
  }
  void fill(rng& r) {
    for (i64 i = 0; i < n_; ++i) re(i) = random_value<T>(r), im(i) = random_value<T>(r);
  }

 private:
  static constexpr i64 kPad = 16;
  i64 n_, inc_, span_ = 0;
  std::vector<T> store_;
  T* first_ = nullptr;
};

// Equal bits, or both NaN, for every real of two vectors; canaries intact.
template <class T>
::testing::AssertionResult same_cplx(cplx_vec<T>& got, cplx_vec<T>& want) {
  const auto g = got.values(), w = want.values();
  for (std::size_t i = 0; i < g.size(); ++i)
    if (!((std::isnan(g[i]) && std::isnan(w[i])) || elem_bits(g[i]) == elem_bits(w[i])))
      return ::testing::AssertionFailure() << "real " << i << ": got " << g[i] << " (0x"
                                           << std::hex << elem_bits(g[i]) << "), want " << w[i]
                                           << " (0x" << elem_bits(w[i]) << ")";
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
  return ::testing::AssertionSuccess();
}

// Two copies of the same pair of vectors: one for the kernel, one for the model.
template <class T> struct cplx_twin {
  cplx_vec<T> gx, gy, wx, wy;
  cplx_twin(i64 n, i64 ix, i64 iy, int ox, int oy, rng& r)
      : gx(n, ix, ox), gy(n, iy, oy), wx(n, ix, ox), wy(n, iy, oy) {
    rng r2 = r;
    gx.fill(r);
    gy.fill(r);
    wx.fill(r2);
    wy.fill(r2);
  }
  void check() {
    ASSERT_TRUE(same_cplx(gx, wx)) << "x";
    ASSERT_TRUE(same_cplx(gy, wy)) << "y";
  }
};

// Scalar models of the complex kernels whose order is the same at both
// widths, on a backend of W reals a register (the vector blocks hold 2W
// elements for dot and 4W for axpy; by default W fills one 256-bit vector:
// 8 double or 16 float elements for dot, 16 or 32 for axpy), its
// multiply-adds fused or a rounded product then the sum. A multiple m of
// the block (0: the block) is where the vector part ends.
namespace cmodel {

template <class T> constexpr int W = 32 / int(sizeof(T));

// a*b + c in one rounding (fused) or two.
template <class T> T madd(bool fused, T a, T b, T c) { return fused ? std::fma(a, b, c) : a * b + c; }

// y += alpha*x (or alpha*conj(x)): two multiply-adds an element in the
// unit-increment blocks of 4W elements, rounded products elsewhere.
template <class T>
void axpy(bool conj, bool unit, i64 n, T ar, T ai, cplx_vec<T>& x, cplx_vec<T>& y,
          bool fused = true, int w = W<T>, i64 m = 0) {
  if (m == 0) m = 4 * w;
  const i64 h = unit ? n / m * m : 0;
  for (i64 i = 0; i < n; ++i) {
    const T xr = x.re(i), xi = x.im(i);
    T& yr = y.re(i);
    T& yi = y.im(i);
    if (i < h) {
      yr = conj ? madd(fused, xi, ai, madd(fused, ar, xr, yr))
                : madd(fused, xi, -ai, madd(fused, ar, xr, yr));
      yi = conj ? madd(fused, xr, ai, madd(fused, -ar, xi, yi))
                : madd(fused, xr, ai, madd(fused, ar, xi, yi));
    } else if (conj) {
      yr = (ar * xr + ai * xi) + yr;
      yi = yi - (ar * xi - ai * xr);
    } else {
      yr = (ar * xr - ai * xi) + yr;
      yi = (ar * xi + ai * xr) + yi;
    }
  }
}

// The four sums over blocks of 2W elements (eight accumulators of W lanes,
// summed (a0 + a1) + (a2 + a3), then folded upper half onto lower until two
// lanes are left), the rest added product by product.
template <class T>
std::pair<T, T> dot(bool conj, i64 n, const T* x, i64 incx, const T* y, i64 incy,
                    bool fused = true, int w = W<T>, i64 m = 0) {
  if (n <= 0) return {T(0), T(0)};
  if (m == 0) m = 2 * w;
  T s[4] = {0, 0, 0, 0};
  i64 h = 0;
  if (incx == 1 && incy == 1 && n >= m) {
    h = n / m * m;
    std::vector<T> acc(8 * w, T(0));
    for (i64 b = 0; b < 2 * h; b += 4 * w)
      for (int j = 0; j < 4; ++j)
        for (int l = 0; l < w; ++l) {
          const T xv = x[b + w * j + l];
          acc[j * w + l] = madd(fused, xv, y[b + w * j + l], acc[j * w + l]);
          acc[(4 + j) * w + l] = madd(fused, xv, y[b + w * j + (l ^ 1)], acc[(4 + j) * w + l]);
        }
    std::vector<T> p(w), q(w);
    auto a = [&](int j, int l) { return acc[j * w + l]; };
    for (int l = 0; l < w; ++l) {
      p[l] = (a(0, l) + a(1, l)) + (a(2, l) + a(3, l));
      q[l] = (a(4, l) + a(5, l)) + (a(6, l) + a(7, l));
    }
    for (int v = w / 2; v >= 2; v /= 2)
      for (int l = 0; l < v; ++l) p[l] = p[l] + p[l + v], q[l] = q[l] + q[l + v];
    s[0] = p[0], s[1] = p[1], s[2] = q[0], s[3] = q[1];
  }
  for (i64 i = h; i < n; ++i) {
    const T* px = x + 2 * i * incx;
    const T* py = y + 2 * i * incy;
    s[0] = s[0] + px[0] * py[0];
    s[1] = s[1] + px[1] * py[1];
    s[2] = s[2] + px[0] * py[1];
    s[3] = s[3] + px[1] * py[0];
  }
  return conj ? std::pair{s[0] + s[1], s[2] - s[3]} : std::pair{s[0] - s[1], s[2] + s[3]};
}

// y := alpha*x + beta*y; a factor whose parts are both zero drops its term.
template <class T>
void axpby(i64 n, T ar, T ai, T br, T bi, cplx_vec<T>& x, cplx_vec<T>& y) {
  const bool az = ar == 0 && ai == 0, bz = br == 0 && bi == 0;
  for (i64 i = 0; i < n; ++i) {
    const T xr = x.re(i), xi = x.im(i), yr = y.re(i), yi = y.im(i);
    const T axr = ar * xr - ai * xi, axi = ar * xi + ai * xr;
    const T byr = br * yr - bi * yi, byi = br * yi + bi * yr;
    y.re(i) = az && bz ? T(0) : bz ? axr : az ? byr : axr + byr;
    y.im(i) = az && bz ? T(0) : bz ? axi : az ? byi : axi + byi;
  }
}

// Copy, swap and the real rotation, element after element.
template <class T> void copy(i64 n, cplx_vec<T>& x, cplx_vec<T>& y) {
  for (i64 i = 0; i < n; ++i) y.re(i) = x.re(i), y.im(i) = x.im(i);
}
template <class T> void swap(i64 n, cplx_vec<T>& x, cplx_vec<T>& y) {
  for (i64 i = 0; i < n; ++i) {
    std::swap(x.re(i), y.re(i));
    std::swap(x.im(i), y.im(i));
  }
}
template <class T> void rot(i64 n, T c, T s, cplx_vec<T>& x, cplx_vec<T>& y) {
  for (i64 i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k) {
      const T xv = x.at(i)[k], yv = y.at(i)[k];
      x.at(i)[k] = c * xv + s * yv;
      y.at(i)[k] = c * yv - s * xv;
    }
}

// scal by the cases of alpha, element by element. The rule an element gets
// depends on where it lies (scal_where): in the vector steps (the first
// block*floor(n/block) elements of a unit-increment call), the contiguous
// rest, or a strided call. A part that is stored rather than computed is
// marked in `stored` (its NaN payload is part of the result).
enum scal_where { kVectorPart, kContiguousRest, kStrided };

// Double complex (zl1::scal): zero alpha stores +0; a zero imaginary part
// scales both parts by ar; outside the vector steps a zero real part gives
// NaN for a part that is not finite and the rotated product otherwise; the
// rest (and the vector steps' zero real part) the full product, products
// rounded apart.
inline void scal_elem(double ar, double ai, scal_where where, double* p, bool*) {
  const double re = p[0], im = p[1], nan = std::numeric_limits<double>::quiet_NaN();
  const bool rz = ar == 0.0, iz = ai == 0.0;
  if (rz && iz) {
    p[0] = p[1] = 0.0;
  } else if (iz) {
    p[0] = ar * re, p[1] = ar * im;
  } else if (rz && where != kVectorPart) {
    p[0] = std::isfinite(re) ? -ai * im : nan;
    p[1] = std::isfinite(im) ? ai * re : nan;
  } else {
    p[0] = ar * re - ai * im, p[1] = ar * im + ai * re;
  }
}

// Single complex (cl1::scal): the vector steps hold the full product, or
// with a zero ar 0 -/+ the rotated product, or zeros; elsewhere zero alpha
// stores +0, a NaN ar with a zero ai is stored itself in the contiguous
// rest, a zero ar rotates (a NaN or infinite part becomes the default NaN,
// but for a NaN real part in the contiguous rest, which stays), a zero ai
// scales by ar, anything else the full product.
inline void scal_elem(float ar, float ai, scal_where where, float* p, bool* stored) {
  const float re = p[0], im = p[1];
  const bool rz = ar == 0, iz = ai == 0;
  const float qnan = std::bit_cast<float>(0x7fc00000u);
  auto full = [&] { p[0] = re * ar - im * ai, p[1] = im * ar + re * ai; };
  auto rotate = [&] {
    stored[0] = !std::isfinite(re);
    stored[1] = std::isinf(im);
    p[0] = std::isnan(re) ? (where == kContiguousRest ? re : qnan) : std::isinf(re) ? qnan : -ai * im;
    p[1] = std::isinf(im) ? qnan : ai * re;
  };
  if (where == kVectorPart) {
    if (!rz) full();
    else if (!iz) p[0] = 0.0f - ai * im, p[1] = 0.0f + ai * re;
    else p[0] = p[1] = 0.0f;
  } else if (rz && iz) {
    p[0] = p[1] = 0.0f;
  } else if (where == kContiguousRest && std::isnan(ar)) {
    if (iz) p[0] = p[1] = ar, stored[0] = stored[1] = true;
    else full();
  } else if (rz) {
    rotate();
  } else if (iz) {
    p[0] = ar * re, p[1] = ar * im;
  } else {
    full();
  }
}

// A scal kernel (slot form) against scal_elem over alphas with zero parts
// of both signs, NaN (with a payload) and infinite parts, on data with
// infinities of both signs, NaNs with a payload and negative zeros, at
// every size given, increments 1, 2, -1, 3 and offsets 0-2 reals from a
// 32-byte boundary; `block` is the kernel's vector step in elements. The
// results bit for bit (any NaN for a computed part, the payload for a
// stored one), canaries intact.
template <class T, class Scal>
void scal_sweep(const char* name, Scal kernel, i64 block, const std::vector<i64>& sizes,
                rng& r) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  const T nan2 = std::bit_cast<T>(sizeof(T) == 8 ? U(0x7ff8000000012345ull) : U(0x7fc12345u));
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  const std::pair<T, T> alphas[] = {{T(0), T(0)},   {T(-0.0), T(0)}, {T(1.3), T(0)},
                                    {T(0), T(2)},   {T(0), T(-0.7)}, {T(1.1), T(-0.9)},
                                    {nan2, T(0)},   {nan2, T(1)},    {T(0.5), nan},
                                    {T(0), nan},    {inf, T(0)}};
  for (auto [ar, ai] : alphas)
    for (i64 n : sizes)
      for (i64 inc : {1, 2, -1, 3})
        for (int off : {0, 1, 2}) {
          cplx_vec<T> got(n, inc, off), want(n, inc, off);
          for (i64 i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k) {
              const int c = int(2 * i + k);
              got.at(i)[k] = want.at(i)[k] = c % 7 == 3    ? inf
                                             : c % 11 == 5 ? -inf
                                             : c % 13 == 6 ? nan2
                                             : c % 9 == 4  ? T(-0.0)
                                                           : random_value<T>(r);
            }
          kernel(n, 0, 0, ar, ai, got.ptr(), inc, nullptr, 0, nullptr, 1, nullptr);
          const i64 head = inc == 1 ? n / block * block : 0;
          std::vector<char> stored(2 * n, 0);
          for (i64 i = 0; i < n; ++i) {
            bool st[2] = {false, false};
            scal_elem(ar, ai, inc != 1 ? kStrided : i < head ? kVectorPart : kContiguousRest,
                      want.at(i), st);
            stored[2 * i] = st[0], stored[2 * i + 1] = st[1];
          }
          SCOPED_TRACE(testing::Message() << name << " scal alpha " << ar << "," << ai << " n "
                                          << n << " inc " << inc << " offset " << off);
          ASSERT_TRUE(same_cplx(got, want));
          for (i64 i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k)
              if (stored[2 * i + k])
                ASSERT_EQ(elem_bits(got.at(i)[k]), elem_bits(want.at(i)[k])) << i << "," << k;
        }
}

// The real part of a dot product formed once more as re + im*0.0 (a
// rounded product, then the sum): NaN where the imaginary part is infinite
// or NaN, the value itself otherwise.
template <class T> std::pair<T, T> real_once_more(std::pair<T, T> v) {
  return {v.first + v.second * T(0), v.second};
}

// Dot products whose real part shows whether a table's dots form it once
// more (once) or leave it as their sums give it: x with itself, both
// squares finite and their sum not, (0, inf) as summed; (inf, 0) against
// (1, 1), plain and conjugated, (inf, inf); two elements whose cross sums
// are +inf and -inf, (0, NaN). Formed once more, every real part is NaN.
template <class T, class Dot>
void check_dot_real_part(const char* name, Dot dotu, Dot dotc, bool once) {
  using lim = std::numeric_limits<T>;
  const T inf = lim::infinity(), nan = lim::quiet_NaN();
  const T b = std::sqrt(lim::max()) * T(0.9), h = std::sqrt(lim::max()) * T(2);
  struct dot_case {
    bool conj;
    std::vector<T> x, y;
    std::pair<T, T> summed;
  };
  const dot_case cases[] = {{false, {b, b}, {b, b}, {T(0), inf}},
                            {false, {inf, T(0)}, {T(1), T(1)}, {inf, inf}},
                            {true, {inf, T(0)}, {T(1), T(1)}, {inf, inf}},
                            {false, {h, T(0), T(0), h}, {T(0), h, -h, T(0)}, {T(0), nan}}};
  const auto same = [](T a, T b) { return (a != a && b != b) || elem_bits(a) == elem_bits(b); };
  for (const auto& c : cases) {
    const i64 n = i64(c.x.size() / 2);
    const auto got = (c.conj ? dotc : dotu)(n, c.x.data(), 1, c.y.data(), 1);
    const auto want = once ? real_once_more(c.summed) : c.summed;
    EXPECT_TRUE(same(got.re, want.first) && same(got.im, want.second))
        << name << (c.conj ? " dotc" : " dotu") << " of " << c.x[0] << "," << c.x[1]
        << " n " << n << ": " << got.re << "," << got.im << " vs " << want.first << ","
        << want.second;
  }
}

}  // namespace cmodel

}  // namespace dl
