// Control functions: thread count queries and settings, processor count,
// the configuration string.
#include <gtest/gtest.h>

#include <string>

#include "include/public/tesmira.h"
#include "runtime/counts.h"
#include "runtime/dynamic.h"

// Checks the public control calls against the library's own state: setting a thread count must
// show up in the getters, while the processor count and configuration string are compared with
// internal queries. The thread count is global, so the fixture saves it before each test and
// restores it afterwards.
extern "C" int blas_omp_threads_local;

namespace {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = tesmira_get_num_threads(); }
  void TearDown() override { tesmira_set_num_threads(saved_); }
  int saved_ = 1;
};

TEST_F(ControlTest, ThreadCountQueriesAndSettings) {
  EXPECT_EQ(tesmira_get_num_threads(), blas_cpu_number);
  EXPECT_GE(tesmira_get_num_threads(), 1);
  tesmira_set_num_threads(2);
  EXPECT_EQ(tesmira_get_num_threads(), 2);
  EXPECT_EQ(tesmira_get_num_threads_(), 2);
  EXPECT_EQ(pelk_get_num_procs(), 2) << "the thread count, not the processors";
  int n = 3;
  // The underscore form takes its argument by address, as Fortran callers pass it.
  tesmira_set_num_threads_(&n);
  EXPECT_EQ(tesmira_get_num_threads(), 3);
  EXPECT_EQ(tesmira_set_num_threads_local(5), 3) << "the count before the call";
  EXPECT_EQ(tesmira_get_num_threads(), 5);
  EXPECT_EQ(blas_omp_threads_local, 5);
  // Stays 1 at five threads and, below, at one: the value does not follow the count.
  EXPECT_EQ(tesmira_get_parallel(), 1);
  EXPECT_EQ(tesmira_get_parallel_(), 1);
  tesmira_set_num_threads(1);
  EXPECT_EQ(tesmira_get_parallel(), 1);
}

TEST_F(ControlTest, ProcessorCount) {
  EXPECT_EQ(tesmira_get_num_procs(), get_num_procs());
  EXPECT_EQ(tesmira_get_num_procs_(), get_num_procs());
  EXPECT_GE(tesmira_get_num_procs(), 1);
}

TEST_F(ControlTest, ConfigurationString) {
  // Asked for at run time, so the expected string fits whichever table the machine selects.
  const std::string core = kolvane_corename();
  const std::string want =
      "Tesmira 0.3.28 DYNAMIC_ARCH NO_AFFINITY " + core + " MAX_THREADS=16";
  EXPECT_EQ(std::string(tesmira_get_config()), want);
  EXPECT_EQ(std::string(tesmira_get_corename()), core);
  // The string does not follow the thread count.
  tesmira_set_num_threads(2);
  EXPECT_EQ(std::string(tesmira_get_config()), want);
}

}  // namespace
