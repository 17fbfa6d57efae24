// Every TESMIRA_CORETYPE name on this processor, as a program sees it: a
// name whose instructions the processor has selects its table; one whose
// instructions it lacks (AVX-512, BF16, FMA4, AVX2, FMA3, AVX, SSSE3, SSE4a)
// is refused with a notice and the library computes on a table the
// processor runs, instead of ending in an illegal instruction at the first
// kernel call. What each table needs comes from the processor's own report
// (__builtin_cpu_supports), not from the library.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/emulated_run.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"


extern "C" {
// The parent test starts this same binary again for each name in a table, with the name forced
// through the environment and a filter that picks the child test. The child checks matrix products
// and dot products against plain loops, prints the table in use as its last line of stdout and
// exits with 0 or 3. The parent reads that status, stdout and stderr back through temporary files.
// It then decides from the processor's features whether the forced table should be in use or a
// refusal notice should appear.
#define TT_GEMM(p, T)                                                                          \
  void p##gemm_(const char*, const char*, const int*, const int*, const int*, const T*,     \
                const T*, const int*, const T*, const int*, const T*, T*, const int*);
TT_GEMM(s, float)
TT_GEMM(d, double)
TT_GEMM(c, std::complex<float>)
TT_GEMM(z, std::complex<double>)
#undef TT_GEMM
}

namespace {

// The child: products of every precision through the Fortran-style and the
// CBLAS entries, on sizes that take the small-matrix path and the blocked
// drivers, then the table's name on stdout.
template <class T> bool product_right(int n, bool fortran) {
  // C starts as ones while beta is zero, so a kernel that adds to C instead of overwriting it
  // gives a wrong element.
  std::vector<T> a(std::size_t(n) * n), b(a.size()), c(a.size(), T(1));
  // A holds integers from -2 to 2 and B from -1 to 1. At n = 72 no partial sum exceeds 144 in
  // magnitude, so even single precision is exact and the result can be compared with == whatever
  // order or fused operations a kernel uses.
  for (int i = 0; i < n * n; ++i) a[i] = T(i % 5 - 2), b[i] = T(i % 3 - 1);
  const T one(1), zero(0);
  if constexpr (std::is_same_v<T, double>) {
    if (fortran)
      dgemm_("N", "T", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n);
    else
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, 1.0, a.data(), n, b.data(), n,
                  0.0, c.data(), n);
  } else if constexpr (std::is_same_v<T, float>) {
    if (fortran)
      sgemm_("N", "T", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n);
    else
      cblas_sgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, 1.0f, a.data(), n, b.data(),
                  n, 0.0f, c.data(), n);
  } else if constexpr (std::is_same_v<T, std::complex<float>>) {
    if (fortran)
      cgemm_("N", "T", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n);
    else
      cblas_cgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, &one, a.data(), n, b.data(),
                  n, &zero, c.data(), n);
  } else {
    if (fortran)
      zgemm_("N", "T", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n);
    else
      cblas_zgemm(CblasColMajor, CblasNoTrans, CblasTrans, n, n, n, &one, a.data(), n, b.data(),
                  n, &zero, c.data(), n);
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      T s(0);
      // B is passed as transposed, so the element for row l, column j of op(B) is B(j, l), stored
      // at b[j + l*n].
      for (int l = 0; l < n; ++l) s += a[i + std::size_t(l) * n] * b[j + std::size_t(l) * n];
      if (c[i + std::size_t(j) * n] != s) return false;
    }
  return true;
}

