#include "libraries.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "runtime/target_table.h"

namespace bench {

void* Library::symbol(const char* name) const {
  if (!handle) return nullptr;
  return dlsym(handle, name);
}

void* Library::routine(const char* name) const {
  void* f = symbol(name);
  if (!f || !own_routines_only) return f;
  Dl_info info;
  if (!dladdr(f, &info) || !info.dli_fname) return nullptr;
  return path == info.dli_fname ? f : nullptr;
}

int Library::set_threads(int n) {
  if (!threaded) return 1;
  // Only when the count changes: setting it wakes Tesmira's idle workers,
  // and the next measurement would wait a tenth of a second for their
  // spinning to stop.
  if (!get_threads_fn || get_threads_fn(get_threads_sym) != n) set_threads_fn(set_threads_sym, n);
  if (get_threads_fn) return get_threads_fn(get_threads_sym);
  return n;
}

namespace {

// Thread controls that a library may export, tried in this order. Each is
// called through a small adapter because the argument types differ.
struct ThreadControl {
  const char* set_name;
  const char* get_name;
  void (*set)(void*, int);
  int (*get)(void*);
};

void set_int(void* f, int n) { reinterpret_cast<void (*)(int)>(f)(n); }
int get_int(void* f) { return reinterpret_cast<int (*)()>(f)(); }
// The BLIS thread controls take and return its 64-bit dim_t.
void set_dim(void* f, int n) { reinterpret_cast<void (*)(int64_t)>(f)(n); }
int get_dim(void* f) { return static_cast<int>(reinterpret_cast<int64_t (*)()>(f)()); }

const ThreadControl kThreadControls[] = {
    {"tesmira_set_num_threads", "tesmira_get_num_threads", set_int, get_int},
    {"bli_thread_set_num_threads", "bli_thread_get_num_threads", set_dim, get_dim},
};

// Sets variables for the lifetime of the object, then puts back what was
// there before.
class ScopedEnv {
 public:
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old != nullptr, old ? old : ""});
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// dlopen of a copy of `path` in a fresh directory of its own; the copy is
// removed at once (the mapping stays).
void* open_private_copy(const std::string& path, std::string& error) {
  const std::string dir = private_dir("tesmira_bench_lib");
  if (dir.empty()) {
    error = "no temporary directory for a private copy";
    return nullptr;
  }
  const std::string base = path.substr(path.find_last_of('/') + 1);
  const std::string copy = dir + "/" + base;
  void* handle = nullptr;
  {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    out.close();
    if (!in || !out) error = "cannot copy " + path + " to " + copy;
  }
  if (error.empty()) {
    dlerror();
    handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) {
      const char* e = dlerror();
      error = std::string("cannot be loaded: ") + (e ? e : "unknown error");
    }
  }
  remove_private_dir(dir);
  return handle;
}

// The number BLIS gives the sub-configuration `name` (its names end with
// "generic"), or -1.
int blis_arch_id(void* handle, const std::string& name) {
  auto arch_name = reinterpret_cast<const char* (*)(int)>(dlsym(handle, "bli_arch_string"));
  if (!arch_name) return -1;
  for (int id = 0; id < 64; ++id) {
    const char* n = arch_name(id);
    if (!n) return -1;
    if (name == n) return id;
    if (std::strcmp(n, "generic") == 0) return -1;
  }
  return -1;
}

std::string call_string_fn(void* handle, const char* name) {
  void* f = dlsym(handle, name);
  if (!f) return {};
  const char* s = reinterpret_cast<const char* (*)()>(f)();
  return s ? std::string(s) : std::string();
}

}  // namespace

std::string private_dir(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "_XXXXXX";
  if (!mkdtemp(templ.data())) return {};
  return templ;
}

