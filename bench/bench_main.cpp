// tesmira_bench: Tesmira against its peers, side by side, in one process and
// one run. Every library is loaded with dlopen(RTLD_LOCAL | RTLD_DEEPBIND);
// each routine is run on the same operands in each library, and a result
// counts only after it has been checked against the inputs and against the
// results of the libraries before it.
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "busy.h"
#include "libraries.h"
#include "machine.h"
#include "report.h"
#include "routines.h"

#ifndef BENCH_TESMIRA_LIB
#define BENCH_TESMIRA_LIB ""
#endif
#ifndef BENCH_PEERS_DIR
#define BENCH_PEERS_DIR "peers"
#endif
#ifndef BENCH_FETCH_SCRIPT
#define BENCH_FETCH_SCRIPT ""
#endif
#ifndef BENCH_RESULTS_DIR
#define BENCH_RESULTS_DIR "."
#endif

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The peers: a Debian package, unpacked into the peers directory, and the
// file in it to load.
struct Peer {
  const char* key;
  const char* label;
  const char* package;
  const char* file;  // inside the unpacked package
};
const Peer kPeers[] = {
    {"blis", "BLIS", "libblis4-openmp", "usr/lib/x86_64-linux-gnu/blis-openmp/libblis.so.4"},
    {"reference", "reference", "libblas3", "usr/lib/x86_64-linux-gnu/blas/libblas.so.3"},
};

struct Options {
  bool quick = false;
  bool full = false;      // the longer sweep
  bool fetch = true;
  bool plot = true;
  bool list = false;
  bool busy = false;  // the busy pass (busy.cpp) in place of the others
  bool busy_apart = false;  // its spinners in a session of their own
  std::vector<std::string> routines;  // selections; empty: all
  std::vector<int64_t> sizes;         // square sizes replacing the sweeps
  std::vector<Shape> shapes;          // m x n x k shapes beside them (Level 3)
  std::vector<std::string> threads = {"1", "all"};
  std::vector<std::string> libs;      // keys to run; empty: all
  std::vector<std::pair<std::string, std::string>> lib_paths;  // --lib KEY=PATH
  std::string peers_dir = BENCH_PEERS_DIR;
  std::string out_dir = BENCH_RESULTS_DIR;
  double min_time = -1;   // seconds of timed calls per result
  double budget = -1;     // seconds a call may be predicted to take, see skip rule
  double max_call = 300;  // no call predicted longer than this runs
  int settle_ms = -1;     // longest wait for the previous library's threads to go idle
  int rounds = 1;         // measurements of each library per case, the fastest counts
  double peak_seconds = -1;
};

const char* kUsage =
    "usage: tesmira_bench [options]\n"
    "  --quick              tiny sizes and short timings (a smoke run of a few seconds)\n"
    "  --full               the longer sweep: larger sizes (the default sweep takes minutes)\n"
    "  --routines=LIST      routines to run: names (dgemm_nn), prefixes (dgemm, dtr) or\n"
    "                       level1, level2, level3; default all (see --list)\n"
    "  --sizes=LIST         square sizes (n, or m=n=k) in place of each routine's sweep;\n"
    "                       an entry MxNxK (4000x4000x128) is that shape of the GEMMs\n"
    "  --threads=LIST       thread counts, numbers or 'all'; default 1,all\n"
    "  --libs=LIST          libraries to run: tesmira, tesmira_haswell (TESMIRA_CORETYPE=\n"
    "                       Haswell), tesmira_zen (TESMIRA_CORETYPE=Zen), blis (as it\n"
    "                       selects itself), blis_best (forced to its best sub-configuration),\n"
    "                       blis_haswell, blis_zen3 (where blis_best is not zen3), reference;\n"
    "                       default all;\n"
    "                       on request only: tesmira_sandybridge (the SANDYBRIDGE table\n"
    "                       installed), blis_sandybridge, tesmira_nehalem (TESMIRA_\n"
    "                       CORETYPE=Nehalem), tesmira_prescott (TESMIRA_CORETYPE=\n"
    "                       Prescott), tesmira_barcelona (TESMIRA_CORETYPE=\n"
    "                       Barcelona), tesmira_core2 (TESMIRA_CORETYPE=Core2),\n"
    "                       blis_penryn, tesmira_skylakex (TESMIRA_CORETYPE=SkylakeX)\n"
    "  --lib KEY=PATH       load library KEY from PATH (replaces a known one or adds one)\n"
    "  --peers-dir=DIR      where the peers are unpacked (default in the build tree)\n"
    "  --no-fetch           never download missing peers; they are reported absent\n"
    "  --out=DIR            where bench.csv and the plot go\n"
    "  --no-plot            write no plot\n"
    "  --min-time=SEC       timed seconds per result (default 0.1, quick 0.01)\n"
    "  --budget=SEC         skip a library at a size where its call is predicted to take\n"
    "                       longer than SEC and 4 times the fastest library's (default 1,\n"
    "                       with --full 5)\n"
    "  --rounds=N           measure every library N times per case, in turn; the fastest\n"
    "                       verified result counts (default 1; more for a busy machine)\n"
    "  --settle-ms=MS       longest wait, before each measurement, for the threads of the\n"
    "                       library before to stop spinning (default 1000)\n"
    "  --list               list the routines and their sizes, and exit\n"
    "  --busy               the busy pass instead: Tesmira on all threads against one\n"
    "                       thread, free and with spinning processes on its cores; with\n"
    "                       --routines and --sizes, a part of it (--routines=dgemm,dpotrf)\n"
    "  --busy-apart         the busy pass with its spinners in a session of their own, as\n"
    "                       another program started elsewhere (see bench/README.md)\n";

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    if (comma > at) out.push_back(s.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

bool parse_number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && !s.empty();
}

