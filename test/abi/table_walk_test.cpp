// No exported name reaches a trap, on any table a selection can reach.
//
// The tables a selection can reach are those of the targets with a built
// kernel set and, for every other target, the first built one on its
// fallback chain (the descriptors' data). Each is walked through a
// recording copy installed as `kolvane`: every slot of the copy marks its
// slot as reached and forwards to the walked table's kernel when that slot
// holds one. Every exported Fortran-style name is then called with the small
// problem of its family's argument shape (abi/fortran_calls.h, the lines the
// ABI canary test requires of every family), once for each combination of
// the option letters of its kind (transposition, triangle, side, diagonal,
// storage order; a combination the routine rejects goes to xerbla_ and
// reaches nothing), and the kernels it calls, also through other slots, are
// marked. A reached slot whose table holds no
// kernel (its trap) fails the test with the name of the slot and the table.
//
// A new entry-point family is covered by its argument-shape line; a new
// target by its descriptor.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "abi/fortran_calls.h"
#include "abi/table_taken.h"
#include "runtime/dynamic.h"
#include "runtime/target_table.h"

namespace {

using namespace tesmira;

// The walk in progress.
const target_table* walked = nullptr;
bool holds_kernel[slot_count];
std::atomic<bool> reached[slot_count];

template <class R> R nothing() {
  if constexpr (!std::is_void_v<R>) return R{};
}

// One recorder per slot, with the slot's own argument list.
#define TW_NO_INT(name)
#define TW_RECORDER(name, T, fam)                                          \
  TF_##fam##_RET(T) record_##name TF_##fam##_PARAMS(T) {                   \
    reached[slot_##name].store(true, std::memory_order_relaxed);           \
    if (!holds_kernel[slot_##name]) return nothing<TF_##fam##_RET(T)>();   \
    return walked->name TF_##fam##_ARGS;                                   \
  }
TESMIRA_TABLE(TW_NO_INT, TW_RECORDER)
#undef TW_RECORDER

const char* const slot_names[slot_count] = {
#define TW_NAME(name, T, fam) #name,
    TESMIRA_TABLE(TW_NO_INT, TW_NAME)
#undef TW_NAME
};

target_table* instance(int t) {
  static target_table* const all[filled_target_count] = {
#define TW_INSTANCE(t) &kolvane_##t,
      TESMIRA_FILLED_TARGETS(TW_INSTANCE)
#undef TW_INSTANCE
  };
  return all[t];
}

const char* target_of(int t) {
  static const char* const names[filled_target_count] = {
#define TW_TNAME(t) #t,
      TESMIRA_FILLED_TARGETS(TW_TNAME)
#undef TW_TNAME
  };
  return names[t];
}

// The table selection runs for target t: t when built, else the first built
// target of its chain; -1 when none can stand in.
int table_for(int t) {
  if (kernel_set_built(t)) return t;
  const fallback_chain& chain = targets::records[t].fallback;
  for (int i = 0; i < chain.count; ++i)
    if (kernel_set_built(chain.targets[i])) return chain.targets[i];
  return -1;
}

// Whether a slot value is the library's exported kernel <slot>_<TARGET>
// (the traps are not exported).
bool is_kernel(const void* fn, const std::string& want) {
  Dl_info info{};
  return fn && dladdr(fn, &info) && info.dli_sname && want == info.dli_sname;
}

// The exported Fortran-style routines with their argument shapes.
struct call {
  std::string name;
  const char* shape;
  const void* fn;
};
std::vector<call> every_call(void* lib, const std::string& path) {
  std::string error;
  const std::vector<std::string> names = exported_fortran_names(path, error);
  EXPECT_TRUE(error.empty()) << error;
  const std::vector<std::string> reference = reference_names(error);
  EXPECT_TRUE(error.empty()) << error;
  std::vector<call> calls;
  for (const std::string& name : names) {
    bool skip = std::binary_search(reference.begin(), reference.end(), name);
    for (const std::string& n : not_fortran_style) skip = skip || n == name;
    if (skip) continue;
    const shape_line* line = nullptr;
    for (const shape_line& l : argument_shapes)
      if (matches(l.pattern, name)) line = &l;
    // The canary test reports a name without a shape.
    if (line == nullptr) continue;
    calls.push_back({name, line->shape, dlsym(lib, name.c_str())});
  }
  return calls;
}

// The shape with each option letter replaced by the letters that may stand
// in its place, in every combination.
std::vector<std::string> letter_variants(const char* shape) {
  auto others = [](char c) -> std::string {
    switch (c) {
      case 'N': return "NTCU";  // no transposition, or a non-unit diagonal
      case 'T': return "TNC";
      case 'C': return "CRNT";  // conjugate transposition, or column order
      case 'U': return "ULN";   // upper triangle, or a unit diagonal
      case 'L': return "LRU";   // lower triangle, or the left side
      case 'R': return "RL";
      default: return std::string(1, c);
    }
  };
  std::vector<std::string> out{shape};
  for (std::size_t i = 0; shape[i] != '\0'; ++i) {
    const std::string alt = others(shape[i]);
    std::vector<std::string> next;
    for (const std::string& v : out)
      for (char a : alt) {
        std::string w = v;
        w[i] = a;
        next.push_back(w);
      }
    out.swap(next);
  }
  return out;
}

// Calls fn with the shape's arguments: every argument is a pointer or a
// 64-bit integer, so the call passes them all as integer words; a callee
// reads only those it declares.
void call_with(const call& c, const std::string& shape) {
  argument_set args(shape.c_str());
  args.words.resize(24, 0);
  using wide = void (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);
  const std::uint64_t* w = args.words.data();
  reinterpret_cast<wide>(const_cast<void*>(c.fn))(
      w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
      w[13], w[14], w[15], w[16], w[17], w[18], w[19], w[20], w[21], w[22], w[23]);
}

// Standard output goes nowhere while it lives (the rejected combinations'
// xerbla_ lines).
class quiet_stdout {
 public:
  quiet_stdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), close(null);
  }
  ~quiet_stdout() {
    std::fflush(stdout);
    if (saved_ >= 0) dup2(saved_, 1), close(saved_);
  }
  quiet_stdout(const quiet_stdout&) = delete;
  quiet_stdout& operator=(const quiet_stdout&) = delete;

 private:
  int saved_;
};

TEST(TableWalk, NoExportedNameReachesATrap) {
  std::string path;
  ASSERT_TRUE(tesmira_test::library_file(path));
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  const std::vector<call> calls = every_call(lib, path);
  ASSERT_GT(calls.size(), 20u);

  // The recorders run the walked table's kernels: a table is walked where
  // the library runs it on this processor (its tests run on the emulation
  // build elsewhere).
  std::vector<int> tables;
  for (int t = 0; t < filled_target_count; ++t) {
    const int r = table_for(t);
    if (r >= 0 && std::find(tables.begin(), tables.end(), r) == tables.end() &&
        tesmira_test::library_runs(target_of(r), *instance(r)))
      tables.push_back(r);
  }
  ASSERT_FALSE(tables.empty());

  target_table* const selected = kolvane;
  for (int r : tables) {
    target_table* real = instance(r);
    // A table's block sizes are set when it is selected; give the walked one
    // its own.
    real->init_parameter();
    walked = real;
    int kernels = 0;
#define TW_HOLDS(name, T, fam)                                                       \
  holds_kernel[slot_##name] = is_kernel(reinterpret_cast<const void*>(real->name),   \
                                        std::string(#name "_") + target_of(r));      \
  kernels += holds_kernel[slot_##name];
    TESMIRA_TABLE(TW_NO_INT, TW_HOLDS)
#undef TW_HOLDS
    holds_kernel[slot_init_parameter] = true;
    EXPECT_GT(kernels, 0) << target_of(r);

    target_table recording = *real;
#define TW_SET(name, T, fam) recording.name = &record_##name;
    TESMIRA_TABLE(TW_NO_INT, TW_SET)
#undef TW_SET
    std::vector<std::string> traps;
    bool any[slot_count] = {};
    for (const call& c : calls) {
      for (auto& f : reached) f.store(false, std::memory_order_relaxed);
      {
        quiet_stdout quiet;
        kolvane = &recording;
        for (const std::string& shape : letter_variants(c.shape)) call_with(c, shape);
        kolvane = selected;
      }
      for (int s = 0; s < slot_count; ++s) {
        if (!reached[s].load(std::memory_order_relaxed)) continue;
        any[s] = true;
        if (!holds_kernel[s])
          traps.push_back(c.name + " reaches " + slot_names[s] + " of kolvane_" +
                          target_of(r) + ", which holds no kernel");
      }
    }
    // The calls did run through the recording table.
    for (int s : {slot_dgemm_kernel, slot_dgemm_incopy, slot_dgemm_itcopy, slot_ddot_k,
                  slot_dgemv_n, slot_dgemv_t, slot_dsymm_iutcopy, slot_dsymm_oltcopy})
      EXPECT_TRUE(any[s]) << slot_names[s] << " of kolvane_" << target_of(r) << " never reached";
    std::string all;
    for (const std::string& t : traps) all += "\n  " + t;
    EXPECT_TRUE(traps.empty()) << all;
  }
  kolvane = selected;
  selected->init_parameter();
}

}  // namespace
