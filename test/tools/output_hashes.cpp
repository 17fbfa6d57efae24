// Prints a 64-bit hash of the output bits of a fixed set of calls, one line
// per routine and case group, to show that two builds of the library give
// bit-identical results on the table and thread count in use.
//
// Every call goes through an exported entry point (Fortran-style or CBLAS),
// found by name in the loaded library, on pseudo-random non-integer data
// drawn from a generator seeded by the group's label: a group's inputs do
// not depend on which other groups run. The whole output area is hashed,
// the parts a call must leave alone included (leading-dimension padding,
// skipped vector elements, the other triangle), together with returned
// values, pivots and info codes.
//
// Line format:   <label> <16 hex digits>
// The first lines (starting with '#') name the table and thread count.
// A name the library does not export prints "<label> missing".
//
// Usage: output_hashes [-v] [filter]
//   filter  only the groups whose label contains it
//   -v      also one line per output hashed (see per_output)
#include <dlfcn.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
// These two are called by name, so the program must be linked or loaded with the library. The
// routines under test are looked up at run time instead, which turns an absent one into a
// "missing" line and not a link error.
char* tesmira_get_corename(void);
int tesmira_get_num_threads(void);
}

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

// ------------------------------------------------------------ precisions

template <class Real, bool Complex, int Index>
struct prec_of {
  using R = Real;
  static constexpr bool cplx = Complex;
  // Both pname and pname4 index with this value, so the order s, d, c, z has to stay the same
  // here, in the letter string and in the four-name arrays.
  static constexpr int idx = Index;  // into "sdcz"
};
// Declared without a definition: a type other than the four specialised below fails to compile and
// cannot pick a wrong routine name.
template <class T>
struct prec;
template <>
struct prec<float> : prec_of<float, false, 0> {};
template <>
struct prec<double> : prec_of<double, false, 1> {};
template <>
struct prec<cf> : prec_of<float, true, 2> {};
template <>
struct prec<cd> : prec_of<double, true, 3> {};
// The component type: float for both float and cf, double for both double and cd. Real scalars and
// real results of complex routines use it.
template <class T>
using real_t = typename prec<T>::R;
template <class T>
constexpr bool is_cplx = prec<T>::cplx;

// The name for precision T: '?' in a pattern becomes s, d, c or z; for
// names that differ otherwise, the four are given.
template <class T>
std::string pname(const char* pattern) {
  // Every '?' is replaced wherever it stands, so "cblas_?dotu_sub" with cf gives
  // "cblas_cdotu_sub". A pattern without one comes back unchanged.
  std::string s(pattern);
  for (char& c : s)
    if (c == '?') c = "sdcz"[prec<T>::idx];
  return s;
}
template <class T>
std::string pname4(const char* s, const char* d, const char* c, const char* z) {
  // All four names are passed each time, but just the one at idx is read. A caller compiled for
  // complex types alone may therefore give empty strings for the first two, as the real-scaling
  // group in level1 does.
  const char* n[4] = {s, d, c, z};
  return n[prec<T>::idx];
}

// ------------------------------------------------------------ hashing

// With -v, every output a group hashes is printed on its own line too
// ("  <n> <hash of that output alone>"), to find the case that differs.
bool per_output = false;

// Continues from h, so a chain of calls hashes the concatenation of their bytes. The product wraps
// modulo 2^64, which unsigned arithmetic defines. With bytes = 0 the pointer is not read and h
// comes back as it was.
std::uint64_t fnv1a(std::uint64_t h, const void* p, std::size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < bytes; ++i) {
    h ^= b[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// The running hash of one group. Every add feeds the same h, so the result depends on the order of
// the outputs as well as on their bits: moving or inserting an add in a group changes its printed
// hash. The counter serves the -v lines and does not enter the hash.
struct fnv {
  static constexpr std::uint64_t basis = 0xcbf29ce484222325ull;
  std::uint64_t h = basis;
  int outputs = 0;
  void add(const void* p, std::size_t bytes) {
    h = fnv1a(h, p, bytes);
    // The hash printed here starts from basis again, so one differing output changes one of these
    // lines, while h carries the difference on to the end of the group. The numbers count from 0
    // in each group, and these lines appear above the group's own line.
    if (per_output)
      std::printf("  %d %016llx (%zu bytes)\n", outputs,
                  static_cast<unsigned long long>(fnv1a(basis, p, bytes)), bytes);
    ++outputs;
  }
  // Takes the full length of the vector, so padding and skipped elements count. An empty vector
  // adds no bytes but still uses up an output number.
  template <class V>
  void add(const std::vector<V>& v) {
    add(v.data(), v.size() * sizeof(V));
  }
  // Hashes the stored bytes and not the numeric value: +0.0 and -0.0 differ, and so do two NaNs
  // with different payloads. V must be a type without padding bytes, whose content would be
  // arbitrary; the callers pass integers, reals and complex values.
  template <class V>
  void val(const V& v) {
    add(&v, sizeof v);
  }
};

// ------------------------------------------------------------ data

struct rng {
  // The whole state of the generator. It starts as the hash of the group's label, so renaming a
  // group gives it new data and a new hash, even when the routine has not changed.
  std::uint64_t s;
  explicit rng(const std::string& label)
      : s(fnv1a(0xcbf29ce484222325ull, label.data(), label.size())) {}
  std::uint64_t next() {
    // The SplitMix64 step: the state moves by an odd constant, so it runs through all 2^64 values
    // before repeating, and the lines below mix a copy of it. A poor seed, even zero, still gives
    // well spread output.
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [-1, 1), 53 random bits.
  double uni() { return static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0; }
  template <class T>
  T get() {
    if constexpr (is_cplx<T>) {
      // The parts are drawn in two statements to fix their order. Written as two calls inside the
      // constructor's parentheses, their order would be up to the compiler, and two builds could
      // hash different data.
      double re = uni();
      double im = uni();
      return T(static_cast<real_t<T>>(re), static_cast<real_t<T>>(im));
    } else {
      return static_cast<T>(uni());
    }
  }
  // Draws in index order, one number per real element and two per complex one. Any change of a
  // length moves every later draw of the same group, so sizes and hashes belong together.
  template <class T>
  std::vector<T> vec(std::size_t n) {
    std::vector<T> v(n);
    for (auto& x : v) x = get<T>();
    return v;
  }
};

// Elements a vector of n elements with increment inc spans.
std::size_t span(int n, int inc) {
  // The sign of inc does not matter for the storage: BLAS walks a negative increment from the far
  // end of the same block. For n = 8 and inc = -3 this is 7 * 3 + 1 = 22. An empty vector still
  // gets one element, so its data() is a valid address to pass.
  int a = inc < 0 ? -inc : inc;
  return n <= 0 ? 1 : static_cast<std::size_t>(n - 1) * a + 1;
}

// Lets code for all four types test a sign, as bound_columns does: complex values have no operator
// <.
template <class T>
real_t<T> re(const T& x) {
  if constexpr (is_cplx<T>)
    return x.real();
  else
    return x;
}

// A triangular matrix (column-major, lda) whose solves stay bounded: diagonal
// of magnitude in [1, 2), the rest (both triangles, the unreferenced one as
// well) divided by the order.
// The shared step: the n columns of a (lda rows each) take 1.25 away from
// zero on the places diagonal(i, j) names and are scaled elsewhere.
template <class T, class Diagonal>
void bound_columns(std::vector<T>& a, int n, int lda, real_t<T> scale, Diagonal diagonal) {
  // The row index runs to lda and not to the order, so padding rows below the matrix are scaled
  // along with the rest. The generator is not used here, hence the caller's draw order is
  // unaffected.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < lda; ++i) {
      T& x = a[static_cast<std::size_t>(j) * lda + i];
      // A real part of 0.5 becomes 1.75 and one of -0.5 becomes -1.75; an imaginary part stays as
      // drawn. The shift follows the sign, so the sum cannot cancel and the magnitude is at least
      // 1.25, which keeps divisions by the diagonal harmless.
      if (diagonal(i, j))
        x = x + T(re(x) < 0 ? real_t<T>(-1.25) : real_t<T>(1.25));
      else
        x = x * T(scale);
    }
}
// Off the diagonal each part is at most 1/n in size. Even with a unit diagonal, where the stored
// one is not read, a real solve with a right-hand side of at most 1 grows by no more than (1 +
// 1/n)^n, less than e. Without the scaling, long solves could overflow, and infinities or NaNs
// would hide differences.
template <class T>
std::vector<T> tri_matrix_any(rng& r, int n, int lda) {
  std::vector<T> a = r.vec<T>(static_cast<std::size_t>(lda) * (n > 0 ? n : 1));
  bound_columns(a, n, lda, static_cast<real_t<T>>(1.0 / (n > 0 ? n : 1)),
                [](int i, int j) { return i == j; });
  return a;
}

// A Hermitian (symmetric) positive definite matrix: random off the diagonal,
// 2n + something on it (real).
template <class T>
std::vector<T> spd_matrix(rng& r, int n, int lda) {
  // The whole area is drawn first and the strict lower triangle is then mirrored, conjugated for
  // complex types, over the upper one. Both triangles thus describe the same matrix and one input
  // suits either uplo. Padding rows keep their random values.
  std::vector<T> a = r.vec<T>(static_cast<std::size_t>(lda) * (n > 0 ? n : 1));
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) {
      T v = a[static_cast<std::size_t>(j) * lda + i];
      if constexpr (is_cplx<T>) v = std::conj(v);
      a[static_cast<std::size_t>(i) * lda + j] = v;
    }
  // The diagonal lies in about [2n, 2n + 2), while the n - 1 other entries of a row have magnitude
  // at most sqrt(2). For n = 8 that is at least 16 against less than 10, so the matrix is
  // diagonally dominant and hence positive definite, and the factorization can run to its end.
  for (int j = 0; j < n; ++j)
    a[static_cast<std::size_t>(j) * lda + j] = T(static_cast<real_t<T>>(2 * n + 1 + r.uni()));
  return a;
}

// ------------------------------------------------------------ calling

int missing_count = 0;

// Searches the objects already loaded and returns null for an unknown name, so callers test the
// result before use. Nothing checks F against the routine: a wrong parameter list compiles and
// fails at the call, if it is noticed at all.
template <class F>
F find(const std::string& name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name.c_str()));
}

