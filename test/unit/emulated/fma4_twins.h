// What the FMA4 tables' twin tests share (kernel_twins_fma4_test.cpp,
// kernel_twins_steamroller_test.cpp, kernel_twins_steamroller_cplx_test.cpp,
// kernel_twins_excavator_test.cpp): the byte runners, the table installer,
// a four-thread fixture and one slot's bytes on a given table. The tests are
// spread over several sources because each expands the table's slot list
// into one runner call a slot, which makes a single source slow to compile.
#pragma once
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/double_twin_runners.h"
#include "unit/emulated/fma4_table.h"
#include "unit/emulated/real_twin_runners.h"
#include "unit/emulated/table_twin_runners.h"

namespace {

using fma4_test::installed;

// Long dot and rotation calls are split among threads: four of them.
class FourThreadTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
    pelk_set_num_threads(4);
  }
  void TearDown() override {
    pelk_set_num_threads(saved_);
    tz = &kolvane_ZEN;
    th = &kolvane_HASWELL;
  }
  int saved_ = 1;
};

// One slot's bytes with `kolvane` at the slot's table (the kernels that call
// other slots reach their own table's).
template <class F>
cplx_twins::bytes bytes_on(const tesmira::target_table& t, const char* name, F* f) {
  return on(t, [&] { return real_twins::run_slot(name, f); });
}

}  // namespace
