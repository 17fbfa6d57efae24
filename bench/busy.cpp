// The busy pass (--busy): how Tesmira's threaded calls fare when other
// programs take cores. For each case the same call is timed, back to back,
// on one thread, on all threads with the machine as it is ("free"), on all
// threads while one spinning process holds one core ("1 core busy"), and on
// all threads while two spinning processes hold each core of half of them
// ("half busy"). The spinners are this program's own children, pinned to
// their cores, started before and ended after each figure. Each figure is
// the median of several calls (a busy machine is uneven; the median is what
// a caller meets), printed with the load average just before it was taken,
// and with its ratios to the one-thread and the free time.
#include "busy.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double load_average() {
  double v = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &v) != 1) v = 0;
    std::fclose(f);
  }
  return v;
}

// The processors this program may run on, in order.
std::vector<int> own_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Spinning child processes, each pinned to one processor; ended with the
// object (and with this program, should it die first). Apart: the spinners
// are the children of a leader that starts a session of its own. Where the
// kernel shares the processors out by session (autogroup), the spinners of
// this program's own session take their time from this program's share, as
// busy threads of the program itself would; in a session of their own they
// compete as another program started elsewhere does.
class Spinners {
 public:
  Spinners(const std::vector<int>& cpus, bool apart) {
    if (cpus.empty()) return;
    if (!apart) {
      for (int c : cpus)
        if (const pid_t pid = fork(); pid == 0) spin_on(c);
        else if (pid > 0) pids_.push_back(pid);
    } else {
      // The leader waits for SIGTERM, then ends and reaps its spinners.
      sigset_t term, before;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      sigprocmask(SIG_BLOCK, &term, &before);
      if (const pid_t leader = fork(); leader == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setsid();
        for (int c : cpus)
          if (const pid_t pid = fork(); pid == 0) spin_on(c);
          else if (pid > 0) pids_.push_back(pid);
        int sig = 0;
        sigwait(&term, &sig);
        for (pid_t p : pids_) kill(p, SIGKILL);
        for (pid_t p : pids_) waitpid(p, nullptr, 0);
        _exit(0);
      } else if (leader > 0) {
        leader_ = leader;
      }
      sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    // Running before the first timed call.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ~Spinners() {
    if (leader_ > 0) {
      kill(leader_, SIGTERM);
      waitpid(leader_, nullptr, 0);
    }
    for (pid_t p : pids_) kill(p, SIGKILL);
    for (pid_t p : pids_) waitpid(p, nullptr, 0);
  }

 private:
  [[noreturn]] static void spin_on(int c) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(c, &one);
    sched_setaffinity(0, sizeof one, &one);
    unsigned long x = 1;
    for (;;) {
      x = x * 3 + 1;
      __asm__ volatile("" : "+r"(x));
    }
  }
  std::vector<pid_t> pids_;
  pid_t leader_ = 0;  // the leader of the spinners' own session
};

using dgemm_fn = void (*)(const char*, const char*, const int*, const int*, const int*,
                          const double*, const double*, const int*, const double*, const int*,
                          const double*, double*, const int*);
using dsyrk_fn = void (*)(const char*, const char*, const int*, const int*, const double*,
                          const double*, const int*, const double*, double*, const int*);
using dtrsm_fn = void (*)(const char*, const char*, const char*, const char*, const int*,
                          const int*, const double*, const double*, const int*, double*,
                          const int*);
using dgetrf_fn = void (*)(const int*, const int*, double*, const int*, int*, int*);
using dpotrf_fn = void (*)(const char*, const int*, double*, const int*, int*);

// One routine at one order n: operands, a reset of the output, one call.
struct BusyCase {
  std::string name;
  int n;
  void* fn;
  std::vector<double> a, b, c, c0;
  std::vector<int> ipiv;