// Without the marker variable the test skips itself, so an ordinary run of the whole binary does
// not execute the child's body and leave through _exit.
TEST(CoretypeNameChild, Run) {
  if (std::getenv("TESMIRA_TEST_CORETYPE_CHILD") == nullptr) GTEST_SKIP() << "runs only as a child";
  bool right = true;
  for (int n : {4, 72})
    for (bool fortran : {false, true})
      right = right && product_right<double>(n, fortran) && product_right<float>(n, fortran) &&
              product_right<std::complex<float>>(n, fortran) &&
              product_right<std::complex<double>>(n, fortran);
  std::vector<float> x(1000);
  double squares = 0;
  // The values run from -3 to 3 with period 7, and each full period adds 28 to the sum of squares.
  // 142 periods give 3976 and the last six elements add 19, so the expected 3995 is exact in both
  // precisions.
  for (int i = 0; i < 1000; ++i) x[i] = float(i % 7 - 3), squares += double(x[i]) * x[i];
  std::vector<double> y(x.begin(), x.end());
  right = right && cblas_sdot(1000, x.data(), 1, x.data(), 1) == float(squares) &&
          cblas_ddot(1000, y.data(), 1, y.data(), 1) == squares;
  std::printf("%s\n", tesmira_get_corename());
  // _exit does not flush stdio buffers, so without this the name would be lost when stdout is a
  // file.
  std::fflush(stdout);
  // Leaving here keeps GoogleTest from printing its result lines after the name, which the parent
  // takes from the last line. Status 3 means that a product or dot product was wrong.
  _exit(right ? 0 : 3);
}

// The status is the raw value from waitpid, to be read with the W* macros. It stays -1 when no
// child was started, which WIFEXITED rejects, so a failed start cannot pass for a clean exit.
struct child_result {
  int status;
  std::string out, err;
};

child_result run_child(const char* coretype) {
  std::vector<std::string> env = tesmira_test::child_environment({"TESMIRA_"});
  env.emplace_back("TESMIRA_TEST_CORETYPE_CHILD=1");
  env.emplace_back(std::string("TESMIRA_CORETYPE=") + coretype);
  env.emplace_back("TESMIRA_NUM_THREADS=2");
  env.emplace_back("TESMIRA_VERBOSE=1");  // the fallback notices too
  std::vector<char*> envp;
  // These pointers lead into env's own strings. They are taken after the last emplace_back because
  // growth of the vector can move short strings, and env must outlive the spawn call.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char dir[] = "/tmp/tesmira_coretype_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {-1, "", ""};
  const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Output goes to files rather than pipes, so the parent can wait first and read afterwards
  // without the child blocking on a full pipe.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string filter = "--gtest_filter=CoretypeNameChild.Run";
  // This binary again, as the same processor (under an emulator, through it).
  std::vector<std::string> words = tesmira_test::self_command();
  words.push_back(filter);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  child_result r{-1, "", ""};
  // posix_spawn returns an error number and does no PATH search, so argv[0] has to be a usable
  // path. On failure r keeps its -1 status and empty texts.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    waitpid(pid, &r.status, 0);
    auto slurp = [](const std::string& p) {
      std::ifstream in(p);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
  }
  posix_spawn_file_actions_destroy(&fa);
  // Both files go first because rmdir removes only an empty directory.
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return r;
}

// What each class's code may use, as the processor reports it.
bool has(std::initializer_list<const char*> features) {
  __builtin_cpu_init();
  for (const char* f : features) {
    bool yes = false;
// The builtin accepts only a string literal, so the run-time name is compared with each literal in
// turn. A feature missing from this list leaves yes false and counts as absent; a new one needs
// its own TT_FEATURE entry.
#define TT_FEATURE(name) \
  if (std::strcmp(f, name) == 0) yes = __builtin_cpu_supports(name);
    TT_FEATURE("sse3") TT_FEATURE("ssse3") TT_FEATURE("sse4.2") TT_FEATURE("popcnt")
    TT_FEATURE("sse4a") TT_FEATURE("avx") TT_FEATURE("fma") TT_FEATURE("avx2")
    TT_FEATURE("fma4") TT_FEATURE("avx512f") TT_FEATURE("avx512cd") TT_FEATURE("avx512bw")
    TT_FEATURE("avx512dq") TT_FEATURE("avx512vl") TT_FEATURE("avx512bf16")
#undef TT_FEATURE
    if (!yes) return false;
  }
  return true;
}

