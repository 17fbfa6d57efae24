#include "libraries.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace bench {

void* Library::symbol(const char* name) const {
  if (!handle) return nullptr;
  return dlsym(handle, name);
}

int Library::set_threads(int n) {
  if (!threaded) return 1;
  set_threads_fn(set_threads_sym, n);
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

std::string call_string_fn(void* handle, const char* name) {
  void* f = dlsym(handle, name);
  if (!f) return {};
  const char* s = reinterpret_cast<const char* (*)()>(f)();
  return s ? std::string(s) : std::string();
}

}  // namespace

Library load_library(const LibrarySpec& spec) {
  Library lib;
  lib.key = spec.key;
  lib.label = spec.label;
  lib.path = spec.path;
  struct stat st;
  if (spec.path.empty()) {
    lib.absent = "no path";
    return lib;
  }
  if (stat(spec.path.c_str(), &st) != 0) {
    lib.absent = "not found: " + spec.path;
    return lib;
  }
  dlerror();
  lib.handle = dlopen(spec.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  if (!lib.handle) {
    const char* e = dlerror();
    lib.absent = std::string("cannot be loaded: ") + (e ? e : "unknown error");
    return lib;
  }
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
      if (arch) lib.detail += std::string(" with kernels for ") + arch;
    }
  }
  std::string core = call_string_fn(lib.handle, "tesmira_get_corename");
  if (!core.empty()) lib.detail = "target " + core;
  return lib;
}

}  // namespace bench
