/*
 * Turns the benchmark's measured rows into a terminal table, a summary of ratios, a CSV file and
 * gnuplot charts. Throughout, a row's results are indexed like the list of libraries, so position
 * i in one belongs to position i in the other. The comparisons are derived once from that list,
 * and the tables, the summary and the CSV evaluate them row by row. A ratio of 0 stands for "no
 * ratio", which is why callers test for a positive value before printing or collecting it. Passes
 * and families appear in the order in which the rows first mention them.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace bench {

// The words of the CSV's status column; the printed tables have their own in cell_text. With no
// default case, a compiler that checks enum coverage can point out a status added later, and a
// value outside the enum falls through to "?".
const char* status_word(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Absent: return "absent";
    case Status::Skipped: return "skipped";
    case Status::Wrong: return "wrong";
    case Status::TooSlow: return "too slow";
  }
  return "?";
}

const char* unit_of(Level level) { return level == Level::L3 ? "GFLOPS" : "GB/s"; }

// Two decimals up to and including 100 ("100.00"), beyond that only "> 100x", which keeps the text
// short enough for the fixed-width columns.
std::string ratio_text(double v) {
  if (v > 100) return "> 100x";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

namespace {

// Quotes a CSV field when it needs it.
std::string csv(const std::string& s) {
  // A comma, a quote or a newline would break the record apart, so such a field is wrapped in
  // quotes and each quote inside is doubled: 6" x 4 becomes 6" x 4 unless it is quoted, hence "6""
  // x 4" in the file.
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// The format must take exactly one double. The text is returned by value, so a c_str() taken from
// it inside a printf argument list lives until that call has returned.
std::string num(double v, const char* fmt = "%.6g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// The numerator's figure over the highest figure among the denominators that are Ok. With
// denominators at 40 and 50 and a numerator at 60 the result is 60 / 50 = 1.2; if the 50 is not
// Ok, it is 60 / 40 = 1.5. Returns 0 when the numerator is not Ok or no denominator has a positive
// figure, so there is no division by zero.
double Comparison::ratio(const Row& row) const {
  const Result& a = row.results[num];
  double best = 0;
  for (size_t d : den)
    if (row.results[d].status == Status::Ok) best = std::max(best, row.results[d].figure);
  return a.status == Status::Ok && best > 0 ? a.figure / best : 0;
}

// Builds the list in three steps: the first library against the better of the two BLIS entries,
// the same-ISA pairs, then the first library against whatever is left. For the keys tesmira,
// tesmira_zen, blis, blis_zen3 (blis_arch zen3 on the last alone) and x, this gives
// tesmira_over_best_blis, tesmira_zen_over_blis_zen3 and tesmira_over_x.
std::vector<Comparison> comparisons(const std::vector<Library>& libs) {
  auto index = [&](const char* key) {
    for (size_t i = 0; i < libs.size(); ++i)
      if (libs[i].key == key) return static_cast<long>(i);
    // Signed, because 0 is a valid position. The callers test for > 0, which rules out both a
    // missing key and the first library, which must not be compared with itself.
    return -1L;
  };
  std::vector<Comparison> out;
  if (libs.empty()) return out;
  const long blis = index("blis"), best = index("blis_best");
  // The same-ISA pairs: Tesmira forced to a target, BLIS forced to the
  // sub-configuration of the same instruction set (BLIS at its best, where
  // that is the one).
  struct Pair {
    const char* mine;
    const char* arch;
  };
  const Pair pairs[] = {{"tesmira_zen", "zen3"}, {"tesmira_haswell", "haswell"}};
  // Marks the libraries that need no plain comparison against the first one, either because
  // another comparison covers them or because they are the first one. The final loop adds a
  // comparison for each entry still false.
  std::vector<bool> done(libs.size(), false);
  done[0] = true;
  // Each pair is compared on its own, not against the first library.
  for (const Pair& p : pairs)
    if (const long i = index(p.mine); i > 0) done[i] = true;
  if (blis > 0 || best > 0) {
    Comparison c{libs[0].label + "/best BLIS", libs[0].key + "_over_best_blis", 0, {}};
    for (long i : {blis, best}) {
      if (i <= 0) continue;
      // One or two denominators end up here, and Comparison::ratio picks the faster one anew for
      // each row, so the label's "best BLIS" can be a different library from one size to the next.
      c.den.push_back(size_t(i));
      done[i] = true;
    }
    out.push_back(c);
  }
  for (const Pair& p : pairs) {
    // The peer is the first library after position 0 whose key starts with "blis" and whose
    // blis_arch is the wanted one. That may be an entry already used as a denominator above; it
    // then serves in both comparisons.
    long mine = index(p.mine), peer = -1;
    for (size_t i = 1; i < libs.size() && peer < 0; ++i)
      if (libs[i].key.rfind("blis", 0) == 0 && libs[i].blis_arch == p.arch) peer = long(i);
    // Without a peer the pair is dropped altogether: its forced Tesmira entry was marked done
    // before, so it does not come back as a comparison against the first library either.
    if (mine <= 0 || peer <= 0) continue;
    out.push_back({libs[mine].label + "/" + libs[peer].label,
                   libs[mine].key + "_over_blis_" + p.arch, size_t(mine), {size_t(peer)}, true});
    done[peer] = true;
  }
  for (size_t i = 1; i < libs.size(); ++i)
    if (!done[i])
      out.push_back({libs[0].label + "/" + libs[i].label, libs[0].key + "_over_" + libs[i].key,
                     0, {i}});
  return out;
}

// Compares the library whose key is exactly "tesmira", wherever it stands in the list, with the
// fastest Ok library whose key does not start with "tesmira"; the forced variants are therefore
// neither subject nor peer. Returns 0 when either side has no usable figure. The flag is optional,
// and it is cleared before the first early return, so the caller reads a defined value in each
// case.
double ratio_to_best_peer(const std::vector<Library>& libs, const Row& row, bool* unreliable) {
  long mine = -1;
  for (size_t i = 0; i < libs.size(); ++i)
    if (libs[i].key == "tesmira") mine = static_cast<long>(i);
  if (unreliable) *unreliable = false;
  if (mine < 0 || row.results[mine].status != Status::Ok) return 0;
  const Result* best = nullptr;
  for (size_t i = 0; i < libs.size(); ++i) {
    const Result& r = row.results[i];
    if (libs[i].key.rfind("tesmira", 0) == 0 || r.status != Status::Ok) continue;
    if (!best || r.figure > best->figure) best = &r;
  }
  if (!best || best->figure <= 0) return 0;
  if (unreliable) *unreliable = row.results[mine].unreliable || best->unreliable;
  return row.results[mine].figure / best->figure;
}

namespace {

// The figure, its share of the peak and the marks that the footnotes of print_tables explain: a
// figure of 52.3 with fraction 0.871 that is reused and unreliable reads "52.3 (87%)*?". The marks
// go with an Ok result only; other states show just their word.
std::string cell_text(const Result& r) {
  char buf[64];
  switch (r.status) {
    case Status::Ok:
      std::snprintf(buf, sizeof buf, "%.4g (%.0f%%)%s%s%s", r.figure, 100 * r.fraction,
                    r.reused ? "*" : "", r.same ? "=" : "", r.unreliable ? "?" : "");
      return buf;
    case Status::Absent: return "absent";
    case Status::Skipped: return "skipped";
    case Status::Wrong: return "WRONG";
    case Status::TooSlow: return "too slow";
  }
  return "?";
}

// Used for the heading and for the cells alike, which keeps the column aligned: the label's
// length, but at least 8.
int ratio_width(const Comparison& c) { return static_cast<int>(std::max<size_t>(8, c.label.size())); }

// Whether one of the figures behind a comparison is unreliable.
bool comparison_unreliable(const Comparison& c, const Row& row) {
  // A denominator counts only if it is Ok, as in Comparison::ratio, yet each Ok one counts, even
  // if it is not the fastest: a disturbed figure might have changed which one is.
  bool any = row.results[c.num].unreliable;
  for (size_t d : c.den) any = any || (row.results[d].status == Status::Ok && row.results[d].unreliable);
  return any;
}

}  // namespace

void print_tables(const std::vector<Library>& libs, const std::vector<Comparison>& comps,
                  const std::vector<Row>& rows, double load_limit) {
  std::vector<std::string> passes;
  for (const Row& r : rows)
    if (std::find(passes.begin(), passes.end(), r.pass) == passes.end()) passes.push_back(r.pass);
  for (const std::string& pass : passes) {
    // Collected over all levels of the pass, since the footnotes are printed once, after its last
    // section, and only for marks that are relevant to this pass.
    bool reused = false, same = false, unreliable = false;
    int threads = 1;
    // A section per level, in the order the rows ran.
    std::vector<Level> levels;
    for (const Row& r : rows)
      if (r.pass == pass && std::find(levels.begin(), levels.end(), r.routine->level) == levels.end())
        levels.push_back(r.routine->level);
    for (Level level : levels) {
      bool header = false;
      for (const Row& row : rows) {
        if (row.pass != pass || row.routine->level != level) continue;
        threads = row.pass_threads;
        // The heading waits for the first matching row because it needs that row's thread count.
        if (!header) {
          header = true;
          std::printf("\n== %s, Level %d: %s (in brackets: share of the measured %s)%s ==\n",
                      pass.c_str(), static_cast<int>(level), unit_of(level),
                      level == Level::L3 ? "FMA peak" : "triad bandwidth",
                      threads == 1 ? "; times: the calling thread's CPU time" : "");
          std::printf("%-11s %-22s", "routine", "size");
          for (const Library& l : libs) std::printf(" %-16s", l.label.c_str());
          for (const Comparison& c : comps) std::printf(" %-*s", ratio_width(c), c.label.c_str());
          std::printf("\n");
        }
        std::printf("%-11s %-22s", row.routine->name, row.dims.c_str());
        for (const Result& r : row.results) {
          std::printf(" %-16s", cell_text(r).c_str());
          reused = reused || r.reused;
          same = same || (r.status == Status::Ok && r.same);
          unreliable = unreliable || (r.status == Status::Ok && r.unreliable);
        }
        for (const Comparison& c : comps) {
          // The dash stays in place when the comparison has no ratio for this row.
          char buf[32] = "-";
          if (const double v = c.ratio(row); v > 0)
            std::snprintf(buf, sizeof buf, "%s%s", ratio_text(v).c_str(),
                          comparison_unreliable(c, row) ? "?" : "");
          std::printf(" %-*s", ratio_width(c), buf);
        }
        std::printf("\n");
      }
    }
    if (reused) std::printf("*: a single-threaded library; its figure from the first pass\n");
    if (same)
      std::printf("=: the same file in the same configuration as a library before it (see the "
                  "list of libraries): that library's figure, measured once\n");
    bool too_slow = false;
    for (const Row& row : rows)
      for (const Result& r : row.results)
        too_slow = too_slow || (row.pass == pass && r.status == Status::TooSlow);
    if (too_slow)
      std::printf("too slow: a peer's call ran far past the fastest library's (see the CSV's "
                  "note); it was stopped and that routine not measured further in this pass\n");
    if (unreliable)
      std::printf("?: unreliable: other programs kept more than %.1f CPUs (a quarter) busy while it "
                  "was measured\n",
                  load_limit);
  }
}

namespace {

// The median of a sorted list.
double median_of(const std::vector<double>& v) {
  // The list must not be empty: for n = 0 the index n / 2 - 1 would wrap around. Both callers
  // check this first. An even count takes the mean of the middle two: 1.1, 1.3, 1.4, 2.0 gives 0.5
  // * (1.3 + 1.4) = 1.35.
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Per family and pass, each same-ISA pair's median and worst ratio.
void print_same_isa(const std::vector<Comparison>& comps, const std::vector<Row>& rows,
                    const std::vector<std::string>& families,
                    const std::vector<std::string>& passes) {
  std::vector<const Comparison*> pairs;
  for (const Comparison& c : comps)
    if (c.same_isa) pairs.push_back(&c);
  if (pairs.empty()) return;
  struct Column {
    const std::string* pass;
    const Comparison* c;
    std::string head;
  };
  // The columns point into the caller's passes and comparisons, which must stay unchanged while
  // the table is printed.
  std::vector<Column> cols;
  for (const std::string& p : passes)
    for (const Comparison* c : pairs) cols.push_back({&p, c, p + ": " + c->label});
  std::printf("\n== summary: the same instruction set on both sides, median (worst) ==\n");
  std::printf("%-8s", "family");
  for (const Column& col : cols) std::printf(" | %-*s", int(std::max<size_t>(13, col.head.size())),
                                             col.head.c_str());
  std::printf("\n");
  for (const std::string& f : families) {
    std::printf("%-8s", f.c_str());
    for (const Column& col : cols) {
      std::vector<double> v;
      bool worst_unreliable = false;
      double worst = 0;
      for (const Row& row : rows) {
        if (row.pass != *col.pass || family_of(*row.routine) != f) continue;
        const double x = col.c->ratio(row);
        if (x <= 0) continue;
        // The worst ratio is the smallest one. It is noted while the row is at hand, because the
        // list holds bare numbers and, once sorted, no longer tells which row a ratio came from or
        // whether it was unreliable.
        if (v.empty() || x < worst) worst = x, worst_unreliable = comparison_unreliable(*col.c, row);
        v.push_back(x);
      }
      char buf[64] = "-";
      if (!v.empty()) {
        std::sort(v.begin(), v.end());
        std::snprintf(buf, sizeof buf, "%5s (%s%s)", ratio_text(median_of(v)).c_str(),
                      ratio_text(worst).c_str(), worst_unreliable ? "?" : "");
      }
      std::printf(" | %-*s", int(std::max<size_t>(13, col.head.size())), buf);
    }
    std::printf("\n");
  }
}

}  // namespace

void print_summary(const std::vector<Library>& libs, const std::vector<Comparison>& comps,
                   const std::vector<Row>& rows) {
  // Per family (in the order of the table) and pass: the ratios of its rows.
  struct Entry {
    double ratio;
    bool unreliable;
    const Row* row;
  };
  std::vector<std::string> families, passes;
  std::map<std::pair<std::string, std::string>, std::vector<Entry>> by;
  int too_slow = 0;  // peer results stopped as too slow: no figure, so in no ratio
  for (const Row& row : rows) {
    // A result marked same repeats the figure of an earlier library, so it is skipped here to
    // count each stopped measurement once.
    for (const Result& r : row.results) too_slow += r.status == Status::TooSlow && !r.same;
    const std::string f = family_of(*row.routine);
    if (std::find(families.begin(), families.end(), f) == families.end()) families.push_back(f);
    if (std::find(passes.begin(), passes.end(), row.pass) == passes.end()) passes.push_back(row.pass);
    bool unreliable = false;
    const double v = ratio_to_best_peer(libs, row, &unreliable);
    // Rows without a ratio add nothing, but their family and pass are already listed, so the table
    // shows a dash for a combination that has no ratios. The entry points into rows, which
    // outlives the map.
    if (v > 0) by[{f, row.pass}].push_back({v, unreliable, &row});
  }
  if (by.empty()) {
    std::printf("\nsummary: no row has figures of both Tesmira and a peer\n");
    return;
  }
  std::printf("\n== summary: Tesmira's figure over the best peer's (the fastest other library at "
              "each size) ==\n");
  std::printf("%-8s", "family");
  for (const std::string& p : passes) std::printf(" | %-41s", (p + ": median, worst at").c_str());
  std::printf("\n");
  int unreliable_rows = 0, total_rows = 0;
  for (const std::string& f : families) {
    std::printf("%-8s", f.c_str());
    for (const std::string& p : passes) {
      std::vector<Entry> e = by[{f, p}];
      if (e.empty()) {
        std::printf(" | %-41s", "-");
        continue;
      }
      // Ascending order serves two ends: e[0] becomes the worst case, with its routine and size
      // still attached, and the ratios copied from it are sorted as median_of requires.
      std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.ratio < b.ratio; });
      const size_t n = e.size();
      std::vector<double> sorted;
      for (const Entry& x : e) sorted.push_back(x.ratio);
      const double median = median_of(sorted);
      for (const Entry& x : e) unreliable_rows += x.unreliable;
      total_rows += static_cast<int>(n);
      char buf[96];
      std::snprintf(buf, sizeof buf, "%5s, %5s%s %s %s", ratio_text(median).c_str(),
                    ratio_text(e[0].ratio).c_str(), e[0].unreliable ? "?" : " ",
                    e[0].row->routine->name, e[0].row->dims.c_str());
      std::printf(" | %-41s", buf);
    }
    std::printf("\n");
  }
  if (unreliable_rows)
    std::printf("?: the worst ratio rests on an unreliable figure (machine busy); so do %d of the "
                "%d ratios summed up\n",
                unreliable_rows, total_rows);
  if (too_slow)
    std::printf("too slow: %d peer result%s stopped (the call ran far past the fastest "
                "library's), left out of these ratios\n",
                too_slow, too_slow == 1 ? "" : "s");
  print_same_isa(comps, rows, families, passes);
}

bool write_csv(const std::string& path, const Machine& m, const std::vector<Library>& libs,
               const std::vector<Comparison>& comps, const std::vector<Row>& rows) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::string extra;
  // One more column per comparison, in the order of comps; the data rows below append their ratios
  // in the same order.
  for (const Comparison& c : comps) extra += "," + c.key;
  std::fprintf(f,
               "pass_threads,routine,symbol,level,shape,m,n,k,dims,library,status,threads_used,"
               "calls,seconds_per_call,figure,unit,fraction_of_peak,%s_over_this,other_load,"
               "unreliable,spent_seconds,pass,note%s\n",
               libs.empty() ? "first" : libs[0].key.c_str(), extra.c_str());
  // One comma per comparison, so that a machine line has as many fields as the header: three
  // comparisons give ",,,", three empty fields at the end.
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
    std::fprintf(f, "%d,%s,,,,,,,,machine,ok,%d,,,%s,%s,1,,,,,,%s%s\n", l.threads, l.what,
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
      // The first library's figure over this one's, so its own Ok line reads 1.0000 and a value
      // above 1 means that the first library was faster. The field stays empty unless both results
      // are Ok.
      if (ok && subject.status == Status::Ok && res.figure > 0)
        ratio = num(subject.figure / res.figure, "%.4f");
      // The arguments must follow the header's column order. Measured values are left empty unless
      // the result is Ok, whereas status, threads, time spent and note are written for each
      // result, so a failed one still explains itself.
      std::fprintf(f, "%d,%s,%s,%d,%s,%lld,%lld,%lld,%s,%s,%s,%d,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s%s\n",
                   r.pass_threads, r.routine->name, r.routine->symbol,
                   static_cast<int>(r.routine->level), csv(r.shape.kind).c_str(),
                   static_cast<long long>(r.shape.m), static_cast<long long>(r.shape.n),
                   static_cast<long long>(r.shape.k), csv(r.dims).c_str(), libs[i].key.c_str(),
                   status_word(res.status), res.threads_used,
                   ok ? std::to_string(res.calls).c_str() : "",
                   ok ? num(res.seconds).c_str() : "", ok ? num(res.figure).c_str() : "",
                   unit_of(r.routine->level), ok ? num(res.fraction, "%.4f").c_str() : "",
                   ratio.c_str(), ok ? num(res.other_load, "%.2f").c_str() : "",
                   ok ? (res.unreliable ? "1" : "0") : "", num(res.spent, "%.3f").c_str(),
                   csv(r.pass).c_str(),
                   csv(res.note).c_str(), ratios.c_str());
    }
  }
  // Output is buffered, so a full disk may show up only when the file is closed; the result of
  // fclose is therefore part of the answer.
  return std::fclose(f) == 0;
}

std::string write_plots(const std::string& dir, const Machine& m, const std::vector<Library>& libs,
                        const std::vector<Row>& rows) {
  // Level 3 families, in the order of the table, and each one's routines
  // with at least two square sizes; the passes in the order they ran.
  std::vector<std::string> families, passes;
  std::map<std::string, std::vector<const Routine*>> panels;
  // A set of distinct sizes: the same n run in two passes counts once. It has to be complete
  // before the next loop, which would otherwise judge a routine by the rows seen so far.
  std::map<const Routine*, std::set<int64_t>> squares;
  for (const Row& r : rows) {
    if (std::find(passes.begin(), passes.end(), r.pass) == passes.end()) passes.push_back(r.pass);
    if (r.routine->level == Level::L3 && r.shape.kind == "square") squares[r.routine].insert(r.shape.n);
  }
  for (const Row& r : rows) {
    if (r.routine->level != Level::L3 || squares[r.routine].size() < 2) continue;
    const std::string f = family_of(*r.routine);
    std::vector<const Routine*>& list = panels[f];
    if (list.empty()) families.push_back(f);
    if (std::find(list.begin(), list.end(), r.routine) == list.end()) list.push_back(r.routine);
  }
  if (families.empty()) return "plot: no Level 3 routine ran at two or more square sizes";
  const bool have_gnuplot = std::system("command -v gnuplot >/dev/null 2>&1") == 0;
  std::string said;
  for (const std::string& family : families) {
    const std::vector<const Routine*>& routines = panels[family];
    const std::string stem = dir + "/" + family;
    // One data block per (routine, pass): n, then each library's figure.
    FILE* d = std::fopen((stem + ".dat").c_str(), "w");
    if (!d) return said + "plot: cannot write " + stem + ".dat";
    const size_t blocks = routines.size() * passes.size();
    std::vector<std::vector<bool>> has(blocks, std::vector<bool>(libs.size(), false));
    std::vector<int> threads(blocks, 1), unreliable(blocks, 0);
    // Blocks run through the passes of one routine before the next routine: with 2 passes, block 3
    // is routine 3 / 2 = 1 in pass 3 % 2 = 1. The script below uses the same numbering, and
    // gnuplot fills its grid row by row, so each routine gets a row.
    for (size_t b = 0; b < blocks; ++b) {
      const Routine* routine = routines[b / passes.size()];
      const std::string& pass = passes[b % passes.size()];
      // Two blank lines separate data sets in gnuplot, which is what lets the script pick a block
      // with "index".
      if (b) std::fprintf(d, "\n\n");
      std::fprintf(d, "# %s, %s: n", routine->name, pass.c_str());
      for (const Library& l : libs) std::fprintf(d, " %s", l.key.c_str());
      std::fprintf(d, "\n");
      for (const Row& r : rows) {
        if (r.routine != routine || r.pass != pass || r.shape.kind != "square") continue;
        threads[b] = r.pass_threads;
        std::fprintf(d, "%lld", static_cast<long long>(r.shape.n));
        for (size_t i = 0; i < libs.size(); ++i) {
          const Result& res = r.results[i];
          if (res.status == Status::Ok) {
            std::fprintf(d, " %.6g", res.figure);
            has[b][i] = true;
            unreliable[b] += res.unreliable;
          } else {
            // A placeholder keeps the later libraries in their columns; the script declares "?" as
            // the missing value.
            std::fprintf(d, " ?");
          }
        }
        std::fprintf(d, "\n");
      }
    }
    // Closing flushes the data, which gnuplot reads from the file further down.
    std::fclose(d);

    FILE* g = std::fopen((stem + ".gp").c_str(), "w");
    if (!g) return said + "plot: cannot write " + stem + ".gp";
    // Panels in a grid, a row per routine and a column per pass, each with
    // its legend to the right of the curves.
    std::fprintf(g, "set terminal pngcairo size %d,%d noenhanced font ',10'\n",
                 static_cast<int>(760 * passes.size()), static_cast<int>(380 * routines.size()));
    std::fprintf(g, "set output '%s.png'\n", stem.c_str());
    std::fprintf(g, "set datafile missing '?'\nset logscale x 2\nset grid\n"
                    "set key outside right top vertical Left reverse\n");
    std::fprintf(g, "set xlabel 'n'\nset ylabel 'GFLOPS'\nset yrange [0:*]\n");
    std::fprintf(g, "set multiplot layout %d,%d\n", static_cast<int>(routines.size()),
                 static_cast<int>(passes.size()));
    for (size_t b = 0; b < blocks; ++b) {
      const Routine* routine = routines[b / passes.size()];
      const int t = threads[b];
      std::string absent;
      for (size_t i = 0; i < libs.size(); ++i)
        if (!has[b][i]) absent += (absent.empty() ? "" : ", ") + libs[i].label;
      std::string title = std::string(routine->name) + ", " + passes[b % passes.size()];
      if (!absent.empty()) title += " (no figures: " + absent + ")";
      // The backslash and the n reach the script as two characters; gnuplot turns them into a line
      // break because the title is in double quotes.
      if (unreliable[b])
        title += "\\n" + std::to_string(unreliable[b]) + " figure" + (unreliable[b] == 1 ? "" : "s") +
                 " unreliable (machine busy)";
      std::fprintf(g, "set title \"%s\"\n", title.c_str());
      // The peak is a constant, hence a horizontal line. As it comes first, each library's curve
      // can begin with a comma, and the plot command is complete even if no library has a figure.
      std::fprintf(g, "plot %g title 'FMA peak (measured)' with lines dashtype 2 lc rgb 'gray40'",
                   m.peak_gflops(t) * routine->peak_factor);
      // Column 1 holds n, so library i is in column i + 2. Libraries without a figure in this
      // block are left out here and named in the title instead.
      for (size_t i = 0; i < libs.size(); ++i)
        if (has[b][i])
          std::fprintf(g, ", '%s.dat' index %d using 1:%d with linespoints lw 2 title '%s'",
                       stem.c_str(), static_cast<int>(b), static_cast<int>(i + 2),
                       (libs[i].label + (t > 1 && !libs[i].threaded ? " (1 thread)" : "")).c_str());
      std::fprintf(g, "\n");
    }
    std::fprintf(g, "unset multiplot\n");
    std::fclose(g);

    // The data and the script are already written at this point, so the chart can still be drawn
    // later by hand.
    if (!have_gnuplot) {
      said += "plot: gnuplot not found (apt-get install gnuplot-nox); script left in " + stem + ".gp\n";
      continue;
    }
    const std::string cmd = "gnuplot '" + stem + ".gp' 2>'" + stem + ".log'";
    said += std::system(cmd.c_str()) != 0 ? "plot: gnuplot failed, see " + stem + ".log\n"
                                          : "plot: " + stem + ".png\n";
  }
  // Each family's message ends in a newline; the last one is dropped so that the caller decides
  // how the text ends.
  if (!said.empty()) said.pop_back();
  return said;
}

}  // namespace bench
