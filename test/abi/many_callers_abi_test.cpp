// Many application threads calling at once, more than the pool has slots:
// every call completes with the right result and the process goes on, and
// the library, used correctly, prints nothing (its notices of overflow
// slots and buffers of their own are for TESMIRA_VERBOSE).
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/emulated_run.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/memory.h"
#include "support/own_process.h"

namespace {

constexpr int order = 160;
constexpr int callers = 700;

struct shared_inputs {
  std::vector<double> a, b, expect;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
};

void product(const shared_inputs& s, std::vector<double>& c) {
  c.assign(order * order, 1.0);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, order, order, order, 1.0,
              s.a.data(), order, s.b.data(), order, 1.0, c.data(), order);
}

void* caller(void* arg) {
  auto& s = *static_cast<shared_inputs*>(arg);
  std::vector<double> c;
  s.ready.fetch_add(1);
  while (!s.go.load()) sched_yield();
  product(s, c);
  if (c != s.expect) s.wrong.fetch_add(1);
  return nullptr;
}

// 700 callers on one configured thread while the pool's slots are all held
// elsewhere: each call takes a buffer of its own and returns it.
void seven_hundred_callers() {
  const tesmira_test::hang_guard guard(240);
  tesmira_set_num_threads(1);
  shared_inputs s;
  s.a.resize(order * order);
  s.b.resize(order * order);
  for (int i = 0; i < order * order; ++i) {
    s.a[i] = double(i % 7) - 3;
    s.b[i] = double(i % 5) - 2;
  }
  product(s, s.expect);

  ::testing::internal::CaptureStderr();
  std::vector<void*> slots;
  for (int i = 0; i < tesmira::pool_fixed_slots + tesmira::pool_overflow_slots; ++i)
    slots.push_back(blas_memory_alloc(0));

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  std::vector<pthread_t> threads(callers);
  int started = 0;
  for (auto& t : threads) started += pthread_create(&t, &attr, caller, &s) == 0;
  pthread_attr_destroy(&attr);
  ASSERT_EQ(started, callers);
  while (s.ready.load() < callers) usleep(1000);
  s.go = true;
  for (auto& t : threads) pthread_join(t, nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.wrong.load(), 0);
  const char* verbose = std::getenv("TESMIRA_VERBOSE");
  if (verbose == nullptr || std::atoi(verbose) <= 0) {
    EXPECT_EQ(err, "");
  }

  for (void* p : slots) blas_memory_free(p);
  // The pool's slots serve calls again.
  std::vector<double> c;
  product(s, c);
  EXPECT_EQ(c, s.expect);
}

}  // namespace

// The pool keeps every slot it has mapped until shutdown, and the slots this
// test holds are about 70 GB of address space, after which the kernel's
// overcommit rule refuses fork() to the process. So the test runs in a
// process of its own (the binary started again for this test alone), and
// the tests after it that fork run the same whether the binary runs whole,
// by hand, or a test at a time under CTest.
TEST(ManyCallers, SevenHundredAtOnceAllComplete) {
  tesmira_test::in_own_process(seven_hundred_callers);
}
