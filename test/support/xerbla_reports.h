// The reports that xerbla_ prints while a call runs, as (routine name,
// parameter position) pairs, for the argument-check tests of entry points.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace naive {

template <class F> std::vector<std::pair<std::string, int>> xerbla_reports(F call) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::vector<std::pair<std::string, int>> r;
  const std::string head = " ** On entry to ", mid = " parameter number ";
  for (std::size_t p = out.find(head); p != std::string::npos; p = out.find(head, p + 1)) {
    const std::size_t q = out.find(mid, p);
    r.push_back({out.substr(p + head.size(), q - p - head.size()),
                 std::atoi(out.c_str() + q + mid.size())});
  }
  return r;
}

}  // namespace naive
