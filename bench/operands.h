// Operands of the benchmark cases and the checks of their results.
//
// Inputs are small integers (and integer scalars), so that every product and
// every partial sum of the exact result is an integer far below 2^24: any
// correct library, whatever its blocking and order of operations, returns
// exactly the same numbers in single and in double precision. Routines that
// divide (triangular solves) or take roots are checked within a tolerance.
//
// A result is checked on its own against the inputs: Level 1/2 results
// entry by entry, Level 3 results by probes (the result times a random integer
// vector against the same product formed from the inputs, O(n^2)), computed
// in long double, where integer data stay exact.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace bench {

template <class T>
struct Num {
  using Real = T;
  using Wide = long double;
  static constexpr bool complex = false;
  static constexpr int flops_per_fma = 2;
};
template <class R>
struct Num<std::complex<R>> {
  using Real = R;
  using Wide = std::complex<long double>;
  static constexpr bool complex = true;
  static constexpr int flops_per_fma = 8;
};

template <class T>
using Wide = typename Num<T>::Wide;

// |re| + |im|: the norm the error bounds are kept in.
inline long double abs1(long double v) { return std::fabs(v); }
inline long double abs1(const std::complex<long double>& v) {
  return std::fabs(v.real()) + std::fabs(v.imag());
}
template <class T>
Wide<T> widen(const T& v) {
  if constexpr (Num<T>::complex)
    return Wide<T>(v.real(), v.imag());
  else
    return static_cast<long double>(v);
}
template <class T>
T conj_if(const T& v, bool c) {
  if constexpr (Num<T>::complex)
    return c ? std::conj(v) : v;
  else
    return v;
}
template <class T>
T make_scalar(int re, int im) {
  if constexpr (Num<T>::complex)
    return T(static_cast<typename Num<T>::Real>(re), static_cast<typename Num<T>::Real>(im));
  else
    return static_cast<T>(re);
}

// Deterministic integers (splitmix64).
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  template <class T>
  T value(int lo, int hi) {
    int re = in(lo, hi);
    int im = Num<T>::complex ? in(lo, hi) : 0;
    return make_scalar<T>(re, im);
  }
  template <class T>
  void fill(std::vector<T>& v, int lo = -4, int hi = 4) {
    for (T& e : v) e = value<T>(lo, hi);
  }
};

// A vector of long-double values together with a bound on the magnitudes
// that went into each entry (|terms| added up), for the tolerance of inexact
// checks.
template <class T>
struct Probe {
  std::vector<Wide<T>> v;
  std::vector<long double> b;
  explicit Probe(int64_t n = 0) : v(n), b(n, 0.0L) {}
  int64_t size() const { return static_cast<int64_t>(v.size()); }
};

template <class T>
Probe<T> probe_of(const T* x, int64_t n, int64_t inc = 1) {
  Probe<T> p(n);
  for (int64_t i = 0; i < n; ++i) {
    p.v[i] = widen(x[i * inc]);
    p.b[i] = abs1(p.v[i]);
  }
  return p;
}

template <class T>
Probe<T> random_probe(int64_t n, Rng& rng) {
  std::vector<T> x(n);
  rng.fill(x, -1024, 1024);
  return probe_of(x.data(), n);
}

// Which entries of a stored matrix take part.
enum class Part { Full, Upper, Lower, StrictUpper, StrictLower };

inline Part triangle(char uplo, bool strict) {
  if (uplo == 'U') return strict ? Part::StrictUpper : Part::Upper;
  return strict ? Part::StrictLower : Part::Lower;
}

// y += op(M) x for the part `part` of the column-major rows x cols matrix A
// (leading dimension lda); op is 'N', 'T' or 'C'. Both loop orders walk A
// down its columns.
template <class T>
void accumulate(const T* A, int64_t lda, int64_t rows, int64_t cols, char trans, Part part,
                const Probe<T>& x, Probe<T>& y) {
  auto range = [&](int64_t j, int64_t& lo, int64_t& hi) {
    lo = 0;
    hi = rows;
    switch (part) {
      case Part::Full: break;
      case Part::Upper: hi = std::min(rows, j + 1); break;
      case Part::Lower: lo = j; break;
      case Part::StrictUpper: hi = std::min(rows, j); break;
      case Part::StrictLower: lo = j + 1; break;
    }
    if (lo > rows) lo = rows;
  };
  if (trans == 'N') {
    for (int64_t j = 0; j < cols; ++j) {
      int64_t lo, hi;
      range(j, lo, hi);
      const Wide<T> xj = x.v[j];
      const long double bj = x.b[j];
      const T* col = A + j * lda;
      for (int64_t i = lo; i < hi; ++i) {
        Wide<T> a = widen(col[i]);
        y.v[i] += a * xj;
        y.b[i] += abs1(a) * bj;
      }
    }
  } else {
    const bool c = trans == 'C';
    for (int64_t j = 0; j < cols; ++j) {
      int64_t lo, hi;
      range(j, lo, hi);
      const T* col = A + j * lda;
      Wide<T> s{};
      long double sb = 0;
      for (int64_t i = lo; i < hi; ++i) {
        Wide<T> a = widen(conj_if(col[i], c));
        s += a * x.v[i];
        sb += abs1(a) * x.b[i];
      }
      y.v[j] += s;
      y.b[j] += sb;
    }
  }
}

