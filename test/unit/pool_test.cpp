// The buffer pool, on a fake system allocator: slot order and reuse, the
// overflow slots, bad and double give-backs, the malloc fallback's
// alignment, bounded retries, buffers of their own beyond every slot,
// release at shutdown, and many threads taking and giving back at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/env.h"
#include "runtime/memory.h"
#include "runtime/thread_server.h"

using namespace tesmira;

namespace {

// A fake system: "mapped" buffers are small real allocations, so hundreds
// of pool slots cost nothing and buffer contents can still be checked.
struct fake_system {
  std::atomic<int> maps{0}, unmaps{0}, allocs{0}, releases{0};
  bool map_fails = false, alloc_fails = false, unmap_fails = false;
  std::set<void*> live;
} fake;

void* fake_map(std::size_t) {
  if (fake.map_fails) return nullptr;
  ++fake.maps;
  return std::aligned_alloc(4096, 4096);
}
int fake_unmap(void* p, std::size_t) {
  ++fake.unmaps;
  if (fake.unmap_fails) {
    errno = EINVAL;
    return -1;
  }
  std::free(p);
  return 0;
}
void* fake_alloc(std::size_t) {
  if (fake.alloc_fails) return nullptr;
  ++fake.allocs;
  // Deliberately not page aligned, as malloc may return.
  char* p = static_cast<char*>(std::aligned_alloc(4096, 3 * 4096));
  fake.live.insert(p + 16);
  return p + 16;
}
void fake_release(void* p) {
  ++fake.releases;
  fake.live.erase(p);
  std::free(static_cast<char*>(p) - 16);
}

const pool_system fake_calls = {fake_map, fake_unmap, fake_alloc, fake_release};

// Every test starts from an empty pool on the fake system, with no worker
// holding a buffer, and leaves the pool empty again.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blas_shutdown();
    fake.maps = fake.unmaps = fake.allocs = fake.releases = 0;
    fake.map_fails = fake.alloc_fails = fake.unmap_fails = false;
    pool_set_system(&fake_calls);
  }
  void TearDown() override {
    give_all();
    unsetenv("TESMIRA_VERBOSE");
    tesmira_read_env();
    fake.unmap_fails = false;
    blas_shutdown();
    pool_set_system(nullptr);
  }
  void* take() {
    void* p = blas_memory_alloc(0);
    held.push_back(p);
    return p;
  }
  void give_all() {
    for (void* p : held) blas_memory_free(p);
    held.clear();
  }
  static void verbosity(const char* level) {
    setenv("TESMIRA_VERBOSE", level, 1);
    tesmira_read_env();
  }
  void give(void* p) {
    blas_memory_free(p);
    for (auto it = held.begin(); it != held.end(); ++it)
      if (*it == p) {
        held.erase(it);
        break;
      }
  }
  std::vector<void*> held;
};

TEST_F(PoolTest, LowestFreeSlotIsReusedWithItsContents) {
  void* a = take();
  void* b = take();
  EXPECT_NE(a, b);
  std::strcpy(static_cast<char*>(a), "kept");
  give(a);
  void* c = take();
  EXPECT_EQ(c, a) << "the lowest free slot again";
  EXPECT_STREQ(static_cast<char*>(c), "kept");
  EXPECT_EQ(fake.maps.load(), 2);
  EXPECT_EQ(pool_slots_in_use(), 2);
}

// The first take beyond the fixed slots creates the overflow slots, with a
// notice only where TESMIRA_VERBOSE asks for notices.
TEST_F(PoolTest, OverflowSlotsNoticeOnceWhenVerbose) {
  for (const char* verbose : {"0", "1"}) {
    SCOPED_TRACE(verbose);
    verbosity(verbose);
    for (int i = 0; i < pool_fixed_slots; ++i) take();
    testing::internal::CaptureStderr();
    take();
    const std::string first = testing::internal::GetCapturedStderr();
    // The notice names many calls at once as the cause, not the thread count.
    EXPECT_EQ(first, verbose[0] == '0'
                         ? ""
                         : "Tesmira warning: more than 50 work buffers are held at once "
                           "(calls from many threads at the same time), adding auxiliary "
                           "array for thread metadata.\n");
    testing::internal::CaptureStderr();
    void* later = take();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pool_slots_in_use(), pool_fixed_slots + 2);
    // An overflow buffer goes back like any other.
    give(later);
    EXPECT_EQ(take(), later);
    give_all();
    blas_shutdown();  // the overflow slots go with the pool
  }
}