// Returns false (after printing why) on a bad command line.
bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    size_t eq = a.find('=');
    std::string name = a.substr(0, eq);
    bool has_value = eq != std::string::npos;
    if (has_value) value = a.substr(eq + 1);
    auto need = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 < argc) {
        value = argv[++i];
        return true;
      }
      std::fprintf(stderr, "%s needs a value\n%s", name.c_str(), kUsage);
      return false;
    };
    auto number = [&](double& out) -> bool {
      if (!need()) return false;
      if (!parse_number(value, out) || out < 0) {
        std::fprintf(stderr, "%s: not a number: %s\n", name.c_str(), value.c_str());
        return false;
      }
      return true;
    };
    double v = 0;
    if (name == "--help" || name == "-h") {
      std::printf("%s", kUsage);
      std::exit(0);
    } else if (name == "--quick") {
      o.quick = true;
    } else if (name == "--full") {
      o.full = true;
    } else if (name == "--no-fetch") {
      o.fetch = false;
    } else if (name == "--no-plot") {
      o.plot = false;
    } else if (name == "--list") {
      o.list = true;
    } else if (name == "--busy") {
      o.busy = true;
    } else if (name == "--busy-apart") {
      o.busy = true;
      o.busy_apart = true;
    } else if (name == "--routines") {
      if (!need()) return false;
      o.routines = split(value);
    } else if (name == "--sizes") {
      if (!need()) return false;
      o.sizes.clear();
      o.shapes.clear();
      for (const std::string& s : split(value)) {
        if (s.find('x') != std::string::npos) {
          // m x n x k: three sizes joined by 'x'.
          double d[3];
          size_t at = 0;
          int got = 0;
          for (; got < 3 && at <= s.size(); ++got) {
            size_t x = s.find('x', at);
            if (x == std::string::npos) x = s.size();
            if (!parse_number(s.substr(at, x - at), d[got]) || d[got] < 0 ||
                d[got] != std::floor(d[got]) || d[got] > 2e9)
              break;
            at = x + 1;
          }
          if (got != 3 || at != s.size() + 1) {
            std::fprintf(stderr, "--sizes: not a shape: %s\n", s.c_str());
            return false;
          }
          o.shapes.push_back({static_cast<int64_t>(d[0]), static_cast<int64_t>(d[1]),
                              static_cast<int64_t>(d[2]), "shape"});
          continue;
        }
        if (!parse_number(s, v) || v < 0 || v != std::floor(v) || v > 2e9) {
          std::fprintf(stderr, "--sizes: not a size: %s\n", s.c_str());
          return false;
        }
        o.sizes.push_back(static_cast<int64_t>(v));
      }
    } else if (name == "--threads") {
      if (!need()) return false;
      o.threads = split(value);
      for (const std::string& t : o.threads)
        if (t != "all" && (!parse_number(t, v) || v < 1 || v != std::floor(v))) {
          std::fprintf(stderr, "--threads: not a thread count: %s\n", t.c_str());
          return false;
        }
    } else if (name == "--libs") {
      if (!need()) return false;
      o.libs = split(value);
    } else if (name == "--lib") {
      if (!need()) return false;
      size_t e = value.find('=');
      if (e == std::string::npos || e == 0) {
        std::fprintf(stderr, "--lib wants KEY=PATH, got %s\n", value.c_str());
        return false;
      }
      o.lib_paths.push_back({value.substr(0, e), value.substr(e + 1)});
    } else if (name == "--peers-dir") {
      if (!need()) return false;
      o.peers_dir = value;
    } else if (name == "--out") {
      if (!need()) return false;
      o.out_dir = value;
    } else if (name == "--min-time") {
      if (!number(o.min_time)) return false;
    } else if (name == "--budget") {
      if (!number(o.budget)) return false;
    } else if (name == "--rounds") {
      if (!number(v) || v < 1) return false;
      o.rounds = static_cast<int>(v);
    } else if (name == "--settle-ms") {
      if (!number(v)) return false;
      o.settle_ms = static_cast<int>(v);
    } else {
      std::fprintf(stderr, "unknown option %s\n%s", a.c_str(), kUsage);
      return false;
    }
  }
  if (o.min_time < 0) o.min_time = o.quick ? 0.01 : 0.1;
  if (o.budget < 0) o.budget = o.quick ? 0.5 : o.full ? 5 : 1;
  if (o.settle_ms < 0) o.settle_ms = 1000;
  if (o.peak_seconds < 0) o.peak_seconds = o.quick ? 0.02 : 0.3;
  return true;
}

bool selected(const Routine& r, const std::vector<std::string>& sel) {
  if (sel.empty()) return true;
  for (const std::string& s : sel) {
    if (s == "all") return true;
    if ((s == "level1" || s == "l1") && r.level == Level::L1) return true;
    if ((s == "level2" || s == "l2") && r.level == Level::L2) return true;
    if ((s == "level3" || s == "l3") && r.level == Level::L3) return true;
    if (std::strncmp(r.name, s.c_str(), s.size()) == 0) return true;
  }
  return false;
}

std::vector<Shape> shapes_of(const Routine& r, const Options& o) {
  if (!o.sizes.empty() || !o.shapes.empty()) {
    std::vector<Shape> s;
    for (int64_t n : o.sizes) s.push_back({n, n, n, "square"});
    // Shapes for the GEMMs (?gemm_xy) only.
    if (r.level == Level::L3 && std::strncmp(r.name + 1, "gemm_", 5) == 0)
      s.insert(s.end(), o.shapes.begin(), o.shapes.end());
    return s;
  }
  const SizeList* list = find_sizes(r.sizes);
  if (!list) return {};
  return o.quick ? list->quick : o.full ? list->full : list->normal;
}

bool file_exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Unpacks missing peers into the peers directory with the fetch script
// (apt-get download + dpkg-deb -x; nothing is installed on the system).
void fetch_peers(const Options& o) {
  std::vector<std::string> missing;
  for (const Peer& p : kPeers) {
    bool wanted = o.libs.empty() || std::find(o.libs.begin(), o.libs.end(), p.key) != o.libs.end();
    bool overridden = false;
    for (auto& lp : o.lib_paths) overridden = overridden || lp.first == p.key;
    if (wanted && !overridden &&
        !file_exists(o.peers_dir + "/" + p.package + "/" + p.file))
      missing.push_back(p.package);
  }
  if (missing.empty()) return;
  if (!o.fetch) return;
  std::string script = BENCH_FETCH_SCRIPT;
  if (script.empty() || !file_exists(script)) {
    std::printf("peers: no fetch script; missing peers stay absent\n");
    return;
  }
  std::string cmd = "bash '" + script + "' '" + o.peers_dir + "'";
  for (const std::string& m : missing) cmd += " " + m;
  std::printf("peers: fetching");
  for (const std::string& m : missing) std::printf(" %s", m.c_str());
  std::printf(" into %s\n", o.peers_dir.c_str());
  std::fflush(stdout);
  if (std::system(cmd.c_str()) != 0) std::printf("peers: fetching failed; see above\n");
}

