// The symmetric and Hermitian Level-2 drivers (band, packed and full
// products, rank-1 and rank-2 updates, serial and threaded) against the
// naive reference on integer data, every precision and letter: double on
// the selected table's kernels, the other precisions on reference kernels.
// Band rows outside the matrix, the triangle that is not stored and the
// work buffer hold NaN, Hermitian diagonals a non-zero imaginary part;
// vectors and matrices sit between guards. Also: the cuts among threads,
// results independent of the thread count, a threads callback that runs
// the parts in reverse order, and where the serial products put their
// vector copies in the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <complex>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "support/emulated_run.h"
#include "driver/level2/sym_common.h"
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"
#include "include/public/tesmira.h"
#include "interface/frame.h"
#include "runtime/server_internal.h"
#include "support/naive_blas.h"
#include "support/ref_level2_table.h"

namespace {

using namespace tesmira;
using i64 = std::int64_t;
using level2::cut;

// The element type of a precision. std::complex<R> is laid out as two consecutive reals, so an
// array of these can go to a driver that takes plain real pointers, which the void pointers of the
// signatures below rely on.
template <class Pr>
using elem = std::conditional_t<Pr::is_complex, std::complex<typename Pr::real>,
                                typename Pr::real>;

// ------------------------------------------------ drivers by name, one form

// Every driver of a family behind one signature; alpha points at its reals
// (real alpha: one), threads is ignored by the serial drivers.
using band_fn = int (*)(i64 n, i64 k, const void* alpha, const void* a, i64 lda,
                        const void* x, i64 incx, void* y, i64 incy, void* buf,
                        int threads);
using packed_fn = int (*)(i64 n, const void* alpha, const void* ap,
                          const void* x, i64 incx, void* y, i64 incy, void* buf,
                          int threads);
using full_fn = int (*)(i64 n, const void* alpha, const void* a, i64 lda,
                        const void* x, i64 incx, void* y, i64 incy, void* buf,
                        int threads);
using update_fn = int (*)(i64 n, const void* alpha, const void* x, i64 incx,
                          const void* y, i64 incy, void* a, i64 lda, void* buf,
                          int threads);

// How alpha is spelled in a driver call. The af column of a driver list is pasted onto AL_, so the
// driver gets one real, the real and imaginary parts as two arguments, or the pointer itself.
#define AL_real al[0]
#define AL_pair al[0], al[1]
#define AL_ptr al
// C_ and M_ undo the type erasure: they cast the void pointers of the shared signatures back to
// precision p's pointer type, C_ for operands that are read and M_ for those the driver may write.
#define TP(p) TT_SYM_T(p)
#define C_(p, v) static_cast<const TP(p)*>(v)
#define M_(p, v) static_cast<TP(p)*>(v)
// The map key, made of the same pieces as the function name: p = d, op = sbmv, v = U gives
// "dsbmv_U", and NAME_T gives "dsbmv_thread_U". driver_name must produce the same spelling or find
// reports the driver as absent.
#define NAME(p, op, v) #p #op "_" #v
#define NAME_T(p, op, v) #p #op "_thread_" #v

// One map entry. The lambda captures nothing, so it converts to the plain function pointer
// band_fn, and the comma after the closing brace lets the entries of a list follow one another in
// an initializer. up and kd come with the list and are not used here.
#define REG_BAND(p, op, v, up, kd, af)                                        \
  {NAME(p, op, v), [](i64 n, i64 k, const void* alpha, const void* a, i64 lda,  \
                      const void* x, i64 incx, void* y, i64 incy, void* buf,   \
                      int) {                                                   \
     const TP(p)* al = C_(p, alpha);                                           \
     return p##op##_##v(n, k, AL_##af, C_(p, a), lda, C_(p, x), incx, M_(p, y), \
                        incy, M_(p, buf));                                     \
   }},
// Same entry for the threaded form: the key and the function carry "_thread_", and the last
// parameter, dropped by the serial entry, becomes the thread count.
#define REG_BAND_T(p, op, v, up, kd, af)                                      \
  {NAME_T(p, op, v), [](i64 n, i64 k, const void* alpha, const void* a,         \
                        i64 lda, const void* x, i64 incx, void* y, i64 incy,   \
                        void* buf, int t) {                                    \
     const TP(p)* al = C_(p, alpha);                                           \
     return p##op##_thread_##v(n, k, AL_##af, C_(p, a), lda, C_(p, x), incx,   \
                               M_(p, y), incy, M_(p, buf), t);                 \
   }},
#define REG_PACKED(p, op, v, up, kd, af)                                      \
  {NAME(p, op, v), [](i64 n, const void* alpha, const void* ap, const void* x,  \
                      i64 incx, void* y, i64 incy, void* buf, int) {           \
     const TP(p)* al = C_(p, alpha);                                           \
     return p##op##_##v(n, AL_##af, C_(p, ap), C_(p, x), incx, M_(p, y), incy, \
                        M_(p, buf));                                           \
   }},
