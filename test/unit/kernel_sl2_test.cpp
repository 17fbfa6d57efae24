// The single-precision matrix-vector kernels of the sl2 frames (gemv_n,
// gemv_t, symv_U, symv_L) in the HASWELL and ZEN tables, of the AVX-512
// tables (gemv in orders of their own with short paths for few columns and
// few gap-free rows, symv the same sl2 code), and of the SANDYBRIDGE table (the same
// frames over helpers without fused multiply-add: gemv_t's four-column sums
// in two accumulators a column, the lower symv on 8-row vectors where the
// rows allow), bit for bit against scalar models of their orders: the 4-row and 8-row heads and the 16-row blocks of a row
// block, the 4096-row blocks and the 4096-column blocks of sums, every
// column-group tail, the tail rows and their gap-free form, increments 1,
// 2, 3 and -1, with NaN, infinity and signed zeros mixed in; canaries
// around every vector and right after the work buffer the kernels state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/table_runs.h"
#include "unit/avx512_single_support.h"
#include "unit/kernel_vectors.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::fbits;
using tesmira_test::from_fbits;

const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();
const float kCanary = from_fbits(0x7fa0c0deu);  // a signalling NaN no kernel writes
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }

// A table under test and the rules its helpers follow.
struct sl2_set {
  const char* name;
  const target_table* t;
  tesmira::target_id target;
  bool fused;       // the helpers fuse their multiply-adds
  bool pq;          // gemv_t: two accumulators a column (P, Q) over 16-row blocks
  bool wide_lower;  // symv_L: 8-row vectors where the rows below are a multiple of 8
  bool avx512 = false;  // gemv: the short paths, last columns and tail rows of the AVX-512 sets
};
const sl2_set kSets[] = {{"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL, true, false, false},
                         {"ZEN", &kolvane_ZEN, tesmira::target_ZEN, true, false, false},
                         {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, tesmira::target_SANDYBRIDGE, false,
                          true, true}};
const sl2_set* cur = &kSets[0];
const sl2_set* const kFusedSets[] = {&kSets[0], &kSets[1]};

// Whether this build runs a set's table here (support/table_runs.h), and
// how many of a list's sets it runs.
bool runs_here(const sl2_set& set) { return table_runs::rows_run_here(set.target); }
template <class Sets> std::size_t count_here(const Sets& sets) {
  std::size_t n = 0;
  for (const sl2_set& set : sets) n += runs_here(set);
  return n;
}

// a*b + c, fused where the set fuses, else the product rounded first.
float fmaf_(float a, float b, float c) { return cur->fused ? std::fma(a, b, c) : c + a * b; }

// A strided float vector with canaries in its gaps and around it; ptr() is
// logical element 0 (the far end of the storage for a negative increment).
struct fvec {
  fvec(i64 n, i64 inc) : n_(n), inc_(inc) {
    span_ = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store_.assign(span_ + 2 * kPad, kCanary);
  }
  float* ptr() { return store_.data() + kPad + (inc_ < 0 ? span_ - 1 : 0); }
  float& operator[](i64 i) { return ptr()[i * inc_]; }
  bool canaries_intact() const {
    const i64 step = inc_ < 0 ? -inc_ : inc_;
    for (i64 k = 0; k < i64(store_.size()); ++k) {
      const i64 p = k - kPad;
      if (p >= 0 && p < span_ && p % step == 0) continue;
      if (fbits(store_[k]) != fbits(kCanary)) return false;
    }
    return true;
  }
  static constexpr i64 kPad = 8;
  i64 n_, inc_, span_;
  std::vector<float> store_;
};

// Full-significand values of mixed scale; with `specials`, about one in 64
// is a NaN, an infinity or a signed zero.
float value(dl::rng& r, bool specials) {
  if (specials && r.below(64) == 0) {
    const float s[] = {kNaNf, kInff, -kInff, 0.0f, -0.0f};
    return s[r.below(5)];
  }
  return std::ldexp(float(std::int32_t(r.next() >> 40) - (1 << 23)) / float(1 << 23),
                    r.below(7) - 3);
}

struct matrix {
  i64 m, n, lda;
  std::vector<float> v;
  matrix(i64 m_, i64 n_, i64 lda_, dl::rng& r, bool specials)
      : m(m_), n(n_), lda(lda_), v(std::max<i64>(lda_ * n_, 1)) {
    for (float& f : v) f = value(r, specials);
  }
  float at(i64 i, i64 j) const { return v[i + j * lda]; }
};

// (l0 + l1) + (l2 + l3); for 8 lanes first u_l = l_(l+4) + l_l.
float pairs4(const float* l) { return (l[0] + l[1]) + (l[2] + l[3]); }
float pairs8(const float* l) {
  const float u[4] = {l[4] + l[0], l[5] + l[1], l[6] + l[2], l[7] + l[3]};
  return pairs4(u);
}

// Row blocks of the first m - m mod 4 rows: {first row, rows}.
std::vector<std::pair<i64, i64>> row_blocks(i64 m) {
  std::vector<std::pair<i64, i64>> b;
  const i64 m1 = m & ~i64(3);
  for (i64 r = 0; r < m1; r += 4096) b.push_back({r, std::min<i64>(4096, m1 - r)});
  return b;
}

// ------------------------------------------------------------------ gemv_n
// The AVX-512 sets: few columns (n <= 48, n != 4, m <= 16384) one fused
// chain a row, then fma(s, alpha, y); else the same row blocks with the
// last pair and column of contiguous x as acc = x0*a0, fma(x1, a1, acc),
// fma(acc, alpha, t), and tail rows summed in fused steps (gap-free:
// four-column groups) with fma(s, alpha, y).
void gemv_n_model(const matrix& A, float alpha, fvec& x, fvec& y) {
  const i64 m = A.m, n = A.n, m1 = m & ~i64(3), m3 = m & 3;
  if (cur->avx512 && n <= 48 && n != 4 && m <= 16384) {
    for (i64 i = 0; i < m; ++i) {
      float s = 0.0f;
      for (i64 j = 0; j < n; ++j) s = std::fma(x[j], A.at(i, j), s);
      y[i] = std::fma(s, alpha, y[i]);
    }
    return;
  }
  for (auto [b0, nb] : row_blocks(m)) {
    for (i64 r = 0; r < nb; ++r) {
      const i64 i = b0 + r;
      // Which part of the 8- and 4-column helpers the row falls in.
      const bool head = r < (nb & 12);
      float t = y.inc_ == 1 ? y[i] : 0.0f;
      auto group = [&](i64 j, int w, const float* xv) {
        if (head) {
          float e = 0.0f, o = 0.0f;
          for (int k = 0; k < w; k += 2) {
            e = fmaf_(A.at(i, j + k), xv[k], e);
            o = fmaf_(A.at(i, j + k + 1), xv[k + 1], o);
          }
          t = ((o + e) * alpha) + t;
        } else {
          float s = 0.0f;
          for (int k = 0; k < w; ++k) s = fmaf_(A.at(i, j + k), xv[k], s);
          t = fmaf_(s, alpha, t);
        }
      };
      i64 j = 0;
      if (x.inc_ == 1) {
        for (; n - j >= 8; j += 8) group(j, 8, &x[j]);
        if (n - j >= 4) group(j, 4, &x[j]), j += 4;
        if ((n & 2) && cur->avx512) {
          const float acc = std::fma(x[j + 1], A.at(i, j + 1), std::fma(x[j], A.at(i, j), 0.0f));
          t = std::fma(acc, alpha, t);
          j += 2;
        } else if (n & 2) {
          const float x0 = alpha * x[j], x1 = alpha * x[j + 1];
          t = (t + A.at(i, j) * x0) + A.at(i, j + 1) * x1;
          j += 2;
        }
        if ((n & 1) && cur->avx512)
          t = std::fma(std::fma(x[j], A.at(i, j), 0.0f), alpha, t);
        else if (n & 1)
          t = t + A.at(i, j) * (alpha * x[j]);
      } else {
        for (; n - j >= 4; j += 4) {
          const float xv[4] = {x[j], x[j + 1], x[j + 2], x[j + 3]};
          group(j, 4, xv);
        }
        for (; j < n; ++j) t = t + A.at(i, j) * (alpha * x[j]);
      }
      y[i] = y.inc_ == 1 ? t : y[i] + t;
    }
  }
  if (m3 == 0) return;
  float acc[3] = {0.0f, 0.0f, 0.0f};
  i64 j = 0;
  if (cur->avx512) {
    auto a = [&](i64 r, i64 c) { return A.at(m1 + r, c); };
    if (A.lda == m3 && x.inc_ == 1) {
      for (; j + 4 <= n; j += 4)
        for (i64 r = 0; r < m3; ++r) {
          if (m3 == 1) {
            float u = a(r, j + 1) * x[j + 1];
            u = std::fma(a(r, j), x[j], u);
            u = std::fma(a(r, j + 2), x[j + 2], u);
            u = std::fma(a(r, j + 3), x[j + 3], u);
            acc[r] = acc[r] + u;
          } else {
            acc[r] = acc[r] + std::fma(a(r, j), x[j], a(r, j + 1) * x[j + 1]);
            acc[r] = acc[r] + std::fma(a(r, j + 2), x[j + 2], a(r, j + 3) * x[j + 3]);
          }
        }
    }
    for (; j < n; ++j)
      for (i64 r = 0; r < m3; ++r) acc[r] = std::fma(a(r, j), x[j], acc[r]);
    for (i64 r = 0; r < m3; ++r) y[m1 + r] = std::fma(acc[r], alpha, y[m1 + r]);
    return;
  }
  auto p = [&](i64 r, i64 c) { return A.at(m1 + r, c) * x[c]; };
  if (A.lda == m3 && x.inc_ == 1) {
    for (; j + 4 <= n; j += 4)
      for (i64 r = 0; r < m3; ++r) {
        if (m3 == 1) {
          acc[r] = acc[r] + (((p(r, j) + p(r, j + 1)) + p(r, j + 2)) + p(r, j + 3));
        } else {
          acc[r] = acc[r] + (p(r, j) + p(r, j + 1));
          acc[r] = acc[r] + (p(r, j + 2) + p(r, j + 3));
        }
      }
  }
  for (; j < n; ++j)
    for (i64 r = 0; r < m3; ++r) acc[r] = acc[r] + p(r, j);
  for (i64 r = 0; r < m3; ++r) y[m1 + r] = (alpha * acc[r]) + y[m1 + r];
}

// ------------------------------------------------------------------ gemv_t
void gemv_t_model(const matrix& A, float alpha, fvec& x, fvec& y) {
  const i64 m = A.m, n = A.n, m1 = m & ~i64(3), m3 = m & 3;
  for (i64 j = 0; j < n; ++j) {
    for (auto [b0, nb] : row_blocks(m)) {
      auto px = [&](i64 r) { return x[b0 + r]; };
      auto pa = [&](i64 r) { return A.at(b0 + r, j); };
      // Every column, in a group of four or among the last n mod 4: a 4-row
      // head into lanes 0-3, then groups of 8 rows. With P and Q: the heads
      // into P, then rows 0-7 of each 16-row block into P and 8-15 into Q,
      // the other way round for the second column of a group of four (the
      // last n mod 4 columns are each summed as a group's first), and the
      // sum taken over Q + P.
      float l[8] = {}, q[8] = {};
      const bool swapped = j < (n & ~i64(3)) && j % 4 == 1;
      for (i64 r = 0; r < nb; ++r) {
        const i64 lane = r < (nb & 4) ? r : (r - (nb & 4)) % 8;
        const bool second = cur->pq && r >= (nb & 12) && ((r - (nb & 12)) % 16 >= 8) != swapped;
        float& acc = second ? q[lane] : l[lane];
        acc = fmaf_(px(r), pa(r), acc);
      }
      if (cur->pq)
        for (int k = 0; k < 8; ++k) l[k] = q[k] + l[k];
      const float s = pairs8(l);
      y[j] = alpha * s + y[j];
    }
    if (m3 == 0) continue;
    float s = (alpha * x[m1]) * A.at(m1, j);
    for (i64 r = 1; r < m3; ++r) s = s + (alpha * x[m1 + r]) * A.at(m1 + r, j);
    y[j] = s + y[j];
  }
}

// ----------------------------------------------- gemv of the AVX-512 tables
const sl2_set kAvx512Sets[] = {
    {"SKYLAKEX", &kolvane_SKYLAKEX, tesmira::target_SKYLAKEX, true, false, false, true},
    {"COOPERLAKE", &kolvane_COOPERLAKE, tesmira::target_COOPERLAKE, true, false, false, true},
    {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS, tesmira::target_SAPPHIRERAPIDS, true, false, false,
     true}};

// gemv_t: short columns without gaps (m = lda <= 8, n <= 16384) by the
// formula of the step width the column falls in; else row blocks of 4096
// whose four-column groups take HASWELL's sums and y + s*alpha (incy 1) or
// fma(s, alpha, y), the last pair 4-lane sums of rounded products, the last
// column two such sums added, both fma(s, alpha, y); tail rows fused with
// alpha*x.
float t_lanes4(const matrix& A, i64 b0, i64 nb, i64 j, fvec& x, bool two) {
  float a[4] = {}, b[4] = {};
  for (i64 r = 0; r < nb; ++r) {
    const i64 k = r < (nb & 4) ? r : r - (nb & 4);
    float& acc = r >= (nb & 4) && k % 8 >= 4 && two ? b[k % 4] : a[k % 4];
    acc = acc + x[b0 + r] * A.at(b0 + r, j);
  }
  if (two)
    for (int l = 0; l < 4; ++l) a[l] = a[l] + b[l];
  return pairs4(a);
}

int short_width(i64 m, i64 n, i64 j) {
  static const std::vector<std::vector<int>> w = {
      {}, {128, 64, 32, 16, 16}, {32, 16, 8, 1}, {16, 8, 4, 2, 1}, {4, 2, 1},
      {16, 8, 4, 2, 1}, {16, 8, 4, 2, 1}, {16, 8, 4, 2, 1}, {8, 4, 2, 1}};
  const auto& ws = w[m];
  const i64 first = n / ws[0] * ws[0];
  if (j < first) return ws[0];
  i64 at = first;
  for (std::size_t s = 1; s < ws.size(); ++s) {
    const bool rest = s + 1 == ws.size() && m <= 2;
    const i64 len = rest ? n - at : (n - at) / ws[s] * ws[s] > 0 ? ws[s] : 0;
    if (j < at + len) return ws[s];
    at += len;
  }
  return 1;
}

void gemv_t_model_512(const matrix& A, float alpha, fvec& x, fvec& y) {
  const i64 m = A.m, n = A.n, m1 = m & ~i64(3), m3 = m & 3;
  auto fma = [](float a, float b, float c) { return std::fma(a, b, c); };
  if (m == A.lda && m <= 8 && n <= 16384) {
    float ax[8];
    for (i64 r = 0; r < m; ++r) ax[r] = alpha * x[r];
    for (i64 j = 0; j < n; ++j) {
      const int w = short_width(m, n, j);
      auto c = [&](i64 r) { return A.at(r, j); };
      float p[8], q[8];
      for (i64 r = 0; r < m; ++r) p[r] = x[r] * c(r), q[r] = ax[r] * c(r);
      auto chain = [&](const float* mult) {
        float t = mult[0] * c(0);
        for (i64 r = 1; r < m; ++r) t = fma(c(r), mult[r], t);
        return t;
      };
      float xs[8];
      for (i64 r = 0; r < m; ++r) xs[r] = x[r];
      float& v = y[j];
      if (m == 1) v = fma(c(0), ax[0], v);
      else if (m == 2) v = w >= 16 ? v + chain(ax) : v + (p[0] * alpha + p[1] * alpha);
      else if (m == 3)
        v = w >= 8   ? v + chain(ax)
            : w == 4 ? v + fma(c(2), ax[2], fma(c(0), ax[0], ax[1] * c(1)))
            : w == 2 ? fma((p[0] + p[1]) + p[2], alpha, v)
                     : fma(fma(c(2), xs[2], fma(c(0), xs[0], xs[1] * c(1))), alpha, v);
      else if (m == 4)
        v = w == 4   ? v + ((q[0] + q[1]) + (q[2] + q[3]))
            : w == 2 ? fma((p[0] + p[1]) + (p[2] + p[3]), alpha, v)
                     : fma(((p[0] + p[1]) + p[2]) + p[3], alpha, v);
      else if (m == 5) v = w >= 4 ? fma(chain(xs), alpha, v) : ((((q[0] + q[1]) + q[2]) + q[3]) + q[4]) + v;
      else if (m == 6)
        v = w >= 8   ? fma(chain(xs), alpha, v)
            : w == 4 ? v + ((alpha * (p[0] + fma(c(1), xs[1], p[2]))) + (alpha * (p[3] + fma(c(4), xs[4], p[5]))))
                     : (((((v + q[0]) + q[1]) + q[2]) + q[3]) + q[4]) + q[5];
      else if (m == 7) {
        if (w >= 8) {
          v = fma(chain(xs), alpha, v);
        } else if (w == 4) {
          const float u0 = fma(c(0), xs[0], p[1]), u1 = fma(c(2), xs[2], p[3]), u2 = fma(c(4), xs[4], p[5]);
          v = v + ((alpha * (u0 + u2)) + (alpha * (u1 + p[6])));
        } else {
          for (int r = 0; r < 7; ++r) v = v + q[r];
        }
      } else {
        v = w >= 4   ? v + (((q[0] + q[1]) + (q[2] + q[3])) + ((q[4] + q[5]) + (q[6] + q[7])))
            : w == 2 ? v + (((q[0] + q[1]) + (q[4] + q[5])) + ((q[2] + q[3]) + (q[6] + q[7])))
                     : v + ((((q[0] + q[4]) + (q[1] + q[5])) + (q[2] + q[6])) + (q[3] + q[7]));
      }
    }
    return;
  }
  const i64 n4 = n & ~i64(3);
  for (i64 j = 0; j < n; ++j) {
    for (auto [b0, nb] : row_blocks(m)) {
      if (j < n4) {
        float l[8] = {};
        for (i64 r = 0; r < nb; ++r) {
          const i64 lane = r < (nb & 4) ? r : (r - (nb & 4)) % 8;
          l[lane] = fma(x[b0 + r], A.at(b0 + r, j), l[lane]);
        }
        const float s = pairs8(l);
        y[j] = y.inc_ == 1 ? y[j] + s * alpha : fma(s, alpha, y[j]);
      } else {
        y[j] = fma(t_lanes4(A, b0, nb, j, x, !(n & 2) || j == n - 1 && (n & 1)), alpha, y[j]);
      }
    }
    if (m3 == 0) continue;
    const float ax0 = alpha * x[m1];
    if (m3 == 1) {
      y[j] = fma(A.at(m1, j), ax0, y[j]);
    } else {
      const float ax1 = alpha * x[m1 + 1];
      float s = fma(A.at(m1, j), ax0, ax1 * A.at(m1 + 1, j));
      if (m3 == 3) s = fma(A.at(m1 + 2, j), alpha * x[m1 + 2], s);
      y[j] = y[j] + s;
    }
  }
}

// ------------------------------------------------------------------ symv
void upper_plain(const matrix& A, i64 j0, i64 j1, float alpha, fvec& x, fvec& y) {
  for (i64 j = j0; j < j1; ++j) {
    const float t1 = alpha * x[j];
    float t2 = 0.0f;
    for (i64 i = 0; i < j; ++i) {
      y[i] = t1 * A.at(i, j) + y[i];
      t2 = t2 + A.at(i, j) * x[i];
    }
    y[j] = (t1 * A.at(j, j) + alpha * t2) + y[j];
  }
}

void lower_plain(const matrix& A, i64 j0, i64 j1, float alpha, fvec& x, fvec& y) {
  for (i64 j = j0; j < j1; ++j) {
    const float t1 = alpha * x[j];
    y[j] = t1 * A.at(j, j) + y[j];
    float t2 = 0.0f;
    for (i64 i = j + 1; i < A.m; ++i) {
      y[i] = t1 * A.at(i, j) + y[i];
      t2 = t2 + A.at(i, j) * x[i];
    }
    y[j] = alpha * t2 + y[j];
  }
}

void symv_u_model(const matrix& A, i64 offset, float alpha, fvec& x, fvec& y) {
  const i64 m = A.m;
  if (offset <= 0) return;
  if (x.inc_ != 1 || y.inc_ != 1 || offset <= 15) return upper_plain(A, m - offset, m, alpha, x, y);
  for (i64 b = 0; b < offset / 4; ++b) {
    const i64 j = m - offset + 4 * b, j8 = j & ~i64(7);
    float t1[4], t2[4] = {}, s[4] = {};
    for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
    if (j8 > 0) {
      float l[4][8] = {};
      for (i64 i = 0; i < j8; ++i) {
        float yi = y[i];
        for (int c = 0; c < 4; ++c) yi = fmaf_(A.at(i, j + c), t1[c], yi);
        y[i] = yi;
        for (int c = 0; c < 4; ++c) l[c][i % 8] = fmaf_(A.at(i, j + c), x[i], l[c][i % 8]);
      }
      for (int c = 0; c < 4; ++c) t2[c] = pairs8(l[c]) + t2[c];
    }
    for (i64 i = j8; i < j; ++i) {
      y[i] = (((A.at(i, j) * t1[0] + A.at(i, j + 1) * t1[1]) + A.at(i, j + 2) * t1[2]) +
              A.at(i, j + 3) * t1[3]) + y[i];
      for (int c = 0; c < 4; ++c) s[c] = s[c] + A.at(i, j + c) * x[i];
    }
    for (int c = 0; c < 4; ++c) t2[c] = t2[c] + s[c];
    for (int c = 0; c < 4; ++c) {
      for (int l = 0; l < c; ++l) {
        y[j + l] = t1[c] * A.at(j + l, j + c) + y[j + l];
        t2[c] = t2[c] + A.at(j + l, j + c) * x[j + l];
      }
      y[j + c] = (t1[c] * A.at(j + c, j + c) + alpha * t2[c]) + y[j + c];
    }
  }
  upper_plain(A, m - offset % 4, m, alpha, x, y);
}

void symv_l_model(const matrix& A, i64 offset, float alpha, fvec& x, fvec& y) {
  const i64 m = A.m;
  if (offset <= 0) return;
  if (x.inc_ != 1 || y.inc_ != 1) return lower_plain(A, 0, offset, alpha, x, y);
  for (i64 j = 0; j + 4 <= offset; j += 4) {
    float t1[4], t2[4] = {};
    for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
    for (int c = 0; c < 4; ++c) y[j + c] = t1[c] * A.at(j + c, j + c) + y[j + c];
    for (int c = 0; c < 3; ++c)
      for (i64 i = j + c + 1; i < j + 4; ++i) {
        y[i] = t1[c] * A.at(i, j + c) + y[i];
        t2[c] = t2[c] + A.at(i, j + c) * x[i];
      }
    i64 i = j + 4;
    if (m - j > 12) {
      const i64 m4 = m & ~i64(3);
      const int lanes = cur->wide_lower && (m4 - i) % 8 == 0 ? 8 : 4;
      float l[4][8] = {};
      for (; i < m4; ++i) {
        float yi = y[i];
        for (int c = 0; c < 4; ++c) yi = fmaf_(A.at(i, j + c), t1[c], yi);
        y[i] = yi;
        const i64 lane = (i - j - 4) % lanes;
        for (int c = 0; c < 4; ++c) l[c][lane] = fmaf_(A.at(i, j + c), x[i], l[c][lane]);
      }
      for (int c = 0; c < 4; ++c) t2[c] = (lanes == 8 ? pairs8(l[c]) : pairs4(l[c])) + t2[c];
    }
    for (; i < m; ++i)
      for (int c = 0; c < 4; ++c) {
        y[i] = t1[c] * A.at(i, j + c) + y[i];
        t2[c] = t2[c] + A.at(i, j + c) * x[i];
      }
    for (int c = 0; c < 4; ++c) y[j + c] = alpha * t2[c] + y[j + c];
  }
  lower_plain(A, offset & ~i64(3), offset, alpha, x, y);
}

::testing::AssertionResult same_vec(fvec& got, fvec& want, i64 n) {
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
  for (i64 i = 0; i < n; ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i]
                                           << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

struct gemv_case {
  i64 m, n, lda_extra, incx, incy;
};

// Runs one gemv kernel of each set this build runs here against its model
// on a buffer of exactly `buf` floats followed by canaries.
template <class Model, class Sets = decltype(kSets)>
void check_gemv(bool trans, const gemv_case& c, float alpha, bool specials, Model model,
                const Sets& sets = kSets) {
  dl::rng r(std::uint64_t(c.m * 7919 + c.n * 31 + c.incx * 5 + c.incy + (trans ? 1 : 0)));
  const i64 lda = std::max<i64>(c.m, 1) + c.lda_extra;
  const matrix A(c.m, c.n, lda, r, specials);
  const i64 lx = trans ? c.m : c.n, ly = trans ? c.n : c.m;
  const i64 m1 = c.m & ~i64(3), n4 = c.n & ~i64(3);
  i64 buf = trans ? std::min<i64>(c.m, 4096) + std::min<i64>(n4, 4096)
                  : (c.incy != 1 ? std::min<i64>(m1, 4096) : 0);
  // The short paths of the AVX-512 tables keep copies of x and y.
  if (&sets[0] != &kSets[0]) buf = std::max<i64>(buf, c.m + c.n);
  for (const sl2_set& set : sets) {
    if (!runs_here(set)) continue;
    cur = &set;
    const target_table* t = set.t;
    fvec x(lx, c.incx), y(ly, c.incy), want(ly, c.incy);
    for (i64 i = 0; i < lx; ++i) x[i] = value(r, specials);
    for (i64 i = 0; i < ly; ++i) y[i] = want[i] = value(r, specials);
    std::vector<float> work(buf + 16, kCanary);
    const auto slot = trans ? t->sgemv_t : t->sgemv_n;
    EXPECT_EQ(slot(c.m, c.n, 0, alpha, A.v.data(), lda, x.ptr(), c.incx, y.ptr(), c.incy,
                   work.data()), 0);
    model(A, alpha, x, want);
    EXPECT_TRUE(same_vec(y, want, ly))
        << set.name << (trans ? " gemv_t" : " gemv_n")
        << " m=" << c.m << " n=" << c.n << " lda=" << lda << " incx=" << c.incx
        << " incy=" << c.incy;
    EXPECT_TRUE(x.canaries_intact());
    for (i64 k = buf; k < buf + 16; ++k) ASSERT_EQ(fbits(work[k]), fbits(kCanary)) << k;
  }
  cur = &kSets[0];
}

const gemv_case kShapes[] = {
    // Heads and 16-row blocks of one row block, with every tail-row count.
    {4, 9, 0, 1, 1},    {8, 9, 0, 1, 1},    {12, 9, 0, 1, 1},   {16, 9, 0, 1, 1},
    {28, 9, 1, 1, 1},   {36, 17, 0, 1, 1},  {45, 15, 2, 1, 1},  {46, 16, 0, 1, 1},
    {47, 23, 0, 1, 1},  {61, 8, 0, 1, 1},   {63, 1, 0, 1, 1},   {21, 2, 0, 1, 1},
    {22, 3, 0, 1, 1},   {23, 4, 0, 1, 1},   {27, 5, 0, 1, 1},   {30, 6, 0, 1, 1},
    {31, 7, 0, 1, 1},
    // Strided x, strided y, both, backwards.
    {45, 15, 0, 2, 1},  {45, 15, 0, 1, 3},  {47, 13, 1, -1, -2}, {44, 7, 0, 3, 2},
    // The tail rows alone, gap-free or not.
    {1, 13, 0, 1, 1},   {2, 13, 0, 1, 1},   {3, 13, 0, 1, 1},   {3, 13, 1, 1, 1},
    {3, 9, 0, 2, 1},    {2, 7, 0, 1, 2},
    // Row blocks of 4096.
    {4096, 3, 0, 1, 1}, {4097, 5, 0, 1, 1}, {4100, 5, 0, 2, 3}, {8194, 2, 0, 1, 1},
    {8204, 9, 0, 1, -1},
};

TEST(Sl2, GemvNMatchesModel) {
  SKIP_IF_NONE_RAN(count_here(kSets));
  for (const auto& c : kShapes) {
    check_gemv(false, c, 0.75f + 1.0f / 1024, false, gemv_n_model);
    check_gemv(false, c, -1.3f, true, gemv_n_model);
  }
}

TEST(Sl2, GemvTMatchesModel) {
  SKIP_IF_NONE_RAN(count_here(kSets));
  for (const auto& c : kShapes) {
    check_gemv(true, c, 0.75f + 1.0f / 1024, false, gemv_t_model);
    check_gemv(true, c, -1.3f, true, gemv_t_model);
  }
  // 4096-column blocks of sums, then the pair and single column.
  check_gemv(true, {12, 4099, 0, 1, 1}, 1.1f, false, gemv_t_model);
  check_gemv(true, {17, 8197, 0, -1, 2}, 1.1f, false, gemv_t_model);
}

TEST(Sl2Avx512, GemvMatchesModel) {
  SKIP_IF_NONE_RAN(count_here(kAvx512Sets));
  std::vector<gemv_case> shapes(std::begin(kShapes), std::end(kShapes));
  // Both paths: few columns or not (n 48, 49, 4), few gap-free rows of every
  // count or not (m = lda 1 .. 8 over every step width, m 9), long columns.
  for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8})
    for (i64 n : {1, 3, 7, 21, 47, 130, 255})
      shapes.push_back({m, n, 0, 1, 1});
  for (gemv_case c : {gemv_case{5, 41, 0, 2, -1}, {8, 300, 0, 1, 3}, {9, 50, 0, 1, 1},
                      {100, 48, 0, 1, 1}, {100, 49, 0, 1, 1}, {100, 4, 0, 1, 1},
                      {70, 33, 1, -2, 3}, {16385, 3, 0, 1, 1}, {3, 16385, 0, 1, 1}})
    shapes.push_back(c);
  for (const auto& c : shapes) {
    check_gemv(false, c, 0.75f + 1.0f / 1024, false, gemv_n_model, kAvx512Sets);
    check_gemv(false, c, -1.3f, true, gemv_n_model, kAvx512Sets);
    check_gemv(true, c, 0.75f + 1.0f / 1024, false, gemv_t_model_512, kAvx512Sets);
    check_gemv(true, c, -1.3f, true, gemv_t_model_512, kAvx512Sets);
  }
  check_gemv(true, {12, 4099, 0, 1, 1}, 1.1f, false, gemv_t_model_512, kAvx512Sets);
  check_gemv(true, {17, 8197, 0, -1, 2}, 1.1f, false, gemv_t_model_512, kAvx512Sets);
  // Row blocks whose columns take between 1 and 8 MiB (four columns a call,
  // lines asked for ahead): a pair and a single column and tail rows left,
  // then two row blocks with strided x and y.
  check_gemv(true, {1030, 1021, 1, 1, 1}, 0.75f + 1.0f / 1024, false, gemv_t_model_512, kAvx512Sets);
  check_gemv(true, {4102, 75, 0, -1, 2}, -1.3f, true, gemv_t_model_512, kAvx512Sets);
}

