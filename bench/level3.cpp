// Level 3 families: gemm, gemmt, symm, syrk, herk, syr2k, trmm, trsm, and
// the LU and Cholesky factorizations.
#include <complex>

#include "families.h"
#include "operands.h"

namespace bench {

namespace {

// Column-major matrix with leading dimension equal to its row count.
template <class T>
struct Mat {
  // Storage is value-initialised, so a new matrix holds zeros until it is filled. A
  // default-constructed one has no rows, no columns and no storage.
  int64_t rows = 0, cols = 0;
  std::vector<T> v;
  Mat() = default;
  Mat(int64_t r, int64_t c) : rows(r), cols(c), v(static_cast<size_t>(r * c)) {}
  T* data() { return v.data(); }
  const T* data() const { return v.data(); }
  // BLAS requires a leading dimension of at least 1 even for an empty matrix, hence the lower
  // limit. The row count must fit the 32-bit integers that the called routines take.
  int ld() const { return static_cast<int>(rows > 0 ? rows : 1); }
  // Entries of a column are adjacent: with 4 rows, entry (1, 2) lies at index 1 + 2 * 4 = 9.
  // Indices are not checked.
  T& at(int64_t i, int64_t j) { return v[static_cast<size_t>(i + j * rows)]; }
  double bytes() const { return static_cast<double>(v.size() * sizeof(T)); }
};

// Applies op(a) to a probe vector. The verify methods nest these calls from right to left, so a
// product of matrices is checked with matrix-vector work only and the product matrix is never
// formed.
template <class T>
Probe<T> times(const Mat<T>& a, char trans, const Probe<T>& x) {
  return general_times(a.data(), a.ld(), a.rows, a.cols, trans, x);
}

// The transpose letter that undoes `t` for a real or complex symmetric
// product: op(A)^T.
inline char flip(char t) { return t == 'N' ? 'T' : 'N'; }

// Fills a square operand whose triangle `uplo` is read by the routine and
// whose other triangle must not be: the latter gets values far outside the
// data range, so a routine that reads it cannot produce the right result.
template <class T>
void fill_triangle_operand(Mat<T>& a, char uplo, Rng& rng) {
  // The whole square is drawn first and the unread part overwritten afterwards, so the number of
  // values taken from `rng` does not depend on `uplo`, and neither do the operands drawn after
  // this one.
  rng.fill(a.v);
  for (int64_t j = 0; j < a.cols; ++j)
    for (int64_t i = 0; i < a.rows; ++i) {
      // The diagonal counts as inside for both letters. For 'U', entry (0, 1) keeps its random
      // value while (1, 0) is overwritten.
      bool inside = uplo == 'U' ? i <= j : i >= j;
      if (!inside) a.at(i, j) = make_scalar<T>(997, Num<T>::complex ? 991 : 0);
    }
}

// The common part of all Level 3 cases: the output C (or B) with its initial
// copy, the agreed result, the scalars.
template <class T>
class L3Case : public Case {
 protected:
  // `out` is what the routine writes; `out0` is the input it started from. reset() restores from
  // `out0` and the verify methods compute the expected result from it, so it must not change after
  // construction.
  Mat<T> out, out0;
  Agreed<T> agreed;
  // Multiplying by -1 or 1 causes no rounding, so the scalars do not disturb results that are to
  // be compared exactly.
  T alpha = make_scalar<T>(-1, 0), beta = make_scalar<T>(1, 0);
  // True demands identical results from the libraries. The triangular solve and the factorizations
  // clear it, since they divide and therefore round.
  bool exact = true;
  int64_t terms = 1;  // length of the sums behind one output entry

  // The copy is taken here, so a constructor that edits `out` afterwards has to copy it to `out0`
  // again, as Herk and Factor do. Otherwise reset() would bring back the unedited data.
  void init_output(int64_t r, int64_t c, Rng& rng) {
    out = Mat<T>(r, c);
    rng.fill(out.v);
    out0 = out;
  }