const char* filter = nullptr;

// One output line: runs body(rng&, fnv&) and prints the hash; body returns
// false when a name is missing.
template <class Body>
void group(const std::string& label, Body body) {
  // Matching is by substring and comes before any work. Since each group seeds its own generator,
  // a skipped one does not shift the data of the others, and a filtered run prints the same hashes
  // as a full run.
  if (filter && label.find(filter) == std::string::npos) return;
  rng r(label);
  fnv h;
  // The bodies look up their routines before they draw or hash anything, so a false return means
  // that no output was produced. The count kept here decides the exit status of main.
  if (!body(r, h)) {
    std::printf("%s missing\n", label.c_str());
    ++missing_count;
    return;
  }
  std::printf("%s %016llx\n", label.c_str(), static_cast<unsigned long long>(h.h));
  // Flushed after each group, so the results so far are already out if a later call crashes or
  // hangs.
  std::fflush(stdout);
}

// Scalars of the cases: real and complex ones.
template <class T>
std::vector<T> scalars() {
  // The cases index this list modulo its size, so its order and length decide which scalar each
  // case gets. The first three values are those that BLAS routines often treat apart (0, 1, -1),
  // and the others force the general path.
  if constexpr (is_cplx<T>) {
    using R = real_t<T>;
    return {T(0, 0), T(1, 0), T(-1, 0), T(R(0.7), R(-0.3)), T(R(-0.45), R(1.3))};
  } else {
    return {T(0), T(1), T(-1), T(0.7), T(-1.3)};
  }
}
template <class T>
std::vector<real_t<T>> real_scalars() {
  using R = real_t<T>;
  // As long as scalars() and with 0, 1 and -1 at the same places, so one index gives matching
  // special values in both lists. The rank updates rely on this to pass a full and a real scalar
  // together.
  return {R(0), R(1), R(-1), R(0.7), R(-1.3)};
}

// Vector lengths: tails and edges, then lengths the threaded splits take.
const int l1_small[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 257};
const int l1_large[] = {100003, 262147};
struct incs {
  int x, y;
};
// The pairs cover unit strides, unequal strides, a negative one on either side, and both negative
// at once.
const incs l1_incs_small[] = {{1, 1}, {2, 3}, {-1, 1}, {1, -2}, {-3, -1}};
const incs l1_incs_large[] = {{1, 1}, {-2, 3}};

// Calls f(n, incx, incy, case_index) for every Level 1 case.
template <class F>
void l1_cases(F f) {
  // The counter runs on through both loops: 15 lengths with 5 increment pairs are cases 0 to 74,
  // and the 2 large lengths with 2 pairs are cases 75 to 78. Calls choose their scalars from it,
  // so a new length shifts the scalars of the cases after it.
  int c = 0;
  for (int n : l1_small)
    for (incs i : l1_incs_small) f(n, i.x, i.y, c++);
  for (int n : l1_large)
    for (incs i : l1_incs_large) f(n, i.x, i.y, c++);
}

// ------------------------------------------------------------ Level 1

// A Level 1 routine returning Ret from (n, x, incx); positive increments
// only (these return 0 for others).
template <class Ret, class T>
void l1_reduction(const std::string& nm) {
  group(nm, [&](rng& r, fnv& h) {
    auto f = find<Ret (*)(int*, T*, int*)>(nm);
    if (!f) return false;
    l1_cases([&](int n, int ix, int, int) {
      // The sign is dropped here rather than the case skipped, so the pair (-3, -1) runs with
      // increment 3. The routine gets the address of this local copy, and iy is not used.
      ix = ix < 0 ? -ix : ix;
      auto x = r.vec<T>(span(n, ix));
      h.val(f(&n, x.data(), &ix));
    });
    return true;
  });
}

// One output line over every Level 1 case: the routine named nm, of type
// Fn, called by call(f, r, h, n, incx, incy, case, x, y) on fresh vectors x
// and y of n elements at those increments (x only without Two, y then
// empty), drawn in that order before the call draws anything else.
template <class Fn, class V, bool Two = true, class Call>
void l1_group(const std::string& nm, Call call) {
  // Captures by reference are fine here, since group runs the body before it returns. The same
  // holds for the lambdas that level1 hands in, which refer to its local scalar list.
  group(nm, [&](rng& r, fnv& h) {
    auto f = find<Fn>(nm);
    if (!f) return false;
    l1_cases([&](int n, int ix, int iy, int c) {
      auto x = r.vec<V>(span(n, ix));
      std::vector<V> y;
      // Without Two nothing is drawn for y, and the call still receives a reference to an empty
      // vector, which it must not pass on to a routine.
      if constexpr (Two) y = r.vec<V>(span(n, iy));
      call(f, r, h, n, ix, iy, c, x, y);
    });
    return true;
  });
}