#define REG_PACKED_T(p, op, v, up, kd, af)                                    \
  {NAME_T(p, op, v), [](i64 n, const void* alpha, const void* ap,               \
                        const void* x, i64 incx, void* y, i64 incy, void* buf,  \
                        int t) {                                               \
     const TP(p)* al = C_(p, alpha);                                           \
     return p##op##_thread_##v(n, AL_##af, C_(p, ap), C_(p, x), incx,          \
                               M_(p, y), incy, M_(p, buf), t);                 \
   }},
// Full storage is registered in its threaded form only, so there is no REG_FULL beside this macro.
#define REG_FULL_T(p, op, v, up, kd, af)                                      \
  {NAME_T(p, op, v), [](i64 n, const void* alpha, const void* a, i64 lda,       \
                        const void* x, i64 incx, void* y, i64 incy, void* buf,  \
                        int t) {                                               \
     const TP(p)* al = C_(p, alpha);                                           \
     return p##op##_thread_##v(n, AL_##af, C_(p, a), lda, C_(p, x), incx,      \
                               M_(p, y), incy, M_(p, buf), t);                 \
   }},
// Rank-1 forms ignore y; packed forms ignore lda.
#define REG_UPD(form, p, op, v, af, call)                                     \
  {form(p, op, v), [](i64 n, const void* alpha, const void* x, i64 incx,        \
                      const void* y, i64 incy, void* a, i64 lda, void* buf,    \
                      int t) {                                                 \
     const TP(p)* al = C_(p, alpha);                                           \
     (void)y, (void)incy, (void)lda, (void)t;                                  \
     return call;                                                              \
   }},
// The call is handed to REG_UPD as text and expanded inside its lambda, so n, al, x, a and buf
// here name that lambda's parameters. Renaming one there breaks the eight macros from here on.
#define REG_SYR(p, op, v, up, kd, af) REG_UPD(NAME, p, op, v, af, \
  p##op##_##v(n, AL_##af, C_(p, x), incx, M_(p, a), lda, M_(p, buf)))
#define REG_SPR(p, op, v, up, kd, af) REG_UPD(NAME, p, op, v, af, \
  p##op##_##v(n, AL_##af, C_(p, x), incx, M_(p, a), M_(p, buf)))
#define REG_SYR2(p, op, v, up, kd, af) REG_UPD(NAME, p, op, v, af, \
  p##op##_##v(n, AL_##af, C_(p, x), incx, C_(p, y), incy, M_(p, a), lda, M_(p, buf)))
#define REG_SPR2(p, op, v, up, kd, af) REG_UPD(NAME, p, op, v, af, \
  p##op##_##v(n, AL_##af, C_(p, x), incx, C_(p, y), incy, M_(p, a), M_(p, buf)))
#define REG_SYR_T(p, op, v, up, kd, af) REG_UPD(NAME_T, p, op, v, af, \
  p##op##_thread_##v(n, AL_##af, C_(p, x), incx, M_(p, a), lda, M_(p, buf), t))
// Packed storage has no leading dimension, so the packed forms pass a without lda. A rank-1 form
// likewise leaves out y and incy.
#define REG_SPR_T(p, op, v, up, kd, af) REG_UPD(NAME_T, p, op, v, af, \
  p##op##_thread_##v(n, AL_##af, C_(p, x), incx, M_(p, a), M_(p, buf), t))
#define REG_SYR2_T(p, op, v, up, kd, af) REG_UPD(NAME_T, p, op, v, af, \
  p##op##_thread_##v(n, AL_##af, C_(p, x), incx, C_(p, y), incy, M_(p, a), lda, M_(p, buf), t))
#define REG_SPR2_T(p, op, v, up, kd, af) REG_UPD(NAME_T, p, op, v, af, \
  p##op##_thread_##v(n, AL_##af, C_(p, x), incx, C_(p, y), incy, M_(p, a), M_(p, buf), t))

// The driver list expands the given macro once per driver, so a driver added to the list is
// registered without a change here. The map is built on the first call and then shared.
const std::map<std::string, band_fn>& band_drivers() {
  static const std::map<std::string, band_fn> m = {
      TESMIRA_L2_SBMV(REG_BAND) TESMIRA_L2_SBMV_THREAD(REG_BAND_T)};
  return m;
}
const std::map<std::string, packed_fn>& packed_drivers() {
  static const std::map<std::string, packed_fn> m = {
      TESMIRA_L2_SPMV(REG_PACKED) TESMIRA_L2_SPMV_THREAD(REG_PACKED_T)};
  return m;
}
// Holds "_thread_" names only. A full-storage check with 0 threads would therefore fail in find,
// and products_of_precision starts its dense thread counts at 1 for full storage.
const std::map<std::string, full_fn>& full_drivers() {
  static const std::map<std::string, full_fn> m = {
      TESMIRA_L2_SYMV_THREAD(REG_FULL_T)};
  return m;
}
const std::map<std::string, update_fn>& update_drivers() {
  static const std::map<std::string, update_fn> m = {
      TESMIRA_L2_SYR(REG_SYR) TESMIRA_L2_SPR(REG_SPR) TESMIRA_L2_SYR2(REG_SYR2)
      TESMIRA_L2_SPR2(REG_SPR2) TESMIRA_L2_SYR_THREAD(REG_SYR_T)
      TESMIRA_L2_SPR_THREAD(REG_SPR_T) TESMIRA_L2_SYR2_THREAD(REG_SYR2_T)
      TESMIRA_L2_SPR2_THREAD(REG_SPR2_T)};
  return m;
}

