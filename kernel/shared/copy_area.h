// Room for a kernel's copy of its operands for one call: a buffer in the
// kernel's own frame while the copy fits stack_copy_bytes, else a block of
// the heap for the length of the call, so that a call's own stack stays
// small whatever the depth it copies. data() is null when the heap has no
// room; the caller then reads its operands in place, which gives the same
// bits (every copy this serves only moves values closer together).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {

// The largest copy a kernel keeps on the stack.
inline constexpr std::int64_t stack_copy_bytes = 4096;

// Elements of T that the stack holds of a copy of at most `cap` elements.
template <class T>
constexpr std::int64_t stack_copy_elements(std::int64_t cap) {
  const std::int64_t fit = stack_copy_bytes / std::int64_t(sizeof(T));
  return cap < fit ? (cap > 0 ? cap : 1) : fit;
}

template <class T> class copy_area {
 public:
  // `on_stack` holds `stack_count` elements; `count` are needed.
  copy_area(T* on_stack, std::int64_t stack_count, std::int64_t count,
            std::size_t align = 64) {
    if (count <= stack_count) {
      data_ = on_stack;
      return;
    }
    const std::size_t bytes = (std::size_t(count) * sizeof(T) + align - 1) / align * align;
    heap_ = std::aligned_alloc(align, bytes);
    data_ = static_cast<T*>(heap_);
  }
  ~copy_area() { std::free(heap_); }
  copy_area(const copy_area&) = delete;
  copy_area& operator=(const copy_area&) = delete;
  T* data() const { return data_; }

 private:
  T* data_ = nullptr;
  void* heap_ = nullptr;
};

}  // namespace TESMIRA_KNS