  BusyCase(std::string routine, int order, void* f) : name(std::move(routine)), n(order), fn(f) {
    const std::size_t nn = std::size_t(n) * std::size_t(n);
    std::mt19937_64 gen(std::uint64_t(n) * 7 + name.size());
    std::uniform_real_distribution<double> u(-1, 1);
    a.resize(nn);
    for (double& x : a) x = u(gen);
    if (name == "dgemm") {
      b.resize(nn);
      for (double& x : b) x = u(gen);
    }
    c0.resize(nn);
    if (name == "dpotrf") {
      // Symmetric and diagonally dominant.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
          const double v = u(gen);
          c0[i + std::size_t(j) * n] = c0[j + std::size_t(i) * n] = v;
        }
      for (int i = 0; i < n; ++i) c0[i + std::size_t(i) * n] += n;
    } else if (name == "dtrsm") {
      for (int i = 0; i < n; ++i) a[i + std::size_t(i) * n] = n;  // well conditioned
      for (double& x : c0) x = u(gen);
    } else {
      for (double& x : c0) x = u(gen);
      if (name == "dgetrf")
        for (int i = 0; i < n; ++i) c0[i + std::size_t(i) * n] += 2;
    }
    c = c0;
    ipiv.resize(std::size_t(n));
  }
  void reset() { std::copy(c0.begin(), c0.end(), c.begin()); }
  void call() {
    const double one = 1, zero = 0;
    int info = 0;
    if (name == "dgemm")
      reinterpret_cast<dgemm_fn>(fn)("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n,
                                     &zero, c.data(), &n);
    else if (name == "dsyrk")
      reinterpret_cast<dsyrk_fn>(fn)("U", "N", &n, &n, &one, a.data(), &n, &zero, c.data(), &n);
    else if (name == "dtrsm")
      reinterpret_cast<dtrsm_fn>(fn)("L", "L", "N", "N", &n, &n, &one, a.data(), &n, c.data(),
                                     &n);
    else if (name == "dgetrf")
      reinterpret_cast<dgetrf_fn>(fn)(&n, &n, c.data(), &n, ipiv.data(), &info);
    else
      reinterpret_cast<dpotrf_fn>(fn)("L", &n, c.data(), &n, &info);
  }
};

struct Figure {
  double seconds = 0;
  double load = 0;
};

// The median of several calls: at least three, until about `budget`
// seconds have gone, at most fifteen; the output is put back before each.
Figure time_calls(BusyCase& k, double budget) {
  Figure f;
  f.load = load_average();
  std::vector<double> t;
  double spent = 0;
  while (t.size() < 3 || (spent < budget && t.size() < 15)) {
    k.reset();
    const auto t0 = Clock::now();
    k.call();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    t.push_back(s);
    spent += s;
  }
  std::sort(t.begin(), t.end());
  f.seconds = t[t.size() / 2];
  return f;
}

// Largest relative difference of two outputs, over the part a routine
// writes (the stored triangle for dsyrk and dpotrf).
double difference(const BusyCase& k, const std::vector<double>& want) {
  double worst = 0, scale = 0;
  for (int j = 0; j < k.n; ++j)
    for (int i = 0; i < k.n; ++i) {
      if ((k.name == "dsyrk" && i > j) || (k.name == "dpotrf" && i < j)) continue;
      const std::size_t at = i + std::size_t(j) * k.n;
      worst = std::max(worst, std::fabs(k.c[at] - want[at]));
      scale = std::max(scale, std::fabs(want[at]));
    }
  return scale > 0 ? worst / scale : worst;
}

}  // namespace

