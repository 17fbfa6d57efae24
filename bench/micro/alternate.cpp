// Two or more builds of the library on the same real GEMM and TRSM calls in
// one process, one after another in every round (forward in even rounds,
// backward in odd ones), so that what the machine does meanwhile falls on
// all of them alike: the way to tell a change's own cost from the 0-2 %
// that unchanged code moves between runs.
//
//   tesmira_alternate [--rounds N] LIB... -- CASE...
//
// CASE: sgemm:M:N:K or dgemm:M:N:K (NN, alpha = beta = 1) and
// strsm:SU:M[:N] or dtrsm:SU:M[:N] (side S and triangle U, each L or R / L
// or U, not transposed, non-unit diagonal, alpha 1; N defaults to M). Each
// library is copied to a directory of its own and loaded from there, so each
// has its own state; it reads its settings (TESMIRA_CORETYPE,
// TESMIRA_NUM_THREADS) as it loads, from this process's environment. A
// library's figure for a round is its fastest of as many calls as take
// about 20 ms of work, in thread CPU time; a row gives each library's median
// over the rounds in GF/s and its ratio to the first library's, and marks a
// result that is not bit for bit the first library's. Pin it to one core
// (taskset -c 2 tesmira_alternate ...).
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using flen = std::size_t;
template <class T>
using gemm_fn = void (*)(const char*, const char*, const int*, const int*, const int*, const T*,
                         const T*, const int*, const T*, const int*, const T*, T*, const int*,
                         flen, flen);
template <class T>
using trsm_fn = void (*)(const char*, const char*, const char*, const char*, const int*,
                         const int*, const T*, const T*, const int*, T*, const int*, flen, flen,
                         flen, flen);

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// A private copy of the file at path, loaded; the copy is removed once
// loaded (the mapping stays).
void* load_copy(const std::string& path) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "tesmira_alternate_XXXXXX").string();
  if (!mkdtemp(dir.data())) return nullptr;
  const fs::path copy = fs::path(dir) / fs::path(path).filename();
  std::error_code ec;
  fs::copy_file(path, copy, ec);
  void* h = ec ? nullptr : dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  if (!h) std::fprintf(stderr, "%s: %s\n", path.c_str(), ec ? ec.message().c_str() : dlerror());
  fs::remove_all(dir, ec);
  return h;
}

struct rng {
  std::uint64_t s = 88172645463325252ull;
  double next() {  // in [-0.5, 0.5)
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return double(s >> 11) * 0x1p-53 - 0.5;
  }
};

template <class T>
void run_case(const std::vector<void*>& libs, int rounds, const char* text, bool gemm, char side,
              char uplo, int m, int n, int k) {
  if (!gemm) k = side == 'L' ? m : n;
  const int lda = gemm ? m : k, ldb = k, ldc = m;
  rng r;
  std::vector<T> a(std::size_t(lda) * k), b(gemm ? std::size_t(k) * n : 0),
      c0(std::size_t(m) * n);
  for (T& x : a) x = T(r.next());
  if (!gemm)  // a well-conditioned triangle: small off-diagonal, diagonal 1 to 2
    for (int j = 0; j < k; ++j) {
      for (int i = 0; i < k; ++i) a[i + std::size_t(j) * lda] /= T(k);
      a[j + std::size_t(j) * lda] = T(1.5 + r.next());
    }
  for (T& x : b) x = T(r.next());
  for (T& x : c0) x = T(r.next());
  const double flops = gemm ? 2.0 * m * n * k : double(m) * n * k;
  const int reps = std::clamp(int(8e7 / flops), 1, 2000);
  const char* name = sizeof(T) == 4 ? (gemm ? "sgemm_" : "strsm_") : (gemm ? "dgemm_" : "dtrsm_");
  const std::size_t nl = libs.size();
  std::vector<std::vector<T>> c(nl, c0);
  std::vector<std::vector<double>> t(nl);
  const T one = 1;
  for (int round = -1; round < rounds; ++round)  // round -1 warms up
    for (std::size_t q = 0; q < nl; ++q) {
      const std::size_t l = round & 1 ? nl - 1 - q : q;
      void* f = dlsym(libs[l], name);
      double best = 1e30;
      for (int rep = 0; rep < reps; ++rep) {
        c[l] = c0;
        const double t0 = thread_seconds();
        if (gemm)
          reinterpret_cast<gemm_fn<T>>(f)("N", "N", &m, &n, &k, &one, a.data(), &lda, b.data(),
                                          &ldb, &one, c[l].data(), &ldc, 1, 1);
        else
          reinterpret_cast<trsm_fn<T>>(f)(&side, &uplo, "N", "N", &m, &n, &one, a.data(), &lda,
                                          c[l].data(), &ldc, 1, 1, 1, 1);
        best = std::min(best, thread_seconds() - t0);
      }
      if (round >= 0) t[l].push_back(best);
    }
  std::printf("%-18s", text);
  double first = 0;
  for (std::size_t l = 0; l < nl; ++l) {
    std::nth_element(t[l].begin(), t[l].begin() + rounds / 2, t[l].end());
    const double gf = flops / t[l][rounds / 2] * 1e-9;
    if (l == 0) first = gf;
    std::printf("  %8.2f", gf);
    if (l > 0) std::printf(" %.3f", gf / first);
    if (std::memcmp(c[l].data(), c[0].data(), c0.size() * sizeof(T)) != 0) std::printf(" differs");
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 11, i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) {
    rounds = std::max(1, std::atoi(argv[i + 1]));
    i += 2;
  }
  std::vector<void*> libs;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    void* h = load_copy(argv[i]);
    if (!h) return 1;
    auto corename = reinterpret_cast<char* (*)()>(dlsym(h, "tesmira_get_corename"));
    std::fprintf(stderr, "library %zu: %s, table %s\n", libs.size(), argv[i],
                 corename ? corename() : "?");
    libs.push_back(h);
  }
  if (libs.empty() || i >= argc) {
    std::fprintf(stderr, "usage: %s [--rounds N] LIB... -- CASE...\n", argv[0]);
    return 2;
  }
  for (++i; i < argc; ++i) {
    char p = 0, side = 'L', uplo = 'L';
    int m = 0, n = 0, k = 0;
    const char* text = argv[i];
    const bool gemm = std::sscanf(text, "%cgemm:%d:%d:%d", &p, &m, &n, &k) == 4;
    if (!gemm) {
      const int got = std::sscanf(text, "%ctrsm:%c%c:%d:%d", &p, &side, &uplo, &m, &n);
      if (got == 4) n = m;
      if (got < 4 || (side != 'L' && side != 'R') || (uplo != 'L' && uplo != 'U')) p = 0;
    }
    if (m <= 0 || n <= 0 || (gemm && k <= 0) || (p != 's' && p != 'd')) {
      std::fprintf(stderr, "not a case: %s\n", text);
      return 2;
    }
    if (p == 's')
      run_case<float>(libs, rounds, text, gemm, side, uplo, m, n, k);
    else
      run_case<double>(libs, rounds, text, gemm, side, uplo, m, n, k);
  }
  return 0;
}
