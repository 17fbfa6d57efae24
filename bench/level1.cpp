// Level 1 families: axpy, dot, scal, copy, swap, nrm2, asum, iamax, rot.
// Results are checked entry by entry. Repeated calls keep their operands in
// range (alpha = -1, rotations), so calls are timed back to back.
#include <complex>

#include "families.h"
#include "operands.h"

namespace bench {

namespace {

// Counts the elements held, not the capacity, and returns a double, so that callers scale it
// without integer overflow. 1000 doubles give 8000.
template <class T>
double bytes_of(const std::vector<T>& v) {
  return static_cast<double>(v.size() * sizeof(T));
}

// Operands x and y with initial copies; `outputs` lists what the routine
// writes (vectors, or the scalar result held in `result`).
template <class T>
class L1Case : public Case {
 protected:
  int n;
  // x and y are what the routine works on. x0 and y0 keep the first fill: reset() copies them
  // back, and the checks that need the operands as they were before the call read them. result has
  // one entry, for routines that return a scalar.
  std::vector<T> x, y, x0, y0, result;
  Agreed<T> agreed;
  // A derived class clears this when its results may round; then compare_kept() may allow a
  // tolerance and matches_kept() is false.
  bool exact = true;
  // With neither flag set, outputs() takes `result` as the output, so the constructor of a routine
  // that writes a vector must set its flag.
  bool writes_x = false, writes_y = false;

  // The seed fixes the data: x is filled before y, so equal seeds and sizes give equal operands.
  // Without y, y and y0 stay empty and add nothing to the footprint. With y, 1000 doubles give 3 *
  // (8000 + 8000) = 48000 bytes.
  L1Case(const Shape& s, uint64_t seed, bool with_y) : n(static_cast<int>(s.n)) {
    Rng rng(seed);
    x.resize(n);
    rng.fill(x);
    if (with_y) {
      y.resize(n);
      rng.fill(y);
    }
    // The copies must follow the fills, since reset() and the checks take them as the input.
    x0 = x;
    y0 = y;
    result.resize(1);
    this->footprint = 3 * (bytes_of(x) + bytes_of(y));
    this->dims = dims_text({{'n', n}});
  }
  // The pointers refer to members, so they hold only as long as the case does. x comes before y
  // each time, which lets a kept output and a later one be compared in the same order.
  std::vector<const std::vector<T>*> outputs() const {
    std::vector<const std::vector<T>*> o;
    if (writes_x) o.push_back(&x);
    if (writes_y) o.push_back(&y);
    if (!writes_x && !writes_y) o.push_back(&result);
    return o;
  }
  std::string check_vector(const char* what, const std::vector<T>& got, const Probe<T>& want,
                           long double tol) const {
    return check_probe(what, probe_of(got.data(), got.size()), want, tol);
  }

 public:
  // `result` is left alone, as the next call overwrites it.
  void reset() override {
    x = x0;
    y = y0;
  }
  void keep_output() override { agreed.keep(outputs()); }
  // Both sides are computed results here, so the tolerance passed is 64 times the one for n.
  std::string compare_kept() const override {
    return agreed.compare(outputs(), exact, 64 * tolerance<T>(n));
  }
  // False means "not shown to be equal", not "wrong": it is also the answer for inexact routines
  // and before any output was kept. `have` is tested before the comparison.
  bool matches_kept() const override {
    return exact && agreed.have && agreed.compare(outputs(), true, 0).empty();
  }
};

// Fortran convention: every argument goes by address, even the length and the strides.
template <class T>
using AxpyFn = void (*)(const int*, const T*, const T*, const int*, T*, const int*);

// y := alpha x + y. x never changes, so k calls in a row give y0 + k alpha x, which grows by equal
// steps and not by a factor.
template <class T>
class Axpy : public L1Case<T> {
  // For complex types the imaginary part makes real and imaginary parts mix: (-1+i)(2+3i) = -5-i,
  // where -1 alone would just flip signs.
  T alpha = make_scalar<T>(-1, 1);