// BLIS's best sub-configuration for this processor: skx where AVX-512 is
// usable, else zen3 on AMD, else haswell.
std::string best_blis_arch() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    return "skx";
  if (__builtin_cpu_is("amd")) return "zen3";
  return "haswell";
}

// The reference LAPACK on BLIS: copies of the system's reference
// liblapack.so.3 and of the BLIS peer side by side in a new directory of
// this process's own (a copy in a shared place would be rewritten under
// another run that has it loaded), with sonames of their own (so they load
// beside the other BLIS instances), the LAPACK copy needing the BLIS copy,
// found beside it, in place of libblas.so.3. Sets `dir` (load_library
// removes it once the copy is loaded) and returns the LAPACK copy's path, or
// empty when the copies cannot be made.
const char* const kReferenceLapack = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3";
std::string lapack_on_blis(const std::string& blis, std::string& dir) {
  if (!file_exists(kReferenceLapack) || !file_exists(blis)) return {};
  dir = private_dir("tesmira_bench_reflapack");
  if (dir.empty()) return {};
  const std::string lapack_copy = dir + "/liblapack_on_blis.so.3";
  const std::string blis_copy = dir + "/libblis_under_lapack.so.4";
  const std::string cmd =
      "cp '" + std::string(kReferenceLapack) + "' '" + lapack_copy + "' && cp '" + blis + "' '" +
      blis_copy + "' && patchelf --set-soname libblis_under_lapack.so.4 '" + blis_copy +
      "' && patchelf --replace-needed libblas.so.3 libblis_under_lapack.so.4 '" + lapack_copy +
      "' && patchelf --set-soname liblapack_on_blis.so.3 '" + lapack_copy +
      "' && patchelf --set-rpath '$ORIGIN' '" + lapack_copy + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    remove_private_dir(dir);
    dir.clear();
    return {};
  }
  return lapack_copy;
}

// A forced copy that ended up where the processor's own selection already
// is (TESMIRA_CORETYPE=Zen on a ZEN machine, BLIS forced to the
// sub-configuration it picks itself) would measure the same code twice:
// it takes the figures of the first library of the same file in the same
// configuration instead.
void mark_same_configurations(std::vector<Library>& libs) {
  for (size_t i = 0; i < libs.size(); ++i)
    for (size_t j = 0; j < i && libs[i].same_as < 0; ++j)
      if (libs[i].present() && libs[j].present() && libs[j].same_as < 0 &&
          !libs[i].config.empty() && libs[i].config == libs[j].config &&
          libs[i].path == libs[j].path && libs[i].own_routines_only == libs[j].own_routines_only)
        libs[i].same_as = static_cast<int>(j);
}

std::vector<Library> load_libraries(const Options& o) {
  std::vector<LibrarySpec> specs = {{"tesmira", "Tesmira", BENCH_TESMIRA_LIB}};
  for (const Peer& p : kPeers)
    specs.push_back({p.key, p.label, o.peers_dir + "/" + p.package + "/" + p.file});
  for (auto& lp : o.lib_paths) {
    bool replaced = false;
    for (LibrarySpec& s : specs)
      if (s.key == lp.first) {
        s.path = lp.second;
        replaced = true;
      }
    if (!replaced) specs.push_back({lp.first, lp.first, lp.second});
  }
  // The same libraries again in forced configurations, each a private copy
  // of the file above (its selection is read once, at load): Tesmira on its
  // HASWELL kernels, BLIS at its best sub-configuration and on haswell.
  auto derived = [&](const char* base, LibrarySpec d) {
    for (const LibrarySpec& s : specs)
      if (s.key == base) {
        d.path = s.path;
        d.private_copy = true;
        for (LibrarySpec& t : specs)
          if (t.key == d.key) return;  // given by --lib
        specs.push_back(d);
        return;
      }
  };
  // The same-ISA pairs: Tesmira on HASWELL beside BLIS on haswell, Tesmira
  // on ZEN beside BLIS on zen3 (BLIS at its best, where that is zen3).
  const std::string best = best_blis_arch();
  derived("tesmira", {"tesmira_haswell", "Tesmira-HSW", "", {{"TESMIRA_CORETYPE", "Haswell"}}});
  derived("tesmira", {"tesmira_zen", "Tesmira-ZEN", "", {{"TESMIRA_CORETYPE", "Zen"}}});
  if (best != "haswell") derived("blis", {"blis_best", "BLIS-" + best, "", {}, best});
  derived("blis", {"blis_haswell", "BLIS-HSW", "", {}, "haswell"});
  if (best != "zen3") derived("blis", {"blis_zen3", "BLIS-zen3", "", {}, "zen3"});
  // The reference LAPACK on BLIS at its best, for the factorizations, when
  // it is to be loaded.
  auto asked = [&](const char* key) {
    return std::find(o.libs.begin(), o.libs.end(), key) != o.libs.end();
  };
  if (o.libs.empty() || asked("reflapack_blis"))
    for (const LibrarySpec& s : specs)
      if (s.key == "blis") {
        // Only its own (LAPACK) routines: the BLAS rows are BLIS's own column.
        LibrarySpec pair{"reflapack_blis", "refLAPACK/BLIS-" + best, "", {}, best, false, true};
        pair.path = lapack_on_blis(s.path, pair.own_dir);
        specs.push_back(pair);
        break;
      }
  // On request only (--libs): Tesmira on the SANDYBRIDGE table installed
  // after load and on NEHALEM, CORE2, PRESCOTT and BARCELONA by name, beside
  // BLIS on sandybridge and penryn.
  if (asked("tesmira_sandybridge")) {
    LibrarySpec snb{"tesmira_sandybridge", "Tesmira-SNB", "", {}};
    snb.table = "SANDYBRIDGE";
    derived("tesmira", snb);
  }
  if (asked("blis_sandybridge")) derived("blis", {"blis_sandybridge", "BLIS-SNB", "", {}, "sandybridge"});
  if (asked("tesmira_nehalem"))
    derived("tesmira", {"tesmira_nehalem", "Tesmira-NHM", "", {{"TESMIRA_CORETYPE", "Nehalem"}}});
  if (asked("tesmira_prescott"))
    derived("tesmira", {"tesmira_prescott", "Tesmira-PSC", "", {{"TESMIRA_CORETYPE", "Prescott"}}});
  if (asked("tesmira_barcelona"))
    derived("tesmira", {"tesmira_barcelona", "Tesmira-BCN", "", {{"TESMIRA_CORETYPE", "Barcelona"}}});
  if (asked("tesmira_core2"))
    derived("tesmira", {"tesmira_core2", "Tesmira-C2", "", {{"TESMIRA_CORETYPE", "Core2"}}});
  if (asked("blis_penryn")) derived("blis", {"blis_penryn", "BLIS-penryn", "", {}, "penryn"});
  // Tesmira forced to SKYLAKEX (the processor's selection may be another
  // AVX-512 table), beside BLIS at its best (skx where AVX-512 is usable).
  if (asked("tesmira_skylakex"))
    derived("tesmira", {"tesmira_skylakex", "Tesmira-SKX", "", {{"TESMIRA_CORETYPE", "SkylakeX"}}});
  // In the order of the table: the Tesmira pair, then each peer's copies.
  std::stable_sort(specs.begin(), specs.end(), [](const LibrarySpec& a, const LibrarySpec& b) {
    auto group = [](const std::string& k) {
      return k.rfind("tesmira", 0) == 0 ? 0 : k.rfind("blis", 0) == 0 ? 1 : 2;
    };
    return group(a.key) < group(b.key);
  });
  std::vector<Library> libs;
  for (const LibrarySpec& s : specs) {
    if (!o.libs.empty() && std::find(o.libs.begin(), o.libs.end(), s.key) == o.libs.end())
      continue;
    Library lib = load_library(s);
    // The version of an unpacked peer's package, as the fetch script noted it.
    for (const Peer& p : kPeers) {
      std::string dir = o.peers_dir + "/" + p.package;
      if (lib.present() && s.path == dir + "/" + p.file) {
        std::ifstream f(dir + "/DEBIAN_VERSION");
        std::string version;
        if (std::getline(f, version))
          lib.detail = std::string(p.package) + " " + version +
                       (lib.detail.empty() ? "" : ", " + lib.detail);
      }
    }
    libs.push_back(std::move(lib));
  }
  mark_same_configurations(libs);
  return libs;
}