template <class T>
void level1() {
  using R = real_t<T>;
  using I = int;
  using V = std::vector<T>;
  const auto al = scalars<T>();

  // y := alpha x + y
  l1_group<void (*)(I*, T*, T*, I*, T*, I*), T>(
      pname<T>("?axpy_"), [&](auto f, rng&, fnv& h, int n, int ix, int iy, int c, V& x, V& y) {
        T a = al[c % al.size()];
        f(&n, &a, x.data(), &ix, y.data(), &iy);
        h.add(y);
      });
  // y := alpha x + beta y
  l1_group<void (*)(I*, T*, T*, I*, T*, T*, I*), T>(
      pname<T>("?axpby_"), [&](auto f, rng&, fnv& h, int n, int ix, int iy, int c, V& x, V& y) {
        T a = al[c % al.size()];
        // Adding c / 5 shifts beta against alpha by one place every five cases, so the two do not
        // run in step. In case 7 alpha is al[2] = -1 and beta is al[(1 + 7) % 5] = al[3], which is
        // 0.7 for real types.
        T b = al[(c / al.size() + c) % al.size()];
        f(&n, &a, x.data(), &ix, &b, y.data(), &iy);
        h.add(y);
      });
  // Both vectors are hashed for both routines: a swap writes the two of them, and a copy has to
  // leave x as it was.
  for (const char* p : {"?copy_", "?swap_"})
    l1_group<void (*)(I*, T*, I*, T*, I*), T>(
        pname<T>(p), [&](auto f, rng&, fnv& h, int n, int ix, int iy, int, V& x, V& y) {
          f(&n, x.data(), &ix, y.data(), &iy);
          h.add(x);
          h.add(y);
        });
  // x := alpha x (increments > 0 only: the routine does nothing otherwise)
  l1_group<void (*)(I*, T*, T*, I*), T, false>(
      pname<T>("?scal_"), [&](auto f, rng&, fnv& h, int n, int ix, int, int c, V& x, V&) {
        T a = al[c % al.size()];
        f(&n, &a, x.data(), &ix);
        h.add(x);
      });
  if constexpr (is_cplx<T>) {  // complex x scaled by a real
    // The scalar is a real one although x is complex, so it comes from the real list and is passed
    // as R*. Passing a complex value here would have its imaginary part ignored.
    const auto ra = real_scalars<T>();
    l1_group<void (*)(I*, R*, T*, I*), T, false>(
        pname4<T>("", "", "csscal_", "zdscal_"),
        [&](auto f, rng&, fnv& h, int n, int ix, int, int c, V& x, V&) {
          R a = ra[c % ra.size()];
          f(&n, &a, x.data(), &ix);
          h.add(x);
        });
  }
  // plane rotation with real c, s
  l1_group<void (*)(I*, T*, I*, T*, I*, R*, R*), T>(
      pname4<T>("srot_", "drot_", "csrot_", "zdrot_"),
      [&](auto f, rng& r, fnv& h, int n, int ix, int iy, int c, V& x, V& y) {
        // Every third case is a true rotation, as 0.36 + 0.64 = 1; the others draw two unrelated
        // numbers, which the routine has to apply as given. The cosine is drawn before the sine,
        // and the fixed cases draw nothing.
        R cs = static_cast<R>(c % 3 == 0 ? 0.6 : r.uni());
        R sn = static_cast<R>(c % 3 == 0 ? -0.8 : r.uni());
        f(&n, x.data(), &ix, y.data(), &iy, &cs, &sn);
        h.add(x);
        h.add(y);
      });
  if constexpr (!is_cplx<T>) {
    l1_group<void (*)(I*, T*, I*, T*, I*, T*), T>(
        pname<T>("?rotm_"), [&](auto f, rng& r, fnv& h, int n, int ix, int iy, int c, V& x, V& y) {
          auto p = r.vec<T>(5);
          // All five parameters are drawn and the first is then replaced by the flag, so the four
          // matrix entries stay random even where the flag tells the routine to imply some of
          // them. Cases 0, 1, 2, 3 give -2, -1, 0, 1.
          p[0] = static_cast<T>((c % 4) - 2);  // flags -2, -1, 0, 1
          f(&n, x.data(), &ix, y.data(), &iy, p.data());
          h.add(x);
          h.add(y);
        });
    l1_group<T (*)(I*, T*, I*, T*, I*), T>(
        pname<T>("?dot_"), [&](auto f, rng&, fnv& h, int n, int ix, int iy, int, V& x, V& y) {
          h.val(f(&n, x.data(), &ix, y.data(), &iy));
        });
    // These two exist for single precision input alone and their names follow no pattern, so they
    // are written out. The first returns a double, and its type has to say so or the wrong
    // register content would be hashed.
    if constexpr (std::is_same_v<T, float>) {
      l1_group<double (*)(I*, float*, I*, float*, I*), float>(
          "dsdot_", [&](auto f, rng&, fnv& h, int n, int ix, int iy, int, V& x, V& y) {
            h.val(f(&n, x.data(), &ix, y.data(), &iy));
          });
      l1_group<float (*)(I*, float*, float*, I*, float*, I*), float>(
          "sdsdot_", [&](auto f, rng& r, fnv& h, int n, int ix, int iy, int, V& x, V& y) {
            // Drawn after x and y, which l1_group has already filled, so the vectors do not depend
            // on it.
            float sb = static_cast<float>(r.uni());
            h.val(f(&n, &sb, x.data(), &ix, y.data(), &iy));
          });
    }
  } else {
    // The complex dot products are taken from CBLAS because these forms write the result through a
    // pointer. A complex value returned from a Fortran-style function depends on the calling
    // convention.
    for (const char* p : {"cblas_?dotu_sub", "cblas_?dotc_sub"})
      l1_group<void (*)(int, const void*, int, const void*, int, void*), T>(
          pname<T>(p), [&](auto f, rng&, fnv& h, int n, int ix, int iy, int, V& x, V& y) {
            // Set to a value beforehand, so a call that returns without writing its result shows
            // up in the hash and does not leave it to stack content.
            T d(7, 7);
            f(n, x.data(), ix, y.data(), iy, &d);
            h.val(d);
          });
  }
  // Reductions to a real, and searches.
  struct red {
    const char *s, *d, *c, *z;
  };
  // Each entry gives the names for s, d, c and z, since the complex versions put the result's
  // precision first. The result is real for all four types, hence R as the return type.
  for (red q : {red{"snrm2_", "dnrm2_", "scnrm2_", "dznrm2_"},
                red{"sasum_", "dasum_", "scasum_", "dzasum_"},
                red{"ssum_", "dsum_", "scsum_", "dzsum_"}})
    l1_reduction<R, T>(pname4<T>(q.s, q.d, q.c, q.z));
  // The searches return an index counted from 1, with 0 for an empty vector, so an int is hashed.
  // With equal magnitudes the index also records which of them the routine picks.
  for (red q : {red{"isamax_", "idamax_", "icamax_", "izamax_"},
                red{"isamin_", "idamin_", "icamin_", "izamin_"}})
    l1_reduction<I, T>(pname4<T>(q.s, q.d, q.c, q.z));
}

// ------------------------------------------------------------ Level 2

struct mn {
  int m, n;
};
const mn l2_sizes[] = {{1, 1}, {2, 3}, {3, 7}, {8, 9}, {17, 16}, {15, 31}, {33, 64},
                       {100, 257}, {257, 100}, {1000, 900}};
const int l2_square[] = {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 64, 100, 257, 900};
const incs l2_incs[] = {{1, 1}, {2, -3}};

// The letters are walked one by one up to the terminating zero. For real types 'C' would repeat
// 'T', so it is left out.
const char* trans_letters(bool cplx) { return cplx ? "NTC" : "NT"; }

// The case loops a Fortran-style group and its row-major CBLAS twin share:
// `row` stores the matrices by rows, the leading dimension then running
// along a row. call(...) makes the call and returns nothing; the loop
// hashes the output.
struct stored {
  int lead, far;  // elements along the leading dimension, lines
  // A 2 x 3 matrix has lead 2 and far 3 by columns, and lead 3 and far 2 by rows. The leading
  // dimension must be at least lead; the callers add a few elements of padding to it.
  stored(bool row, int rows, int cols) : lead(row ? cols : rows), far(row ? rows : cols) {}
};
template <class T>
std::vector<T> matrix(rng& r, stored s, int ld) {
  // The padding is drawn like the rest, so a routine that reads it gets plausible but wrong
  // numbers, and one that writes to it changes the hash where the matrix is an output.
  return r.vec<T>(static_cast<std::size_t>(ld) * (s.far > 0 ? s.far : 1));
}
template <class T>
T pick(std::size_t i) {
  const auto al = scalars<T>();
  return al[i % al.size()];
}

// y := alpha op(A) x + beta y.
template <class T, class Call>
void gemv_cases(rng& r, fnv& h, char tr, bool row, Call call) {
  int c = 0;
  for (mn s : l2_sizes)
    for (incs i : l2_incs) {
      int m = s.m, n = s.n;
      const stored st(row, m, n);
      const int lda = st.lead + 3;
      // x has the length of op(A)'s columns and y that of its rows. For the 2 x 3 case, N takes 3
      // elements in and gives 2, while T or C takes 2 and gives 3.
      const int lx = tr == 'N' ? n : m, ly = tr == 'N' ? m : n;
      auto a = matrix<T>(r, st, lda);
      auto x = r.vec<T>(span(lx, i.x));
      auto y = r.vec<T>(span(ly, i.y));
      // Starting at different places and moving at different speeds gives varied pairs. In case 0
      // the real values are 0.7 and 1, in case 1 they are -1.3 and 0.7, and case 2 has both zero.
      const T alpha = pick<T>(c + 3), beta = pick<T>(2 * c + 1);
      ++c;
      call(m, n, alpha, a.data(), lda, x.data(), i.x, beta, y.data(), i.y);
      h.add(y);
    }
}

// A := alpha x y^T (^H) + A.
template <class T, class Call>
void ger_cases(rng& r, fnv& h, bool row, Call call) {
  int c = 0;
  for (mn s : l2_sizes)
    for (incs i : l2_incs) {
      int m = s.m, n = s.n;
      const stored st(row, m, n);
      const int lda = st.lead + 2;
      // The matrix is the output here and is hashed whole, its two padding elements per line
      // included, so a write beyond the m x n part is seen.
      auto a = matrix<T>(r, st, lda);
      auto x = r.vec<T>(span(m, i.x));
      auto y = r.vec<T>(span(n, i.y));
      const T alpha = pick<T>(c++ + 1);
      call(m, n, alpha, x.data(), i.x, y.data(), i.y, a.data(), lda);
      h.add(a);
    }
}

// y := alpha A x + beta y, A symmetric or Hermitian of order n: for each
// band width k of `bands`, lda(n, k) and the elements elements(n, k, lda)
// of its storage.
template <class T, class Lda, class Elements, class Call>
void sym_mv_cases(rng& r, fnv& h, std::initializer_list<int> bands, Lda lda_of,
                  Elements elements, Call call) {
  // One loop serves full, banded and packed storage. The two callables describe the layout from n
  // and k; formats without a band width pass the single band {0} and ignore k. The counter runs
  // over all three loops.
  int c = 0;
  for (int n : l2_square)
    for (int k : bands)
      for (incs i : l2_incs) {
        const int lda = lda_of(n, k);
        auto a = r.vec<T>(static_cast<std::size_t>(elements(n, k, lda)));
        auto x = r.vec<T>(span(n, i.x));
        auto y = r.vec<T>(span(n, i.y));
        const T alpha = pick<T>(c + 3), beta = pick<T>(2 * c + 1);
        ++c;
        call(n, k, alpha, a.data(), lda, x.data(), i.x, beta, y.data(), i.y);
        h.add(y);
      }
}

