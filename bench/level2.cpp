// Level 2 families: gemv, symv, trmv, trsv, ger. Results are checked entry
// by entry against the product formed in long double.
#include <complex>

#include "families.h"
#include "operands.h"

namespace bench {

namespace {

template <class T>
double bytes_of(const std::vector<T>& v) {
  return static_cast<double>(v.size() * sizeof(T));
}

// Fills the n x n matrix `a` for a routine that reads its triangle `uplo`
// only; the other triangle holds values far outside the data range.
template <class T>
void fill_triangle(std::vector<T>& a, int64_t n, char uplo, Rng& rng) {
  // The whole matrix is filled first, then the unread part is overwritten, so the random draws do
  // not depend on uplo.
  rng.fill(a);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      // The diagonal belongs to both triangles, and any letter but 'U' means lower. Storage is by
      // columns: for n = 3 and 'U', row 1 of column 0 is a[1] and gets 997, which shows up in the
      // result if the routine reads it.
      bool inside = uplo == 'U' ? i <= j : i >= j;
      if (!inside) a[i + j * n] = make_scalar<T>(997, 0);
    }
}

// Output vector (or matrix), its initial copy and the agreed result.
template <class T>
class L2Case : public Case {
 protected:
  // `out` is both operand and result, so out0 is needed to restore it and to work out the expected
  // values.
  std::vector<T> out, out0;
  Agreed<T> agreed;
  // Cleared by cases whose results round.
  bool exact = true;
  // Number of products summed into one output entry; compare_kept() takes its tolerance from it.
  int64_t terms = 1;

 public:
  void reset() override { out = out0; }
  void keep_output() override { agreed.keep({&out}); }
  std::string compare_kept() const override {
    return agreed.compare({&out}, exact, 64 * tolerance<T>(terms));
  }
  // Can be true only for exact cases with a kept output; false does not mean that the result is
  // wrong.
  bool matches_kept() const override {
    return exact && agreed.have && agreed.compare({&out}, true, 0).empty();
  }
};

// The closing flen is the hidden length of the one CHARACTER argument, so calls pass 1 there.
template <class T>
using GemvFn = void (*)(const char*, const int*, const int*, const T*, const T*, const int*,
                        const T*, const int*, const T*, T*, const int*, flen);

template <class T>
class Gemv : public L2Case<T> {
  char trans;
  int m, n;
  std::vector<T> a, x;
  // Makes the call y := y - op(A) x. A and x are not written, so repeated calls move y by equal
  // steps.
  T alpha = make_scalar<T>(-1, 0), beta = make_scalar<T>(1, 0);

 public:
  // Any option but 'N' swaps the vector lengths: with m = 3 and n = 2, 'N' takes x of 2 and y of
  // 3, the others x of 3 and y of 2.
  Gemv(const char* o, const Shape& s, uint64_t seed) : trans(o[0]) {
    m = static_cast<int>(s.m), n = static_cast<int>(s.n);
    Rng rng(seed);
    // Widened before multiplying: 50000 x 50000 entries would overflow an int.
    a.resize(size_t(m) * n);
    x.resize(trans == 'N' ? n : m);
    this->out.resize(trans == 'N' ? m : n);
    rng.fill(a);
    rng.fill(x);
    rng.fill(this->out);
    this->out0 = this->out;
    this->terms = trans == 'N' ? n : m;
    this->flops = Num<T>::flops_per_fma * double(m) * n;
    // The output counts twice, as it is read and written.
    this->bytes = bytes_of(a) + bytes_of(x) + 2 * bytes_of(this->out);
    this->footprint = this->bytes;
    this->dims = dims_text({{'m', m}, {'n', n}});
  }
  void call(void* fn) override {
    // BLAS demands a leading dimension of at least 1, even for a matrix without rows.
    int lda = m > 0 ? m : 1, inc = 1;
    reinterpret_cast<GemvFn<T>>(fn)(&trans, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta,
                                    this->out.data(), &inc, 1);
  }
  // Forms op(A) x from A and x and combines it with out0, so it fits one call after a reset.
  std::string verify() override {
    Probe<T> prod = general_times(a.data(), m > 0 ? m : 1, m, n, trans,
                                  probe_of(x.data(), int64_t(x.size())));
    Probe<T> want = combine(alpha, prod, beta, probe_of(this->out0.data(), this->out0.size()));
    return check_probe("y", probe_of(this->out.data(), this->out.size()), want, 0);
  }
};

template <class T>
using SymvFn = void (*)(const char*, const int*, const T*, const T*, const int*, const T*,
                        const int*, const T*, T*, const int*, flen);

// symv, and hemv where the options' second letter is H (the diagonal made
// real, as hemv reads only its real parts).
template <class T>
class Symv : public L2Case<T> {
  char uplo;
  bool hermitian;
  int n;
  std::vector<T> a, x;
  T alpha = make_scalar<T>(-1, 0), beta = make_scalar<T>(1, 0);

