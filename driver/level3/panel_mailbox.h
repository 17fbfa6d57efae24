// The shared state of one threaded Level-3 job whose threads hand packed
// panels to each other: the panel mailbox, the spin waits on its slots and
// the split of a row or column range into the parts of the job's threads.
//
// Mailbox. Owner o (the thread with part index o) packs its column part of
// op(B) in two halves into its own packing area; half_slot(o, r, h) holds
// the address of half h for reader r, or 0. The owner stores the address
// (release) once the half is packed, after it has seen the slot 0 (acquire)
// for every reader; a reader that finds the address (acquire) reads the
// packed half and stores 0 (release) after its last kernel call on it.
// Stores go through store_slot, loads in waits through the waits below. The
// slots of one owner lie 64 bytes apart, so no two threads write one cache
// line. All parts of a job must run at the same time: they wait on each
// other, and the job is run on claimed workers (runtime/thread_server.h).
#pragma once
#include <emmintrin.h>
#include <x86intrin.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tesmira::level3 {

using i64 = std::int64_t;

inline constexpr int job_max_threads = 16;

struct panel_mailbox {
  // word[owner][reader][w]; words 0 and 8 are the two half-slots, the rest
  // keeps the slots on separate cache lines.
  alignas(64) std::atomic<std::uintptr_t> word[job_max_threads][job_max_threads][16];

  std::atomic<std::uintptr_t>& half_slot(i64 owner, i64 reader, int half) {
    return word[owner][reader][half * 8];
  }
  const std::atomic<std::uintptr_t>& half_slot(i64 owner, i64 reader,
                                               int half) const {
    return word[owner][reader][half * 8];
  }

  // Empties both half-slots of readers 0 .. threads - 1 of owners
  // 0 .. threads - 1. Called while no thread of the job runs.
  void clear(i64 threads) {
    for (i64 o = 0; o < threads; ++o)
      for (i64 r = 0; r < threads; ++r) {
        half_slot(o, r, 0).store(0, std::memory_order_relaxed);
        half_slot(o, r, 1).store(0, std::memory_order_relaxed);
      }
  }
  // True when every half-slot the clear above covers is empty.
  bool is_clear(i64 threads) const {
    for (i64 o = 0; o < threads; ++o)
      for (i64 r = 0; r < threads; ++r)
        if (half_slot(o, r, 0).load(std::memory_order_acquire) != 0 ||
            half_slot(o, r, 1).load(std::memory_order_acquire) != 0)
          return false;
    return true;
  }
};
static_assert(sizeof(panel_mailbox) == 32768, "16 x 16 x 16 words");

// The shared record of one job (its mailbox alone is 32 KiB) lives on the
// heap for the length of the job rather than on the launching thread's
// stack, which must keep room for the micro-kernel's own buffer; null when
// no memory can be had (the caller then runs the serial driver).
template <class Job>
Job* new_job_record() {
  constexpr std::size_t align = alignof(Job);
  void* p = std::aligned_alloc(align, (sizeof(Job) + align - 1) / align * align);
  return p ? new (p) Job : nullptr;
}
template <class Job>
void delete_job_record(Job* job) {
  job->~Job();
  std::free(job);
}

// Waits. A waiting thread spins on the slot with a pause between loads for
// a while (the thread it waits for is normally running and about to store);
// past that it sleeps on the slot (a futex) until the next store, so that a
// machine running more threads than it has cores gives the waited-for
// thread its core. Every store to a slot is followed by a wake-up, which
// costs a load when nobody sleeps.
inline constexpr std::uint64_t spin_ticks = std::uint64_t(1) << 18;

inline void store_slot(std::atomic<std::uintptr_t>& slot, std::uintptr_t v) {
  slot.store(v, std::memory_order_release);
  slot.notify_all();
}

// Waits until the slot holds an address and returns it.
inline std::uintptr_t wait_published(const std::atomic<std::uintptr_t>& slot) {
  const std::uint64_t start = __rdtsc();
  for (;;) {
    const std::uintptr_t v = slot.load(std::memory_order_acquire);
    if (v != 0) return v;
    if (__rdtsc() - start > spin_ticks) break;
    _mm_pause();
  }
  for (;;) {
    const std::uintptr_t v = slot.load(std::memory_order_acquire);
    if (v != 0) return v;
    slot.wait(0, std::memory_order_acquire);
  }
}

// Waits until the slot is empty.
inline void wait_released(const std::atomic<std::uintptr_t>& slot) {
  const std::uint64_t start = __rdtsc();
  for (;;) {
    if (slot.load(std::memory_order_acquire) == 0) return;
    if (__rdtsc() - start > spin_ticks) break;
    _mm_pause();
  }
  for (;;) {
    const std::uintptr_t v = slot.load(std::memory_order_acquire);
    if (v == 0) return;
    slot.wait(v, std::memory_order_acquire);
  }
}

// Splits `total` indices from `from` on into `parts` parts (1 .. 16) and
// writes the 17 bounds b[0] .. b[16]: part i is [b[i], b[i + 1]). Each part
// takes the rest divided by the parts still to make, rounded up, raised to
// `min_width`, and rounded up to a multiple of `multiple` when that many
// indices remain and the width exceeds it; the last part made takes what
// is left, and the bounds after it repeat its end (empty parts). All in
// 64-bit arithmetic, so any size splits exactly.
inline void split_parts(i64 from, i64 total, i64 parts, i64 min_width,
                        i64 multiple, i64* bounds) {
  bounds[0] = from;
  i64 i = 0, rest = total;
  while (rest > 0 && i < parts && i < job_max_threads) {
    const i64 d = parts - i;
    i64 width = d >= 2 ? (rest + d - 1) / d : rest;
    if (width < min_width) width = min_width;
    if (rest >= multiple && width > multiple)
      width = (width + multiple - 1) / multiple * multiple;
    if (width > rest) width = rest;
    bounds[i + 1] = bounds[i] + width;
    rest -= width;
    ++i;
  }
  for (; i < job_max_threads; ++i) bounds[i + 1] = bounds[i];
}

}  // namespace tesmira::level3
