// Bit patterns of doubles, for tests that compare results bit for bit and
// plant NaN payloads as markers.
#pragma once
#include <cstdint>
#include <cstring>

namespace tesmira_test {

inline std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace tesmira_test