 public:
  // Both option letters are read, so `o` must hold the triangle first and then H or another
  // character.
  Symv(const char* o, const Shape& s, uint64_t seed) : uplo(o[0]), hermitian(o[1] == 'H') {
    n = static_cast<int>(s.n);
    Rng rng(seed);
    a.resize(size_t(n) * n);
    fill_triangle(a, n, uplo, rng);
    // The constexpr test is needed because real types have no .real(). It must follow the fill,
    // which gives the diagonal its values.
    if constexpr (Num<T>::complex)
      if (hermitian)
        for (int64_t i = 0; i < n; ++i) a[i + i * n] = T(a[i + i * n].real(), 0);
    x.resize(n);
    this->out.resize(n);
    rng.fill(x);
    rng.fill(this->out);
    this->out0 = this->out;
    this->terms = n;
    this->flops = Num<T>::flops_per_fma * double(n) * n;
    // (n + 1) / (2 n) is the share of the matrix in one triangle with its diagonal: for n = 4 it
    // is 5/8, or 10 of 16 entries. The inner test avoids dividing by zero when n is 0. The
    // footprint below counts the full square that the triangle is stored in.
    this->bytes = bytes_of(a) * (n + 1.0) / (2.0 * (n > 0 ? n : 1)) + 3 * bytes_of(x);
    this->footprint = bytes_of(a) + 3 * bytes_of(x);
    this->dims = dims_text({{'n', n}});
  }
  void call(void* fn) override {
    int lda = n > 0 ? n : 1, inc = 1;
    reinterpret_cast<SymvFn<T>>(fn)(&uplo, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta,
                                    this->out.data(), &inc, 1);
  }
  // The product is formed from the stored triangle alone, as the other one holds filler.
  std::string verify() override {
    Probe<T> prod =
        symmetric_times(a.data(), n > 0 ? n : 1, n, uplo, probe_of(x.data(), n), hermitian);
    Probe<T> want = combine(alpha, prod, beta, probe_of(this->out0.data(), n));
    return check_probe("y", probe_of(this->out.data(), n), want, 0);
  }
};

// Three CHARACTER options, so three hidden lengths close the list.
template <class T>
using TrxvFn = void (*)(const char*, const char*, const char*, const int*, const T*, const int*,
                        T*, const int*, flen, flen, flen);

// trmv (x := op(A) x) and trsv (op(A) x_new = x).
template <class T, bool Solve>
class Triangular2 : public L2Case<T> {
  char uplo, trans, diag;
  int n;
  std::vector<T> a;

 public:
  // The options give triangle, transposition and diagonal kind, in that order. For trsv the matrix
  // is reshaped so that solving stays stable; trmv keeps the integer data and is checked exactly.
  Triangular2(const char* o, const Shape& s, uint64_t seed) : uplo(o[0]), trans(o[1]), diag(o[2]) {
    n = static_cast<int>(s.n);
    Rng rng(seed);
    a.resize(size_t(n) * n);
    fill_triangle(a, n, uplo, rng);
    if (Solve) {
      // Small off-diagonal entries and a diagonal between 1 and 2: a
      // well-conditioned triangle.
      using R = typename Num<T>::Real;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          bool inside = uplo == 'U' ? i <= j : i >= j;
          // Divides by 2 n: for n = 4 an entry 3 becomes 0.375. All off-diagonal entries of a row
          // then add up to less than half the largest data value, however large n is.
          if (inside && i != j) a[i + j * n] = a[i + j * n] * static_cast<R>(1.0 / (2.0 * n));
          if (i == j) a[i + j * n] = make_scalar<T>(1 + rng.in(0, 1), 0);
        }
      this->exact = false;
    }
    // With a unit diagonal the routine must take ones and not read these entries; -997 makes a
    // read visible. This has to come after the solve branch, which writes the diagonal too.
    if (diag == 'U')
      for (int64_t i = 0; i < n; ++i) a[i + i * n] = make_scalar<T>(-997, 0);
    this->out.resize(n);
    rng.fill(this->out);
    this->out0 = this->out;
    this->terms = n;
    this->flops = Num<T>::flops_per_fma / 2.0 * double(n) * n;
    this->bytes = bytes_of(a) * (n + 1.0) / (2.0 * (n > 0 ? n : 1)) + 2 * bytes_of(this->out);
    this->footprint = bytes_of(a) + 3 * bytes_of(this->out);
    this->dims = dims_text({{'n', n}});
  }
  // x is input and output at once, so without a reset each call would apply op(A) or its inverse
  // again and values could grow or shrink without limit.
  bool reset_each_call() const override { return true; }
  void call(void* fn) override {
    int lda = n > 0 ? n : 1, inc = 1;
    reinterpret_cast<TrxvFn<T>>(fn)(&uplo, &trans, &diag, &n, a.data(), &lda, this->out.data(),
                                    &inc, 1, 1, 1);
  }
  std::string verify() override {
    int lda = n > 0 ? n : 1;
    // A solution is checked by multiplying it back: op(A) times the computed x must give the
    // original right-hand side, within a tolerance for sums of up to n terms.
    if (Solve) {
      Probe<T> lhs = triangular_times(a.data(), lda, n, uplo, trans, diag,
                                      probe_of(this->out.data(), n));
      return check_probe("op(A) x", lhs, probe_of(this->out0.data(), n), tolerance<T>(n));
    }
    Probe<T> want =
        triangular_times(a.data(), lda, n, uplo, trans, diag, probe_of(this->out0.data(), n));
    return check_probe("x", probe_of(this->out.data(), n), want, 0);
  }
};