template <class T>
void level2() {
  using R = real_t<T>;
  using I = int;
  const auto al = scalars<T>();
  const std::size_t ns = al.size();

  for (const char* tr = trans_letters(is_cplx<T>); *tr; ++tr) {
    // The operation letter is part of the label and therefore of the seed, so N, T and C each work
    // on their own data, and their hashes cannot be compared with one another.
    const std::string nm = pname<T>("?gemv_") + " " + *tr;
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, I*, T*, T*, I*, T*, I*, T*, T*, I*)>(
          pname<T>("?gemv_"));
      if (!f) return false;
      gemv_cases<T>(r, h, *tr, false,
                    [&](I m, I n, T alpha, T* a, I lda, T* x, I incx, T beta, T* y, I incy) {
                      f(tr, &m, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy);
                    });
      return true;
    });
  }
  {
    const char* gers = is_cplx<T> ? "?geru_ ?gerc_" : "?ger_";
    std::string list(gers);
    // Splits the list at blanks. For the complex list of 13 characters the first name ends at 6
    // and p becomes 7; the second search finds no blank, so e is 13 and p becomes 14, which ends
    // the loop.
    for (std::size_t p = 0; p < list.size();) {
      std::size_t e = list.find(' ', p);
      if (e == std::string::npos) e = list.size();
      const std::string nm = pname<T>(list.substr(p, e - p).c_str());
      p = e + 1;
      group(nm, [&](rng& r, fnv& h) {
        auto f = find<void (*)(I*, I*, T*, T*, I*, T*, I*, T*, I*)>(nm);
        if (!f) return false;
        ger_cases<T>(r, h, false,
                     [&](I m, I n, T alpha, T* x, I incx, T* y, I incy, T* a, I lda) {
                       f(&m, &n, &alpha, x, &incx, y, &incy, a, &lda);
                     });
        return true;
      });
    }
  }
  // Symmetric / Hermitian products, full and banded and packed storage.
  std::vector<std::string> symvs = {"?symv_"};
  // Complex types have both a symmetric and a Hermitian product with the same parameter list, so
  // one loop body serves both. For real types the two would be the same operation.
  if (is_cplx<T>) symvs.push_back("?hemv_");
  for (const std::string& base : symvs)
    for (const char* ul : {"U", "L"}) {
      group(pname<T>(base.c_str()) + " " + ul, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, I*, T*, T*, I*, T*, I*, T*, T*, I*)>(
            pname<T>(base.c_str()));
        if (!f) return false;
        sym_mv_cases<T>(
            r, h, {0}, [](int n, int) { return n + 1; }, [](int n, int, int lda) { return lda * n; },
            [&](I n, I, T alpha, T* a, I lda, T* x, I incx, T beta, T* y, I incy) {
              f(ul, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy);
            });
        return true;
      });
    }
  for (const char* base : {is_cplx<T> ? "?hbmv_" : "?sbmv_"})
    for (const char* ul : {"U", "L"}) {
      group(pname<T>(base) + " " + ul, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, I*, I*, T*, T*, I*, T*, I*, T*, T*, I*)>(
            pname<T>(base));
        if (!f) return false;
        // A band of width k needs k + 1 stored rows, and k + 2 leaves one row of padding. For the
        // small orders k exceeds n - 1, for example 17 with n = 1, so the routine must also cope
        // with a band wider than the matrix.
        sym_mv_cases<T>(
            r, h, {0, 1, 3, 17}, [](int, int k) { return k + 2; },
            [](int n, int, int lda) { return lda * n; },
            [&](I n, I k, T alpha, T* a, I lda, T* x, I incx, T beta, T* y, I incy) {
              f(ul, &n, &k, &alpha, a, &lda, x, &incx, &beta, y, &incy);
            });
        return true;
      });
    }
  for (const char* base : {is_cplx<T> ? "?hpmv_" : "?spmv_"})
    for (const char* ul : {"U", "L"}) {
      group(pname<T>(base) + " " + ul, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, I*, T*, T*, T*, I*, T*, T*, I*)>(pname<T>(base));
        if (!f) return false;
        // Packed storage has no leading dimension, so 0 is a placeholder that the call drops. The
        // size is the n(n + 1)/2 elements of a triangle and one more: 7 for n = 3.
        sym_mv_cases<T>(
            r, h, {0}, [](int, int) { return 0; },
            [](int n, int, int) { return n * (n + 1) / 2 + 1; },
            [&](I n, I, T alpha, T* ap, I, T* x, I incx, T beta, T* y, I incy) {
              f(ul, &n, &alpha, ap, x, &incx, &beta, y, &incy);
            });
        return true;
      });
    }
  // Rank-1 and rank-2 updates of a symmetric / Hermitian matrix.
  for (const char* ul : {"U", "L"}) {
    const std::string nm = pname<T>(is_cplx<T> ? "?her_" : "?syr_") + " " + ul;
    group(nm, [&](rng& r, fnv& h) {
      // The Hermitian rank-1 update takes a real alpha even for complex data, which keeps the
      // diagonal real. For real types R is T, so this one pointer type fits both routines.
      auto f = find<void (*)(const char*, I*, R*, T*, I*, T*, I*)>(
          pname<T>(is_cplx<T> ? "?her_" : "?syr_"));
      if (!f) return false;
      const auto ra = real_scalars<T>();
      int c = 0;
      for (int n : l2_square)
        for (incs i : l2_incs) {
          int lda = n + 2;
          auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
          auto x = r.vec<T>(span(n, i.x));
          // Begins at place 3, so the first two cases have general factors and the third has alpha
          // = 0, where the matrix should stay as it is.
          R alpha = ra[(c++ + 3) % ra.size()];
          f(ul, &n, &alpha, x.data(), &i.x, a.data(), &lda);
          h.add(a);
        }
      return true;
    });
    const std::string n2 = pname<T>(is_cplx<T> ? "?her2_" : "?syr2_") + " " + ul;
    group(n2, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, T*, T*, I*, T*, I*, T*, I*)>(
          pname<T>(is_cplx<T> ? "?her2_" : "?syr2_"));
      if (!f) return false;
      int c = 0;
      for (int n : l2_square)
        for (incs i : l2_incs) {
          int lda = n + 2;
          auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
          auto x = r.vec<T>(span(n, i.x));
          auto y = r.vec<T>(span(n, i.y));
          // In contrast to the rank-1 update, alpha has the full type T here and comes from the
          // complex list, for the Hermitian routine as well.
          T alpha = al[(c++ + 3) % ns];
          f(ul, &n, &alpha, x.data(), &i.x, y.data(), &i.y, a.data(), &lda);
          h.add(a);
        }
      return true;
    });
    const std::string np = pname<T>(is_cplx<T> ? "?hpr_" : "?spr_") + " " + ul;
    group(np, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, R*, T*, I*, T*)>(
          pname<T>(is_cplx<T> ? "?hpr_" : "?spr_"));
      if (!f) return false;
      const auto ra = real_scalars<T>();
      int c = 0;
      for (int n : l2_square)
        for (incs i : l2_incs) {
          // The element after the triangle is hashed with the others, so an update that runs one
          // place too far changes the result.
          auto ap = r.vec<T>(static_cast<std::size_t>(n) * (n + 1) / 2 + 1);
          auto x = r.vec<T>(span(n, i.x));
          R alpha = ra[(c++ + 3) % ra.size()];
          f(ul, &n, &alpha, x.data(), &i.x, ap.data());
          h.add(ap);
        }
      return true;
    });
  }
  // Triangular products and solves: full, banded, packed.
  for (const char* ul : {"U", "L"})
    for (const char* tr = trans_letters(is_cplx<T>); *tr; ++tr)
      for (const char* dg : {"N", "U"}) {
        // Three letters for uplo, operation and diagonal, such as " UNN". The same text ends the
        // labels of the full, banded and packed groups below.
        const std::string opts = std::string(" ") + ul + *tr + dg;
        for (const char* base : {"?trmv_", "?trsv_"}) {
          const std::string nm = pname<T>(base) + opts;
          group(nm, [&](rng& r, fnv& h) {
            auto f = find<void (*)(const char*, const char*, const char*, I*, T*, I*, T*, I*)>(
                pname<T>(base));
            if (!f) return false;
            for (int n : l2_square)
              for (incs i : l2_incs) {
                int lda = n + 1;
                // Products and solves get the same kind of matrix. Both overwrite x, so hashing x
                // alone covers their result.
                auto a = tri_matrix_any<T>(r, n, lda);
                auto x = r.vec<T>(span(n, i.x));
                f(ul, tr, dg, &n, a.data(), &lda, x.data(), &i.x);
                h.add(x);
              }
            return true;
          });
        }
        for (const char* base : {"?tbmv_", "?tbsv_"}) {
          const std::string nm = pname<T>(base) + opts;
          group(nm, [&](rng& r, fnv& h) {
            auto f = find<void (*)(const char*, const char*, const char*, I*, I*, T*, I*, T*,
                                   I*)>(pname<T>(base));
            if (!f) return false;
            for (int n : l2_square)
              for (int k : {0, 1, 4, 33})
                for (incs i : l2_incs) {
                  int lda = k + 2;
                  auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
                  // In band storage the diagonal is a row of the array: row k with the upper band
                  // above it, row 0 with the lower band below it. For k = 4 and an upper matrix
                  // that is row 4, and marking any other row would leave small divisors on the
                  // diagonal.
                  const int drow = *ul == 'U' ? k : 0;
                  // A row of the matrix has at most k entries off the diagonal, so dividing by k +
                  // 1 bounds their sum, as 1/n does for a full matrix. The padding row is scaled
                  // as well.
                  bound_columns(a, n, lda, static_cast<real_t<T>>(1.0 / (k + 1)),
                                [drow](int q, int) { return q == drow; });
                  auto x = r.vec<T>(span(n, i.x));
                  f(ul, tr, dg, &n, &k, a.data(), &lda, x.data(), &i.x);
                  h.add(x);
                }
            return true;
          });
        }
        for (const char* base : {"?tpmv_", "?tpsv_"}) {
          const std::string nm = pname<T>(base) + opts;
          group(nm, [&](rng& r, fnv& h) {
            auto f = find<void (*)(const char*, const char*, const char*, I*, T*, T*, I*)>(
                pname<T>(base));
            if (!f) return false;
            for (int n : l2_square) {
              // Leaves out order 900, the one size above the limit, so the packed groups end at
              // 257. The test stands before any draw and does not affect the data of the remaining
              // cases.
              if (n > 300) continue;
              for (incs i : l2_incs) {
                // Packed from a bounded triangular matrix.
                auto full = tri_matrix_any<T>(r, n, n);
                std::vector<T> ap;
                // Packs column by column: rows 0 to j for the upper triangle, j to n - 1 for the
                // lower. For n = 3 and upper the order is (0,0), (0,1), (1,1), (0,2), (1,2),
                // (2,2). The other triangle is drawn but not passed on.
                for (int j = 0; j < n; ++j)
                  for (int q = (*ul == 'U' ? 0 : j); q < (*ul == 'U' ? j + 1 : n); ++q)
                    ap.push_back(full[static_cast<std::size_t>(j) * n + q]);
                ap.push_back(T(0));
                auto x = r.vec<T>(span(n, i.x));
                f(ul, tr, dg, &n, ap.data(), x.data(), &i.x);
                h.add(x);
              }
            }
            return true;
          });
        }
      }
  for (const char* tr = trans_letters(is_cplx<T>); *tr; ++tr) {
    const std::string nm = pname<T>("?gbmv_") + " " + *tr;
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, I*, I*, I*, T*, T*, I*, T*, I*, T*, T*, I*)>(
          pname<T>("?gbmv_"));
      if (!f) return false;
      int c = 0;
      for (mn s : l2_sizes)
        for (mn b : {mn{0, 0}, mn{1, 2}, mn{5, 3}, mn{20, 40}})
          for (incs i : l2_incs) {
            // The pair b is reused for the numbers of sub- and superdiagonals. The band needs kl +
            // ku + 1 rows, so for 5 and 3 lda is 10 with one row of padding. On the small sizes
            // the wider bands reach beyond the matrix, which the interface permits.
            int m = s.m, n = s.n, kl = b.m, ku = b.n, lda = kl + ku + 2;
            int lx = *tr == 'N' ? n : m, ly = *tr == 'N' ? m : n;
            auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
            auto x = r.vec<T>(span(lx, i.x));
            auto y = r.vec<T>(span(ly, i.y));
            T alpha = al[(c + 3) % ns], beta = al[(2 * c + 1) % ns];
            ++c;
            f(tr, &m, &n, &kl, &ku, &alpha, a.data(), &lda, x.data(), &i.x, &beta, y.data(),
              &i.y);
            h.add(y);
          }
      return true;
    });
  }
}