 public:
  // Both vectors have the same size, so this copies values into the existing storage and allocates
  // nothing.
  void reset() override { out.v = out0.v; }
  void keep_output() override { agreed.keep({&out.v}); }
  std::string compare_kept() const override {
    return agreed.compare({&out.v}, exact, 64 * tolerance<T>(terms));
  }
  // An empty string from compare() means agreement. False does not prove a wrong result: it is
  // also returned when nothing has been kept yet or when the case is not exact.
  bool matches_kept() const override {
    return exact && agreed.have && agreed.compare({&out.v}, true, 0).empty();
  }
};

// ---- gemm ----------------------------------------------------------------
template <class T>
using GemmFn = void (*)(const char*, const char*, const int*, const int*, const int*, const T*,
                        const T*, const int*, const T*, const int*, const T*, T*, const int*,
                        flen, flen);

// Checks C := alpha op(A) op(B) + beta C. The stored shapes follow the transpose letters, while m,
// n and k describe the operands after op().
template <class T>
class Gemm : public L3Case<T> {
  char ta, tb;
  int m, n, k;
  Mat<T> a, b;

 public:
  Gemm(const char* o, const Shape& s, uint64_t seed) : ta(o[0]), tb(o[1]) {
    m = static_cast<int>(s.m), n = static_cast<int>(s.n), k = static_cast<int>(s.k);
    Rng rng(seed);
    // op(A) must be m x k, so a transposed A is stored as k x m. With m = 2, k = 3 and ta = 'T', A
    // has 3 rows and 2 columns and its leading dimension is 3.
    a = ta == 'N' ? Mat<T>(m, k) : Mat<T>(k, m);
    b = tb == 'N' ? Mat<T>(k, n) : Mat<T>(n, k);
    rng.fill(a.v);
    rng.fill(b.v);
    this->init_output(m, n, rng);
    this->terms = k;
    this->flops = Num<T>::flops_per_fma * double(m) * n * k;
    // C counts twice because beta is nonzero: each entry is both read and written. In the
    // footprint below, the second C stands for the saved copy `out0`.
    this->bytes = a.bytes() + b.bytes() + 2 * this->out.bytes();
    this->footprint = a.bytes() + b.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'m', m}, {'n', n}, {'k', k}});
  }
  void call(void* fn) override {
    int lda = a.ld(), ldb = b.ld(), ldc = this->out.ld();
    // The routine follows the Fortran convention: every argument goes by pointer, which is why the
    // leading dimensions need local variables, and the trailing ones are the hidden lengths of the
    // character arguments.
    reinterpret_cast<GemmFn<T>>(fn)(&ta, &tb, &m, &n, &k, &this->alpha, a.data(), &lda, b.data(),
                                    &ldb, &this->beta, this->out.data(), &ldc, 1, 1);
  }
  std::string verify() override {
    // The fixed seed gives the same probe vectors at each verification, so a failure can be
    // repeated.
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      // Expects exactly one call on a freshly reset output. With beta = 1 a second call would
      // accumulate: an entry 5 with product 3 becomes 2 after one call and -1 after two.
      Probe<T> want = combine(this->alpha, times(a, ta, times(b, tb, x)), this->beta,
                              times(this->out0, 'N', x));
      std::string e = check_probe("C x", times(this->out, 'N', x), want, 0);
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- symm ----------------------------------------------------------------
template <class T>
using SymmFn = void (*)(const char*, const char*, const int*, const int*, const T*, const T*,
                        const int*, const T*, const int*, const T*, T*, const int*, flen, flen);

template <class T>
class Symm : public L3Case<T> {
  char side, uplo;
  int m, n;
  Mat<T> a, b;

 public:
  Symm(const char* o, const Shape& s, uint64_t seed) : side(o[0]), uplo(o[1]) {
    m = static_cast<int>(s.m), n = static_cast<int>(s.n);
    // A is square and sits on the chosen side of B, so its order is m on the left and n on the
    // right. This is also the number of terms summed for one entry of C.
    int64_t ka = side == 'L' ? m : n;
    Rng rng(seed);
    a = Mat<T>(ka, ka);
    fill_triangle_operand(a, uplo, rng);
    b = Mat<T>(m, n);
    rng.fill(b.v);
    this->init_output(m, n, rng);
    this->terms = ka;
    this->flops = Num<T>::flops_per_fma * double(m) * n * ka;
    // Only one triangle of A is read, so about half of it counts as traffic, while the footprint
    // below includes all of its storage.
    this->bytes = a.bytes() / 2 + b.bytes() + 2 * this->out.bytes();
    this->footprint = a.bytes() + b.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'m', m}, {'n', n}});
  }
  void call(void* fn) override {
    int lda = a.ld(), ldb = b.ld(), ldc = this->out.ld();
    reinterpret_cast<SymmFn<T>>(fn)(&side, &uplo, &m, &n, &this->alpha, a.data(), &lda, b.data(),
                                    &ldb, &this->beta, this->out.data(), &ldc, 1, 1);
  }
  std::string verify() override {
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      // From the left the probe meets B first and then A; from the right it meets A first. Both
      // ways A is applied through its `uplo` triangle, so the filler values stay out of the
      // expected result.
      Probe<T> prod = side == 'L'
                          ? symmetric_times(a.data(), a.ld(), a.rows, uplo, times(b, 'N', x))
                          : times(b, 'N', symmetric_times(a.data(), a.ld(), a.rows, uplo, x));
      Probe<T> want = combine(this->alpha, prod, this->beta, times(this->out0, 'N', x));
      std::string e = check_probe("C x", times(this->out, 'N', x), want, 0);
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- syrk / syr2k ----------------------------------------------------------
// Only triangle `uplo` of C is the result; the other one must come back as
// it went in.
template <class T>
std::string check_other_triangle(const Mat<T>& c, const Mat<T>& c0, char uplo) {
  for (int64_t j = 0; j < c.cols; ++j)
    for (int64_t i = 0; i < c.rows; ++i) {
      bool result = uplo == 'U' ? i <= j : i >= j;
      // Written as a negated equality so that a NaN in either matrix is reported too, since NaN
      // compares unequal to everything.
      if (!result && !(c.v[i + j * c.rows] == c0.v[i + j * c.rows]))
        return "entry outside triangle " + std::string(1, uplo) + " of C was written";
    }
  return {};
}

template <class T>
using SyrkFn = void (*)(const char*, const char*, const int*, const int*, const T*, const T*,
                        const int*, const T*, T*, const int*, flen, flen);
template <class T>
using Syr2kFn = void (*)(const char*, const char*, const int*, const int*, const T*, const T*,
                         const int*, const T*, const int*, const T*, T*, const int*, flen, flen);

// One class covers both rank updates. With `Two` false, `b` stays empty and adds nothing to the
// byte counts; with `Two` true the update is op(A) op(B)^T + op(B) op(A)^T.
template <class T, bool Two>
class Rank : public L3Case<T> {
  char uplo, trans;
  int n, k;
  Mat<T> a, b;

 public:
  Rank(const char* o, const Shape& s, uint64_t seed) : uplo(o[0]), trans(o[1]) {
    n = static_cast<int>(s.n), k = static_cast<int>(s.k);
    Rng rng(seed);
    a = trans == 'N' ? Mat<T>(n, k) : Mat<T>(k, n);
    rng.fill(a.v);
    if (Two) {
      b = trans == 'N' ? Mat<T>(n, k) : Mat<T>(k, n);
      rng.fill(b.v);
    }
    this->init_output(n, n, rng);
    this->terms = Two ? 2 * k : k;
    // The triangle has n (n + 1) / 2 entries of k multiply-adds each. For n = 4 and k = 3 that is
    // 10 entries and 30 multiply-adds, or 60 when there are two products.
    this->flops = (Two ? 2 : 1) * Num<T>::flops_per_fma / 2.0 * double(n) * (n + 1) * k;
    // C counts once: half of it is read and the same half is written.
    this->bytes = a.bytes() + b.bytes() + this->out.bytes();
    this->footprint = a.bytes() + b.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'n', n}, {'k', k}});
  }
  void call(void* fn) override {
    int lda = a.ld(), ldc = this->out.ld();
    if constexpr (Two) {
      int ldb = b.ld();
      reinterpret_cast<Syr2kFn<T>>(fn)(&uplo, &trans, &n, &k, &this->alpha, a.data(), &lda,
                                       b.data(), &ldb, &this->beta, this->out.data(), &ldc, 1, 1);
    } else {
      reinterpret_cast<SyrkFn<T>>(fn)(&uplo, &trans, &n, &k, &this->alpha, a.data(), &lda,
                                      &this->beta, this->out.data(), &ldc, 1, 1);
    }
  }
  std::string verify() override {
    // This has to be checked separately. The probes below read only triangle `uplo`, so a stray
    // write to the other one would not show in them.
    std::string e = check_other_triangle(this->out, this->out0, uplo);
    if (!e.empty()) return e;
    // op(A) is n x k: A itself for 'N', A^T for 'T'.
    char op = trans, opt = flip(trans);
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      // Computes op(A) (op(A)^T x). The transpose is plain for complex data too, because these
      // updates are symmetric and not Hermitian; Herk uses 'C' instead.
      Probe<T> prod = times(a, op, times(a, opt, x));
      if constexpr (Two) {
        Probe<T> ab = times(a, op, times(b, opt, x));
        Probe<T> ba = times(b, op, times(a, opt, x));
        prod = combine(make_scalar<T>(1, 0), ab, make_scalar<T>(1, 0), ba);
      }
      // C0 is random and not symmetric as stored. Both sides therefore read its `uplo` triangle as
      // standing for a whole symmetric matrix: for 'U', rows (1 2) and (9 3) act as (1 2) and (2
      // 3).
      Probe<T> want = combine(this->alpha, prod, this->beta,
                              symmetric_times(this->out0.data(), n, n, uplo, x));
      e = check_probe("C x", symmetric_times(this->out.data(), n, n, uplo, x), want, 0);
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- gemmt ---------------------------------------------------------------
// C := alpha op(A) op(B) + beta C on triangle `uplo` of the n x n C only.
// The probe of the triangle's product is formed row by row with running
// sums over the columns the row's part of the triangle holds:
// sum_{j in row i} (op(A) op(B))_ij x_j = sum_l op(A)_il s_l(i), where s_l(i)
// gains op(B)_li x_i as i enters the triangle (O(n k) in all).
template <class T>
using GemmtFn = void (*)(const char*, const char*, const char*, const int*, const int*, const T*,
                         const T*, const int*, const T*, const int*, const T*, T*, const int*,
                         flen, flen, flen);

template <class T>
class Gemmt : public L3Case<T> {
  char uplo, ta, tb;
  int n, k;
  Mat<T> a, b;

  // Entry (i, l) of op(A), widened for the sums in verify(). A letter other than 'N' is taken as a
  // plain transpose, with no conjugation; op_b() follows the same rule.
  Wide<T> op_a(int64_t i, int64_t l) const {
    return widen(ta == 'N' ? a.v[i + l * a.rows] : a.v[l + i * a.rows]);
  }
  Wide<T> op_b(int64_t l, int64_t j) const {
    return widen(tb == 'N' ? b.v[l + j * b.rows] : b.v[j + l * b.rows]);
  }

 public:
  Gemmt(const char* o, const Shape& s, uint64_t seed) : uplo(o[0]), ta(o[1]), tb(o[2]) {
    n = static_cast<int>(s.n), k = static_cast<int>(s.k);
    Rng rng(seed);
    a = ta == 'N' ? Mat<T>(n, k) : Mat<T>(k, n);
    b = tb == 'N' ? Mat<T>(k, n) : Mat<T>(n, k);
    rng.fill(a.v);
    rng.fill(b.v);
    this->init_output(n, n, rng);
    this->terms = k;
    this->flops = Num<T>::flops_per_fma / 2.0 * double(n) * (n + 1) * k;
    this->bytes = a.bytes() + b.bytes() + this->out.bytes();
    this->footprint = a.bytes() + b.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'n', n}, {'k', k}});
  }
  void call(void* fn) override {
    int lda = a.ld(), ldb = b.ld(), ldc = this->out.ld();
    reinterpret_cast<GemmtFn<T>>(fn)(&uplo, &ta, &tb, &n, &k, &this->alpha, a.data(), &lda,
                                     b.data(), &ldb, &this->beta, this->out.data(), &ldc, 1, 1,
                                     1);
  }
  std::string verify() override {
    std::string e = check_other_triangle(this->out, this->out0, uplo);
    if (!e.empty()) return e;
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      Probe<T> prod(n);
      // sum[l] and bound[l] carry over from row to row and start at zero for each probe. The
      // bounds follow the same recurrence as the values, but with magnitudes.
      std::vector<Wide<T>> sum(static_cast<size_t>(k));
      std::vector<long double> bound(static_cast<size_t>(k), 0.0L);
      for (int64_t step = 0; step < n; ++step) {
        // The rows are visited so that the triangle's part of a row only grows. For 'U' and n = 3
        // the order is 2, 1, 0: at row 1 the sums hold columns 2 and 1, exactly the upper part of
        // that row. For 'L' the order is 0, 1, 2.
        const int64_t i = uplo == 'U' ? n - 1 - step : step;
        // Column i has to enter the sums before row i uses them, because the diagonal entry
        // belongs to the triangle.
        for (int64_t l = 0; l < k; ++l) {
          const Wide<T> bl = op_b(l, i);
          sum[l] += bl * x.v[i];
          bound[l] += abs1(bl) * x.b[i];
        }
        for (int64_t l = 0; l < k; ++l) {
          const Wide<T> al = op_a(i, l);
          prod.v[i] += al * sum[l];
          prod.b[i] += abs1(al) * bound[l];
        }
      }
      // The other triangle of C keeps C0; the triangle takes alpha op(A)
      // op(B) + beta C0.
      Probe<T> tri(n), rest(n);
      // The two calls split C0 between them. The opposite triangle is taken without its diagonal,
      // so that the diagonal counts once and is scaled by beta with the triangle being updated.
      accumulate(this->out0.data(), n, n, n, 'N', triangle(uplo, false), x, tri);
      accumulate(this->out0.data(), n, n, n, 'N', triangle(uplo == 'U' ? 'L' : 'U', true), x,
                 rest);
      Probe<T> want = combine(make_scalar<T>(1, 0), combine(this->alpha, prod, this->beta, tri),
                              make_scalar<T>(1, 0), rest);
      // A general product over all of C, unlike the check for syrk: op(A) op(B) need not be
      // symmetric, so one triangle cannot stand for the whole.
      e = check_probe("C x", times(this->out, 'N', x), want, 0);
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- herk ------------------------------------------------------------------
// C := alpha op(A) op(A)^H + beta C on triangle `uplo`, alpha and beta real.
// C starts Hermitian with a real diagonal, which the update keeps real.
template <class T>
using HerkFn = void (*)(const char*, const char*, const int*, const int*,
                        const typename Num<T>::Real*, const T*, const int*,
                        const typename Num<T>::Real*, T*, const int*, flen, flen);

// Exists for complex types only, as it uses real() on the entries; make_herk() never instantiates
// it for real ones.
template <class T>
class Herk : public L3Case<T> {
  using R = typename Num<T>::Real;
  char uplo, trans;
  int n, k;
  Mat<T> a;
  // The routine takes pointers to real scalars, so these replace the inherited alpha and beta.
  // verify() converts them through int, so they must stay whole numbers: 0.5 would be checked as
  // 0.
  R alpha_r = -1, beta_r = 1;

 public:
  Herk(const char* o, const Shape& s, uint64_t seed) : uplo(o[0]), trans(o[1]) {
    n = static_cast<int>(s.n), k = static_cast<int>(s.k);
    Rng rng(seed);
    a = trans == 'N' ? Mat<T>(n, k) : Mat<T>(k, n);
    rng.fill(a.v);
    this->init_output(n, n, rng);
    // Clears the imaginary parts of the diagonal, then repeats the copy so that resets and the
    // expected result start from the same matrix.
    for (int64_t j = 0; j < n; ++j) this->out.at(j, j) = T(this->out.at(j, j).real(), 0);
    this->out0 = this->out;
    this->terms = k;
    this->flops = Num<T>::flops_per_fma / 2.0 * double(n) * (n + 1) * k;
    this->bytes = a.bytes() + this->out.bytes();
    this->footprint = a.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'n', n}, {'k', k}});
  }
  void call(void* fn) override {
    int lda = a.ld(), ldc = this->out.ld();
    reinterpret_cast<HerkFn<T>>(fn)(&uplo, &trans, &n, &k, &alpha_r, a.data(), &lda, &beta_r,
                                    this->out.data(), &ldc, 1, 1);
  }
  std::string verify() override {
    std::string e = check_other_triangle(this->out, this->out0, uplo);
    if (!e.empty()) return e;
    const char op = trans, oph = trans == 'N' ? 'C' : 'N';
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      Probe<T> prod = times(a, op, times(a, oph, x));
      Probe<T> want = combine(make_scalar<T>(int(alpha_r), 0), prod, make_scalar<T>(int(beta_r), 0),
                              symmetric_times(this->out0.data(), n, n, uplo, x, true));
      // The last argument selects the Hermitian reading, where the unstored triangle is the
      // conjugate of the stored one. The expected side above uses it for C0 as well.
      e = check_probe("C x", symmetric_times(this->out.data(), n, n, uplo, x, true), want, 0);
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- trmm / trsm -----------------------------------------------------------
template <class T>
using TrxmFn = void (*)(const char*, const char*, const char*, const char*, const int*,
                        const int*, const T*, const T*, const int*, T*, const int*, flen, flen,
                        flen, flen);

// One class for the product and the solve, which share their argument list. Both work in place:
// `out` goes in as B and comes back as the result.
template <class T, bool Solve>
class Triangular3 : public L3Case<T> {
  char side, uplo, transa, diag;
  int m, n;
  Mat<T> a;

 public:
  Triangular3(const char* o, const Shape& s, uint64_t seed)
      : side(o[0]), uplo(o[1]), transa(o[2]), diag(o[3]) {
    m = static_cast<int>(s.m), n = static_cast<int>(s.n);
    int64_t ka = side == 'L' ? m : n;
    Rng rng(seed);
    a = Mat<T>(ka, ka);
    fill_triangle_operand(a, uplo, rng);
    if (Solve) {
      // A well-conditioned triangle: small off-diagonal entries, diagonal
      // between 1 and 2, so that repeated solves neither grow nor vanish.
      using R = typename Num<T>::Real;
      for (int64_t j = 0; j < ka; ++j)
        for (int64_t i = 0; i < ka; ++i) {
          bool inside = uplo == 'U' ? i <= j : i >= j;
          // Only entries inside the triangle are scaled, so the filler outside stays large. For ka
          // = 100 the factor is 1/200, which keeps the sum of a row's off-diagonal entries small
          // against the diagonal.
          if (inside && i != j) a.at(i, j) = a.at(i, j) * static_cast<R>(1.0 / (2.0 * ka));
          if (i == j) a.at(i, j) = make_scalar<T>(1 + rng.in(0, 1), 0);
        }
      this->exact = false;
    }
    // Has to follow the block above, which also writes the diagonal. With a unit diagonal the
    // routine must assume ones, so using the stored -997 would spoil its result.
    if (diag == 'U')  // not to be read
      for (int64_t i = 0; i < ka; ++i) a.at(i, i) = make_scalar<T>(-997, 0);
    this->alpha = make_scalar<T>(Solve ? 1 : -1, 0);
    this->init_output(m, n, rng);
    this->terms = ka;
    this->flops = Num<T>::flops_per_fma / 2.0 * double(m) * n * ka;
    this->bytes = a.bytes() / 2 + 2 * this->out.bytes();
    this->footprint = a.bytes() + 2 * this->out.bytes();
    this->dims = dims_text({{'m', m}, {'n', n}});
  }
  // The routine overwrites its own input. Without a reset the next call would start from the
  // previous result, and verify(), which compares with `out0`, would no longer match.
  bool reset_each_call() const override { return true; }
  void call(void* fn) override {
    int lda = a.ld(), ldb = this->out.ld();
    reinterpret_cast<TrxmFn<T>>(fn)(&side, &uplo, &transa, &diag, &m, &n, &this->alpha, a.data(),
                                    &lda, this->out.data(), &ldb, 1, 1, 1, 1);
  }
  std::string verify() override {
    // Applies op(A) from the triangle alone, honouring `diag`, so neither the filler nor an unread
    // diagonal enters the check.
    auto tri = [&](const Probe<T>& x) {
      return triangular_times(a.data(), a.ld(), a.rows, uplo, transa, diag, x);
    };
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      std::string e;
      // A solve is checked by putting X back into its equation, so no known solution is needed.
      // The tolerance allows for the rounding of the divisions and sums.
      if (Solve) {
        // op(A) X = alpha B (left) or X op(A) = alpha B (right).
        Probe<T> lhs = side == 'L' ? tri(times(this->out, 'N', x)) : times(this->out, 'N', tri(x));
        Probe<T> rhs = scaled(this->alpha, times(this->out0, 'N', x));
        e = check_probe("op(A) X x", lhs, rhs, tolerance<T>(this->terms));
      } else {
        Probe<T> want = side == 'L' ? tri(times(this->out0, 'N', x))
                                    : times(this->out0, 'N', tri(x));
        e = check_probe("B x", times(this->out, 'N', x), scaled(this->alpha, want), 0);
      }
      if (!e.empty()) return e;
    }
    return {};
  }
};