TEST_F(PoolTest, BadAndDoubleGiveBacks) {
  char* a = static_cast<char*>(take());
  testing::internal::CaptureStdout();
  blas_memory_free(a + 8);
  std::string out = testing::internal::GetCapturedStdout();
  char want[96];
  std::snprintf(want, sizeof want, "BLAS : Bad memory unallocation! : %4d  %p\n",
                50, static_cast<void*>(a + 8));
  EXPECT_EQ(out, want);
  EXPECT_EQ(pool_slots_in_use(), 1) << "the pool is unchanged";

  give(a);
  testing::internal::CaptureStdout();
  blas_memory_free(a);  // a second give-back is reported
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("given back twice"), std::string::npos) << out;
  EXPECT_EQ(pool_slots_in_use(), 0);

  // With the overflow slots in place the bad-free count is 562.
  for (int i = 0; i < pool_fixed_slots + 1; ++i) take();
  testing::internal::CaptureStdout();
  blas_memory_free(a + 8);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(":  562  "), std::string::npos) << out;
}

TEST_F(PoolTest, MallocFallbackIsPageAligned) {
  fake.map_fails = true;
  void* p = take();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4096, 0u);
  EXPECT_EQ(fake.allocs.load(), 1);
  give(p);
  blas_shutdown();  // frees what the allocator returned, not the aligned address
  EXPECT_EQ(fake.releases.load(), 1);
  EXPECT_TRUE(fake.live.empty());
}

TEST_F(PoolTest, ReleaseAllReturnsEveryBufferAndStartsAfresh) {
  void* a = take();
  take();
  give(a);
  for (void* p : held) blas_memory_free(p);
  held.clear();
  blas_shutdown();
  EXPECT_EQ(fake.unmaps.load(), 2);
  take();
  EXPECT_EQ(fake.maps.load(), 3) << "a fresh buffer after the release";
}

TEST_F(PoolTest, FailedUnmapIsReported) {
  take();
  for (void* p : held) blas_memory_free(p);
  held.clear();
  fake.unmap_fails = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  blas_shutdown();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.rfind("Tesmira : munmap failed:", 0), 0u) << err;
  EXPECT_NE(out.find("error code=22,\trelease->address=0x"), std::string::npos) << out;
}

TEST_F(PoolTest, ConcurrentTakersNeverShareABuffer) {
  std::atomic<int> shared{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 24; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        auto* p = static_cast<volatile int*>(blas_memory_alloc(0));
        *p = t;
        for (int k = 0; k < 20; ++k)
          if (*p != t) shared.fetch_add(1);
        blas_memory_free(const_cast<int*>(p));
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_EQ(pool_slots_in_use(), 0);
}

// When neither allocator gives memory the pool retries a bounded number of
// times and then ends the process with a message, instead of looping.
TEST_F(PoolTest, BothAllocatorsFailingEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fake.map_fails = fake.alloc_fails = true;
        blas_memory_alloc(0);
      },
      testing::ExitedWithCode(1), "Could not obtain a work buffer");
}

// Takes beyond every slot (more calls at once than slots) get buffers of
// their own from the system, with one notice that does not blame the thread
// count; each goes back to the system when given back, and the slots are
// used again once free.
TEST_F(PoolTest, BeyondEverySlotBuffersOfTheirOwn) {
  const int slots = pool_fixed_slots + pool_overflow_slots;
  for (int i = 0; i < slots; ++i) take();
  const int maps = fake.maps.load();
  // A notice only where TESMIRA_VERBOSE asks for one, and once.
  verbosity("0");
  testing::internal::CaptureStderr();
  void* own1 = take();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  verbosity("1");
  testing::internal::CaptureStderr();
  void* own2 = take();
  const std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_NE(notice.find("562 work buffers of the pool are held"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("NUM_THREADS"), std::string::npos) << notice;
  EXPECT_NE(own1, own2);
  EXPECT_EQ(fake.maps.load(), maps + 2);
  EXPECT_EQ(pool_slots_in_use(), slots + 2);
  std::strcpy(static_cast<char*>(own1), "own");
  const int unmaps = fake.unmaps.load();
  give(own1);
  EXPECT_EQ(fake.unmaps.load(), unmaps + 1) << "an own buffer goes back to the system";
  // With the allocator as the only source, an own buffer is page aligned and
  // what the allocator returned is released.
  fake.map_fails = true;
  void* own3 = take();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(own3) % 4096, 0u);
  const int releases = fake.releases.load();
  give(own3);
  EXPECT_EQ(fake.releases.load(), releases + 1);
  fake.map_fails = false;
  // A freed slot is taken again before any own buffer.
  void* slot = held.front();
  give(slot);
  EXPECT_EQ(take(), slot);
  give(own2);
  EXPECT_EQ(pool_slots_in_use(), slots);
}

// Only when the system has no memory for a buffer of its own does a take
// beyond every slot end the process.
TEST_F(PoolTest, BeyondEverySlotWithoutMemoryEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < pool_fixed_slots + pool_overflow_slots; ++i)
          blas_memory_alloc(0);
        fake.map_fails = fake.alloc_fails = true;
        blas_memory_alloc(0);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
