// The environment variables read at load, and their accessors.
#include "runtime/env.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace tesmira {
namespace {

// Written at load, read from any thread afterwards.
std::atomic<int> env_verbose{0};
std::atomic<int> env_block_factor{0};
std::atomic<int> env_thread_timeout{0};
std::atomic<int> env_tesmira_num_threads{0};
std::atomic<int> env_pelk_num_threads{0};
std::atomic<int> env_omp_num_threads{0};
std::atomic<int> env_omp_adaptive{0};

// A variable's value, negative values stored as 0.
int read_count(const char* name) {
  int v = env_int_value(std::getenv(name));
  return v < 0 ? 0 : v;
}

}  // namespace

int env_int_value(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // A value beyond the 32-bit range is clamped rather than cut to its low
  // bits, so a huge count never turns into a small or negative one.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace tesmira

using namespace tesmira;

extern "C" void tesmira_read_env(void) {
  constexpr auto rel = std::memory_order_relaxed;
  env_verbose.store(read_count("TESMIRA_VERBOSE"), rel);
  env_block_factor.store(read_count("TESMIRA_BLOCK_FACTOR"), rel);
  env_thread_timeout.store(read_count("TESMIRA_THREAD_TIMEOUT"), rel);

  int fallback = read_count("TESMIRA_DEFAULT_NUM_THREADS");
  int threads = read_count("TESMIRA_NUM_THREADS");
  env_tesmira_num_threads.store(threads > 0 ? threads : fallback, rel);

  env_pelk_num_threads.store(read_count("PELK_NUM_THREADS"), rel);
  env_omp_num_threads.store(read_count("OMP_NUM_THREADS"), rel);
  env_omp_adaptive.store(read_count("OMP_ADAPTIVE"), rel);
}

extern "C" int tesmira_verbose(void) { return env_verbose.load(std::memory_order_relaxed); }
extern "C" int tesmira_block_factor(void) {
  return env_block_factor.load(std::memory_order_relaxed);
}
extern "C" int tesmira_thread_timeout(void) {
  return env_thread_timeout.load(std::memory_order_relaxed);
}
extern "C" int tesmira_num_threads_env(void) {
  return env_tesmira_num_threads.load(std::memory_order_relaxed);
}
extern "C" int tesmira_pelk_num_threads_env(void) {
  return env_pelk_num_threads.load(std::memory_order_relaxed);
}
extern "C" int tesmira_omp_num_threads_env(void) {
  return env_omp_num_threads.load(std::memory_order_relaxed);
}
extern "C" int tesmira_omp_adaptive_env(void) {
  return env_omp_adaptive.load(std::memory_order_relaxed);
}