TEST(Sl2, GemvEdgeCases) {
  int ran = 0;
  for (const sl2_set* set : kFusedSets) {
    if (!runs_here(*set)) continue;
    ++ran;
    const target_table* t = set->t;
    // Nothing is read or written for an empty product.
    float y[4] = {1, 2, 3, 4};
    EXPECT_EQ(t->sgemv_n(0, 5, 0, 1.0f, nullptr, 1, nullptr, 1, y, 1, nullptr), 0);
    EXPECT_EQ(t->sgemv_n(5, 0, 0, 1.0f, nullptr, 5, nullptr, 1, y, 1, nullptr), 0);
    EXPECT_EQ(t->sgemv_t(0, 4, 0, 1.0f, nullptr, 1, nullptr, 1, y, 1, nullptr), 0);
    EXPECT_EQ(t->sgemv_t(4, 0, 0, 1.0f, nullptr, 4, nullptr, 1, y, 1, nullptr), 0);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[3], 4.0f);
    // alpha = 0 still adds 0 * (...): a NaN or infinity in A reaches y.
    std::vector<float> a(16 * 2, 1.0f);
    a[5] = kInff;
    float x[16], yy[16];
    for (int i = 0; i < 16; ++i) x[i] = 1.0f, yy[i] = 2.0f;
    t->sgemv_n(16, 2, 0, 0.0f, a.data(), 16, x, 1, yy, 1, nullptr);
    EXPECT_TRUE(std::isnan(yy[5]));
    EXPECT_EQ(yy[4], 2.0f);
    // m = 12 (two heads) and m = 16 (a fused block) round differently: the
    // row sum 3 times alpha = 1 + 2^-23 is rounded before y = -3 is added in
    // the heads (giving 2^-21), fused in the block (giving 3 * 2^-23).
    std::vector<float> a4(16 * 4, 1.0f);
    const float x4[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<float> y12(16, -3.0f), y16(16, -3.0f);
    t->sgemv_n(12, 4, 0, 1.0f + 0x1p-23f, a4.data(), 16, x4, 1, y12.data(), 1, nullptr);
    t->sgemv_n(16, 4, 0, 1.0f + 0x1p-23f, a4.data(), 16, x4, 1, y16.data(), 1, nullptr);
    EXPECT_EQ(y12[0], 0x1p-21f);
    EXPECT_EQ(y16[0], 3 * 0x1p-23f);
  }
  SKIP_IF_NONE_RAN(ran);
}