// An unknown name is recorded as a test failure and gives a null pointer, which callers must test
// before calling. ADD_FAILURE does not leave the function, so the return below still runs.
template <class F>
F find(const std::map<std::string, F>& m, const std::string& name) {
  auto it = m.find(name);
  if (it == m.end()) ADD_FAILURE() << "no driver " << name;
  return it == m.end() ? nullptr : it->second;
}

// ------------------------------------------------------------- fixtures

// A letter of a family: triangle, kind, the stored triangle's BLAS letter.
struct letter {
  char name;     // U L V M
  bool herm;     // Hermitian (V, M: reversed)
  // V shares the stored triangle of U, and M that of L; they differ in which factor is conjugated.
  char uplo() const { return name == 'U' || name == 'V' ? 'U' : 'L'; }
  bool reversed() const { return name == 'V' || name == 'M'; }
};

// Two symmetric letters for a real precision. A complex one gets six entries: symmetric U and L,
// then Hermitian U, L, V and M. U and L thus occur twice and are told apart by herm.
template <class Pr> std::vector<letter> letters() {
  std::vector<letter> v = {{'U', false}, {'L', false}};
  if (Pr::is_complex)
    for (char c : {'U', 'L', 'V', 'M'}) v.push_back({c, true});
  return v;
}

// For prec_z, "sbmv", "hbmv", Hermitian V and threaded this gives "zhbmv_thread_V". The caller
// passes both family names and the letter picks one.
template <class Pr> std::string driver_name(const char* sym, const char* herm,
                                            letter l, bool threaded) {
  return std::string(1, Pr::letter) + (l.herm ? herm : sym) +
         (threaded ? "_thread_" : "_") + l.name;
}

// The element-0 pointer of a guarded vector (its data() is the lowest
// address).
template <class E> E* element0(naive::guarded_vector<E>& v) {
  // The drivers take the logical first element, the naive models the lowest address. With 7
  // elements and increment -2, element 0 lies at data() + 12 and the later ones go down from
  // there.
  return v.inc() < 0 ? v.data() + (v.size() - 1) * -v.inc() : v.data();
}

template <class E> E conj_of(E v) { return naive::conj(v); }

// A pool buffer whose first part holds NaN, given back at the end.
class work_buffer {
 public:
  // Bytes of 0xff make a NaN of every float and double, so a driver that uses buffer contents
  // before writing them spoils its result. Only the first 1 MiB is filled; what lies beyond keeps
  // whatever it held.
  work_buffer() : p_(blas_memory_alloc(1)) { std::memset(p_, 0xff, 1 << 20); }
  ~work_buffer() { blas_memory_free(p_); }
  void* get() const { return p_; }

 private:
  void* p_;
};

// The test's table: double runs on the selected kernels, the other
// precisions on reference kernels.
template <class Pr> class table_for {
 public:
  // Works on a copy, so the table that was current is not modified. table_ must stay declared
  // before scope_: the scope holds its address, and members are destroyed in reverse order, so the
  // table outlives the scope.
  table_for() : table_(*current_table()), scope_(&table_) {
    if (Pr::letter != 'd') ref2::use_reference_l2<Pr>(table_);
  }

 private:
  target_table table_;
  ref3::scoped_table scope_;
};

// Hermitian rank-1 updates take a real alpha, hence real_only. Elsewhere the imaginary part -1
// makes a conjugated or dropped alpha show in the result. Small integers keep the arithmetic
// exact, so results can be compared without a tolerance.
template <class Pr> elem<Pr> test_alpha(bool real_only) {
  using E = elem<Pr>;
  if constexpr (Pr::is_complex)
    return real_only ? E(2, 0) : E(2, -1);
  else
    return E(2);
}

// Runs each test with 16 configured threads under a watchdog.
class L2Sym : public ::testing::Test {
 protected:
  // The thread count and the server timeout are process-wide, so both are saved here and put back
  // in TearDown; otherwise the settings would leak into tests that run later.
  void SetUp() override {
    tesmira_test::hang_guard::arm(240);
    current_table();
    saved_ = tesmira_get_num_threads();
    tesmira_set_num_threads(16);
    saved_timeout_ = server_thread_timeout();
    set_server_thread_timeout(1u << 20);
  }
  void TearDown() override {
    tesmira_set_num_threads(saved_);
    set_server_thread_timeout(saved_timeout_);
    tesmira_test::hang_guard::disarm();
  }