// ---- getrf / potrf / trtri / lauum ------------------------------------------
// Options "G": LU with partial pivoting of a random matrix; "PU" / "PL":
// Cholesky of a random Hermitian matrix made positive definite by its
// diagonal; "IU" / "IL": inverse of a random triangle (non-unit, its
// diagonal large); "MU" / "ML": the triangle times its transpose (real
// data), U U^T or L^T L. Checked by probes: L (U x) against (P A) x, U^H (U x)
// or L (L^H x) against A x, T^-1 (T x) against x, and the stored symmetric
// product against U (U^T x) or L^T (L x).
template <class T>
using GetrfFn = void (*)(const int*, const int*, T*, const int*, int*, int*);
// Also used for kind 'M', whose routine has the same argument list.
template <class T>
using PotrfFn = void (*)(const char*, const int*, T*, const int*, int*, flen);
template <class T>
using TrtriFn = void (*)(const char*, const char*, const int*, T*, const int*, int*, flen, flen);

template <class T>
class Factor : public L3Case<T> {
  char kind, uplo;
  int n, info = 0;
  std::vector<int> ipiv;

 public:
  // For 'G' the option has no second letter to use, so `uplo` gets a fixed value; the LU paths
  // name their triangles explicitly.
  Factor(const char* o, const Shape& s, uint64_t seed) : kind(o[0]), uplo(o[0] == 'G' ? 'U' : o[1]) {
    n = static_cast<int>(s.n);
    Rng rng(seed);
    this->init_output(n, n, rng);
    // Mirrors the upper triangle into the lower one with conjugation and sets the diagonal to 8n +
    // 8, which is 40 for n = 4. The matrix is positive definite as long as the off-diagonal
    // magnitudes in each row sum to less than that.
    if (kind == 'P') {
      for (int64_t j = 0; j < n; ++j) {
        for (int64_t i = 0; i < j; ++i) this->out.at(j, i) = conj_if(this->out.at(i, j), true);
        this->out.at(j, j) = make_scalar<T>(8 * n + 8, 0);
      }
      this->out0 = this->out;
    } else if (kind == 'I') {
      for (int64_t j = 0; j < n; ++j) this->out.at(j, j) = make_scalar<T>(8 * n + 8, 0);
      this->out0 = this->out;
    }
    ipiv.assign(static_cast<size_t>(n), 0);
    this->exact = false;
    this->terms = n;
    const double cube = double(n) * n * n;
    // LU takes about n^3 / 3 multiply-adds and the triangular kinds half as many: for n = 300, 9
    // million against 4.5 million.
    this->flops = Num<T>::flops_per_fma * cube / (kind == 'G' ? 3.0 : 6.0);
    this->bytes = 2 * this->out.bytes();
    this->footprint = 2 * this->out.bytes();
    this->dims = dims_text({{'n', n}});
  }
  // Each of these routines replaces its input, so a repeated call without a reset would factor or
  // invert its own output.
  bool reset_each_call() const override { return true; }
  void call(void* fn) override {
    int lda = this->out.ld();
    const char diag = 'N';
    if (kind == 'P' || kind == 'M')
      reinterpret_cast<PotrfFn<T>>(fn)(&uplo, &n, this->out.data(), &lda, &info, 1);
    else if (kind == 'I')
      reinterpret_cast<TrtriFn<T>>(fn)(&uplo, &diag, &n, this->out.data(), &lda, &info, 1, 1);
    else
      reinterpret_cast<GetrfFn<T>>(fn)(&n, &n, this->out.data(), &lda, ipiv.data(), &info);
  }
  std::string verify() override {
    // A nonzero INFO means a rejected argument or a breakdown such as a zero pivot, so the output
    // is not worth probing. It reflects the latest call only.
    if (info != 0) return "INFO = " + std::to_string(info);
    const T* f = this->out.data();
    const int ld = this->out.ld();
    Rng rng(7);
    for (int probe = 0; probe < 2; ++probe) {
      Probe<T> x = random_probe<T>(n, rng);
      if (kind == 'I' || kind == 'M') {
        const char t = kind == 'I' ? 'N' : 'T';
        const T* a0 = this->out0.data();
        Probe<T> got = kind == 'I'
            ? triangular_times(f, ld, n, uplo, 'N', 'N', triangular_times(a0, ld, n, uplo, 'N', 'N', x))
            : symmetric_times(f, ld, n, uplo, x);
        // For 'M' the expected product comes from the original triangle: U (U^T x) for 'U', L^T (L
        // x) for 'L'. For 'I' applying T and then its computed inverse must give back x.
        Probe<T> want = kind == 'I' ? x
            : uplo == 'U' ? triangular_times(a0, ld, n, uplo, 'N', 'N', triangular_times(a0, ld, n, uplo, t, 'N', x))
                          : triangular_times(a0, ld, n, uplo, t, 'N', triangular_times(a0, ld, n, uplo, 'N', 'N', x));
        std::string e = check_probe(kind == 'I' ? "T^-1 T x" : "product x", got, want,
                                    64 * tolerance<T>(n));
        if (!e.empty()) return e;
        continue;
      }
      // A general product works for Cholesky too, because the constructor filled both triangles.
      // `got` is only a placeholder until one of the branches assigns it.
      Probe<T> got(0), want = times(this->out0, 'N', x);
      if (kind == 'P') {
        // `inner` is applied to x first: U and then U^H for 'U', L^H and then L for 'L'.
        const char inner = uplo == 'U' ? 'N' : 'C', outer = uplo == 'U' ? 'C' : 'N';
        got = triangular_times(f, ld, n, uplo, outer, 'N',
                               triangular_times(f, ld, n, uplo, inner, 'N', x));
      } else {
        // Both LU factors share one array. L lies below the diagonal with implied ones, and U
        // takes the diagonal and everything above it.
        got = triangular_times(f, ld, n, 'L', 'N', 'U',
                               triangular_times(f, ld, n, 'U', 'N', 'N', x));
        // Turns A x into (P A) x by replaying the row exchanges in the order they were made; they
        // do not commute. ipiv counts from 1: with {3, 3, 3}, (a, b, c) becomes (c, b, a) and then
        // (c, a, b). The bounds move along with their values.
        for (int j = 0; j < n; ++j) {
          std::swap(want.v[j], want.v[ipiv[j] - 1]);
          std::swap(want.b[j], want.b[ipiv[j] - 1]);
        }
      }
      std::string e = check_probe(kind == 'P' ? "factor x" : "L U x", got, want,
                                  64 * tolerance<T>(n));
      if (!e.empty()) return e;
    }
    return {};
  }
  // Libraries may pick other pivots among equal candidates, so only the
  // results that are unique (all but the LU factors) must agree with the
  // first library's.
  std::string compare_kept() const override {
    // The empty string counts as agreement, so for LU the correctness check rests on verify()
    // alone.
    return kind != 'G' ? L3Case<T>::compare_kept() : std::string();
  }
};

}  // namespace