struct symv_case {
  i64 m, offset, inc;
};

TEST(Sl2, SymvMatchesModel) {
  const symv_case cases[] = {
      {1, 1, 1},   {1, 0, 1},   {15, 15, 1}, {16, 16, 1}, {18, 18, 1}, {37, 20, 1},
      {37, 37, 1}, {13, 13, 1}, {12, 12, 1}, {16, 7, 1},  {40, 33, 1}, {70, 70, 1},
      {69, 23, 1}, {24, 24, 2}, {21, 17, -1}, {30, 30, 3},
  };
  SKIP_IF_NONE_RAN(count_here(kSets) + count_here(kAvx512Sets));
  for (const auto& c : cases) {
    for (bool upper : {true, false}) {
      for (bool specials : {false, true}) {
        dl::rng r(std::uint64_t(c.m * 131 + c.offset * 3 + c.inc + 7 * upper + specials));
        const matrix A(c.m, c.m, c.m + 1, r, specials);
        const float alpha = specials ? -0.7f : 1.25f + 1.0f / 512;
        // The AVX-512 tables' symmetric products are the HASWELL set's code.
        std::vector<sl2_set> sets(std::begin(kSets), std::end(kSets));
        sets.insert(sets.end(), std::begin(kAvx512Sets), std::end(kAvx512Sets));
        for (const sl2_set& set : sets) {
          if (!runs_here(set)) continue;
          cur = &set;
          const target_table* t = set.t;
          fvec x(c.m, c.inc), y(c.m, c.inc), want(c.m, c.inc);
          for (i64 i = 0; i < c.m; ++i) x[i] = value(r, specials);
          for (i64 i = 0; i < c.m; ++i) y[i] = want[i] = value(r, specials);
          const auto slot = upper ? t->ssymv_U : t->ssymv_L;
          // The buffer is never touched: null.
          EXPECT_EQ(slot(c.m, c.offset, alpha, A.v.data(), A.lda, x.ptr(), c.inc, y.ptr(),
                         c.inc, nullptr), 0);
          (upper ? symv_u_model : symv_l_model)(A, c.offset, alpha, x, want);
          EXPECT_TRUE(same_vec(y, want, c.m))
              << set.name << (upper ? " symv_U" : " symv_L") << " m=" << c.m << " offset=" << c.offset
              << " inc=" << c.inc << " specials=" << specials;
        }
      }
    }
  }
}