 public:
  // The 3 in bytes stands for x read, y read and y written.
  Axpy(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, true) {
    this->writes_y = true;
    this->flops = Num<T>::flops_per_fma * double(this->n);
    this->bytes = 3 * bytes_of(this->x);
  }
  // The cast is unchecked: fn must be the axpy for exactly this T.
  void call(void* fn) override {
    int inc = 1;
    reinterpret_cast<AxpyFn<T>>(fn)(&this->n, &alpha, this->x.data(), &inc, this->y.data(), &inc);
  }
  // The expected y is built from the initial copies, so it holds after one call since reset(); a
  // second call would have added alpha x twice.
  std::string verify() override {
    Probe<T> want = combine(alpha, probe_of(this->x0.data(), this->n), make_scalar<T>(1, 0),
                            probe_of(this->y0.data(), this->n));
    return this->check_vector("y", this->y, want, 0);
  }
};

template <class T>
using DotFn = T (*)(const int*, const T*, const int*, const T*, const int*);

// Real dot product only: the complex ones return their value in ways that
// differ between compilers.
template <class T>
class Dot : public L1Case<T> {
 public:
  // Neither write flag is set, so the output compared is the returned scalar.
  Dot(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, true) {
    this->flops = 2.0 * this->n;
    this->bytes = 2 * bytes_of(this->x);
  }
  void call(void* fn) override {
    int inc = 1;
    this->result[0] =
        reinterpret_cast<DotFn<T>>(fn)(&this->n, this->x.data(), &inc, this->y.data(), &inc);
  }
  // dot changes neither operand, so the sum can use x and y themselves. A NaN result equals
  // nothing and is reported.
  std::string verify() override {
    long double s = 0;
    for (int i = 0; i < this->n; ++i) s += widen(this->x[i]) * widen(this->y[i]);
    return widen(this->result[0]) == s ? std::string() : std::string("dot product is off");
  }
};

// The conjugated complex dot through its CBLAS subroutine form (the result
// comes back through a pointer, the same in every library).
template <class T>
using DotcSubFn = void (*)(int, const T*, int, const T*, int, T*);

// Double sums of the small-integer operands are exact; float ones are
// checked within a rounding tolerance of the sum of |x_i| |y_i|.
template <class T>
class Dotc : public L1Case<T> {
  // True for complex<double>, whose Real has 8 bytes; false for complex<float>, whose Real has 4.
  static constexpr bool kExact = sizeof(typename Num<T>::Real) == 8;

 public:
  Dotc(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, true) {
    this->exact = kExact;
    this->flops = Num<T>::flops_per_fma * double(this->n);
    this->bytes = 2 * bytes_of(this->x);
  }
  // Unlike the Fortran forms, length and strides go by value; the last argument points at the
  // single entry of `result`.
  void call(void* fn) override {
    reinterpret_cast<DotcSubFn<T>>(fn)(this->n, this->x.data(), 1, this->y.data(), 1,
                                        this->result.data());
  }
  std::string verify() override {
    Wide<T> s = 0;
    long double bound = 0;
    for (int i = 0; i < this->n; ++i) {
      // The first operand is conjugated: for x = 1+2i, y = 3+i the term is (1-2i)(3+i) = 5-5i,
      // while the plain product would be 1+7i.
      s += std::conj(widen(this->x[i])) * widen(this->y[i]);
      bound += abs1(widen(this->x[i])) * abs1(widen(this->y[i]));
    }
    // The error is measured against `bound` and not against s, because terms can cancel: s may be
    // near 0 while its terms, and so their rounding errors, are not.
    const long double err = abs1(widen(this->result[0]) - s);
    const bool ok = kExact ? err == 0 : err <= tolerance<T>(this->n) * bound;
    return ok ? std::string() : std::string("dot product is off");
  }
};

template <class T>
using ScalFn = void (*)(const int*, const T*, T*, const int*);

template <class T>
class Scal : public L1Case<T> {
  // Each call flips the sign of x, so magnitudes stay put however often it runs. Two calls restore
  // x0, and the check below fits a single call after reset().
  T alpha = make_scalar<T>(-1, 0);