int run_busy_pass(const std::vector<Library*>& libs, int threads, bool quick, int rounds,
                  bool apart, const std::vector<std::string>& routines,
                  const std::vector<int64_t>& sizes) {
  std::vector<Library*> present;
  for (Library* l : libs) {
    if (l->present()) present.push_back(l);
    else std::printf("busy pass: %s is absent\n", l->label.c_str());
  }
  if (present.empty()) return 2;
  const std::vector<int> cpus = own_cpus();
  if (cpus.size() < 2) {
    std::printf("busy pass: needs two processors or more\n");
    return 2;
  }
  if (rounds < 1) rounds = 1;
  // One core: the last one this program may use; half the cores: the first
  // half, two spinners on each.
  const std::vector<int> one_core = {cpus.back()};
  std::vector<int> half;
  for (std::size_t i = 0; i < cpus.size() / 2; ++i) half.insert(half.end(), 2, cpus[i]);

  struct Sweep {
    const char* name;
    const char* symbol;
    std::vector<int> sizes;
  };
  std::vector<Sweep> sweeps =
      quick ? std::vector<Sweep>{{"dgemm", "dgemm_", {64, 200}},
                                 {"dsyrk", "dsyrk_", {150}},
                                 {"dtrsm", "dtrsm_", {150}},
                                 {"dgetrf", "dgetrf_", {200}},
                                 {"dpotrf", "dpotrf_", {200}}}
            : std::vector<Sweep>{{"dgemm", "dgemm_", {128, 256, 512, 1000, 2000, 4000}},
                                 {"dsyrk", "dsyrk_", {500, 1000, 2000, 4000}},
                                 {"dtrsm", "dtrsm_", {500, 1000, 2000, 4000}},
                                 {"dgetrf", "dgetrf_", {500, 1000, 2000, 4000}},
                                 {"dpotrf", "dpotrf_", {500, 1000, 2000, 4000}}};
  // A selection: routines named by a prefix (dgemm, dpo) or by a name that
  // starts with theirs (dgemm_nn), and the sizes given.
  if (!routines.empty())
    sweeps.erase(std::remove_if(sweeps.begin(), sweeps.end(),
                                [&](const Sweep& s) {
                                  const std::string name = s.name;
                                  for (const std::string& r : routines)
                                    if (name.rfind(r, 0) == 0 || r.rfind(name, 0) == 0)
                                      return false;
                                  return true;
                                }),
                 sweeps.end());
  if (!sizes.empty())
    for (Sweep& s : sweeps) s.sizes.assign(sizes.begin(), sizes.end());
  const double budget = quick ? 0.02 : 0.5;

  std::string labels;
  for (const Library* l : present) labels += (labels.empty() ? "" : ", ") + l->label;
  std::printf("\n== busy pass: %s, %d threads against 1; spinners: one on CPU %d (1 core busy), "
              "two on each of CPUs %d-%d (half busy)",
              labels.c_str(), threads, one_core[0], cpus.front(), cpus[cpus.size() / 2 - 1]);
  if (apart) std::printf(", in a session of their own");
  if (rounds > 1 || present.size() > 1)
    std::printf("; %d round%s, the libraries in turn within each", rounds, rounds == 1 ? "" : "s");
  std::printf(" ==\n");
  std::printf("times in ms (load average before the figure); ratios: to the one-thread time "
              "and, for 1 core busy, to the free time; goal at most 1.5\n");
  std::printf("%-7s %5s %-12s %-15s %-15s %-15s %-15s  %8s %8s %8s %10s\n", "routine", "n",
              "library", "1 thread", "free", "1 core busy", "half busy", "free/1", "busy1/1",
              "half/1", "busy1/free");
  // Per library: lines over the goal and lines in all.
  std::vector<int> over(present.size(), 0);
  int lines = 0, wrong = 0;
  for (const Sweep& s : sweeps) {
    for (int n : s.sizes) {
      for (int round = 0; round < rounds; ++round) {
        ++lines;
        for (std::size_t li = 0; li < present.size(); ++li) {
          Library& lib = *present[li];
          void* fn = lib.symbol(s.symbol);
          if (!fn) {
            std::printf("%-7s %5d %-12s not exported\n", s.name, n, lib.label.c_str());
            continue;
          }
          char doing[128];
          std::snprintf(doing, sizeof doing, "the busy pass ran %s n = %d on %s", s.name, n,
                        lib.label.c_str());
          set_activity_text(doing);
          // The workers of the library before may still spin.
          wait_until_quiet(1000);
          BusyCase k(s.name, n, fn);
          lib.set_threads(1);
          const Figure one = time_calls(k, budget);
          const std::vector<double> want = k.c;
          lib.set_threads(threads);
          Figure fig[3];
          double diff = 0;
          for (int pass = 0; pass < 3; ++pass) {
            Spinners spin(pass == 0 ? std::vector<int>{} : pass == 1 ? one_core : half, apart);
            fig[pass] = time_calls(k, budget);
            diff = std::max(diff, difference(k, want));
          }
          const bool right = diff < 1e-9;
          wrong += right ? 0 : 1;
          auto cell = [](const Figure& f) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3g (%.0f)", f.seconds * 1e3, f.load);
            return std::string(buf);
          };
          const double r1 = fig[1].seconds / one.seconds, r2 = fig[2].seconds / one.seconds;
          const double rf = fig[1].seconds / fig[0].seconds;
          const bool too_slow = r1 > 1.5 || r2 > 1.5 || rf > 1.5;
          over[li] += too_slow ? 1 : 0;
          std::printf("%-7s %5d %-12s %-15s %-15s %-15s %-15s  %8.2f %8.2f %8.2f %10.2f%s%s\n",
                      s.name, n, lib.label.c_str(), cell(one).c_str(), cell(fig[0]).c_str(),
                      cell(fig[1]).c_str(), cell(fig[2]).c_str(), fig[0].seconds / one.seconds,
                      r1, r2, rf, too_slow ? "  over" : "",
                      right ? "" : "  WRONG (threaded result differs from the one-thread one)");
          std::fflush(stdout);
          lib.set_threads(threads);
        }
      }
    }
  }
  set_activity_text("the busy pass had ended");
  for (std::size_t li = 0; li < present.size(); ++li)
    std::printf("busy pass: %s: %d line%s of %d over the 1.5 goal\n", present[li]->label.c_str(),
                over[li], over[li] == 1 ? "" : "s", lines);
  std::printf("busy pass: %s\n", wrong ? "results WRONG"
                                          : "every threaded result agrees with the one-thread one");
  return wrong ? 3 : 0;
}

}  // namespace bench