// op(A) x for a general matrix stored rows x cols.
template <class T>
Probe<T> general_times(const T* A, int64_t lda, int64_t rows, int64_t cols, char trans,
                       const Probe<T>& x) {
  Probe<T> y(trans == 'N' ? rows : cols);
  accumulate(A, lda, rows, cols, trans, Part::Full, x, y);
  return y;
}

// S x for the symmetric (hermitian: Hermitian) n x n matrix held in
// triangle `uplo` of A.
template <class T>
Probe<T> symmetric_times(const T* A, int64_t lda, int64_t n, char uplo, const Probe<T>& x,
                         bool hermitian = false) {
  Probe<T> y(n);
  accumulate(A, lda, n, n, 'N', triangle(uplo, false), x, y);
  accumulate(A, lda, n, n, hermitian ? 'C' : 'T', triangle(uplo, true), x, y);
  return y;
}

// op(T) x for the triangular n x n matrix in triangle `uplo` of A; with a
// unit diagonal the stored diagonal is not referenced.
template <class T>
Probe<T> triangular_times(const T* A, int64_t lda, int64_t n, char uplo, char trans, char diag,
                          const Probe<T>& x) {
  Probe<T> y(n);
  accumulate(A, lda, n, n, trans, triangle(uplo, diag == 'U'), x, y);
  if (diag == 'U')
    for (int64_t i = 0; i < n; ++i) {
      y.v[i] += x.v[i];
      y.b[i] += x.b[i];
    }
  return y;
}

// a p + b q, entry by entry.
template <class T>
Probe<T> combine(const T& a, const Probe<T>& p, const T& b, const Probe<T>& q) {
  Probe<T> y(p.size());
  const Wide<T> wa = widen(a), wb = widen(b);
  for (int64_t i = 0; i < p.size(); ++i) {
    y.v[i] = wa * p.v[i] + wb * q.v[i];
    y.b[i] = abs1(wa) * p.b[i] + abs1(wb) * q.b[i];
  }
  return y;
}
template <class T>
Probe<T> scaled(const T& a, const Probe<T>& p) {
  Probe<T> y(p.size());
  const Wide<T> wa = widen(a);
  for (int64_t i = 0; i < p.size(); ++i) {
    y.v[i] = wa * p.v[i];
    y.b[i] = abs1(wa) * p.b[i];
  }
  return y;
}

// Relative tolerance of an inexact check: a few units of rounding per term.
template <class T>
long double tolerance(int64_t terms) {
  using R = typename Num<T>::Real;
  return 8.0L * std::numeric_limits<R>::epsilon() * static_cast<long double>(terms + 4);
}

// Empty when got == want within tol times the magnitude bound of the entry
// (tol 0: exactly); otherwise names the first entry that is off.
template <class T>
std::string check_probe(const char* what, const Probe<T>& got, const Probe<T>& want,
                        long double tol) {
  if (got.size() != want.size()) return std::string(what) + ": length differs";
  for (int64_t i = 0; i < got.size(); ++i) {
    long double err = abs1(got.v[i] - want.v[i]);
    long double bound = tol * (got.b[i] + want.b[i]);
    if (!(err <= bound)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%s: entry %lld off by %.3Lg (allowed %.3Lg)", what,
                    static_cast<long long>(i), err, bound);
      return buf;
    }
  }
  return {};
}

// Empty when two stored arrays hold the same values.
template <class T>
std::string check_equal(const char* what, const T* got, const T* want, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!(got[i] == want[i])) {
      char buf[120];
      std::snprintf(buf, sizeof buf, "%s: entry %lld changed", what, static_cast<long long>(i));
      return buf;
    }
  return {};
}

// The first result that passed its own check is kept; every later library's
// result must agree with it (exactly for integer-exact routines, else within
// a tolerance relative to the largest kept magnitude).
template <class T>
struct Agreed {
  std::vector<T> kept;
  bool have = false;

  void keep(const std::vector<const std::vector<T>*>& parts) {
    kept.clear();
    for (auto* p : parts) kept.insert(kept.end(), p->begin(), p->end());
    have = true;
  }
  std::string compare(const std::vector<const std::vector<T>*>& parts, bool exact,
                      long double tol) const {
    if (!have) return {};
    long double scale = 0;
    if (!exact)
      for (const T& v : kept) scale = std::max(scale, abs1(widen(v)));
    size_t at = 0;
    for (auto* p : parts)
      for (const T& v : *p) {
        if (at >= kept.size()) return "output length differs";
        const T& k = kept[at];
        bool same = exact ? (v == k) : (abs1(widen(v) - widen(k)) <= tol * scale);
        if (!same) {
          char buf[120];
          std::snprintf(buf, sizeof buf, "output entry %zu differs from the first verified library",
                        at);
          return buf;
        }
        ++at;
      }
    return {};
  }
};

}  // namespace bench
