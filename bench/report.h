// Results of a run and their outputs: the CSV file and the plot.
#pragma once

#include <string>
#include <vector>

#include "libraries.h"
#include "machine.h"
#include "routines.h"

namespace bench {

// TooSlow: a peer whose call ran far past the fastest library's was stopped
// (its process ended) and is measured no further for that routine and pass.
enum class Status { Ok, Absent, Skipped, Wrong, TooSlow };
const char* status_word(Status s);

struct Result {
  Status status = Status::Absent;
  std::string note;       // why absent, skipped or wrong
  int threads_used = 1;
  long long calls = 0;    // timed calls
  double seconds = 0;     // per call, best batch
  double figure = 0;      // GFLOPS (Level 3) or GB/s (Level 1/2)
  double fraction = 0;    // of the machine's peak at threads_used
  bool reused = false;    // a single-threaded library's figure from the 1-thread pass
  bool same = false;      // another library's result: the same file in the same configuration
  // CPUs that other programs kept busy, on average, while this result was
  // measured; above the run's limit (a quarter of the CPUs) it is unreliable.
  double other_load = 0;
  bool unreliable = false;
  // Wall seconds the run spent on this result, all rounds: waiting for the
  // machine to go quiet, the child process, the checked first call, the
  // timed calls. Where a sweep's time goes.
  double spent = 0;
};

// One line of the table: a routine at one shape in one thread pass, with a
// result per library.
struct Row {
  int pass_threads;
  std::string pass;  // the pass's name, e.g. "1 thread" or "15 threads"
  const Routine* routine;
  Shape shape;
  std::string dims;
  std::vector<Result> results;  // indexed like the library list
  double setup = 0;  // wall seconds setting up the operands
};

// A ratio as printed: "1.23", or "> 100x" past 100 (a peer so far behind
// that the figure says no more than that).
std::string ratio_text(double v);

// Column name of the figure of a level: GFLOPS or GB/s.
const char* unit_of(Level level);

// A ratio the run reports for each row: the figure of library `num` over the
// best figure among the libraries `den` (so a peer run in several
// configurations is compared at its best).
struct Comparison {
  std::string label;  // column title
  std::string key;    // CSV column
  size_t num;
  std::vector<size_t> den;
  // Both sides on the same instruction set (Tesmira and BLIS forced to it);
  // the summary shows these beside the ratio to the best peer.
  bool same_isa = false;
  // 0 when either side has no figure.
  double ratio(const Row& row) const;
};

// Tesmira (the first library) over the faster of BLIS as it selects itself
// and BLIS at its best sub-configuration; Tesmira forced to ZEN over BLIS on
// zen3 and Tesmira forced to HASWELL over BLIS forced to haswell (the same
// instruction set on both sides); the first library over each other one.
std::vector<Comparison> comparisons(const std::vector<Library>& libs);

// Tesmira's figure over the best peer's (every library whose key does not
// start with "tesmira"); 0 when either has no figure. `unreliable` tells
// whether either figure is.
double ratio_to_best_peer(const std::vector<Library>& libs, const Row& row,
                          bool* unreliable = nullptr);

// The tables of a run: one section per pass and level, each figure taken
// while the machine was busy marked as unreliable.
void print_tables(const std::vector<Library>& libs, const std::vector<Comparison>& comps,
                  const std::vector<Row>& rows, double load_limit);

// One screen at the end: per family and pass, Tesmira's worst and median
// ratio to the best peer; then the same for each same-ISA pair.
void print_summary(const std::vector<Library>& libs, const std::vector<Comparison>& comps,
                   const std::vector<Row>& rows);

bool write_csv(const std::string& path, const Machine& m, const std::vector<Library>& libs,
               const std::vector<Comparison>& comps, const std::vector<Row>& rows);

// Writes <dir>/<family>.dat, .gp and .png for each Level 3 family: the
// figure against size of each library, one panel per routine of the family
// and pass. Returns lines for the terminal saying what was written (or why
// not).
std::string write_plots(const std::string& dir, const Machine& m, const std::vector<Library>& libs,
                       const std::vector<Row>& rows);

}  // namespace bench