// The answer sets what the parent expects: true means the forced table must be in use, false means
// a refusal. A class with too few features here would therefore demand a table the processor
// cannot run.
bool runs_class(const char* isa) {
  const std::string c = isa;
#if defined(TESMIRA_EMULATED_TABLES)
  // This build's AVX-512 and FMA4 kernels are AVX2 code with FMA3, and it
  // takes BARCELONA's kernels, which hold no SSE4a instruction, on SSE3.
  if (c.find("avx512") == 0 || c.find("fma4") != std::string::npos) return has({"avx2", "fma"});
  if (c == "sse4a") return has({"sse3"});
#endif
  // The AVX-512 classes need all five subsets together; a processor with avx512f alone does not
  // qualify.
  const bool avx512 = has({"avx512f", "avx512cd", "avx512bw", "avx512dq", "avx512vl"});
  if (c == "sse3") return has({"sse3"});
  if (c == "ssse3") return has({"sse3", "ssse3"});
  if (c == "sse4a") return has({"sse3", "sse4a"});
  if (c == "avx") return has({"avx"});
  if (c == "avx_fma4") return has({"avx", "fma4"});
  if (c == "avx_fma3_fma4") return has({"avx", "fma", "fma4"});
  if (c == "avx2_fma4") return has({"avx2", "fma", "fma4"});
  if (c == "avx2") return has({"avx2", "fma"});
  if (c == "avx512") return avx512 && has({"avx2", "fma"});
  if (c == "avx512_bf16") return avx512 && has({"avx2", "fma", "avx512bf16"});
  // An unknown class fails the test outright, as a plain false would be taken for a processor that
  // lacks the instructions.
  ADD_FAILURE() << "unknown class " << isa;
  return false;
}

TEST(CoretypeNames, EveryNameComputesOnATableThisProcessorRuns) {
  // Name, the table it names, that table's instruction-set class.
  const struct {
    const char* name;
    const char* table;
    const char* isa;
  } names[] = {
      {"Katmai", "Prescott", "sse3"},         {"Coppermine", "Prescott", "sse3"},
      {"Northwood", "Prescott", "sse3"},      {"Prescott", "Prescott", "sse3"},
      {"Banias", "Prescott", "sse3"},         {"Atom", "Nehalem", "sse3"},
      {"Core2", "Core2", "ssse3"},            {"Penryn", "Core2", "ssse3"},
      {"Dunnington", "Core2", "ssse3"},       {"Nehalem", "Nehalem", "sse3"},
      {"Athlon", "Prescott", "sse3"},         {"Opteron", "Core2", "ssse3"},
      {"Opteron_SSE3", "Core2", "ssse3"},     {"Barcelona", "Barcelona", "sse4a"},
      {"Nano", "Nehalem", "sse3"},            {"Sandybridge", "Sandybridge", "avx"},
      {"Bobcat", "Core2", "ssse3"},           {"Bulldozer", "Bulldozer", "avx_fma4"},
      {"Piledriver", "Piledriver", "avx_fma3_fma4"},
      {"Haswell", "Haswell", "avx2"},         {"Steamroller", "Steamroller", "avx_fma3_fma4"},
      {"Excavator", "Excavator", "avx2_fma4"}, {"Zen", "Zen", "avx2"},
      {"SkylakeX", "SkylakeX", "avx512"},     {"Cooperlake", "Cooperlake", "avx512_bf16"},
      {"SapphireRapids", "SapphireRapids", "avx512_bf16"},
  };
  for (const auto& e : names) {
    SCOPED_TRACE(e.name);
    const child_result r = run_child(e.name);
    // The exit code means something only after a normal exit, so this assertion ends the test,
    // including the names still to come, when a child crashed or was not started.
    ASSERT_TRUE(WIFEXITED(r.status)) << "the child died of signal "
                                     << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0)
                                     << "\n" << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out << r.err;
    // The table's name is the child's last line.
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // With no newline in the text rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // taken as the name.
    const std::string used = out.substr(out.rfind('\n') + 1);
    if (runs_class(e.isa)) {
      EXPECT_EQ(used, e.table);
      // The child runs with verbose notices on, so empty stderr shows that the table was accepted
      // without a fallback.
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(used, e.table);
      EXPECT_NE(r.err.find(std::string("The ") + e.table + " kernels need "), std::string::npos)
          << r.err;
      // The table named in the notice must be the one the child printed, which ties the message to
      // the table that did the computing.
      EXPECT_NE(r.err.find("which this processor lacks. Tesmira is using " + used + " kernels"),
                std::string::npos)
          << r.err;
    }
  }
}

}  // namespace