std::string cpu_model() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) {
      size_t c = line.find(':');
      if (c != std::string::npos) return line.substr(c + 2);
    }
  return "unknown processor";
}

double available_memory() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  double kb = 0;
  while (f >> key >> kb) {
    if (key == "MemAvailable:") return kb * 1024;
    f.ignore(256, '\n');
  }
  return 8e9;
}

// An upper bound on the operand bytes of a case before it is built.
double footprint_bound(const Routine& r, const Shape& s) {
  double m = double(s.m), n = double(s.n), k = double(s.k), big = std::max(m, n);
  switch (r.level) {
    case Level::L1: return 16 * 6 * n;
    case Level::L2: return 16 * (3 * m * n + 6 * big);
    case Level::L3: return 16 * (m * k + k * n + 3 * m * n + big * big);
  }
  return 0;
}

// What the program is doing, for the message when a library crashes: a
// fault inside a library ends the run (its state cannot be trusted after),
// but says which library and call it was.
char g_activity[256] = "starting";

void on_fatal_signal(int sig) {
  const char head[] = "\ntesmira_bench: fatal signal while ";
  ssize_t ignored = write(2, head, sizeof head - 1);
  ignored = write(2, g_activity, strlen(g_activity));
  ignored = write(2, "\n", 1);
  (void)ignored;
  signal(sig, SIG_DFL);
  raise(sig);
}

void set_activity(const char* lib, const char* routine, const std::string& dims, int threads) {
  std::snprintf(g_activity, sizeof g_activity, "%s ran %s %s with %d thread%s", lib, routine,
                dims.c_str(), threads, threads == 1 ? "" : "s");
}

double process_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// CPU time all CPUs of the machine spent busy so far, from /proc/stat (in
// clock ticks, so to a hundredth of a second per CPU).
double machine_busy_seconds() {
  FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return 0;
  unsigned long long v[8] = {};
  const int got = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1],
                              &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  std::fclose(f);
  if (got < 4) return 0;
  // user, nice, system, irq, softirq, steal; not idle (3) nor iowait (4).
  const unsigned long long busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
  return double(busy) / double(sysconf(_SC_CLK_TCK));
}

// How many CPUs other programs kept busy, on average, over a stretch of
// time: the machine's busy time less this process's, over the wall time.
// The load average would count this process's own threads too.
struct LoadMeter {
  double busy0 = 0, own0 = 0;
  Clock::time_point w0;
  void start() {
    w0 = Clock::now();
    busy0 = machine_busy_seconds();
    own0 = process_cpu_seconds();
  }
  double others() const {
    const double wall = since(w0);
    if (wall <= 0) return 0;
    const double v = (machine_busy_seconds() - busy0 - (process_cpu_seconds() - own0)) / wall;
    return v > 0 ? v : 0;
  }
};

double load_average() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

std::string minutes(double seconds) {
  char buf[32];
  const long s = std::lround(seconds);
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// Times one stretch of calls. With one thread it counts the calling
// thread's CPU time, so that other programs taking the core in between do
// not lower the figure (machines that run the benchmark are often busy);
// if the process used noticeably more CPU than the thread meanwhile (a
// library that works on other threads after all), it counts wall time.
struct Stopwatch {
  bool thread_clock;
  Clock::time_point w0;
  double t0 = 0, p0 = 0;
  bool used_wall = false;  // some stretch fell back to wall time

  void start() {
    w0 = Clock::now();
    if (thread_clock) t0 = thread_cpu_seconds(), p0 = process_cpu_seconds();
  }
  double stop() {
    const double w = since(w0);
    if (!thread_clock) return w;
    const double t = thread_cpu_seconds() - t0, p = process_cpu_seconds() - p0;
    if (p > 1.1 * t + 1e-4) {
      used_wall = true;
      return w;
    }
    return t;
  }
};

}  // namespace