 private:
  int saved_ = 1;
  unsigned saved_timeout_ = 0;
};

// ------------------------------------------------------------- products

enum class storage { band, packed, full };

// k is the number of off-diagonals of a band and is ignored for packed and full storage. It may
// exceed n - 1, as in {9, 12, -1, -2}.
struct product_case {
  i64 n, k, incx, incy;
};

// y += alpha A x (V, M: alpha conj(A) x) through the driver, against the
// naive model; `threads` 0 calls the serial driver.
template <class Pr>
::testing::AssertionResult check_product(storage st, letter l, product_case c,
                                         int threads) {
  using E = elem<Pr>;
  // Outside band storage k has no meaning for the driver; it is set to n and then only feeds the
  // seed and the failure text.
  const i64 n = c.n, k = st == storage::band ? c.k : n;
  const char uplo = l.uplo();
  const E nan = naive::marker<E>();
  // The stored matrix; V and M products see its conjugate.
  i64 lda = 0;
  std::vector<E> a;
  naive::int_source g(n * 7 + k);
  // Draws the next integer in -4..4, so the contents depend on the order in which the loops below
  // visit the elements. The imaginary 7 on a Hermitian diagonal must be ignored by the driver;
  // using it would change y.
  const auto value = [&](i64 i, i64 j) {
    E v = g.value<E>(-4, 4);
    if constexpr (Pr::is_complex)
      if (l.herm && i == j) v = E(v.real(), 7);
    return v;
  };
  if (st == storage::band) {
    // A column needs k + 1 rows; the extra one is padding that stays NaN, so a wrong stride or a
    // read one row too far is seen.
    lda = k + 2;
    a.assign(std::size_t(lda * n), nan);
    // Upper storage keeps the diagonal in row k, lower in row 0. With k = 2, element (0, 2) of an
    // upper band goes to row 0 of column 2, while rows 0 and 1 of column 0 belong to no element
    // and stay NaN.
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (naive::detail::stored(uplo, i, j) && (uplo == 'U' ? j - i : i - j) <= k)
          a[std::size_t((uplo == 'U' ? k + i - j : i - j) + j * lda)] = value(i, j);
  } else if (st == storage::packed) {
    // Both triangles pack into n(n + 1)/2 elements without gaps, so here the loops overwrite each
    // NaN.
    a.assign(std::size_t(n * (n + 1) / 2), nan);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (naive::detail::stored(uplo, i, j))
          a[std::size_t(naive::packed_index(uplo, n, i, j))] = value(i, j);
  } else {
    lda = n + 2;
    a.assign(std::size_t(lda * n), nan);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (naive::detail::stored(uplo, i, j)) a[std::size_t(i + j * lda)] = value(i, j);
  }
  // The driver gets a itself while the model gets this copy, conjugated for V and M. NaN fails v
  // == v, so the unstored places are left as they are.
  std::vector<E> seen = a;  // the matrix the product is taken with
  if (l.reversed())
    for (E& v : seen)
      if (v == v) v = conj_of(v);

  naive::guarded_vector<E> x(n, c.incx), y(n, c.incy);
  x.fill_int(11 + n);
  y.fill_int(12 + n);
  // The model runs on a copy of y taken before the driver call. Its beta is 1 throughout, because
  // the drivers only add to y.
  auto want = y.storage();
  const E alpha = test_alpha<Pr>(false);
  if (st == storage::band) {
    if (l.herm)
      naive::hbmv<E>(uplo, n, k, alpha, seen.data(), lda, x.data(), c.incx, E(1),
                     want.data(), c.incy);
    else
      naive::sbmv<E>(uplo, n, k, alpha, seen.data(), lda, x.data(), c.incx, E(1),
                     want.data(), c.incy);
  } else if (st == storage::packed) {
    if (l.herm)
      naive::hpmv<E>(uplo, n, alpha, seen.data(), x.data(), c.incx, E(1), want.data(),
                     c.incy);
    else
      naive::spmv<E>(uplo, n, alpha, seen.data(), x.data(), c.incx, E(1), want.data(),
                     c.incy);
  } else {
    if (l.herm)
      naive::hemv<E>(uplo, n, alpha, seen.data(), lda, x.data(), c.incx, E(1),
                     want.data(), c.incy);
    else
      naive::symv<E>(uplo, n, alpha, seen.data(), lda, x.data(), c.incx, E(1),
                     want.data(), c.incy);
  }

  work_buffer buf;
  // A count of 1 still selects the threaded driver, which covers its path with a single part; only
  // 0 means serial.
  const bool threaded = threads > 0;
  const void* al = &alpha;
  if (st == storage::band) {
    auto f = find(band_drivers(), driver_name<Pr>("sbmv", "hbmv", l, threaded));
    if (!f) return ::testing::AssertionFailure();
    f(n, k, al, a.data(), lda, element0(x), c.incx, element0(y), c.incy, buf.get(),
      threads);
  } else if (st == storage::packed) {
    auto f = find(packed_drivers(), driver_name<Pr>("spmv", "hpmv", l, threaded));
    if (!f) return ::testing::AssertionFailure();
    f(n, al, a.data(), element0(x), c.incx, element0(y), c.incy, buf.get(), threads);
  } else {
    auto f = find(full_drivers(), driver_name<Pr>("symv", "hemv", l, threaded));
    if (!f) return ::testing::AssertionFailure();
    f(n, al, a.data(), lda, element0(x), c.incx, element0(y), c.incy, buf.get(),
      threads);
  }
  // The case is added to the text only on failure, so one line is enough to run the same case
  // again.
  auto r = y.matches(want);
  if (!r) r << " (" << Pr::letter << " " << l.name << (l.herm ? " herm" : "")
            << ", n " << n << ", k " << k << ", incx " << c.incx << ", incy "
            << c.incy << ", threads " << threads << ")";
  return r;
}

