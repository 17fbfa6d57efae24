// What the symmetric and Hermitian Level-2 drivers share: the Level-1 and
// symv/hemv slots of a precision reached through the current table (read
// again at every call; the dot products through the Level-1 driver), complex scalar arithmetic in a fixed order, the
// option tags, the cuts of a triangle or a band among threads and the
// checks that a job's slices fit the caller's work buffer.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "driver/level1/level1.h"
#include "include/tesmira_records.h"
#include "runtime/memory.h"
#include "runtime/partition.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level2 {

using i64 = std::int64_t;

// Symmetric (A = A^T), Hermitian (A = A^H) and Hermitian with every
// conjugation reversed (the product with conj(A), the update with conj(x)).
enum class kind { sym, herm, herm_rev };

template <class R> struct cplx {
  R re, im;
};

// The slots of one precision.
template <class Pr> struct slots;
#define TT_SYM_REAL_SLOTS(p, Pr)                                   \
  template <> struct slots<Pr> {                                  \
    static constexpr auto copy = &target_table::p##copy_k;        \
    static constexpr auto axpy = &target_table::p##axpy_k;        \
    static constexpr auto scal = &target_table::p##scal_k;        \
    static constexpr auto symv_u = &target_table::p##symv_U;      \
    static constexpr auto symv_l = &target_table::p##symv_L;      \
  };
#define TT_SYM_COMPLEX_SLOTS(p, Pr)                                \
  template <> struct slots<Pr> {                                  \
    static constexpr auto copy = &target_table::p##copy_k;        \
    static constexpr auto axpy = &target_table::p##axpy_k;        \
    static constexpr auto axpyc = &target_table::p##axpyc_k;      \
    static constexpr auto scal = &target_table::p##scal_k;        \
    static constexpr auto symv_u = &target_table::p##symv_U;      \
    static constexpr auto symv_l = &target_table::p##symv_L;      \
    static constexpr auto hemv_u = &target_table::p##hemv_U;      \
    static constexpr auto hemv_l = &target_table::p##hemv_L;      \
    static constexpr auto hemv_v = &target_table::p##hemv_V;      \
    static constexpr auto hemv_m = &target_table::p##hemv_M;      \
  };
TT_SYM_REAL_SLOTS(s, prec_s)
TT_SYM_REAL_SLOTS(d, prec_d)
TT_SYM_COMPLEX_SLOTS(c, prec_c)
TT_SYM_COMPLEX_SLOTS(z, prec_z)
#undef TT_SYM_REAL_SLOTS
#undef TT_SYM_COMPLEX_SLOTS