void remove_private_dir(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unlink((dir + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(dir.c_str());
}

Library load_library(const LibrarySpec& spec) {
  // Whatever happens below, the load's own directory goes with this call.
  struct DirRemover {
    const std::string& dir;
    ~DirRemover() {
      if (!dir.empty()) remove_private_dir(dir);
    }
  } remove_own_dir{spec.own_dir};
  Library lib;
  lib.key = spec.key;
  lib.label = spec.label;
  lib.path = spec.path;
  lib.own_routines_only = spec.own_routines_only;
  struct stat st;
  if (spec.path.empty()) {
    lib.absent = "no path";
    return lib;
  }
  if (stat(spec.path.c_str(), &st) != 0) {
    lib.absent = "not found: " + spec.path;
    return lib;
  }
  // Set while the library loads and sets itself up below.
  ScopedEnv env;
  for (const auto& v : spec.env) env.set(v.first, v.second);
  if (spec.private_copy) {
    lib.handle = open_private_copy(spec.path, lib.absent);
    if (!lib.handle) return lib;
  } else {
    dlerror();
    lib.handle = dlopen(spec.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib.handle) {
      const char* e = dlerror();
      lib.absent = std::string("cannot be loaded: ") + (e ? e : "unknown error");
      return lib;
    }
  }
  if (!spec.blis_arch.empty()) {
    const int id = blis_arch_id(lib.handle, spec.blis_arch);
    if (id < 0) {
      lib.absent = "BLIS has no sub-configuration " + spec.blis_arch;
      dlclose(lib.handle);
      lib.handle = nullptr;
      return lib;
    }
    env.set("BLIS_ARCH_TYPE", std::to_string(id));
  }
  // BLIS reads BLIS_ARCH_TYPE when it sets itself up, which must come
  // before its selection is asked for.
  if (void* init = lib.symbol("bli_init")) reinterpret_cast<void (*)()>(init)();
  // A BLIS build with 64-bit BLAS integers cannot be called with our 32-bit
  // arguments; say so instead of passing it garbage.
  if (void* f = lib.symbol("bli_info_get_blas_int_type_size")) {
    int64_t bits = reinterpret_cast<int64_t (*)()>(f)();
    if (bits != 32) {
      lib.absent = "BLAS integers are " + std::to_string(bits) + "-bit, not 32-bit";
      dlclose(lib.handle);
      lib.handle = nullptr;
      return lib;
    }
  }

  for (const ThreadControl& tc : kThreadControls) {
    void* s = lib.symbol(tc.set_name);
    if (!s) continue;
    lib.threaded = true;
    lib.set_threads_fn = tc.set;
    lib.set_threads_sym = s;
    lib.thread_how = tc.set_name;
    if (void* g = lib.symbol(tc.get_name)) {
      lib.get_threads_fn = tc.get;
      lib.get_threads_sym = g;
    }
    break;
  }
  if (!lib.threaded) lib.thread_how = "none: single-threaded";

  std::string version = call_string_fn(lib.handle, "bli_info_get_version_str");
  if (!version.empty()) {
    lib.detail = "BLIS " + version;
    void* query = lib.symbol("bli_arch_query_id");
    void* name = lib.symbol("bli_arch_string");
    if (query && name) {
      int id = reinterpret_cast<int (*)()>(query)();
      const char* arch = reinterpret_cast<const char* (*)(int)>(name)(id);
      if (arch) {
        lib.detail += std::string(" with kernels for ") + arch;
        lib.config = std::string("BLIS ") + arch;
      }
    }
  }
  if (!spec.table.empty()) {
    // The table's set-up slot, then kolvane at the table.
    void* table = lib.symbol(("kolvane_" + spec.table).c_str());
    auto** current = static_cast<void**>(lib.symbol("kolvane"));
    if (!table || !current) {
      lib.absent = "no table kolvane_" + spec.table;
      dlclose(lib.handle);
      lib.handle = nullptr;
      return lib;
    }
    static_cast<tesmira::target_table*>(table)->init_parameter();
    *current = table;
  }
  std::string core = call_string_fn(lib.handle, "tesmira_get_corename");
  if (!core.empty()) lib.detail = lib.config = "target " + core;
  if (!spec.table.empty()) lib.config += ", table " + spec.table;
  lib.blis_arch = spec.blis_arch;
  if (!spec.table.empty()) lib.detail += ", table kolvane_" + spec.table + " installed";
  for (const auto& v : spec.env) lib.detail += ", " + v.first + "=" + v.second;
  if (!spec.blis_arch.empty()) lib.detail += " (forced)";
  if (spec.private_copy) lib.detail += ", a private copy";
  if (!spec.own_dir.empty()) lib.detail += ", loaded from a directory of its own (removed)";
  return lib;
}

}  // namespace bench
