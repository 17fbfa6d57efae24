// The libraries a benchmark run compares: Tesmira and its peers, each loaded
// with dlopen(RTLD_LOCAL | RTLD_DEEPBIND) from a path in the build tree so that
// the symbols of one can never resolve to another.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Library {
  std::string key;        // short name used in options and the CSV: tesmira, blis, reference
  std::string label;      // column title
  std::string path;       // file that was (or would have been) loaded
  std::string detail;     // version / selected code path, when the library tells
  std::string absent;     // why it is absent; empty when loaded
  std::string thread_how; // how its thread count is set, as printed in the output
  void* handle = nullptr;
  bool threaded = false;  // its thread count can be set
  void (*set_threads_fn)(void* fn, int n) = nullptr;
  void* set_threads_sym = nullptr;
  int (*get_threads_fn)(void* fn) = nullptr;
  void* get_threads_sym = nullptr;

  bool own_routines_only = false;  // routines only from the loaded file, not its dependencies
  // What decides the code it runs, as the library tells after load:
  // Tesmira's target (and a table installed after load), BLIS's
  // sub-configuration; empty when it does not tell.
  std::string config;
  std::string blis_arch;  // the BLIS sub-configuration forced on this copy, if any
  // An earlier library of the list loaded from the same file that ended up
  // in the same configuration (a forced copy that the processor's own
  // selection already gives): this one is not measured, its columns show
  // that library's figures. -1 for none.
  int same_as = -1;

  bool present() const { return handle != nullptr; }
  void* symbol(const char* name) const;
  // A routine to measure: symbol(), or null when own_routines_only and the
  // file itself does not define it.
  void* routine(const char* name) const;
  // Sets the thread count for the following calls and returns the count the
  // library reports back (the requested count when it cannot tell; 1 when it
  // is not threaded).
  int set_threads(int n);
};

// A library to load: key, label and path. A library that reads its
// configuration from the environment once, when it is loaded or first set
// up (TESMIRA_CORETYPE, BLIS_ARCH_TYPE), is loaded again as a private copy of
// its file, with `env` set only while that copy loads and sets itself up:
// dlopen of a second file gives a second instance with its own state, while
// the first instance keeps its own selection. `blis_arch` names a BLIS
// sub-configuration to force; BLIS wants its number, which the copy's own
// bli_arch_string gives.
struct LibrarySpec {
  std::string key, label, path;
  std::vector<std::pair<std::string, std::string>> env;
  std::string blis_arch;
  bool private_copy = false;
  bool own_routines_only = false;
  // Tesmira: a kernel table to install after load in place of the selected
  // one (kolvane_<table>), for a table no selection reaches yet.
  std::string table;
  // A directory made for this load alone (private_dir), holding the file and
  // what it needs beside it: removed with its files once the file is loaded
  // or has failed to load (the mappings stay).
  std::string own_dir;
};

// A new directory of this process's own, TMPDIR's (or /tmp's)
// <stem>_XXXXXX; empty when none can be made. Files loaded from a shared
// place must never be rewritten while another process has them mapped: a
// mapped file changed in place changes under that process (a fault, or an
// exit handler read from the new bytes), so every copy the benchmark makes
// goes into such a directory and is removed once loaded.
std::string private_dir(const char* stem);
// Removes the directory's files and the directory.
void remove_private_dir(const std::string& dir);

// Loads one library; on failure the result carries the reason in `absent`.
Library load_library(const LibrarySpec& spec);

}  // namespace bench