// ------------------------------------------------------------ Level 3

struct mnk {
  int m, n, k;
};
const mnk l3_small[] = {{1, 1, 1}, {2, 3, 7},    {3, 2, 1},     {8, 9, 15},  {16, 17, 31},
                        {33, 31, 16}, {64, 33, 100}, {100, 64, 17}, {257, 100, 33}};
// Blocked in every dimension and split across threads.
const mnk l3_large = {650, 610, 530};
const mnk l3_large_cplx = {610, 600, 410};

template <class T>
const mnk& large() {
  return is_cplx<T> ? l3_large_cplx : l3_large;
}

// Sizes for a group: the small ones and, where `big`, the large one.
template <class T, class F>
void l3_cases(bool big, F f) {
  // The nine small sizes are cases 0 to 8 and the large one is case 9, so turning the large size
  // on or off leaves the draws and scalars of the small cases as they are.
  int c = 0;
  for (mnk s : l3_small) f(s, c++);
  if (big) f(large<T>(), c++);
}

// C := alpha op(A) op(B) + beta C (with `square`, m = n: the triangle
// products).
template <class T, class Call>
void gemm_cases(rng& r, fnv& h, char ta, char tb, bool row, bool big, bool square, Call call) {
  l3_cases<T>(big, [&](mnk s, int c) {
    // For a triangle product C is square, so n is replaced by m here, and B takes its shape from
    // the new n.
    const int m = s.m, n = square ? s.m : s.n, k = s.k;
    // The shape as stored, before op is applied. For sizes {2, 3, 7} and ta = 'T', A is kept as 7
    // x 2: by columns lead is 7 and lda 8, by rows lead is 2 and lda 3.
    const stored sa(row, ta == 'N' ? m : k, ta == 'N' ? k : m);
    const stored sb(row, tb == 'N' ? k : n, tb == 'N' ? n : k);
    const stored sc(row, m, n);
    // Each matrix gets a different amount of padding, so its leading dimension differs from the
    // others even where the shapes agree, and mixing up two of them changes the result.
    const int lda = sa.lead + 1, ldb = sb.lead + 3, ldc = sc.lead + 2;
    auto a = matrix<T>(r, sa, lda);
    auto b = matrix<T>(r, sb, ldb);
    auto cm = matrix<T>(r, sc, ldc);
    call(m, n, k, pick<T>(c + 3), a.data(), lda, b.data(), ldb, pick<T>(2 * c + 1), cm.data(),
         ldc);
    h.add(cm);
  });
}

// C := alpha A B + beta C or alpha B A + beta C, A symmetric or Hermitian.
template <class T, class Call>
void symm_cases(rng& r, fnv& h, char side, bool row, bool big, Call call) {
  l3_cases<T>(big, [&](mnk s, int c) {
    const int m = s.m, n = s.n, ka = side == 'L' ? m : n;
    const stored sa(row, ka, ka), sb(row, m, n);
    const int lda = sa.lead + 1, ldb = sb.lead + 2, ldc = sb.lead + 3;
    // The square is filled at random and not mirrored, so reading the wrong triangle gives another
    // product. In the Hermitian case the diagonal also has imaginary parts, which the routine has
    // to take as zero.
    auto a = matrix<T>(r, sa, lda);
    auto b = matrix<T>(r, sb, ldb);
    auto cm = matrix<T>(r, sb, ldc);
    call(m, n, pick<T>(c + 3), a.data(), lda, b.data(), ldb, pick<T>(2 * c + 1), cm.data(), ldc);
    h.add(cm);
  });
}

// C := alpha op(A) op(B)^T + ... + beta C on a triangle: A and B of the same
// shape, complex and real scalars both given.
template <class T, class Call>
void rank_cases(rng& r, fnv& h, char tr, bool row, bool big, Call call) {
  const auto ra = real_scalars<T>();
  l3_cases<T>(big, [&](mnk s, int c) {
    const int n = s.m, k = s.k;
    // A and B share this shape and the leading dimension. B is drawn for rank-k updates too, where
    // the call ignores it, so one loop serves both kinds.
    const stored sa(row, tr == 'N' ? n : k, tr == 'N' ? k : n), sc(row, n, n);
    const int lda = sa.lead + 1, ldc = sc.lead + 2;
    auto a = matrix<T>(r, sa, lda);
    auto b = matrix<T>(r, sa, lda);
    auto cm = matrix<T>(r, sc, ldc);
    // The scalars are passed in both forms, taken from the same place of the two lists, and the
    // call uses those that its routine's signature asks for.
    call(n, k, pick<T>(c + 3), ra[(c + 3) % ra.size()], a.data(), b.data(), lda,
         pick<T>(2 * c + 1), ra[(2 * c + 1) % ra.size()], cm.data(), ldc);
    h.add(cm);
  });
}