// The band cases include k = 0, k beyond the matrix and a full band (40, 39). The increments mix
// signs and strides, so both direct and copied vectors can occur.
template <class Pr> void products_of_precision() {
  table_for<Pr> table;
  const std::vector<product_case> band_cases = {
      {1, 0, 1, 1},   {1, 3, 2, -1},  {7, 0, -2, 1},  {7, 2, 1, 3},
      {9, 12, -1, -2}, {33, 5, 2, 1}, {40, 39, 1, -1}, {70, 40, 3, 2}};
  const std::vector<product_case> dense_cases = {
      {1, 0, 1, 1}, {2, 0, -1, 2}, {5, 0, 2, -3}, {17, 0, 1, 1}, {38, 0, -2, 1}};
  for (letter l : letters<Pr>()) {
    for (auto c : band_cases) {
      EXPECT_TRUE(check_product<Pr>(storage::band, l, c, 0));
      for (int t : {2, 5, 16}) EXPECT_TRUE(check_product<Pr>(storage::band, l, c, t));
    }
    for (auto c : dense_cases) {
      EXPECT_TRUE(check_product<Pr>(storage::packed, l, c, 0));
      // 40 asks for more threads than the 16 the fixture configures, and n = 1 or 2 has fewer
      // columns than most of these counts, so the drivers must cut the work into fewer parts than
      // asked for.
      for (int t : {1, 3, 4, 16, 40}) {
        EXPECT_TRUE(check_product<Pr>(storage::packed, l, c, t));
        EXPECT_TRUE(check_product<Pr>(storage::full, l, c, t));
      }
    }
  }
}

TEST_F(L2Sym, ProductsDouble) { products_of_precision<prec_d>(); }
TEST_F(L2Sym, ProductsSingle) { products_of_precision<prec_s>(); }
TEST_F(L2Sym, ProductsComplex) { products_of_precision<prec_c>(); }
TEST_F(L2Sym, ProductsDoubleComplex) { products_of_precision<prec_z>(); }

// -------------------------------------------------------------- updates

struct update_case {
  i64 n, incx, incy;
};

