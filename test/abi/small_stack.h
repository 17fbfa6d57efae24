// Runs a routine on an application thread with a small stack, painted
// before the run, and finds the deepest byte the run changed.
#pragma once
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace small_stack {

struct use {
  bool ran;              // the thread was created and joined
  std::size_t depth;     // from the top of the thread's stack, in bytes
  std::size_t below;     // below the frame that called the routine, in bytes
};

namespace detail {
struct job {
  std::function<void()> run;
  use seen;
};
inline void* on_thread(void* arg) {
  auto* j = static_cast<job*>(arg);
  pthread_attr_t attr;
  void* low = nullptr;
  std::size_t size = 0;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  volatile unsigned char* p = static_cast<unsigned char*>(low);
  volatile unsigned char* here = reinterpret_cast<unsigned char*>(__builtin_frame_address(0));
  for (volatile unsigned char* q = p; q < here - 1024; ++q) *q = 0xa5;
  j->run();
  std::size_t untouched = 0;
  while (p + untouched < here && p[untouched] == 0xa5) ++untouched;
  j->seen.depth = size - untouched;
  j->seen.below = std::size_t(here - (p + untouched));
  return nullptr;
}
}  // namespace detail

// An overflow ends the process with SIGSEGV.
inline use run(std::size_t stack_bytes, std::function<void()> routine) {
  detail::job j{std::move(routine), {false, 0, 0}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t t;
  if (pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
      pthread_create(&t, &attr, detail::on_thread, &j) == 0) {
    pthread_join(t, nullptr);
    j.seen.ran = true;
  }
  pthread_attr_destroy(&attr);
  return j.seen;
}

}  // namespace small_stack