// B := alpha op(A) B, alpha B op(A), or the solves, A triangular.
template <class T, class Call>
void tri3_cases(rng& r, fnv& h, char side, bool row, bool big, Call call) {
  l3_cases<T>(big, [&](mnk s, int c) {
    const int m = s.m, n = s.n, ka = side == 'L' ? m : n;
    // The matrix has the order of the side it multiplies from: m rows for 'L', n for 'R'. It needs
    // no row-major variant, since it is square.
    const int lda = ka + 2;
    // Its transpose is as bounded: the same matrix serves either layout.
    auto a = tri_matrix_any<T>(r, ka, lda);
    const stored sb(row, m, n);
    const int ldb = sb.lead + 1;
    auto b = matrix<T>(r, sb, ldb);
    call(m, n, pick<T>(c + 1), a.data(), lda, b.data(), ldb);
    h.add(b);
  });
}

template <class T>
void level3() {
  using R = real_t<T>;
  using I = int;
  const char* trs = trans_letters(is_cplx<T>);

  std::vector<std::string> gemms = {"?gemm_"};
  if (is_cplx<T>) gemms.push_back("?gemm3m_");
  for (const std::string& base : gemms)
    for (const char* ta = trs; *ta; ++ta)
      for (const char* tb = trs; *tb; ++tb) {
        // The large size costs the most time, so it runs for two operation pairs: NN and TT for
        // real types, NN and TC for complex ones. The other pairs run the small sizes.
        const bool big =
            (*ta == 'N' && *tb == 'N') || (*ta == 'T' && *tb == (is_cplx<T> ? 'C' : 'T'));
        group(pname<T>(base.c_str()) + " " + *ta + *tb, [&](rng& r, fnv& h) {
          auto f = find<void (*)(const char*, const char*, I*, I*, I*, T*, T*, I*, T*, I*, T*,
                                 T*, I*)>(pname<T>(base.c_str()));
          if (!f) return false;
          gemm_cases<T>(r, h, *ta, *tb, false, big, false,
                        [&](I m, I n, I k, T alpha, T* a, I lda, T* b, I ldb, T beta, T* c,
                            I ldc) {
                          f(ta, tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
                        });
          return true;
        });
      }
  // Products with the triangle of C only.
  for (const char* ul : {"U", "L"})
    for (const char* ta = trs; *ta; ++ta)
      for (const char* tb = trs; *tb; ++tb) {
        group(pname<T>("?gemmt_") + " " + ul + *ta + *tb, [&](rng& r, fnv& h) {
          auto f = find<void (*)(const char*, const char*, const char*, I*, I*, T*, T*, I*, T*,
                                 I*, T*, T*, I*)>(pname<T>("?gemmt_"));
          if (!f) return false;
          // The square flag makes m equal n, so the call drops its first argument. The large size
          // is limited to an untransposed A with a transposed B: NT, and for complex types NC as
          // well.
          gemm_cases<T>(r, h, *ta, *tb, false, *ta == 'N' && *tb != 'N', true,
                        [&](I, I n, I k, T alpha, T* a, I lda, T* b, I ldb, T beta, T* c,
                            I ldc) {
                          f(ul, ta, tb, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
                        });
          return true;
        });
      }
  // Symmetric / Hermitian times general.
  std::vector<std::string> symms = {"?symm_"};
  if (is_cplx<T>) symms.push_back("?hemm_");
  for (const std::string& base : symms)
    for (const char* sd : {"L", "R"})
      for (const char* ul : {"U", "L"}) {
        group(pname<T>(base.c_str()) + " " + sd + ul, [&](rng& r, fnv& h) {
          auto f = find<void (*)(const char*, const char*, I*, I*, T*, T*, I*, T*, I*, T*, T*,
                                 I*)>(pname<T>(base.c_str()));
          if (!f) return false;
          // The large size runs for the upper triangle on both sides; the lower one gets the small
          // sizes.
          symm_cases<T>(r, h, *sd, false, *ul == 'U',
                        [&](I m, I n, T alpha, T* a, I lda, T* b, I ldb, T beta, T* c, I ldc) {
                          f(sd, ul, &m, &n, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
                        });
          return true;
        });
      }
  // Rank-k and rank-2k updates; the Hermitian ones take real scalars
  // (her2k a complex alpha and a real beta).
  struct rk {
    const char* base;
    // The letters the routine accepts: the complex symmetric updates do not take 'C' and the
    // Hermitian ones do not take 'T'. A wrong letter would end in an argument error and leave C
    // unchanged.
    const char* trans;
    bool herm;
  };
  std::vector<rk> rks = {{"?syrk_", "NT", false}, {"?syr2k_", "NT", false}};
  if (is_cplx<T>) {
    rks.push_back({"?herk_", "NC", true});
    rks.push_back({"?her2k_", "NC", true});
  }
  using rk_fn = void (*)(const char*, const char*, I*, I*, T*, T*, I*, T*, T*, I*);
  using hk_fn = void (*)(const char*, const char*, I*, I*, R*, T*, I*, R*, T*, I*);
  using r2k_fn = void (*)(const char*, const char*, I*, I*, T*, T*, I*, T*, I*, T*, T*, I*);
  using h2k_fn = void (*)(const char*, const char*, I*, I*, T*, T*, I*, T*, I*, R*, T*, I*);
  for (const rk& q : rks)
    for (const char* ul : {"U", "L"})
      for (const char* tr = q.trans; *tr; ++tr) {
        // Read from the name: "2k" occurs in ?syr2k_ and ?her2k_ and not in the other two. A
        // routine added to the table has to keep to this.
        const bool two = std::strstr(q.base, "2k") != nullptr;
        group(pname<T>(q.base) + " " + ul + *tr, [&](rng& r, fnv& h) {
          // Kept as a plain address, because the parameter list is not known until the flags are
          // looked at. The null test happens here, before any of the casts below is called.
          void* sym = dlsym(RTLD_DEFAULT, pname<T>(q.base).c_str());
          if (!sym) return false;
          rank_cases<T>(r, h, *tr, false, *tr == 'N',
                        [&](I n, I k, T alpha, R ralpha, T* a, T* b, I lda, T beta, R rbeta,
                            T* c, I ldc) {
                          // Each of the four branches casts to the signature of its kind. The
                          // difference lies in what the scalars point to, which the routine cannot
                          // detect, so the branch and the pointer passed have to agree. Both
                          // matrices of a rank-2k update use the one lda.
                          if (!two && !q.herm)
                            reinterpret_cast<rk_fn>(sym)(ul, tr, &n, &k, &alpha, a, &lda, &beta,
                                                         c, &ldc);
                          else if (!two)
                            reinterpret_cast<hk_fn>(sym)(ul, tr, &n, &k, &ralpha, a, &lda,
                                                         &rbeta, c, &ldc);
                          else if (!q.herm)
                            reinterpret_cast<r2k_fn>(sym)(ul, tr, &n, &k, &alpha, a, &lda, b,
                                                          &lda, &beta, c, &ldc);
                          else
                            reinterpret_cast<h2k_fn>(sym)(ul, tr, &n, &k, &alpha, a, &lda, b,
                                                          &lda, &rbeta, c, &ldc);
                        });
          return true;
        });
      }
  // Triangular products and solves with a matrix.
  for (const char* base : {"?trmm_", "?trsm_"})
    for (const char* sd : {"L", "R"})
      for (const char* ul : {"U", "L"})
        for (const char* tr = trs; *tr; ++tr)
          for (const char* dg : {"N", "U"}) {
            group(pname<T>(base) + " " + sd + ul + *tr + dg, [&](rng& r, fnv& h) {
              auto f = find<void (*)(const char*, const char*, const char*, const char*, I*, I*, T*,
                                     T*, I*, T*, I*)>(pname<T>(base));
              if (!f) return false;
              // The large size is restricted to a stored diagonal, with N for real types and N or
              // C for complex ones.
              tri3_cases<T>(r, h, *sd, false, *dg == 'N' && *tr != 'T',
                            [&](I m, I n, T alpha, T* a, I lda, T* b, I ldb) {
                              f(sd, ul, tr, dg, &m, &n, &alpha, a, &lda, b, &ldb);
                            });
              return true;
            });
          }
}

// ------------------------------------------------------------ CBLAS

enum { row_major = 101, col_major = 102 };
// The numbers of the CBLAS enumerations, which are passed as plain int because no CBLAS header is
// included. A letter other than the ones tested falls to the last value, so callers must pass
// valid letters.
int cb_trans(char t) { return t == 'N' ? 111 : t == 'T' ? 112 : 113; }
int cb_uplo(char u) { return u == 'U' ? 121 : 122; }
int cb_diag(char d) { return d == 'N' ? 131 : 132; }
int cb_side(char s) { return s == 'L' ? 141 : 142; }

// Scalars pass by value when real and by address when complex.
template <class T>
using cb_scalar = std::conditional_t<is_cplx<T>, const void*, T>;
// For complex types the result is the address of v itself, so it may be used only while v lives.
// The calls below pass their own parameters, which last until the routine returns.
template <class T>
cb_scalar<T> cs(const T& v) {
  if constexpr (is_cplx<T>)
    return &v;
  else
    return v;
}

// Row-major calls (the layouts the Fortran-style entry points do not have),
// and a column-major GEMM through the CBLAS layer.
template <class T>
void cblas_calls() {
  const char* trs = trans_letters(is_cplx<T>);
  using S = cb_scalar<T>;
  using P = const void*;

  for (int layout : {row_major, col_major})
    for (const char* ta = trs; *ta; ++ta)
      for (const char* tb = trs; *tb; ++tb) {
        // By columns the layer is tried with equal letters alone: two groups for real types, three
        // for complex ones. By rows every pair is run.
        if (layout == col_major && *ta != *tb) continue;
        const bool row = layout == row_major;
        group(pname<T>("cblas_?gemm") + (row ? " R" : " C") + *ta + *tb, [&](rng& r, fnv& h) {
          auto f = find<void (*)(int, int, int, int, int, int, S, P, int, P, int, S, void*, int)>(
              pname<T>("cblas_?gemm"));
          if (!f) return false;
          // The flag row goes to the case loop as well as the layout to the routine. The two must
          // agree, or the leading dimensions would be too small for the shape the routine assumes.
          gemm_cases<T>(r, h, *ta, *tb, row, row && *ta == 'N' && *tb == 'N', false,
                        [&](int m, int n, int k, T alpha, T* a, int lda, T* b, int ldb, T beta,
                            T* c, int ldc) {
                          f(layout, cb_trans(*ta), cb_trans(*tb), m, n, k, cs(alpha), a, lda, b,
                            ldb, cs(beta), c, ldc);
                        });
          return true;
        });
      }
  for (const char* tr = trs; *tr; ++tr) {
    const std::string nm = pname<T>("cblas_?gemv") + " R" + *tr;
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(int, int, int, int, S, P, int, P, int, S, void*, int)>(
          pname<T>("cblas_?gemv"));
      if (!f) return false;
      gemv_cases<T>(r, h, *tr, true,
                    [&](int m, int n, T alpha, T* a, int lda, T* x, int incx, T beta, T* y,
                        int incy) {
                      f(row_major, cb_trans(*tr), m, n, cs(alpha), a, lda, x, incx, cs(beta), y,
                        incy);
                    });
      return true;
    });
  }
  {
    // For complex types the conjugated form is taken. Storing A by rows exchanges the roles of x
    // and y in a column-major update while the conjugate stays on y, so a plain exchange of the
    // arguments would not do.
    const std::string nm = pname<T>(is_cplx<T> ? "cblas_?gerc" : "cblas_?ger") + " R";
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(int, int, int, S, P, int, P, int, void*, int)>(
          pname<T>(is_cplx<T> ? "cblas_?gerc" : "cblas_?ger"));
      if (!f) return false;
      ger_cases<T>(r, h, true,
                   [&](int m, int n, T alpha, T* x, int incx, T* y, int incy, T* a, int lda) {
                     f(row_major, m, n, cs(alpha), x, incx, y, incy, a, lda);
                   });
      return true;
    });
  }
  for (const char* base : {is_cplx<T> ? "cblas_?hemm" : "cblas_?symm"})
    for (const char* sd : {"L", "R"})
      for (const char* ul : {"U", "L"}) {
        group(pname<T>(base) + " R" + sd + ul, [&](rng& r, fnv& h) {
          auto f = find<void (*)(int, int, int, int, int, S, P, int, P, int, S, void*, int)>(
              pname<T>(base));
          if (!f) return false;
          symm_cases<T>(r, h, *sd, true, false,
                        [&](int m, int n, T alpha, T* a, int lda, T* b, int ldb, T beta, T* c,
                            int ldc) {
                          f(row_major, cb_side(*sd), cb_uplo(*ul), m, n, cs(alpha), a, lda, b,
                            ldb, cs(beta), c, ldc);
                        });
          return true;
        });
      }
  for (const char* ul : {"U", "L"})
    for (const char* tr : {"N", "T"}) {
      group(pname<T>("cblas_?syrk") + " R" + ul + tr, [&](rng& r, fnv& h) {
        auto f = find<void (*)(int, int, int, int, int, S, P, int, S, void*, int)>(
            pname<T>("cblas_?syrk"));
        if (!f) return false;
        // The real scalars and the second matrix are left unnamed, since this update needs
        // neither. The matrix is drawn all the same, so the draws follow the order of the
        // Fortran-style groups.
        rank_cases<T>(r, h, *tr, true, false,
                      [&](int n, int k, T alpha, real_t<T>, T* a, T*, int lda, T beta, real_t<T>,
                          T* c, int ldc) {
                        f(row_major, cb_uplo(*ul), cb_trans(*tr), n, k, cs(alpha), a, lda,
                          cs(beta), c, ldc);
                      });
        return true;
      });
    }
  for (const char* base : {"cblas_?trmm", "cblas_?trsm"})
    for (const char* sd : {"L", "R"})
      for (const char* ul : {"U", "L"})
        for (const char* tr = trs; *tr; ++tr) {
          // The final "N" in the label stands for the diagonal option, which is fixed for these
          // groups and passed as cb_diag('N') below.
          group(pname<T>(base) + " R" + sd + ul + *tr + "N", [&](rng& r, fnv& h) {
            auto f = find<void (*)(int, int, int, int, int, int, int, S, P, int, void*, int)>(
                pname<T>(base));
            if (!f) return false;
            tri3_cases<T>(r, h, *sd, true, false,
                          [&](int m, int n, T alpha, T* a, int lda, T* b, int ldb) {
                            f(row_major, cb_side(*sd), cb_uplo(*ul), cb_trans(*tr), cb_diag('N'),
                              m, n, cs(alpha), a, lda, b, ldb);
                          });
            return true;
          });
        }
}