 public:
  Scal(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, false) {
    this->writes_x = true;
    this->flops = Num<T>::flops_per_fma / 2.0 * this->n;
    this->bytes = 2 * bytes_of(this->x);
  }
  void call(void* fn) override {
    int inc = 1;
    reinterpret_cast<ScalFn<T>>(fn)(&this->n, &alpha, this->x.data(), &inc);
  }
  std::string verify() override {
    return this->check_vector("x", this->x, scaled(alpha, probe_of(this->x0.data(), this->n)), 0);
  }
};

// x is not const here because swap writes it.
template <class T>
using CopyFn = void (*)(const int*, T*, const int*, T*, const int*);

// copy (y := x) and swap (x <-> y) share an argument list.
template <class T, bool Swap>
class Move : public L1Case<T> {
 public:
  // Nothing is computed, so no flops are set. Copy reads x and writes y (2 vectors); swap reads
  // and writes both (4).
  Move(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, true) {
    this->writes_x = Swap;
    this->writes_y = true;
    this->bytes = (Swap ? 4 : 2) * bytes_of(this->x);
  }
  void call(void* fn) override {
    int inc = 1;
    reinterpret_cast<CopyFn<T>>(fn)(&this->n, this->x.data(), &inc, this->y.data(), &inc);
  }
  // y is compared with x0, not x, since a swap has already overwritten x. For copy the last test
  // makes sure that the source was left unchanged.
  std::string verify() override {
    std::string e = check_equal("y", this->y.data(), this->x0.data(), this->n);
    if (e.empty() && Swap) e = check_equal("x", this->x.data(), this->y0.data(), this->n);
    if (e.empty() && !Swap) e = check_equal("x", this->x.data(), this->x0.data(), this->n);
    return e;
  }
};

template <class T>
using NormFn = T (*)(const int*, const T*, const int*);

// nrm2 (sqrt of the sum of squares) and asum (sum of magnitudes), real types.
// A single-precision sum of magnitudes of a long vector passes 2^24, so it
// is checked within the tolerance too.
template <class T, bool Nrm2>
class Norm : public L1Case<T> {
  // Both nrm2 types and the float asum are inexact; the double asum alone must match exactly.
  static constexpr bool inexact = Nrm2 || sizeof(T) < sizeof(double);

 public:
  Norm(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, false) {
    this->exact = !inexact;
    this->flops = (Nrm2 ? 2.0 : 1.0) * this->n;
    this->bytes = bytes_of(this->x);
  }
  void call(void* fn) override {
    int inc = 1;
    this->result[0] = reinterpret_cast<NormFn<T>>(fn)(&this->n, this->x.data(), &inc);
  }
  // All terms are non-negative, so nothing cancels and the sum itself can scale the tolerance. For
  // x = {3, -4} nrm2 expects sqrt(25) = 5 and asum 7. A NaN fails the <= test and is reported.
  std::string verify() override {
    long double s = 0;
    for (int i = 0; i < this->n; ++i) {
      long double v = widen(this->x[i]);
      s += Nrm2 ? v * v : std::fabs(v);
    }
    if (Nrm2) s = std::sqrt(s);
    long double err = std::fabs(widen(this->result[0]) - s);
    long double tol = inexact ? tolerance<T>(this->n) * s : 0;
    return err <= tol ? std::string() : std::string(Nrm2 ? "norm is off" : "sum is off");
  }
};

template <class T>
using IamaxFn = int (*)(const int*, const T*, const int*);

// Index (from 1) of the first entry of largest magnitude; the data have many
// ties, so a routine that returns any but the first is caught.
template <class T>
class Iamax : public L1Case<T> {
 public:
  Iamax(const char*, const Shape& s, uint64_t seed) : L1Case<T>(s, seed, false) {
    this->flops = this->n;
    this->bytes = bytes_of(this->x);
  }
  // The index is stored as a T so that the shared keep and compare code handles it like any
  // scalar; verify() puts its own index through the same cast.
  void call(void* fn) override {
    int inc = 1;
    this->result[0] =
        static_cast<T>(reinterpret_cast<IamaxFn<T>>(fn)(&this->n, this->x.data(), &inc));
  }
  // The strict > keeps the earliest of equal magnitudes: {2, -5, 5} gives 2, not 3. An empty
  // vector must give 0.
  std::string verify() override {
    int best = this->n > 0 ? 1 : 0;
    for (int i = 1; i < this->n; ++i)
      if (std::fabs(this->x[i]) > std::fabs(this->x[best - 1])) best = i + 1;
    return this->result[0] == static_cast<T>(best) ? std::string()
                                                   : std::string("index is not the first largest");
  }
};

template <class T>
using RotFn = void (*)(const int*, T*, const int*, T*, const int*, const T*, const T*);

// Plane rotation with c = 0.6, s = 0.8: applied over and over the vectors
// keep their length.
template <class T>
class Rot : public L1Case<T> {
  T c = static_cast<T>(0.6), s = static_cast<T>(0.8);