// Vectors and scalars of one precision. Element i of a vector with
// increment inc lies at p + i * inc elements (a complex element is two
// reals); a negative increment comes with p at element 0.
template <class Pr> struct vec {
  using R = typename Pr::real;
  using S = slots<Pr>;
  using scalar = std::conditional_t<Pr::is_complex, cplx<R>, R>;
  static constexpr i64 cs = Pr::comp;

  static R* at(R* p, i64 i) { return p + i * cs; }
  static const R* at(const R* p, i64 i) { return p + i * cs; }

  static scalar load(const R* p) {
    if constexpr (Pr::is_complex)
      return {p[0], p[1]};
    else
      return p[0];
  }
  static scalar from(const R* v) { return load(v); }
  static scalar one() {
    if constexpr (Pr::is_complex)
      return {R(1), R(0)};
    else
      return R(1);
  }
  static bool is_zero(scalar v) {
    if constexpr (Pr::is_complex)
      return v.re == R(0) && v.im == R(0);
    else
      return v == R(0);
  }
  // (ar br - ai bi, ar bi + ai br)
  static scalar mul(scalar a, scalar b) {
    if constexpr (Pr::is_complex)
      return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    else
      return a * b;
  }
  static scalar add(scalar a, scalar b) {
    if constexpr (Pr::is_complex)
      return {a.re + b.re, a.im + b.im};
    else
      return a + b;
  }
  // p := alpha * w + p, the product first; p := w + p without WithAlpha.
  template <bool WithAlpha>
  static void accumulate(R* p, scalar alpha, scalar w) {
    if constexpr (WithAlpha) {
      add_scaled(p, alpha, w);
    } else if constexpr (Pr::is_complex) {
      p[0] = w.re + p[0];
      p[1] = w.im + p[1];
    } else {
      p[0] = w + p[0];
    }
  }
  // p := alpha * w + p, the product first.
  static void add_scaled(R* p, scalar alpha, scalar w) {
    const scalar t = mul(w, alpha);
    if constexpr (Pr::is_complex) {
      p[0] = t.re + p[0];
      p[1] = t.im + p[1];
    } else {
      p[0] = t + p[0];
    }
  }
  // The real part of a stored value times a vector element: (d xr, d xi).
  static scalar real_times(const R* diag, scalar x) {
    if constexpr (Pr::is_complex)
      return {diag[0] * x.re, diag[0] * x.im};
    else
      return diag[0] * x;
  }

  static void copy(i64 n, const R* x, i64 incx, R* y, i64 incy) {
    (current_table()->*S::copy)(n, x, incx, y, incy);
  }
  // y += s * x, or s * conj(x) with Conj.
  template <bool Conj = false>
  static void axpy(i64 n, scalar s, const R* x, i64 incx, R* y, i64 incy) {
    if constexpr (Pr::is_complex) {
      constexpr auto f = Conj ? S::axpyc : S::axpy;
      (current_table()->*f)(n, 0, 0, s.re, s.im, const_cast<R*>(x), incx, y, incy,
                    nullptr, 0, nullptr);
    } else {
      (current_table()->*S::axpy)(n, 0, 0, s, const_cast<R*>(x), incx, y, incy,
                          nullptr, 0, nullptr);
    }
  }
  // sum of x_i y_i, or conj(x_i) y_i with Conj (the first vector conjugated).
  template <bool Conj = false>
  static scalar dot(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    if constexpr (Pr::is_complex) {
      const auto r = level1::cdot<Pr, Conj>(current_table(), n, x, incx, y, incy);
      return {r.re, r.im};
    } else {
      return level1::dot<Pr>(current_table(), n, x, incx, y, incy);
    }
  }
  // Stores zeros into n elements without reading them.
  static void zero(i64 n, R* x) {
    if constexpr (Pr::is_complex)
      (current_table()->*S::scal)(n, 0, 0, R(0), R(0), x, 1, nullptr, 0, nullptr, 0,
                          nullptr);
    else
      (current_table()->*S::scal)(n, 0, 0, R(0), x, 1, nullptr, 0, nullptr, 0,
                          nullptr);
  }
};

// What a kind conjugates. In a product: the column update adds x_j times
// the stored column (conj_update: its conjugate) and the row sum is a dot
// of the stored column with x (conj_dot: the column conjugated); Hermitian
// kinds read only the real part of a diagonal element.
template <class Pr, kind K> struct kind_rules {
  static constexpr bool conj_update = K == kind::herm_rev;
  static constexpr bool conj_dot = K == kind::herm;
  static constexpr bool real_diag = Pr::is_complex && K != kind::sym;
};

// A scalar argument as a pointer to its reals, for the exported wrappers
// that take it by value.
template <class R> struct scalar_pack {
  R v[2];
};

// The thread count a threaded driver works with: 1 to 16.
inline int clamp_threads(int t) {
  return t < 1 ? 1 : t > max_threads ? max_threads : t;
}

// The widths of the parts of one cut, in the order the parts are made.
struct cut {
  int parts = 0;
  i64 width[max_threads] = {};
};

// Equal-area cut of r0 indices of a triangle (or a wide band) among t
// threads: a part takes r - sqrt(r^2 - r0^2 / t) of the r indices left,
// rounded up to a multiple of 8, at least 16; the last thread takes the
// rest. Parts are made from the end with the longest columns.
inline cut equal_area_cut(i64 r0, int threads) {
  cut c;
  const int t = clamp_threads(threads);
  const double d = double(r0) * double(r0) / double(t);
  i64 done = 0;
  while (done < r0) {
    const i64 r = r0 - done;
    i64 w = r;
    if (i64(t) - c.parts > 1) {
      const double q = double(r) * double(r) - d;
      if (q > 0) w = (i64(double(r) - std::sqrt(q)) + 7) & ~i64(7);
      if (w < 16) w = 16;
      if (w > r) w = r;
    }
    c.width[c.parts++] = w;
    done += w;
  }
  return c;
}

