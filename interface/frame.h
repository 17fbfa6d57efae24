// The frame every entry point runs, in this order:
//   1. read the arguments and decode the options  (option_letter, decoders
//      of include/tesmira_records.h)
//   2. CBLAS only: check the layout and map a row-major call onto the
//      column-major problem (layout_code)
//   3. check the arguments from the last to the first, so the lowest bad
//      position is the one reported (arg_check), and report it through
//      xerbla_ (report_bad_argument)
//   4. return when the result is empty
//   5. move vectors with a negative increment to their logical first
//      element (rebase)
//   6. decide the thread count (level3_thread_count)
//   7. set up the work space: a stack_work_vector, a pool buffer
//      (take_pool_buffer) or one pool buffer with two packing areas
//      (level3_workspace)
//   8. call a kernel slot or a driver
//   9. release the work space (the work-space objects do it when they go
//      out of scope) and return.
//
// Work buffers: the pool either hands out a buffer or ends the process
// after its exhaustion text. The frame never goes on without a buffer: a
// null buffer from the pool ends the process in the same way, with a line
// that names the routine, so no call computes with a missing buffer and no
// call returns as if it had succeeded.
#pragma once
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/errors.h"
#include "runtime/memory.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira {

// Step 1. The option letter of a Fortran-style option argument: its first
// byte, less 0x20 when the byte read as a signed value exceeds 0x60 (so
// 'a'..'z' become 'A'..'Z'; bytes from 0x80 stay as they are).
inline char option_letter(const char* arg) {
  signed char c = static_cast<signed char>(*arg);
  if (c > 0x60) c = static_cast<signed char>(c - 0x20);
  return static_cast<char>(c);
}

// Step 2. The CBLAS layout: 0 column-major, 1 row-major, -1 invalid.
inline int layout_code(int layout) {
  return layout == cblas_col_major ? 0 : layout == cblas_row_major ? 1 : -1;
}

// Step 3. The routine's name as stored for xerbla_, with the length passed
// along (as a rule the characters of the name plus one).
struct routine_name {
  const char* text;
  std::size_t length;
};

template <std::size_t N> struct name_text {
  char text[N + 1];
};
// "GEMM " with letter 'D' gives "DGEMM ".
template <std::size_t N>
constexpr name_text<N> precision_name(char letter, const char (&stem)[N]) {
  name_text<N> r{};
  r.text[0] = letter;
  for (std::size_t i = 0; i + 1 < N; ++i) r.text[i + 1] = stem[i];
  r.text[N] = '\0';
  return r;
}

// The argument checks: conditions are tested from the last parameter to
// the first, each failing one overwriting the position, so the lowest
// failing position stays. A Fortran-style check starts at 0 (all good); a
// CBLAS check starts at -1 once the layout is valid.
struct arg_check {
  int info;
  void fail_if(bool bad, int position) {
    if (bad) info = position;
  }
  bool failed(int all_good) const { return info != all_good; }
};

inline void report_bad_argument(routine_name name, int info) {
  xerbla_(name.text, &info, name.length);
}

// Step 5. A vector of `len` elements of `comp` reals with increment inc < 0
// is addressed from its logical first element, the one at the highest
// address: x + (len - 1) * |inc| elements. Positive increments stay.
template <class T>
inline T* rebase(T* x, std::int64_t len, std::int64_t inc, int comp = 1) {
  if (inc < 0 && len > 1) return x - (len - 1) * inc * comp;
  return x;
}

// Step 6. The Level-3 thread rule: `measure` (m*n*k, or the family's
// estimate) at most `threshold` runs on one thread; above it on the
// configured count, lowered to trunc(measure / threshold) when that gives
// each thread less than the threshold. Real products use 262144,
// complex 32768.
inline constexpr double level3_threshold_real = 262144.0;
inline constexpr double level3_threshold_complex = 32768.0;
template <class Pr>
inline constexpr double level3_threshold =
    Pr::is_complex ? level3_threshold_complex : level3_threshold_real;

// The configured thread count, lowered to the processors the process may
// run on now.
inline int configured_threads() {
  const int t = std::atomic_ref<int>(blas_cpu_number).load(std::memory_order_relaxed);
  if (t <= 1) return t;
  const int usable = usable_processors();
  return usable < t ? usable : t;
}