template <class T>
std::unique_ptr<Case> make_gemm(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Gemm<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_symm(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Symm<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_syrk(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Rank<T, false>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_syr2k(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Rank<T, true>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_gemmt(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Gemmt<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_herk(const char* o, const Shape& s, uint64_t seed) {
  // Real types have no herk case, so the caller must be ready for a null pointer. The choice has
  // to be made at compile time, since Herk would not compile for a real type.
  if constexpr (Num<T>::complex)
    return std::make_unique<Herk<T>>(o, s, seed);
  else
    return nullptr;
}
template <class T>
std::unique_ptr<Case> make_trmm(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Triangular3<T, false>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_trsm(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Triangular3<T, true>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_factor(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Factor<T>>(o, s, seed);
}

// The templates are defined in this source file, so other files can link only to the instances
// listed here. A new family needs its own line in the macro.
#define BENCH_L3_TYPES(T)                                                   \
  template std::unique_ptr<Case> make_gemm<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_symm<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_syrk<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_syr2k<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_gemmt<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_herk<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_trmm<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_trsm<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_factor<T>(const char*, const Shape&, uint64_t);
// A new scalar type needs a line here as well, and Num must support it.
BENCH_L3_TYPES(float)
BENCH_L3_TYPES(double)
BENCH_L3_TYPES(std::complex<float>)
BENCH_L3_TYPES(std::complex<double>)

}  // namespace bench
