// Helpers of the double-complex kernel tests: a strided vector of complex
// elements with canaries (haswell_dl_support.h for the rest).
#pragma once
#include "unit/haswell_dl_support.h"

namespace dl {

// n complex elements, element i at 2*i*inc doubles from ptr() (the far end
// for a negative increment), storage `offset` doubles after a 32-byte
// boundary, canaries everywhere else.
class zvec {
 public:
  zvec(i64 n, i64 inc, int offset = 0) : n_(n), inc_(inc) {
    const i64 step = inc < 0 ? -inc : inc;
    span_ = n > 0 ? 2 * (n - 1) * step + 2 : 0;
    store_.assign(span_ + 2 * kPad + 8, kCanary);
    auto base = reinterpret_cast<std::uintptr_t>(store_.data() + kPad);
    first_ = reinterpret_cast<double*>((base + 31) & ~std::uintptr_t(31)) + offset;
    for (i64 i = 0; i < n; ++i) re(i) = im(i) = 0.0;
  }
  double* ptr() { return inc_ < 0 ? first_ + span_ - 2 : first_; }
  double* at(i64 i) { return ptr() + 2 * i * inc_; }
  double& re(i64 i) { return at(i)[0]; }
  double& im(i64 i) { return at(i)[1]; }
  i64 inc() const { return inc_; }
  i64 n() const { return n_; }
  std::vector<double> values() {
    std::vector<double> v;
    for (i64 i = 0; i < n_; ++i) v.push_back(re(i)), v.push_back(im(i));
    return v;
  }
  bool canaries_intact() const {
    const i64 step = inc_ < 0 ? -inc_ : inc_;
    for (const double* p = store_.data(); p < store_.data() + store_.size(); ++p) {
      if (p >= first_ && p < first_ + span_) {
        const i64 k = (p - first_) / 2;
        if (step == 0 || k % step == 0) continue;
      }
      if (bits(*p) != bits(kCanary)) return false;
    }
    return true;
  }
  void fill(rng& r) {
    for (i64 i = 0; i < n_; ++i) re(i) = r.value(), im(i) = r.value();
  }

 private:
  static constexpr i64 kPad = 16;
  i64 n_, inc_, span_ = 0;
  std::vector<double> store_;
  double* first_ = nullptr;
};

}  // namespace dl
