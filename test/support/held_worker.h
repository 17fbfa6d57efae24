// Holding up worker 0 of the thread server, for tests: once the hook is set
// and worker 0 is handed an entry, it stays in the hook (before taking the
// entry) until let go. Worker 0 is the first a hand-out tries, so it is
// handed a part of every job while it looks idle.
#pragma once
#include <unistd.h>

#include <atomic>

#include "runtime/server_internal.h"

namespace heldtest {

inline std::atomic<bool> holding{false};
inline std::atomic<int> arrivals{0};  // times worker 0 entered the hook

inline void hold_worker_zero(int w) {
  if (w != 0) return;
  arrivals.fetch_add(1);
  while (holding.load()) usleep(100);
}

// Sets the hook (hold) or lets the worker go and removes it.
inline void hold(bool on) {
  if (on) {
    arrivals = 0;
    holding = true;
    tesmira::server::worker_start_hook.store(&hold_worker_zero);
  } else {
    holding = false;
    tesmira::server::worker_start_hook.store(nullptr);
  }
}

}  // namespace heldtest