// A band of columns and the rest of them add up to the whole product (the
// threaded drivers rely on it): on integer data the sums are exact.
TEST(Sl2, SymvBandsAddUp) {
  const i64 m = 41;
  dl::rng r(5);
  std::vector<float> a(m * m), x(m);
  for (float& v : a) v = float(r.below(9) - 4);
  for (float& v : x) v = float(r.below(7) - 3);
  SKIP_IF_NONE_RAN(count_here(kSets));
  for (const sl2_set& set : kSets) {
    if (!runs_here(set)) continue;
    const target_table* t = set.t;
    for (i64 k : {0, 5, 16, 20, 41}) {
      std::vector<float> whole(m, 1.0f), parts(m, 1.0f);
      t->ssymv_U(m, m, 2.0f, a.data(), m, x.data(), 1, whole.data(), 1, nullptr);
      t->ssymv_U(m, k, 2.0f, a.data(), m, x.data(), 1, parts.data(), 1, nullptr);
      t->ssymv_U(m - k, m - k, 2.0f, a.data(), m, x.data(), 1, parts.data(), 1, nullptr);
      EXPECT_EQ(whole, parts) << set.name << " upper k=" << k;
      std::vector<float> lw(m, 1.0f), lp(m, 1.0f);
      t->ssymv_L(m, m, 2.0f, a.data(), m, x.data(), 1, lw.data(), 1, nullptr);
      t->ssymv_L(m, k, 2.0f, a.data(), m, x.data(), 1, lp.data(), 1, nullptr);
      t->ssymv_L(m - k, m - k, 2.0f, a.data() + k * (m + 1), m, x.data() + k, 1,
                 lp.data() + k, 1, nullptr);
      EXPECT_EQ(lw, lp) << set.name << " lower k=" << k;
    }
  }
}

}  // namespace
