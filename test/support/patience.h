// Attempts of a test that waits for one of the library's threads to do
// something (worker 0 to take a part, to start a chunk): on a quiet machine
// a few attempts do, on a busy one that thread may not run for many of them,
// so a count alone would fail a sound library. `more(attempt, least)` says
// to go on while fewer than `least` attempts were made, and past them until
// the time given has passed since the patience began.
#pragma once

#include <chrono>

namespace tesmira_test {

class patience {
 public:
  explicit patience(int seconds = 20)
      : until_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
  bool more(int attempt, int least) const {
    return attempt < least || std::chrono::steady_clock::now() < until_;
  }

 private:
  std::chrono::steady_clock::time_point until_;
};

}  // namespace tesmira_test