// ------------------------------------------------------------ extensions

template <class T>
void extensions() {
  using I = int;
  const auto al = scalars<T>();
  const std::size_t ns = al.size();
  // Complex types have two more operations: 'C' transposes and conjugates, and 'R' conjugates
  // without transposing, which is why it is not among the letters that swap the shape below.
  const char* trs = is_cplx<T> ? "NTRC" : "NT";
  const mn sizes[] = {{1, 1}, {2, 3}, {7, 8}, {9, 15}, {16, 17}, {31, 33}, {64, 100}, {257, 64},
                      {700, 650}};
  for (const char* order : {"C", "R"})
    for (const char* tr = trs; *tr; ++tr) {
      const std::string opts = std::string(" ") + order + *tr;
      const std::string om = pname<T>("?omatcopy_");
      group(om + opts, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, const char*, I*, I*, T*, T*, I*, T*, I*)>(om);
        if (!f) return false;
        int c = 0;
        for (mn s : sizes) {
          int rows = s.m, cols = s.n;
          // Leading dimensions in the stored order: A rows x cols.
          int lead_a = *order == 'C' ? rows : cols;
          int far_a = *order == 'C' ? cols : rows;
          bool t = *tr == 'T' || *tr == 'C';
          // The result's lines run along the rows when exactly one of "stored by columns" and
          // "transposed" holds. For a 2 x 3 matrix by columns with 'T', A has lead 2 and far 3,
          // and B has lead 3 and far 2.
          int lead_b = (*order == 'C') != t ? rows : cols;
          int far_b = (*order == 'C') != t ? cols : rows;
          int lda = lead_a + 2, ldb = lead_b + 3;
          auto a = r.vec<T>(static_cast<std::size_t>(lda) * far_a);
          // Filled with random values although it is purely an output, so the padding has known
          // contents and elements that were not written show in the hash.
          auto b = r.vec<T>(static_cast<std::size_t>(ldb) * far_b);
          T alpha = al[(c++ + 1) % ns];
          f(order, tr, &rows, &cols, &alpha, a.data(), &lda, b.data(), &ldb);
          h.add(b);
        }
        return true;
      });
      const std::string im = pname<T>("?imatcopy_");
      group(im + opts, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, const char*, I*, I*, T*, T*, I*, I*)>(im);
        if (!f) return false;
        int c = 0;
        for (mn s : sizes) {
          int rows = s.m, cols = s.n;
          int lead_a = *order == 'C' ? rows : cols;
          bool t = *tr == 'T' || *tr == 'C';
          int lead_b = (*order == 'C') != t ? rows : cols;
          // Without a transpose both leading dimensions are equal. With one, ldb follows the
          // result's shape, so the routine has to change the spacing of the lines within the same
          // array.
          int lda = lead_a + 1, ldb = t ? lead_b + 1 : lda;
          int far = rows > cols ? rows : cols;
          // The array has to hold the matrix before and after the call, so it takes the larger of
          // each extent. A 2 x 3 matrix by columns with 'T' has lda 3, ldb 4 and far 3, which
          // makes 12 elements: the input spans 9 and the result 8.
          auto a = r.vec<T>(static_cast<std::size_t>(lda > ldb ? lda : ldb) * far);
          T alpha = al[(c++ + 1) % ns];
          f(order, tr, &rows, &cols, &alpha, a.data(), &lda, &ldb);
          h.add(a);
        }
        return true;
      });
    }
  const std::string ga = pname<T>("?geadd_");
  group(ga, [&](rng& r, fnv& h) {
    auto f = find<void (*)(I*, I*, T*, T*, I*, T*, T*, I*)>(ga);
    if (!f) return false;
    int c = 0;
    for (mn s : sizes) {
      // The two leading dimensions differ, so the columns of A and C drift apart and the sum
      // cannot be run over both arrays as one long vector.
      int m = s.m, n = s.n, lda = m + 1, ldc = m + 4;
      auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
      auto cm = r.vec<T>(static_cast<std::size_t>(ldc) * n);
      T alpha = al[(c + 3) % ns], beta = al[(2 * c + 1) % ns];
      ++c;
      f(&m, &n, &alpha, a.data(), &lda, &beta, cm.data(), &ldc);
      h.add(cm);
    }
    return true;
  });
}