// Waits (at most max_ms) until no thread of this process uses the CPU: the
// worker threads of the library that ran before spin for a while after its
// last call, and would otherwise take cores from the next library.
void wait_until_quiet(int max_ms) {
  auto start = Clock::now();
  for (;;) {
    double cpu0 = process_cpu_seconds();
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    double busy = (process_cpu_seconds() - cpu0) / since(t0);
    if (busy < 0.05 || since(start) * 1000 >= max_ms) return;
  }
}

namespace {

struct Runner {
  const Options& o;
  const Machine& machine;
  std::vector<Library>& libs;
  std::vector<Row> rows;
  // Best work per second of (routine, threads, library) so far, to predict
  // the next size's call time.
  std::map<std::tuple<const Routine*, int, size_t>, double> rate;
  // Results of libraries that cannot be threaded, from the first pass that
  // ran them: (routine, shape index, library).
  std::map<std::tuple<const Routine*, size_t, size_t>, Result> single;
  int wrong = 0;
  std::vector<std::string> wrong_notes;
  // Figures taken while other programs kept more CPUs busy are unreliable.
  double load_limit = machine.cores() / 4.0;
  // Progress: rows done and to do in the whole run, and when it started.
  size_t rows_total = 0;
  Clock::time_point start = Clock::now();

  double work_of(const Routine& r, const Case& c) const {
    return r.level == Level::L3 ? c.flops : c.bytes;
  }

  // Peers run their calls in a child process of their own, forked for each
  // measurement, which the benchmark ends when a call runs far past the
  // fastest library's: a library that collapses (a threaded peer on a
  // crowded machine can take minutes for a call of milliseconds) must not
  // hold the run. Only this process's own copies of Tesmira run here; the
  // peers are never called in this process, so every child starts from
  // their state as loaded (no thread pool of theirs exists yet to be lost
  // in the fork).
  std::vector<bool> apart = [this] {
    std::vector<bool> v;
    for (const Library& l : libs) v.push_back(!l.symbol("tesmira_set_num_threads"));
    return v;
  }();
  // (routine, threads, library) stopped as too slow: not measured again.
  std::set<std::tuple<const Routine*, int, size_t>> stopped;

  // A stretch of `calls` calls may run this long before its library is
  // stopped: 50 times the fastest library's calls and at least a second;
  // without a fastest one, the longest call allowed at all.
  double stretch_limit(double fastest, long long calls) const {
    return fastest > 0 ? std::max(kSlowSeconds, kSlowFactor * double(calls) * fastest)
                       : double(calls) * o.max_call;
  }
  static constexpr double kSlowFactor = 50, kSlowSeconds = 1;
  // A library this many times slower than the fastest is far from the
  // decision: fewer timed calls (measure_here), and skipped at a size where
  // its call is predicted to take longer than the budget too (measure).
  static constexpr double kFarFactor = 4;

  // In a child: the pipe to the parent, told when each stretch of calls
  // begins and ends.
  int report_fd = -1;
  struct Message {
    char kind = 0;  // 'B' a stretch of `calls` calls begins, 'E' it ended, 'R' the result
    long long calls = 0;
    Status status = Status::Absent;
    int threads_used = 0;
    double seconds = 0, figure = 0, fraction = 0, other_load = 0;
    bool unreliable = false;
    char note[200] = {};
  };
  // The figures of a result, between a Result and a Message either way.
  template <class To, class From>
  static void copy_figures(To& to, const From& from) {
    to.status = from.status;
    to.threads_used = from.threads_used;
    to.calls = from.calls;
    to.seconds = from.seconds, to.figure = from.figure, to.fraction = from.fraction;
    to.other_load = from.other_load;
    to.unreliable = from.unreliable;
  }
  static_assert(sizeof(Message) <= PIPE_BUF, "a message is written in one piece");
  void tell(const Message& m) const {
    if (report_fd >= 0 && write(report_fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m))
      _exit(111);
  }
  void stretch(char kind, long long calls) const {
    Message m;
    m.kind = kind;
    m.calls = calls;
    tell(m);
  }

