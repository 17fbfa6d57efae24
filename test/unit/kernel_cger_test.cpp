// The complex rank-1 updates (LINES_CPLX_SYMV_GER and alike) of the HASWELL,
// ZEN, SANDYBRIDGE and PRESCOTT tables in both precisions against the
// per-column axpy they are made of.
#include <cstdint>
#include <vector>

#include "unit/cplx_l2_kernel_support.h"

using namespace dl;

TEST(CplxGer, SingleFormsAreTheirPerColumnAxpy) {
  const ger_form<float> forms[] = {TESMIRA_TEST_GER_FORMS(c)};
  rank_one_cases<float>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE, &kolvane_PRESCOTT}, forms,
      {1.25f, -0.375f});
}

TEST(CplxGer, DoubleFormsAreTheirPerColumnAxpy) {
  const ger_form<double> forms[] = {TESMIRA_TEST_GER_FORMS(z)};
  rank_one_cases<double>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE, &kolvane_PRESCOTT}, forms,
      {1.25, -0.375});
}
