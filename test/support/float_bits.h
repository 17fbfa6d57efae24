// Bit patterns of doubles and floats, for tests that compare results bit for
// bit and plant NaN payloads as markers.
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

inline std::uint32_t fbits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline float from_fbits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace tesmira_test