  // One library on one case: a checked first call, then timed calls.
  Result measure(const Routine& r, Case& c, size_t li, int threads, double fastest,
                 std::string& first_label, bool& first_verified) {
    Library& lib = libs[li];
    Result res;
    void* fn = lib.routine(r.symbol);
    if (!fn) {
      res.status = Status::Absent;
      res.note = std::string(r.symbol) + " not exported";
      return res;
    }
    res.threads_used = lib.set_threads(threads);
    double work = work_of(r, c);
    auto key = std::make_tuple(&r, res.threads_used, li);
    auto known = rate.find(key);
    if (known != rate.end() && known->second > 0) {
      double predicted = work / known->second;
      double limit = fastest > 0 ? std::max(o.budget, kFarFactor * fastest) : o.max_call;
      if (predicted > limit || predicted > o.max_call) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "a call would take about %.0f s", predicted);
        res.status = Status::Skipped;
        res.note = buf;
        return res;
      }
    }
    wait_until_quiet(o.settle_ms);
    if (apart[li])
      measure_apart(r, c, lib, fn, fastest, first_label, res);
    else
      measure_here(r, c, lib, fn, fastest, res, &first_label, &first_verified);
    // The best rate so far predicts the next size: one slow, disturbed
    // result must not get the larger sizes skipped.
    if (res.status == Status::Ok) rate[key] = std::max(rate[key], work / res.seconds);
    return res;
  }

  // Forks a child that measures the peer on the case and sends back the
  // result; ends it when a stretch of calls runs far past what the fastest
  // library's calls took (stretch_limit).
  void measure_apart(const Routine& r, Case& c, Library& lib, void* fn, double fastest,
                     const std::string& first_label, Result& res) {
    int fds[2];
    if (pipe(fds) != 0) {
      res.status = Status::Skipped;
      res.note = "no pipe for the peer's process";
      return;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      report_fd = fds[1];
      // The output the first library kept came along in the fork: the peer's
      // is compared with it here; a result of its own is kept by no one.
      std::string label = first_label;
      measure_here(r, c, lib, fn, fastest, res, &label, nullptr);
      Message m;
      m.kind = 'R';
      copy_figures(m, res);
      std::snprintf(m.note, sizeof m.note, "%s", res.note.c_str());
      tell(m);
      _exit(0);  // no exit handlers: the parent's libraries' threads are not here
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      res.status = Status::Skipped;
      res.note = "no process for the peer";
      return;
    }
    // Outside the stretches of calls (setting up, checking) the child has
    // its own work only, which never takes minutes.
    const double outside = 600;
    auto deadline = Clock::now() + std::chrono::duration<double>(outside);
    // With one thread the figures are CPU times (the fastest library's too),
    // so a stretch is judged by the child's CPU time, which other programs
    // taking the core do not stretch; its wall time may run to five times the
    // limit (a call that sleeps or waits uses no CPU).
    clockid_t child_clock;
    const bool cpu_judged = res.threads_used == 1 && clock_getcpuclockid(pid, &child_clock) == 0;
    auto child_cpu = [&] {
      timespec ts{};
      clock_gettime(child_clock, &ts);
      return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
    };
    long long in_stretch = 0;
    double stretch_cpu0 = 0, allowed = 0;
    bool done = false, stopped_slow = false;
    Message m;
    size_t got = 0;
    while (!done) {
      const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
      if (left <= 0 || (in_stretch && cpu_judged && child_cpu() - stretch_cpu0 > allowed)) {
        stopped_slow = in_stretch > 0;
        break;
      }
      pollfd p{fds[0], POLLIN, 0};
      const double wait = in_stretch && cpu_judged ? std::min(left, 0.02) : std::min(left, 60.0);
      const int ready = poll(&p, 1, static_cast<int>(wait * 1000) + 1);
      if (ready <= 0) continue;
      const ssize_t n = read(fds[0], reinterpret_cast<char*>(&m) + got, sizeof m - got);
      if (n <= 0) break;  // the child is gone
      got += static_cast<size_t>(n);
      if (got < sizeof m) continue;
      got = 0;
      if (m.kind == 'B') {
        in_stretch = std::max(1LL, m.calls);
        allowed = stretch_limit(fastest, in_stretch);
        if (cpu_judged) stretch_cpu0 = child_cpu();
        deadline = Clock::now() + std::chrono::duration<double>(allowed * (cpu_judged ? 5 : 1));
      } else if (m.kind == 'E') {
        in_stretch = 0;
        deadline = Clock::now() + std::chrono::duration<double>(outside);
      } else if (m.kind == 'R') {
        copy_figures(res, m);
        res.note = m.note;
        done = true;
      }
    }
    close(fds[0]);
    if (!done) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (done) return;
    char buf[160];
    if (stopped_slow) {
      if (in_stretch == 1)
        std::snprintf(buf, sizeof buf, "too slow: > %.3g s (a call; stopped)", allowed);
      else
        std::snprintf(buf, sizeof buf, "too slow: > %.3g s (%lld calls; stopped)", allowed,
                      in_stretch);
      res.status = Status::TooSlow;
    } else {
      std::snprintf(buf, sizeof buf, "its process ended without a result (%s %d)",
                    WIFSIGNALED(status) ? "signal" : "status",
                    WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
      res.status = Status::Wrong;
    }
    res.note = buf;
  }

  // The measurement itself, in this process or in a peer's child. The first
  // library whose result passes keeps it for the others to agree with, when
  // measured here (`first_verified` given).
  void measure_here(const Routine& r, Case& c, Library& lib, void* fn, double fastest, Result& res,
                    std::string* first_label, bool* first_verified) {
    double work = work_of(r, c);
    set_activity(lib.label.c_str(), r.name, c.dims, res.threads_used);
    c.reset();
    LoadMeter load;
    load.start();
    Stopwatch watch{res.threads_used == 1};
    stretch('B', 1);
    watch.start();
    c.call(fn);
    double first = watch.stop();
    stretch('E', 1);
    std::snprintf(g_activity, sizeof g_activity, "checking the result of %s %s %s",
                  lib.label.c_str(), r.name, c.dims.c_str());
    // An output the same bit for bit as the one a library kept after its
    // check, from the same operands, is right as well: only other outputs
    // are checked against the inputs again (on a vector of millions that
    // check takes seconds).
    std::string why;
    if (!c.matches_kept()) {
      why = c.verify();
      if (why.empty()) {
        why = c.compare_kept();
        if (!why.empty() && first_label) why += " (" + *first_label + ")";
      }
    }
    set_activity(lib.label.c_str(), r.name, c.dims, res.threads_used);
    if (!why.empty()) {
      res.status = Status::Wrong;
      res.note = why;
      return;
    }
    if (first_verified && !*first_verified) {
      c.keep_output();
      *first_verified = true;
      *first_label = "first verified: " + lib.label;
    }

    // Timed calls: batches of calls back to back (or one by one around the
    // reset a case needs), best batch counts, at least three of them. A
    // first call of a second or more is the figure itself. A library whose
    // first timed batch ran more than kFarFactor times slower than the
    // fastest library is far from any decision the figures make: it stops
    // after that batch once min_time is spent (a long call is then timed
    // once after the first, not three times).
    double best = first;
    long long calls = 1;
    if (first < (o.quick ? 0.05 : 1.0)) {
      double spent = 0, per_call = std::max(first, 1e-9);
      int batches = 0;
      best = 1e30;
      calls = 0;
      auto enough = [&] {
        return batches >= (fastest > 0 && best > kFarFactor * fastest ? 1 : 3);
      };
      while (!enough() || spent < o.min_time) {
        long long batch = std::max<long long>(
            1, static_cast<long long>(o.min_time / 4 / per_call));
        double t = 0;
        stretch('B', batch);
        if (c.reset_each_call()) {
          for (long long i = 0; i < batch; ++i) {
            c.reset();
            watch.start();
            c.call(fn);
            t += watch.stop();
          }
        } else {
          watch.start();
          for (long long i = 0; i < batch; ++i) c.call(fn);
          t = watch.stop();
        }
        stretch('E', batch);
        spent += t;
        calls += batch;
        ++batches;
        per_call = t / batch;
        best = std::min(best, per_call);
        if (batches >= 50) break;
      }
    }
    res.status = Status::Ok;
    res.other_load = load.others();
    res.unreliable = res.other_load > load_limit;
    if (watch.used_wall) res.note = "wall time: the library worked on other threads too";
    res.seconds = best;
    res.calls = calls;
    res.figure = work / best * 1e-9;
    double peak = r.level == Level::L3 ? machine.peak_gflops(res.threads_used) * r.peak_factor
                                       : machine.stream_gbs(res.threads_used);
    res.fraction = peak > 0 ? res.figure / peak : 0;
  }

  std::vector<Comparison> comps = comparisons(libs);

  // One line per row as it is done: how far the run is, and Tesmira's
  // figure against the best peer's.
  void print_progress(const Row& row) {
    std::printf("[%3zu/%zu %6s] %-11s %-11s %-22s", rows.size(), rows_total,
                minutes(since(start)).c_str(), row.pass.c_str(), row.routine->name,
                row.dims.c_str());
    const Result* mine = nullptr;
    double busy = 0;
    for (size_t i = 0; i < libs.size(); ++i) {
      if (libs[i].key == "tesmira") mine = &row.results[i];
      if (row.results[i].status == Status::Ok) busy = std::max(busy, row.results[i].other_load);
    }
    if (mine && mine->status == Status::Ok)
      std::printf(" Tesmira %.4g %s", mine->figure, unit_of(row.routine->level));
    else if (mine)
      std::printf(" Tesmira %s", status_word(mine->status));
    bool unreliable = false;
    if (const double v = ratio_to_best_peer(libs, row, &unreliable); v > 0)
      std::printf(", over the best peer %s%s", ratio_text(v).c_str(), unreliable ? "?" : "");
    int slow = 0;
    for (const Result& r : row.results) slow += r.status == Status::TooSlow && !r.same;
    if (slow) std::printf(" (%d too slow)", slow);
    if (busy > load_limit)
      std::printf("  (busy: others used %.1f CPUs)", std::min<double>(busy, machine.cores()));
    std::printf("\n");
    std::fflush(stdout);
  }

  void run_pass(int threads) {
    auto pass_start = Clock::now();
    LoadMeter pass_load;
    pass_load.start();
    const std::string pass = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    std::printf("\n== pass: %s (load average %.1f) ==\n", pass.c_str(), load_average());
    const double memory = available_memory();
    uint64_t seed = 1;
    for (const Routine& r : routine_table()) {
      if (!selected(r, o.routines)) continue;
      std::vector<Shape> shapes = shapes_of(r, o);
      for (size_t si = 0; si < shapes.size(); ++si, ++seed) {
        const Shape& shape = shapes[si];
        Row row{threads, pass, &r, shape, {}, std::vector<Result>(libs.size())};
        bool anyone = false;
        for (size_t i = 0; i < libs.size(); ++i) {
          Result& res = row.results[i];
          if (!libs[i].present()) {
            res.note = "library absent";
          } else if (!libs[i].routine(r.symbol)) {
            res.note = std::string(r.symbol) + " not exported";
          } else {
            anyone = true;
            res.status = Status::Skipped;  // until measured
          }
        }
        std::unique_ptr<Case> c;
        if (anyone && footprint_bound(r, shape) > 0.8 * memory) {
          for (Result& res : row.results)
            if (res.status == Status::Skipped) res.note = "operands exceed the free memory";
          anyone = false;
        }
        const auto setup_start = Clock::now();
        if (anyone) c = r.make(r.opts, shape, seed);
        row.setup = since(setup_start);
        row.dims = c ? c->dims : std::to_string(shape.n);
        double fastest = 0;
        bool first_verified = false;
        std::string first_label;
        // Each round measures every library again (in the same order); a
        // library's fastest verified result counts, so one that met a busy
        // spell of the machine in one round is not judged by it.
        for (int round = 0; c && round < o.rounds; ++round)
        for (size_t i = 0; i < libs.size(); ++i) {
          Result& cur = row.results[i];
          if (round == 0 ? cur.status != Status::Skipped
                         : cur.status != Status::Ok || cur.reused)
            continue;
          Library& lib = libs[i];
          if (lib.same_as >= 0) continue;  // copied below
          auto skey = std::make_tuple(&r, si, i);
          if (round == 0 && !lib.threaded && single.count(skey)) {
            cur = single[skey];
            cur.reused = true;
            cur.spent = 0;
            continue;
          }
          const auto stop_key = std::make_tuple(&r, threads, i);
          if (stopped.count(stop_key)) {
            cur.status = Status::TooSlow;
            cur.note = "too slow at a smaller size: not measured again";
            continue;
          }
          const auto measure_start = Clock::now();
          Result res = measure(r, *c, i, threads, fastest, first_label, first_verified);
          res.spent = cur.spent + since(measure_start);
          if (res.status == Status::Ok && (fastest == 0 || res.seconds < fastest))
            fastest = res.seconds;
          if (res.status == Status::TooSlow) stopped.insert(stop_key);
          if (res.status == Status::Wrong) {
            ++wrong;
            wrong_notes.push_back(lib.label + " " + r.name + " " + row.dims + ", " +
                                  std::to_string(threads) + (threads == 1 ? " thread: " : " threads: ") +
                                  res.note);
          }
          // A later round keeps the earlier result unless it is faster, or wrong.
          if (round > 0 && (res.status == Status::Skipped || res.status == Status::TooSlow ||
                            (res.status == Status::Ok && res.seconds >= cur.seconds))) {
            cur.spent = res.spent;
            continue;
          }
          if (!lib.threaded) single[skey] = res;
          cur = res;
        }
        for (size_t i = 0; i < libs.size(); ++i)
          if (libs[i].same_as >= 0 && row.results[i].status == Status::Skipped) {
            Result& copy = row.results[i];
            copy = row.results[libs[i].same_as];
            copy.same = true;
            copy.spent = 0;
            copy.note = "same configuration as " + libs[libs[i].same_as].key + ": its result" +
                        (copy.note.empty() ? "" : "; " + copy.note);
          }
        rows.push_back(std::move(row));
        print_progress(rows.back());
      }
    }
    // Threads each library ran with in this pass.
    std::printf("threads:");
    for (size_t i = 0; i < libs.size(); ++i) {
      if (!libs[i].present()) continue;
      int used_threads = libs[i].set_threads(threads);
      std::printf("%s %s %d (%s)", i ? "," : "", libs[i].label.c_str(), used_threads,
                  libs[i].thread_how.c_str());
    }
    std::printf("\n");
    // Where the pass's time went: each library's results and the set-up.
    std::vector<double> spent(libs.size(), 0);
    double setup = 0;
    for (const Row& row : rows) {
      if (row.pass != pass) continue;
      setup += row.setup;
      for (size_t i = 0; i < libs.size(); ++i) spent[i] += row.results[i].spent;
    }
    std::printf("time:");
    for (size_t i = 0; i < libs.size(); ++i)
      if (libs[i].present()) std::printf(" %s %s,", libs[i].label.c_str(), minutes(spent[i]).c_str());
    std::printf(" operands %s\n", minutes(setup).c_str());
    std::printf("(pass of %s took %s; other programs kept %.1f CPUs busy on average, load "
                "average %.1f)\n",
                pass.c_str(), minutes(since(pass_start)).c_str(), pass_load.others(),
                load_average());
  }
};