// The cut of the threaded full-storage product: multiples of 4, at least
// 4. Upper: widths from the first column, w = sqrt(s^2 + m^2/t) - s with s
// the columns already given; lower: as the equal-area cut from the first
// column.
inline cut symv_cut(i64 m, int threads, bool upper) {
  cut c;
  const int t = clamp_threads(threads);
  const double d = double(m) * double(m) / double(t);
  i64 s = 0;
  while (s < m) {
    const i64 r = m - s;
    i64 w = r;
    if (i64(t) - c.parts > 1) {
      if (upper) {
        const double ds = double(s);
        w = (i64(std::sqrt(ds * ds + d) - ds) + 3) & ~i64(3);
      } else {
        const double q = double(r) * double(r) - d;
        if (q > 0) w = (i64(double(r) - std::sqrt(q)) + 3) & ~i64(3);
      }
      if (w < 4) w = 4;
      if (w > r) w = r;
    }
    c.width[c.parts++] = w;
    s += w;
  }
  return c;
}

// Even cut of r0 indices: ceil(r / left) through the quick division table,
// at least 4; the last thread takes the rest.
inline cut even_cut(i64 r0, int threads) {
  cut c;
  const int t = clamp_threads(threads);
  i64 left_over = r0;
  while (left_over > 0) {
    const unsigned left = unsigned(t - c.parts);
    unsigned q = unsigned(left_over) + left - 1;
    if (left > 1) q = quick_divide(q, left);
    i64 w = i64(q);
    if (w < 4) w = 4;
    if (w > left_over) w = left_over;
    c.width[c.parts++] = w;
    left_over -= w;
  }
  return c;
}

// The most parts whose `per_part` bytes each, after `fixed` bytes, fit one
// pool buffer (at most `threads`; 0 when not even one does).
inline int parts_that_fit(int threads, i64 per_part, i64 fixed) {
  const i64 room = i64(pool_buffer_size) - fixed;
  if (room < 0) return 0;
  if (per_part <= 0) return threads;
  const i64 p = room / per_part;
  return p < threads ? int(p) : threads;
}

// Queue entries and bounds of one threaded job, on the driver's stack.
struct job {
  queue_entry entry[max_threads];
  index_range range[max_threads];
  i64 offset[max_threads];

  // Entry i runs `fn` on range[i]; range_n points at offset[i] when
  // `with_offset`.
  void fill(int parts, driver_fn fn, driver_args* args, int mode,
            bool with_offset) {
    for (int i = 0; i < parts; ++i) {
      queue_entry& e = entry[i];
      e = queue_entry{};
      e.work_fn = reinterpret_cast<void*>(fn);
      e.args = args;
      e.range_m = &range[i];
      e.range_n = with_offset ? reinterpret_cast<index_range*>(&offset[i])
                              : nullptr;
      e.pack_a = nullptr;
      e.pack_b = nullptr;
      e.next = nullptr;
      e.mode = mode;
    }
  }
  // Gives the parts of cut c their ranges of [0, r0): from the start, or
  // from the end backwards (part 0 holds the last indices).
  void place(const cut& c, i64 r0, bool from_end) {
    i64 done = 0;
    for (int p = 0; p < c.parts; ++p) {
      const i64 w = c.width[p];
      range[p] = from_end ? index_range{r0 - done - w, r0 - done}
                          : index_range{done, done + w};
      done += w;
    }
  }
  // Runs entries 0 .. parts-1 as one job, chained in array order (a
  // threads callback receives them as one array), entry 0 on the calling
  // thread with `pack_b` as its work area.
  void run(int parts, void* pack_b) {
    for (int i = 0; i + 1 < parts; ++i) entry[i].next = &entry[i + 1];
    entry[parts - 1].next = nullptr;
    entry[0].pack_b = pack_b;
    exec_blas(parts, &entry[0]);
  }
};

// The part's range; null means [0, n).
inline index_range part_range(const index_range* r, i64 n) {
  return r ? *r : index_range{0, n};
}

}  // namespace tesmira::level2