// ------------------------------------------------------------ LAPACK

const int lapack_sizes[] = {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 64, 100, 257, 700};

template <class T>
void lapack() {
  using I = int;
  {
    const std::string nm = pname<T>("?getrf_") + " ?getrs_";
    group(nm, [&](rng& r, fnv& h) {
      auto trf = find<void (*)(I*, I*, T*, I*, I*, I*)>(pname<T>("?getrf_"));
      auto trs = find<void (*)(const char*, I*, I*, T*, I*, I*, T*, I*, I*)>(pname<T>("?getrs_"));
      // The solve needs the factors and pivots of the first routine, so the group reports missing
      // if either name is absent.
      if (!trf || !trs) return false;
      for (int n : lapack_sizes)
        for (int extra : {0, 5}) {
          int m = n + extra, lda = m + 1;
          auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
          // One pivot for each column, as m is never below n here. The value -1 is no valid row
          // number, so an entry the routine leaves unwritten stands out.
          std::vector<I> ipiv(static_cast<std::size_t>(n < m ? n : m), -1);
          // Neither 0 nor a positive singularity report, so a call that does not set info gives a
          // different hash than one that succeeds.
          I info = -7;
          trf(&m, &n, a.data(), &lda, ipiv.data(), &info);
          h.add(a);
          h.add(ipiv);
          h.val(info);
          // Solves only where they are defined: on the square matrices and when no pivot was
          // exactly zero. They read a and ipiv as the factorization left them, so those must not
          // be drawn again in between.
          if (extra == 0 && info == 0)
            for (const char* tr = trans_letters(is_cplx<T>); *tr; ++tr) {
              // Above order 50 there are 37 right-hand sides, otherwise 3, so the solve meets both
              // a narrow and a wide block.
              int nrhs = n > 50 ? 37 : 3, ldb = n + 2;
              auto b = r.vec<T>(static_cast<std::size_t>(ldb) * nrhs);
              I info2 = -7;
              trs(tr, &n, &nrhs, a.data(), &lda, ipiv.data(), b.data(), &ldb, &info2);
              h.add(b);
              h.val(info2);
            }
        }
      return true;
    });
  }
  for (const char* ul : {"U", "L"}) {
    const std::string nm = pname<T>("?potrf_") + " " + ul;
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, T*, I*, I*)>(pname<T>("?potrf_"));
      if (!f) return false;
      for (int n : lapack_sizes) {
        int lda = n + 3;
        // The triangle not named by ul still holds the mirrored input after the call. As the whole
        // array is hashed, a routine that writes to it is noticed.
        auto a = spd_matrix<T>(r, n, lda);
        I info = -7;
        f(ul, &n, a.data(), &lda, &info);
        h.add(a);
        h.val(info);
      }
      return true;
    });
    for (const char* dg : {"N", "U"}) {
      const std::string tn = pname<T>("?trtri_") + " " + ul + dg;
      group(tn, [&](rng& r, fnv& h) {
        auto f = find<void (*)(const char*, const char*, I*, T*, I*, I*)>(pname<T>("?trtri_"));
        if (!f) return false;
        for (int n : lapack_sizes) {
          int lda = n + 1;
          // The inverse is built from divisions by the diagonal, so a bounded matrix is needed
          // here as it is for the solves.
          auto a = tri_matrix_any<T>(r, n, lda);
          I info = -7;
          f(ul, dg, &n, a.data(), &lda, &info);
          h.add(a);
          h.val(info);
        }
        return true;
      });
    }
    const std::string ln = pname<T>("?lauum_") + " " + ul;
    group(ln, [&](rng& r, fnv& h) {
      auto f = find<void (*)(const char*, I*, T*, I*, I*)>(pname<T>("?lauum_"));
      if (!f) return false;
      for (int n : lapack_sizes) {
        int lda = n + 2;
        // Plain random data is enough: the routine multiplies a triangle by its own (conjugate)
        // transpose and divides by nothing, so no values can make it fail.
        auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
        I info = -7;
        f(ul, &n, a.data(), &lda, &info);
        h.add(a);
        h.val(info);
      }
      return true;
    });
  }
  {
    const std::string nm = pname<T>("?laswp_");
    group(nm, [&](rng& r, fnv& h) {
      auto f = find<void (*)(I*, T*, I*, I*, I*, I*, I*)>(nm);
      if (!f) return false;
      for (int n : {1, 3, 8, 17, 100, 700})
        for (int rows : {1, 7, 33, 300})
          for (int inc : {1, -1, 2}) {
            // The rows exchanged are k1 to k2, counted from 1 and both included, so this covers
            // all rows of the matrix. A negative increment applies the exchanges in reverse order.
            int lda = rows + 1, k1 = 1, k2 = rows;
            auto a = r.vec<T>(static_cast<std::size_t>(lda) * n);
            // Room for the pivots at the given stride, and one more: 7 rows with increment 2 take
            // 13 + 1 = 14 entries. All of them are filled, those the stride steps over as well.
            std::vector<I> ipiv(span(rows, inc) + 1);
            // Row numbers from 1 to rows, so each exchange stays inside the matrix. They may
            // repeat or point to earlier rows, which a factorization would not produce, and the
            // result then depends on the order of the exchanges.
            for (auto& p : ipiv) p = 1 + static_cast<I>(r.next() % rows);
            f(&n, a.data(), &lda, &k1, &k2, ipiv.data(), &inc);
            h.add(a);
          }
      return true;
    });
  }
}

template <class T>
void precision() {
  // The order of these calls sets the order of the output lines and nothing else, as no group uses
  // what another has computed.
  level1<T>();
  level2<T>();
  level3<T>();
  cblas_calls<T>();
  extensions<T>();
  lapack<T>();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The option may stand before or after the filter. Of several other arguments the last one is
    // kept, and its pointer into argv stays valid for the whole run.
    if (std::strcmp(argv[i], "-v") == 0)
      per_output = true;
    else
      filter = argv[i];
  }
  // Printed ahead of the hashes because both can change the results: another kernel table or
  // another split of the work may round differently, so hashes are comparable only where these two
  // lines agree.
  std::printf("# table %s\n", tesmira_get_corename());
  std::printf("# threads %d\n", tesmira_get_num_threads());
  const auto t0 = std::chrono::steady_clock::now();
  precision<float>();
  precision<double>();
  precision<cf>();
  precision<cd>();
  const double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The time differs from run to run, so this summary goes to stderr, and the standard output of
  // two runs can be compared line by line.
  std::fprintf(stderr, "output_hashes: %s, %d threads, %.1f s, %d missing\n",
               tesmira_get_corename(), tesmira_get_num_threads(), s, missing_count);
  // Only groups that the filter let through are counted, so a missing routine outside the filter
  // does not make the run fail.
  return missing_count == 0 ? 0 : 1;
}
