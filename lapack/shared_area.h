// The memory of the packed blocks that the threads of one threaded
// factorization share (the Cholesky's and triangle product's rank-k tiles,
// the LU's row blocks of L).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/memory.h"

namespace tesmira::lapack {

using i64 = std::int64_t;

// Elements of a packed block of rows x w elements of c reals, rounded up to
// whole 256-byte runs of doubles.
inline i64 packed_block_stride(i64 rows, i64 w, i64 c) { return (rows * w * c + 31) / 32 * 32; }

// The memory of the packed blocks that the threads of one factorization
// share: `data` bytes, then `states` state words (each 0), for the whole
// call. A pool buffer where it fits one: the pool keeps a buffer's pages
// from call to call, where an allocation of its own (tens of megabytes for
// n = 4000) comes back unmapped and has every page faulted in again by the
// threads that first pack into it, on every call. Null when `refused` (the
// tests' seams) or not had; the drivers then pack their own copies.
class shared_block_area {
 public:
  shared_block_area(std::size_t data, i64 states, bool refused) {
    if (refused) return;
    const std::size_t bytes = data + std::size_t(states) * sizeof(std::atomic<int>);
    if (bytes <= pool_buffer_size) {
      memory_ = blas_memory_alloc(0);
      pooled_ = memory_ != nullptr;
    }
    if (memory_ == nullptr) memory_ = std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096);
    if (memory_ == nullptr) return;
    states_ = reinterpret_cast<std::atomic<int>*>(static_cast<char*>(memory_) + data);
    for (i64 b = 0; b < states; ++b) new (&states_[b]) std::atomic<int>(0);
  }
  ~shared_block_area() {
    if (pooled_)
      blas_memory_free(memory_);
    else
      std::free(memory_);
  }
  shared_block_area(const shared_block_area&) = delete;
  shared_block_area& operator=(const shared_block_area&) = delete;
  void* data() const { return memory_; }
  std::atomic<int>* states() const { return states_; }

 private:
  void* memory_ = nullptr;
  std::atomic<int>* states_ = nullptr;
  bool pooled_ = false;
};

}  // namespace tesmira::lapack
