// Shared pieces of the GEMM/SYMM/HEMM driver and entry-point tests.
#pragma once
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "include/tesmira_records.h"
#include "interface/frame.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "support/naive_blas.h"
#include "support/ref_level3_table.h"

namespace l3test {

using i64 = std::int64_t;
using namespace tesmira;

// The element type of a precision as the naive reference sees it.
template <class Pr>
using elem = std::conditional_t<Pr::is_complex, std::complex<typename Pr::real>,
                                typename Pr::real>;

template <class Pr> typename Pr::real* raw(elem<Pr>* p) {
  return reinterpret_cast<typename Pr::real*>(p);
}
template <class Pr> const typename Pr::real* raw(const elem<Pr>* p) {
  return reinterpret_cast<const typename Pr::real*>(p);
}

inline constexpr char trans_letter[4] = {'N', 'T', 'R', 'C'};

// A table with reference kernels in s, c and z at small block sizes that
// every test shape crosses, and the selected table's double precision.
struct small_blocks {
  static constexpr ref3::ref_dims s{8, 6, 12, 4, 2};
  static constexpr ref3::ref_dims c{6, 5, 10, 2, 4};
  static constexpr ref3::ref_dims z{8, 4, 8, 4, 1};
};

inline target_table reference_table() {
  target_table t = *kolvane;
  ref3::use_reference<prec_s>(t, small_blocks::s);
  ref3::use_reference<prec_c>(t, small_blocks::c);
  ref3::use_reference<prec_z>(t, small_blocks::z);
  return t;
}

template <class Pr> elem<Pr> scalar(double re, double im = 0) {
  if constexpr (Pr::is_complex)
    return elem<Pr>(typename Pr::real(re), typename Pr::real(im));
  else
    return elem<Pr>(re);
}

// Runs a driver on one pool buffer placed as the entry points place it.
template <class Pr>
int run_driver(driver_fn fn, driver_args* args, index_range* rm = nullptr,
               index_range* rn = nullptr) {
  level3_workspace<Pr> work(kolvane, "test");
  return fn(args, rm, rn, work.pack_a(), work.pack_b(), 0);
}

// Stored shape of op(X) rows x cols for a transposition code.
inline i64 stored_rows(int code, i64 rows, i64 cols) {
  return (code & 1) ? cols : rows;
}
inline i64 stored_cols(int code, i64 rows, i64 cols) {
  return (code & 1) ? rows : cols;
}

// The lines xerbla_ printed while `call` ran: routine name and positions.
template <class F> std::vector<std::pair<std::string, int>> reports(F call) {
  ::testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::vector<std::pair<std::string, int>> r;
  const std::string head = " ** On entry to ", mid = " parameter number ";
  for (std::size_t p = out.find(head); p != std::string::npos;
       p = out.find(head, p + 1)) {
    const std::size_t q = out.find(mid, p);
    r.push_back({out.substr(p + head.size(), q - p - head.size()),
                 std::atoi(out.c_str() + q + mid.size())});
  }
  return r;
}

}  // namespace l3test