 public:
  // 0.6 and 0.8 have no exact binary form, so results round and `exact` is cleared. Each pair of
  // entries takes 4 multiplications and 2 additions, hence 6 n.
  Rot(const char*, const Shape& sh, uint64_t seed) : L1Case<T>(sh, seed, true) {
    this->writes_x = this->writes_y = true;
    this->exact = false;
    this->flops = 6.0 * this->n;
    this->bytes = 4 * bytes_of(this->x);
  }
  void call(void* fn) override {
    int inc = 1;
    reinterpret_cast<RotFn<T>>(fn)(&this->n, this->x.data(), &inc, this->y.data(), &inc, &c, &s);
  }
  // Both expected vectors use the old x and y: the pair (5, 10) becomes 0.6*5 + 0.8*10 = 11 and
  // 0.6*10 - 0.8*5 = 2. An entry sums two products whatever n is, so the tolerance is that for 2
  // terms.
  std::string verify() override {
    Probe<T> px = probe_of(this->x0.data(), this->n), py = probe_of(this->y0.data(), this->n);
    std::string e = this->check_vector("x", this->x, combine(c, px, s, py), tolerance<T>(2));
    if (e.empty()) e = this->check_vector("y", this->y, combine(c, py, T(-s), px), tolerance<T>(2));
    return e;
  }
};

}  // namespace

// The factories stand outside the unnamed namespace so that other files can link to them; the case
// classes stay private to this one.
template <class T>
std::unique_ptr<Case> make_axpy(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Axpy<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_dot(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Dot<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_dotc(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Dotc<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_scal(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Scal<T>>(o, s, seed);
}
// The flag of Move picks the routine: false copies, true swaps.
template <class T>
std::unique_ptr<Case> make_copy(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Move<T, false>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_swap(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Move<T, true>>(o, s, seed);
}
// The flag of Norm picks nrm2 when true and asum when false.
template <class T>
std::unique_ptr<Case> make_nrm2(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Norm<T, true>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_asum(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Norm<T, false>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_iamax(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Iamax<T>>(o, s, seed);
}
template <class T>
std::unique_ptr<Case> make_rot(const char* o, const Shape& s, uint64_t seed) {
  return std::make_unique<Rot<T>>(o, s, seed);
}

// Vector families of every type; the scalar-returning ones of real types.
#define BENCH_L1_TYPES(T)                                                   \
  template std::unique_ptr<Case> make_axpy<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_scal<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_copy<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_swap<T>(const char*, const Shape&, uint64_t);
// Kept apart because these cases take a real return value by value, or compare magnitudes with
// fabs, or pass a real c and s.
#define BENCH_L1_REAL_TYPES(T)                                              \
  template std::unique_ptr<Case> make_dot<T>(const char*, const Shape&, uint64_t);  \
  template std::unique_ptr<Case> make_nrm2<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_asum<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_iamax<T>(const char*, const Shape&, uint64_t); \
  template std::unique_ptr<Case> make_rot<T>(const char*, const Shape&, uint64_t);
// families.h only declares the templates, so a type missing from these lists compiles elsewhere
// but fails to link.
BENCH_L1_TYPES(float)
BENCH_L1_TYPES(double)
BENCH_L1_TYPES(std::complex<float>)
BENCH_L1_TYPES(std::complex<double>)
BENCH_L1_REAL_TYPES(float)
BENCH_L1_REAL_TYPES(double)
template std::unique_ptr<Case> make_dotc<std::complex<double>>(const char*, const Shape&, uint64_t);
template std::unique_ptr<Case> make_dotc<std::complex<float>>(const char*, const Shape&, uint64_t);

}  // namespace bench