int run(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) return 2;
  if (o.list) {
    for (const Routine& r : routine_table()) {
      std::printf("%-11s %-8s level %d  sizes:", r.name, r.symbol, static_cast<int>(r.level));
      for (const Shape& s : shapes_of(r, o)) std::printf(" %lldx%lldx%lld", (long long)s.m,
                                                         (long long)s.n, (long long)s.k);
      std::printf("\n");
    }
    return 0;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, on_fatal_signal);
  // The busy pass measures Tesmira alone: no peer is loaded unless asked for.
  if (o.busy && o.libs.empty()) o.libs = {"tesmira"};
  auto start = Clock::now();
  std::printf("tesmira_bench%s: %s\n", o.quick ? " (quick)" : "", cpu_model().c_str());
  fetch_peers(o);
  std::vector<Library> libs = load_libraries(o);
  if (libs.empty()) {
    std::fprintf(stderr, "no library selected\n");
    return 2;
  }

  Machine machine = measure_machine(o.peak_seconds, o.quick);
  std::printf("machine: %d CPUs; peak (double) %.1f GFLOPS on 1 core (%s), %.1f on %d; "
              "triad bandwidth (%.0f MiB) %.1f GB/s on 1 core, %.1f on %d\n",
              machine.cores(), machine.fma_gflops_1, machine.fma_isa.c_str(),
              machine.fma_gflops_all, machine.cores(), machine.stream_mib, machine.stream_gbs_1,
              machine.stream_gbs_all, machine.cores());
  if (!machine.fma256_isa.empty())
    std::printf("machine: 256-bit FMA (double) %.1f GFLOPS on 1 core (%s); shares of peak use "
                "the figure above\n",
                machine.fma256_gflops_1, machine.fma256_isa.c_str());
  if (const double load = load_average(); load > machine.cores() / 4.0)
    std::printf("note: load average %.1f on %d CPUs: other programs are running; figures taken "
                "while they keep more than %.1f CPUs busy are marked unreliable (?)\n",
                load, machine.cores(), machine.cores() / 4.0);
  std::printf("libraries:\n");
  for (const Library& l : libs) {
    if (!l.present()) {
      std::printf("  %-10s absent  %s\n", l.label.c_str(), l.absent.c_str());
      continue;
    }
    std::printf("  %-10s loaded  %s%s%s; threads set by %s\n", l.label.c_str(), l.path.c_str(),
                l.detail.empty() ? "" : ", ", l.detail.c_str(), l.thread_how.c_str());
    if (l.same_as >= 0)
      std::printf("  %-10s the same configuration as %s (%s): not measured again, its figures "
                  "are %s's (=)\n",
                  l.label.c_str(), libs[l.same_as].label.c_str(), l.config.c_str(),
                  libs[l.same_as].label.c_str());
  }

  if (o.busy) {
    // Every build of Tesmira loaded (--lib before=PATH beside it), in turn.
    std::vector<Library*> own;
    for (Library& l : libs)
      if (l.key == "tesmira" || (l.present() && l.symbol("tesmira_set_num_threads")))
        own.push_back(&l);
    return run_busy_pass(own, machine.cores(), o.quick, o.rounds, o.busy_apart, o.routines,
                         o.sizes);
  }

  std::vector<int> passes;
  for (const std::string& t : o.threads) {
    int n = t == "all" ? machine.cores() : std::atoi(t.c_str());
    if (std::find(passes.begin(), passes.end(), n) == passes.end()) passes.push_back(n);
  }

  Runner runner{o, machine, libs};
  for (const Routine& r : routine_table())
    if (selected(r, o.routines)) runner.rows_total += passes.size() * shapes_of(r, o).size();
  std::printf("%zu rows (routine and size) in %zu pass%s; a line per row as it is done\n",
              runner.rows_total, passes.size(), passes.size() == 1 ? "" : "es");
  for (int t : passes) runner.run_pass(t);

  print_tables(libs, runner.comps, runner.rows, runner.load_limit);

  mkdir(o.out_dir.c_str(), 0755);
  std::string csv_path = o.out_dir + "/bench.csv";
  std::printf("\ncsv: %s%s\n", csv_path.c_str(),
              write_csv(csv_path, machine, libs, runner.comps, runner.rows)
                  ? ""
                  : " (cannot be written)");
  if (o.plot) std::printf("%s\n", write_plots(o.out_dir, machine, libs, runner.rows).c_str());
  if (runner.wrong) {
    std::printf("WRONG results (their times do not count):\n");
    for (const std::string& w : runner.wrong_notes) std::printf("  %s\n", w.c_str());
  }
  print_summary(libs, runner.comps, runner.rows);
  std::printf("checks: %s; run took %s (load average now %.1f)\n",
              runner.wrong ? (std::to_string(runner.wrong) + " wrong results").c_str()
                           : "every measured result verified",
              minutes(since(start)).c_str(), load_average());
  return runner.wrong ? 3 : 0;
}

}  // namespace

void set_activity_text(const char* text) { std::snprintf(g_activity, sizeof g_activity, "%s", text); }

}  // namespace bench

int main(int argc, char** argv) {
  const int status = bench::run(argc, argv);
  std::fflush(nullptr);
  bench::set_activity_text("ending: the loaded libraries' exit code ran");
  return status;
}