// A += the rank-1 or rank-2 term on the stored triangle, against the naive
// model; V and M apply it with every conjugation reversed.
template <class Pr>
::testing::AssertionResult check_update(bool packed, bool rank2, letter l,
                                        update_case c, int threads) {
  using E = elem<Pr>;
  const i64 n = c.n;
  const char uplo = l.uplo();
  naive::guarded_vector<E> x(n, c.incx), y(n, c.incy);
  x.fill_int(21 + n);
  y.fill_int(22 + n);
  if (n > 2) x[1] = E(0);  // a column (and a term) with a zero multiplier
  if (n > 3) y[2] = E(0);
  // The snapshots must come after the zeros are written: unchanged() below compares with them to
  // show that the driver left its input vectors alone.
  x.snapshot();
  y.snapshot();
  // Of the updates, only the Hermitian rank-1 form has a real alpha; the rank-2 form takes 2 - i
  // and uses both it and its conjugate.
  const E alpha = test_alpha<Pr>(l.herm && !rank2);
  // V, M: the Hermitian model on conjugated vectors (rank-2: exchanged).
  std::vector<E> xs = x.storage(), ys = y.storage();
  // For rank 1, conj(x) x^T is the ordinary Hermitian term of the vector conj(x), so conjugating
  // the copies is all the model needs.
  if (l.reversed()) {
    for (E& v : xs) v = conj_of(v);
    for (E& v : ys) v = conj_of(v);
  }
  // Both targets are built whichever is tested. The packed triangle is held as a vector of n(n +
  // 1)/2 elements with increment 1, which gives it the same guards and matches() as the vectors.
  const i64 lda = n + 3;
  naive::guarded_matrix<E> full(n, n, lda);
  naive::guarded_vector<E> ap(n * (n + 1) / 2, 1);
  full.fill_int(23 + n);
  ap.fill_int(24 + n);
  auto want = packed ? ap.storage() : full.storage();
  const auto model = [&](auto&& apply) { apply(want.data()); };
  if (!l.herm) {
    if (rank2)
      model([&](E* w) {
        packed ? naive::spr2<E>(uplo, n, alpha, xs.data(), c.incx, ys.data(), c.incy, w)
               : naive::syr2<E>(uplo, n, alpha, xs.data(), c.incx, ys.data(), c.incy, w,
                                lda);
      });
    else
      model([&](E* w) {
        packed ? naive::spr<E>(uplo, n, alpha, xs.data(), c.incx, w)
               : naive::syr<E>(uplo, n, alpha, xs.data(), c.incx, w, lda);
      });
  } else if (rank2) {
    // Conjugating alpha x y^H + conj(alpha) y x^H gives alpha conj(y) x^T + conj(alpha) conj(x)
    // y^T. That is the ordinary rank-2 term with conj(y) first and conj(x) second, so the vectors
    // swap places and alpha stays as it is. The increments must swap with them.
    const E* a1 = l.reversed() ? ys.data() : xs.data();
    const E* a2 = l.reversed() ? xs.data() : ys.data();
    const i64 i1 = l.reversed() ? c.incy : c.incx, i2 = l.reversed() ? c.incx : c.incy;
    model([&](E* w) {
      packed ? naive::hpr2<E>(uplo, n, alpha, a1, i1, a2, i2, w)
             : naive::her2<E>(uplo, n, alpha, a1, i1, a2, i2, w, lda);
    });
  } else {
    // The Hermitian rank-1 models take a real scalar. test_alpha made the imaginary part zero for
    // this case, so nothing is lost.
    const auto ar = naive::re(alpha);
    model([&](E* w) {
      packed ? naive::hpr<E>(uplo, n, ar, xs.data(), c.incx, w)
             : naive::her<E>(uplo, n, ar, xs.data(), c.incx, w, lda);
    });
  }

  work_buffer buf;
  const bool threaded = threads > 0;
  const char* sym = packed ? (rank2 ? "spr2" : "spr") : (rank2 ? "syr2" : "syr");
  const char* herm = packed ? (rank2 ? "hpr2" : "hpr") : (rank2 ? "her2" : "her");
  auto f = find(update_drivers(), driver_name<Pr>(sym, herm, l, threaded));
  if (!f) return ::testing::AssertionFailure();
  // The arguments are the same for all forms; the registered wrapper drops y for rank 1, lda for
  // packed storage and the thread count for serial drivers.
  f(n, &alpha, element0(x), c.incx, element0(y), c.incy,
    packed ? static_cast<void*>(ap.data()) : static_cast<void*>(full.data()), lda,
    buf.get(), threads);
  // The vectors are checked only if the matrix matched, so the first failure is the one reported.
  auto r = packed ? ap.matches(want) : full.matches(want, naive::triangle(uplo));
  if (r) r = x.unchanged();
  if (r) r = y.unchanged();
  // The text carries the symmetric name even for a Hermitian driver: "zsyr2 V herm" stands for
  // zher2_V.
  if (!r) r << " (" << Pr::letter << sym << " " << l.name << (l.herm ? " herm" : "")
            << (rank2 ? " rank 2" : " rank 1") << ", n " << n << ", incx " << c.incx
            << ", incy " << c.incy << ", threads " << threads << ")";
  return r;
}

// Thread count 0 is the serial driver. Sizes 16 and 17 straddle the point where equal_area_cut for
// two threads goes from one part to two.
template <class Pr> void updates_of_precision() {
  table_for<Pr> table;
  const std::vector<update_case> cases = {
      {1, 1, 1}, {2, -1, 1}, {5, 2, -3}, {16, 1, 2}, {17, -2, -1}, {41, 1, 1}};
  for (letter l : letters<Pr>())
    for (bool packed : {false, true})
      for (bool rank2 : {false, true})
        for (auto c : cases)
          for (int t : {0, 1, 2, 3, 16, 40})
            EXPECT_TRUE(check_update<Pr>(packed, rank2, l, c, t));
}

TEST_F(L2Sym, UpdatesDouble) { updates_of_precision<prec_d>(); }
TEST_F(L2Sym, UpdatesSingle) { updates_of_precision<prec_s>(); }
TEST_F(L2Sym, UpdatesComplex) { updates_of_precision<prec_c>(); }
TEST_F(L2Sym, UpdatesDoubleComplex) { updates_of_precision<prec_z>(); }