// Threads for a factorization (LU, Cholesky) of `m` x `n` with the
// configured count: one per factor_order_per_thread of the order of a real
// square factorization doing as much work (the cube root of m n min(m, n),
// four times that work for complex data), at most the configured count. A
// factorization is a chain of short threaded steps, each ending with its
// slowest thread: a smaller problem runs about as fast on fewer threads and
// far less often waits on a thread the system has not scheduled.
inline constexpr double factor_order_per_thread = 250;
template <class Pr>
inline int factor_thread_count(std::int64_t m, std::int64_t n) {
  const int t = configured_threads();
  if (t <= 1) return 1;
  const double mn = double(m < n ? m : n);
  const double work = double(m) * double(n) * mn * (Pr::is_complex ? 4.0 : 1.0);
  const double q = std::cbrt(work) / factor_order_per_thread;
  return q >= t ? t : q < 1 ? 1 : static_cast<int>(q);
}

inline int level3_thread_count(double measure, double threshold, int cpus) {
  if (!(measure > threshold)) return 1;
  int n = cpus;
  if (n <= 1) return 1;
  if (measure / n < threshold)
    n = static_cast<int>(measure * (1.0 / threshold));
  return n < 1 ? 1 : n;
}

// Step 7, work buffers. A pool buffer, or the end of the process.
[[noreturn]] void work_buffer_unavailable(const char* routine);
inline void* take_pool_buffer(int procpos, const char* routine) {
  void* p = blas_memory_alloc(procpos);
  if (p == nullptr) work_buffer_unavailable(routine);
  return p;
}

// One pool buffer with the two packing areas of a Level-3 call, placed as
// runtime/pack_layout.h says; given back when the object goes out of scope.
// A table whose areas would not fit one buffer ends the process instead of
// letting a driver write past it.
[[noreturn]] void pack_areas_unfit(const char* routine);

template <class Pr> class level3_workspace {
 public:
  level3_workspace(const target_table* t, const char* routine) {
    if (!level3_layout_fits<Pr>(*t)) pack_areas_unfit(routine);
    const pack_layout l = level3_pack_layout<Pr>(*t);
    buffer_ = take_pool_buffer(0, routine);
    pack_a_ = static_cast<char*>(buffer_) + l.a_offset;
    pack_b_ = static_cast<char*>(buffer_) + l.b_offset;
  }
  ~level3_workspace() { blas_memory_free(buffer_); }
  level3_workspace(const level3_workspace&) = delete;
  level3_workspace& operator=(const level3_workspace&) = delete;

  void* pack_a() const { return pack_a_; }
  void* pack_b() const { return pack_b_; }

 private:
  void* buffer_;
  void* pack_a_;
  void* pack_b_;
};

// Step 7, the stack work vector of Level-2 and Level-1 routines: up to 2048
// bytes of scratch in the entry point's own frame, followed by the guard
// word 0x7fc01234, which is checked when the vector goes out of scope; a
// damaged guard stops the process with an assertion that names the source
// unit and the routine. A larger need (compared as unsigned) takes a pool
// buffer instead, given back after the guard test.
inline constexpr std::int32_t stack_guard_word = 0x7fc01234;
inline constexpr std::size_t stack_work_bytes = 2048;

[[noreturn]] void stack_guard_damaged(const char* unit, const char* routine);

template <class R> class stack_work_vector {
 public:
  static constexpr std::uint64_t capacity = stack_work_bytes / sizeof(R);

  // `units` reals (a complex element counts as two).
  stack_work_vector(std::uint64_t units, const char* unit, const char* routine)
      : unit_(unit), routine_(routine) {
    stack_check = stack_guard_word;
    if (units > capacity) {
      pool_ = take_pool_buffer(1, routine);
      data_ = static_cast<R*>(pool_);
    } else {
      pool_ = nullptr;
      data_ = stack_;
    }
  }
  ~stack_work_vector() {
    if (stack_check != stack_guard_word) stack_guard_damaged(unit_, routine_);
    if (pool_ != nullptr) blas_memory_free(pool_);
  }
  stack_work_vector(const stack_work_vector&) = delete;
  stack_work_vector& operator=(const stack_work_vector&) = delete;

  R* data() const { return data_; }
  bool on_stack() const { return pool_ == nullptr; }

 private:
  alignas(32) R stack_[capacity];
  volatile std::int32_t stack_check;
  const char* unit_;
  const char* routine_;
  void* pool_;
  R* data_;
};

}  // namespace tesmira
