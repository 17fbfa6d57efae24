// Families of argument lists: each makes the Case of one routine variant.
// A new routine of an existing family is one row in routines.cpp; a new
// family is one class in level1/2/3.cpp and a line here.
#pragma once

#include <cstdio>
#include <string>

#include "routines.h"

namespace bench {

// The hidden length arguments of the CHARACTER options are passed as the
// Fortran compilers pass them (size_t, after all other arguments).
using flen = size_t;

template <class T> std::unique_ptr<Case> make_gemm(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_symm(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_syrk(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_syr2k(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_gemmt(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_herk(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_trmm(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_trsm(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_factor(const char*, const Shape&, uint64_t);

template <class T> std::unique_ptr<Case> make_gemv(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_symv(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_trmv(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_trsv(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_ger(const char*, const Shape&, uint64_t);

template <class T> std::unique_ptr<Case> make_axpy(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_dot(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_dotc(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_scal(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_copy(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_swap(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_nrm2(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_asum(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_iamax(const char*, const Shape&, uint64_t);
template <class T> std::unique_ptr<Case> make_rot(const char*, const Shape&, uint64_t);

// "n=1024" when all given sizes are equal, else "m=16000 n=64 k=1024".
inline std::string dims_text(std::initializer_list<std::pair<char, int64_t>> dims) {
  bool same = true;
  for (auto& d : dims) same = same && d.second == dims.begin()->second;
  std::string s;
  char buf[40];
  if (same) {
    std::snprintf(buf, sizeof buf, "n=%lld", static_cast<long long>(dims.begin()->second));
    return buf;
  }
  for (auto& d : dims) {
    std::snprintf(buf, sizeof buf, "%s%c=%lld", s.empty() ? "" : " ", d.first,
                  static_cast<long long>(d.second));
    s += buf;
  }
  return s;
}

}  // namespace bench