// A zero multiplier skips its term in every kind, serial and threaded
// alike, so Inf and NaN elsewhere in x cannot reach that column; a
// Hermitian diagonal still comes out real.
TEST_F(L2Sym, ZeroMultiplierLeavesColumnWhateverTheThreads) {
  using E = std::complex<double>;
  table_for<prec_z> table;
  const i64 n = 40, lda = n;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<E> x(n, E(1, 1));
  // -0.0 compares equal to zero, so x[3] counts as a zero multiplier in spite of its sign bit.
  x[3] = E(0, -0.0);
  x[9] = E(inf, 0);
  std::vector<E> a(std::size_t(lda * n), E(1, 5));
  for (int t : {0, 1, 4, 16}) {
    // Each thread count starts from a fresh copy, since the update is made in place.
    std::vector<E> got = a;
    work_buffer buf;
    const double alpha = 1;
    if (t == 0)
      zher_U(n, alpha, reinterpret_cast<double*>(x.data()), 1,
             reinterpret_cast<double*>(got.data()), lda, static_cast<double*>(buf.get()));
    else
      zher_thread_U(n, alpha, reinterpret_cast<double*>(x.data()), 1,
                    reinterpret_cast<double*>(got.data()), lda,
                    static_cast<double*>(buf.get()), t);
    // Above the diagonal column 3 must keep 1 + 5i exactly. Its diagonal element must lose the
    // imaginary 5 although no term is added to it.
    for (i64 i = 0; i < 3; ++i) EXPECT_EQ(got[std::size_t(i + 3 * lda)], E(1, 5)) << t;
    EXPECT_EQ(got[std::size_t(3 + 3 * lda)], E(1, 0)) << t;
  }
}

// --------------------------------------------------------------- cuts

std::vector<i64> widths(const cut& c) {
  // Only the first c.parts entries of width are in use.
  return std::vector<i64>(c.width, c.width + c.parts);
}

TEST(L2SymCuts, EqualArea) {
  using v = std::vector<i64>;
  // Columns shrink from left to right, so the early parts are narrower. Counted in squares, the
  // four parts hold 1000² - 864² = 253504, 864² - 704² = 250880, 704² - 496² = 249600 and 496² =
  // 246016, each near 250000. Widths here are multiples of 8 and at least 16, except the last
  // part, which takes the remainder.
  EXPECT_EQ(widths(level2::equal_area_cut(1000, 4)), (v{136, 160, 208, 496}));
  EXPECT_EQ(widths(level2::equal_area_cut(20, 4)), (v{16, 4}));
  EXPECT_EQ(widths(level2::equal_area_cut(16, 2)), (v{16}));
  EXPECT_EQ(widths(level2::equal_area_cut(17, 2)), (v{16, 1}));
  EXPECT_EQ(widths(level2::equal_area_cut(100, 4)), (v{16, 16, 24, 44}));
  EXPECT_EQ(widths(level2::equal_area_cut(1000, 3)), (v{184, 240, 576}));
  EXPECT_EQ(widths(level2::equal_area_cut(10, 16)), (v{10}));
  const cut c16 = level2::equal_area_cut(1000, 16);
  ASSERT_EQ(c16.parts, 16);
  EXPECT_EQ(c16.width[14], 200);
  EXPECT_EQ(c16.width[15], 56);
  EXPECT_EQ(level2::equal_area_cut(0, 4).parts, 0);
  EXPECT_EQ(level2::equal_area_cut(1000, 99).parts, 16);  // at most 16 parts
}

TEST(L2SymCuts, FullStorageProduct) {
  using v = std::vector<i64>;
  // With true the first columns are the short ones, so the wide part comes first: 500² = 250000 is
  // a quarter of 1000². The widths are multiples of 4 where the last part does not cut them short.
  EXPECT_EQ(widths(level2::symv_cut(1000, 4, true)), (v{500, 208, 160, 132}));
  EXPECT_EQ(widths(level2::symv_cut(1000, 4, false)), (v{136, 160, 208, 496}));
  EXPECT_EQ(widths(level2::symv_cut(10, 4, true)), (v{8, 2}));
  EXPECT_EQ(widths(level2::symv_cut(10, 4, false)), (v{4, 4, 2}));
  // Rounding widths up uses the columns sooner, so 16 threads get 15 parts. A quarter of the area
  // would be... here a sixteenth: 200 / 4 = 50, rounded up to 52.
  const cut u = level2::symv_cut(200, 16, true);
  ASSERT_EQ(u.parts, 15);
  EXPECT_EQ(u.width[0], 52);
  EXPECT_EQ(u.width[14], 4);
}

TEST(L2SymCuts, Even) {
  using v = std::vector<i64>;
  // No part but the last is narrower than 4 here: 10 among 4 gives 4, 4, 2 and not 3, 3, 2, 2, and
  // 4 columns stay in one part.
  EXPECT_EQ(widths(level2::even_cut(100, 4)), (v{25, 25, 25, 25}));
  EXPECT_EQ(widths(level2::even_cut(10, 4)), (v{4, 4, 2}));
  EXPECT_EQ(widths(level2::even_cut(4, 16)), (v{4}));
}

