#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {

const char* status_word(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Absent: return "absent";
    case Status::Skipped: return "skipped";
    case Status::Wrong: return "wrong";
  }
  return "?";
}

const char* unit_of(Level level) { return level == Level::L3 ? "GFLOPS" : "GB/s"; }

namespace {

// Quotes a CSV field when it needs it.
std::string csv(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string num(double v, const char* fmt = "%.6g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

double Comparison::ratio(const Row& row) const {
  const Result& a = row.results[num];
  double best = 0;
  for (size_t d : den)
    if (row.results[d].status == Status::Ok) best = std::max(best, row.results[d].figure);
  return a.status == Status::Ok && best > 0 ? a.figure / best : 0;
}

std::vector<Comparison> comparisons(const std::vector<Library>& libs) {
  auto index = [&](const char* key) {
    for (size_t i = 0; i < libs.size(); ++i)
      if (libs[i].key == key) return static_cast<long>(i);
    return -1L;
  };
  std::vector<Comparison> out;
  if (libs.empty()) return out;
  const long blis = index("blis"), best = index("blis_best"), hsw = index("blis_haswell"),
             mine_hsw = index("tesmira_haswell");
  std::vector<bool> done(libs.size(), false);
  done[0] = true;
  // The same-ISA pair is compared on its own, not against the first library.
  if (mine_hsw > 0) done[mine_hsw] = true;
  if (blis > 0 || best > 0) {
    Comparison c{libs[0].label + "/best BLIS", libs[0].key + "_over_best_blis", 0, {}};
    for (long i : {blis, best}) {
      if (i <= 0) continue;
      c.den.push_back(size_t(i));
      done[i] = true;
    }
    out.push_back(c);
  }
  if (mine_hsw > 0 && hsw > 0) {
    out.push_back({libs[mine_hsw].label + "/" + libs[hsw].label,
                   libs[mine_hsw].key + "_over_" + libs[hsw].key, size_t(mine_hsw),
                   {size_t(hsw)}});
    done[hsw] = true;
  }
  for (size_t i = 1; i < libs.size(); ++i)
    if (!done[i])
      out.push_back({libs[0].label + "/" + libs[i].label, libs[0].key + "_over_" + libs[i].key,
                     0, {i}});
  return out;
}

bool write_csv(const std::string& path, const Machine& m, const std::vector<Library>& libs,
               const std::vector<Comparison>& comps, const std::vector<Row>& rows) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::string extra;
  for (const Comparison& c : comps) extra += "," + c.key;
  std::fprintf(f,
               "pass_threads,routine,symbol,level,shape,m,n,k,dims,library,status,threads_used,"
               "calls,seconds_per_call,figure,unit,fraction_of_peak,%s_over_this,note%s\n",
               libs.empty() ? "first" : libs[0].key.c_str(), extra.c_str());
  const std::string no_ratios(comps.size(), ',');
  // The machine's own figures, as rows of the pseudo-library "machine".
  const int all = m.cores();
  struct MachineLine {
    const char* what;
    int threads;
    double figure;
    const char* unit;
    const std::string* note;
  } lines[] = {{"fma_peak_double", 1, m.fma_gflops_1, "GFLOPS", &m.fma_isa},
               {"fma_peak_double", all, m.fma_gflops_all, "GFLOPS", &m.fma_isa},
               {"fma256_peak_double", 1, m.fma256_gflops_1, "GFLOPS", &m.fma256_isa},
               {"stream_triad", 1, m.stream_gbs_1, "GB/s", nullptr},
               {"stream_triad", all, m.stream_gbs_all, "GB/s", nullptr}};
  for (const MachineLine& l : lines)
    std::fprintf(f, "%d,%s,,,,,,,,machine,ok,%d,,,%s,%s,1,,%s%s\n", l.threads, l.what,
                 l.threads, num(l.figure).c_str(), l.unit, csv(l.note ? *l.note : "").c_str(),
                 no_ratios.c_str());
  for (const Row& r : rows) {
    std::string ratios;
    for (const Comparison& c : comps) {
      const double v = c.ratio(r);
      ratios += "," + (v > 0 ? num(v, "%.4f") : std::string());
    }
    const Result& subject = r.results[0];
    for (size_t i = 0; i < libs.size(); ++i) {
      const Result& res = r.results[i];
      bool ok = res.status == Status::Ok;
      std::string ratio;
      if (ok && subject.status == Status::Ok && res.figure > 0)
        ratio = num(subject.figure / res.figure, "%.4f");
      std::fprintf(f, "%d,%s,%s,%d,%s,%lld,%lld,%lld,%s,%s,%s,%d,%s,%s,%s,%s,%s,%s,%s%s\n",
                   r.pass_threads, r.routine->name, r.routine->symbol,
                   static_cast<int>(r.routine->level), csv(r.shape.kind).c_str(),
                   static_cast<long long>(r.shape.m), static_cast<long long>(r.shape.n),
                   static_cast<long long>(r.shape.k), csv(r.dims).c_str(), libs[i].key.c_str(),
                   status_word(res.status), res.threads_used,
                   ok ? std::to_string(res.calls).c_str() : "",
                   ok ? num(res.seconds).c_str() : "", ok ? num(res.figure).c_str() : "",
                   unit_of(r.routine->level), ok ? num(res.fraction, "%.4f").c_str() : "",
                   ratio.c_str(), csv(res.note).c_str(), ratios.c_str());
    }
  }
  return std::fclose(f) == 0;
}

std::string write_plot(const std::string& dir, const Machine& m, const std::vector<Library>& libs,
                       const std::vector<Row>& rows) {
  // The routine to plot: dgemm_nn when it ran, else the first routine with
  // at least two square sizes.
  std::map<const Routine*, int> squares;
  for (const Row& r : rows)
    if (r.shape.kind == "square") squares[r.routine]++;
  const Routine* pick = nullptr;
  for (const Row& r : rows) {
    if (squares[r.routine] < 2) continue;
    if (!pick || std::string(r.routine->name) == "dgemm_nn") pick = r.routine;
  }
  if (!pick) return "plot: no routine ran at two or more square sizes";

  std::vector<int> passes;
  for (const Row& r : rows)
    if (r.routine == pick && (passes.empty() || passes.back() != r.pass_threads))
      passes.push_back(r.pass_threads);

  std::string stem = dir + "/" + pick->name;
  FILE* d = std::fopen((stem + ".dat").c_str(), "w");
  if (!d) return "plot: cannot write " + stem + ".dat";
  std::vector<std::vector<bool>> has(passes.size(), std::vector<bool>(libs.size(), false));
  for (size_t p = 0; p < passes.size(); ++p) {
    if (p) std::fprintf(d, "\n\n");
    std::fprintf(d, "# %d threads: n", passes[p]);
    for (const Library& l : libs) std::fprintf(d, " %s", l.key.c_str());
    std::fprintf(d, "\n");
    for (const Row& r : rows) {
      if (r.routine != pick || r.pass_threads != passes[p] || r.shape.kind != "square") continue;
      std::fprintf(d, "%lld", static_cast<long long>(r.shape.n));
      for (size_t i = 0; i < libs.size(); ++i) {
        if (r.results[i].status == Status::Ok) {
          std::fprintf(d, " %.6g", r.results[i].figure);
          has[p][i] = true;
        } else {
          std::fprintf(d, " ?");
        }
      }
      std::fprintf(d, "\n");
    }
  }
  std::fclose(d);

  const bool l3 = pick->level == Level::L3;
  FILE* g = std::fopen((stem + ".gp").c_str(), "w");
  if (!g) return "plot: cannot write " + stem + ".gp";
  std::fprintf(g, "set terminal pngcairo size %d,520 noenhanced font ',10'\n",
               static_cast<int>(640 * passes.size()));
  std::fprintf(g, "set output '%s.png'\n", stem.c_str());
  std::fprintf(g, "set datafile missing '?'\nset logscale x 2\nset grid\nset key bottom right\n");
  std::fprintf(g, "set xlabel 'n'\nset ylabel '%s'\nset yrange [0:*]\n", unit_of(pick->level));
  std::fprintf(g, "set multiplot layout 1,%d\n", static_cast<int>(passes.size()));
  for (size_t p = 0; p < passes.size(); ++p) {
    int t = passes[p];
    double peak = l3 ? m.peak_gflops(t) * pick->peak_factor : m.stream_gbs(t);
    std::string absent;
    for (size_t i = 0; i < libs.size(); ++i)
      if (!has[p][i]) absent += (absent.empty() ? "" : ", ") + libs[i].label;
    std::fprintf(g, "set title '%s, %d thread%s%s%s%s'\n", pick->name, t, t == 1 ? "" : "s",
                 absent.empty() ? "" : " (no figures: ", absent.c_str(), absent.empty() ? "" : ")");
    std::fprintf(g, "plot %g title '%s' with lines dashtype 2 lc rgb 'gray40'", peak,
                 l3 ? "FMA peak (measured)" : "triad bandwidth (measured)");
    for (size_t i = 0; i < libs.size(); ++i)
      if (has[p][i])
        std::fprintf(g, ", '%s.dat' index %d using 1:%d with linespoints lw 2 title '%s'",
                     stem.c_str(), static_cast<int>(p), static_cast<int>(i + 2),
                     (libs[i].label + (t > 1 && !libs[i].threaded ? " (1 thread)" : "")).c_str());
    std::fprintf(g, "\n");
  }
  std::fprintf(g, "unset multiplot\n");
  std::fclose(g);

  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
    return "plot: gnuplot not found (apt-get install gnuplot-nox); script left in " + stem + ".gp";
  std::string cmd = "gnuplot '" + stem + ".gp' 2>'" + stem + ".log'";
  if (std::system(cmd.c_str()) != 0)
    return "plot: gnuplot failed, see " + stem + ".log";
  return "plot: " + stem + ".png";
}

}  // namespace bench