// No CHARACTER options, hence no hidden lengths.
template <class T>
using GerFn = void (*)(const int*, const int*, const T*, const T*, const int*, const T*,
                       const int*, T*, const int*);

// A := alpha x y^T + A (the unconjugated rank-one update of complex types).
template <class T>
class Ger : public L2Case<T> {
  int m, n;
  std::vector<T> x, y;
  T alpha = make_scalar<T>(-1, 0);

 public:
  // `terms` keeps its value 1, since each entry of A receives a single product. The footprint
  // counts the matrix three times and leaves out the much smaller vectors.
  Ger(const char*, const Shape& s, uint64_t seed) {
    m = static_cast<int>(s.m), n = static_cast<int>(s.n);
    Rng rng(seed);
    x.resize(m);
    y.resize(n);
    this->out.resize(size_t(m) * n);
    rng.fill(x);
    rng.fill(y);
    rng.fill(this->out);
    this->out0 = this->out;
    this->flops = Num<T>::flops_per_fma * double(m) * n;
    this->bytes = 2 * bytes_of(this->out) + bytes_of(x) + bytes_of(y);
    this->footprint = 3 * bytes_of(this->out);
    this->dims = dims_text({{'m', m}, {'n', n}});
  }
  void call(void* fn) override {
    int lda = m > 0 ? m : 1, inc = 1;
    reinterpret_cast<GerFn<T>>(fn)(&m, &n, &alpha, x.data(), &inc, y.data(), &inc,
                                   this->out.data(), &lda);
  }
  std::string verify() override {
    const Wide<T> wa = widen(alpha);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        // Columns follow each other without gaps, as call() passes m as the leading dimension:
        // with m = 3, row 1 of column 2 is entry 7.
        size_t at = size_t(i + j * m);
        Wide<T> want = wa * widen(x[i]) * widen(y[j]) + widen(this->out0[at]);
        // Written as !(a == b) so that a NaN counts as off. The first wrong entry ends the check.
        if (!(widen(this->out[at]) == want)) return "A: entry " + std::to_string(at) + " is off";
      }
    return {};
  }
};

}  // namespace

template <class T>
std::unique_ptr<Case> make_gemv(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Gemv<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_symv(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Symv<T>>(o, s, seed);
}
// trmv and trsv share one class: false multiplies, true solves.
template <class T>
std::unique_ptr<Case> make_trmv(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Triangular2<T, false>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_trsv(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Triangular2<T, true>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_ger(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Ger<T>>(o, s, seed);
}

// All five families exist for all four types, so one list is enough. Without these instantiations
// the declarations in families.h would have nothing to link to.
#define BENCH_L2_TYPES(T)                                                   \
  template std::unique_ptr<Case> make_gemv<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_symv<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_trmv<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_trsv<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_ger<T>(const char*, const Shape&, uint64_t);
BENCH_L2_TYPES(float)
BENCH_L2_TYPES(double)
BENCH_L2_TYPES(std::complex<float>)
BENCH_L2_TYPES(std::complex<double>)

}  // namespace bench