// The serial products' copies in the buffer: the x copy on the first
// 4096-byte boundary after the y copy, at the start when y is not copied,
// and no copy that would run past the 128 MiB buffer.
TEST(L2SymBuffer, ProductCopiesStayInsideTheBuffer) {
  const i64 room = i64(pool_buffer_size);
  const std::uintptr_t base = 0x10000040;  // not page aligned
  // The y copy ends at 0x10000360; the next page boundary, 0x10001000, is 0xfc0 = 4096 - 0x40
  // bytes from the base. Offsets are relative to the base, and -1 stands for no copy.
  auto p = level2::product_copy_plan(base, 800, true, true);
  EXPECT_EQ(p.y_at, 0);
  EXPECT_EQ(p.x_at, 4096 - 0x40);
  p = level2::product_copy_plan(base, 800, false, true);
  EXPECT_EQ(p.y_at, -1);
  EXPECT_EQ(p.x_at, 0);
  // Half the buffer each would just fit from an aligned base; from this
  // base the x copy would end 0x40 bytes past it.
  p = level2::product_copy_plan(0x10000000, room / 2, true, true);
  EXPECT_EQ(p.x_at, room / 2);
  // The y copy now ends 0x40 past a page boundary, so the x copy would start at room / 2 + 0xfc0
  // and overrun the buffer. Only x loses its copy.
  p = level2::product_copy_plan(base, room / 2, true, true);
  EXPECT_EQ(p.y_at, 0);
  EXPECT_EQ(p.x_at, -1);
  p = level2::product_copy_plan(base, room + 16, true, true);
  EXPECT_EQ(p.y_at, -1);
  EXPECT_EQ(p.x_at, -1);
  // Four quarters fill the buffer exactly; with 1 as the last argument only three parts fit. The
  // result 0 means that not even one does.
  EXPECT_EQ(level2::parts_that_fit(16, room / 4, 0), 4);
  EXPECT_EQ(level2::parts_that_fit(16, room / 4, 1), 3);
  EXPECT_EQ(level2::parts_that_fit(16, room + 1, 0), 0);
}

// A band product with vectors longer than the buffer holds twice: the x
// copy does not fit after the y copy, so x is read in place.
TEST_F(L2Sym, LongBandVectorsStayInsideTheBuffer) {
  // One copy takes 64 MiB plus 8000 bytes, so either fits alone but not both. Increment 2 keeps
  // the vectors from being contiguous, and k = 0 with lda 1 makes A diagonal, so each expected
  // element is a simple product.
  const i64 n = i64(pool_buffer_size) / 8 / 2 + 1000;  // both copies: > 128 MiB
  std::vector<double> a(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(2 * n)),
      y(static_cast<std::size_t>(2 * n));
  for (i64 i = 0; i < n; ++i) {
    a[std::size_t(i)] = double(i % 7 - 3);
    x[std::size_t(2 * i)] = double(i % 5 - 2);
    y[std::size_t(2 * i)] = double(i % 3);
  }
  work_buffer buf;
  dsbmv_U(n, 0, 2.0, a.data(), 1, x.data(), 2, y.data(), 2,
          static_cast<double*>(buf.get()));
  for (i64 i = 0; i < n; i += 997)
    ASSERT_EQ(y[std::size_t(2 * i)], double(i % 3) + 2.0 * double(i % 7 - 3) * double(i % 5 - 2))
        << i;
  // y is not reset between runs: the serial call added 2ax and each of the two threaded calls adds
  // -2ax, which leaves the net -2ax checked below. With k = 0 the upper and lower forms store the
  // same diagonal.
  for (int t : {4, 16}) {
    dsbmv_thread_L(n, 0, -2.0, a.data(), 1, x.data(), 2, y.data(), 2,
                   static_cast<double*>(buf.get()), t);
  }
  for (i64 i = 0; i < n; i += 997)
    ASSERT_EQ(y[std::size_t(2 * i)], double(i % 3) - 2.0 * double(i % 7 - 3) * double(i % 5 - 2))
        << i;
}

// ------------------------------------------------------ threads callback

// Runs the entries of a job one after another on the calling thread, the
// last first.
void reverse_callback(int, tesmira_dispatch_fn dispatch, int n, int size,
                      void* entries, int) {
  // Entries are size bytes apart. The parts run one at a time on one thread, so a part that waited
  // for a lower-numbered one would never finish.
  for (int i = n - 1; i >= 0; --i) dispatch(i, static_cast<char*>(entries) + i * size);
}

// The checks are EXPECT and not ASSERT, so a failure does not skip the last line, which removes
// the callback before other tests run.
TEST_F(L2Sym, ThreadsCallbackRunsThePartsInAnyOrder) {
  tesmira_set_threads_callback_function(&reverse_callback);
  table_for<prec_z> table;
  for (letter l : letters<prec_z>()) {
    EXPECT_TRUE(check_product<prec_z>(storage::band, l, {90, 70, 2, 1}, 7));
    EXPECT_TRUE(check_product<prec_z>(storage::packed, l, {90, 0, 1, -2}, 7));
    EXPECT_TRUE(check_product<prec_z>(storage::full, l, {90, 0, -1, 3}, 7));
    EXPECT_TRUE(check_update<prec_z>(true, true, l, {90, 2, -1}, 7));
    EXPECT_TRUE(check_update<prec_z>(false, false, l, {90, -3, 1}, 7));
  }
  tesmira_set_threads_callback_function(nullptr);
}

}  // namespace
