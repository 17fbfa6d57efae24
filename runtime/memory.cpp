// The buffer pool. The library's start-up, shutdown and fork handling are in
// memory_lifecycle.cpp.
//
// The pool hands out 128 MiB work buffers from 50 fixed slots (then 512
// overflow slots). A slot obtains its buffer from the system the first time
// it is taken and keeps it until shutdown, so later takes cost a scan under
// one mutex. Buffers are page aligned whichever allocator produced them.
#include "runtime/memory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "runtime/counts.h"
#include "runtime/dynamic.h"
#include "runtime/env.h"
#include "runtime/errors.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"

extern "C" {
TESMIRA_VISIBLE int hugetlb_allocated = 0;
}

namespace tesmira {
namespace {

constexpr std::size_t malloc_extra = 4096;
constexpr std::size_t page_align = 4096;
// Rounds of both allocators before the pool gives up on a buffer.
constexpr int alloc_attempts = 8;

struct alignas(64) pool_slot {
  void* addr;
  int used;
};

struct release_entry {
  void* address;        // what the pool hands out
  void* original;       // what the allocator returned (for free)
  void (*release)(release_entry*);
};

pool_slot memory[pool_fixed_slots];
pool_slot* newmemory = nullptr;
release_entry release_info[pool_fixed_slots];
release_entry* new_release_info = nullptr;
int release_pos = 0;
std::atomic<int> memory_initialized{0};
pthread_mutex_t alloc_lock = PTHREAD_MUTEX_INITIALIZER;

pool_system sys_calls = {nullptr, nullptr, nullptr, nullptr};

void* sys_map(std::size_t size) {
  if (sys_calls.map) return sys_calls.map(size);
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
int sys_unmap(void* p, std::size_t size) {
  return sys_calls.unmap ? sys_calls.unmap(p, size) : munmap(p, size);
}
void* sys_alloc(std::size_t size) {
  return sys_calls.alloc ? sys_calls.alloc(size) : std::malloc(size);
}
void sys_release(void* p) {
  if (sys_calls.release) sys_calls.release(p);
  else std::free(p);
}

// Under alloc_lock.
void add_release(void* address, void* original, void (*fn)(release_entry*)) {
  release_entry* e = nullptr;
  if (release_pos < pool_fixed_slots) e = &release_info[release_pos];
  else if (new_release_info != nullptr &&
           release_pos < pool_fixed_slots + pool_overflow_slots)
    e = &new_release_info[release_pos - pool_fixed_slots];
  if (e == nullptr) return;  // cannot happen: one entry per slot at most
  e->address = address;
  e->original = original;
  e->release = fn;
  ++release_pos;
}

void alloc_mmap_free(release_entry* e) {
  if (e->address == nullptr) return;
  if (sys_unmap(e->address, pool_buffer_size) != 0) {
    const int err = errno;
    std::perror("Tesmira : munmap failed:");
    std::printf("error code=%d,\trelease->address=%p\n", err, e->address);
  }
}

void alloc_malloc_free(release_entry* e) { sys_release(e->original); }

void* alloc_mmap() {
  void* p = sys_map(pool_buffer_size);
  if (p == nullptr) return nullptr;
  pthread_mutex_lock(&alloc_lock);
  add_release(p, p, alloc_mmap_free);
  pthread_mutex_unlock(&alloc_lock);
  // Preferred-node policy with no node: pages go to the first toucher's node.
  syscall(SYS_mbind, p, pool_buffer_size, 1, nullptr, 0, 0);
  return p;
}

// The fallback keeps the mapped buffers' page alignment: the address handed
// out is rounded up within the extra 4096 bytes.
void* alloc_malloc() {
  void* raw = sys_alloc(pool_buffer_size + malloc_extra);
  if (raw == nullptr) return nullptr;
  const auto u = reinterpret_cast<std::uintptr_t>(raw);
  void* p = reinterpret_cast<void*>((u + page_align - 1) & ~(page_align - 1));
  pthread_mutex_lock(&alloc_lock);
  add_release(p, raw, alloc_malloc_free);
  pthread_mutex_unlock(&alloc_lock);
  return p;
}

[[noreturn]] void pool_fatal() {
  std::fflush(nullptr);
  _exit(1);
}

// Both allocators, a bounded number of rounds with short pauses between.
void* obtain_buffer() {
  for (int attempt = 0; attempt < alloc_attempts; ++attempt) {
    if (void* p = alloc_mmap()) return p;
    if (void* p = alloc_malloc()) return p;
    timespec ts = {0, 1000000L << attempt};  // 1 ms, doubling
    nanosleep(&ts, nullptr);
  }
  std::fprintf(stderr,
               "Tesmira : Program is Terminated. Could not obtain a work "
               "buffer of %zu bytes from the system.\n",
               pool_buffer_size);
  pool_fatal();
}

void exhaustion_text() {
  std::printf("Tesmira : Program is Terminated. Because you tried to allocate "
              "too many memory regions.\n");
  std::printf("This library was built to support a maximum of %d threads - "
              "either rebuild Tesmira\n",
              pool_fixed_slots);
  std::printf("with a larger NUM_THREADS value or set the environment "
              "variable TESMIRA_NUM_THREADS to\n");
  std::printf("a sufficiently small number. This error typically occurs when "
              "the software that relies on\n");
  std::printf("Tesmira calls BLAS functions from many threads in parallel, or "
              "when your computer has more\n");
  std::printf("cpu cores than what Tesmira was configured to handle.\n");
}

// First use of the pool: make sure a target is selected and the thread count
// settled, also when this runs before the library's constructor. The
// environment is read first so that the count honours the variables.
void pool_first_use() {
  if (memory_initialized.load(std::memory_order_acquire)) return;
  pthread_mutex_lock(&alloc_lock);
  if (!memory_initialized.load(std::memory_order_relaxed)) {
    if (blas_num_threads == 0) tesmira_read_env();
    kolvane_dynamic_init();
    if (blas_num_threads == 0) blas_cpu_number = blas_get_cpu_number();
    memory_initialized.store(1, std::memory_order_release);
  }
  pthread_mutex_unlock(&alloc_lock);
}

}  // namespace

void pool_set_system(const pool_system* sys) {
  pthread_mutex_lock(&alloc_lock);
  sys_calls = sys ? *sys : pool_system{nullptr, nullptr, nullptr, nullptr};
  pthread_mutex_unlock(&alloc_lock);
}

int pool_slots_in_use() {
  pthread_mutex_lock(&alloc_lock);
  int n = 0;
  for (auto& s : memory) n += s.used;
  if (newmemory)
    for (int i = 0; i < pool_overflow_slots; ++i) n += newmemory[i].used;
  pthread_mutex_unlock(&alloc_lock);
  return n;
}

void pool_lock_for_fork() { pthread_mutex_lock(&alloc_lock); }
void pool_unlock_after_fork() { pthread_mutex_unlock(&alloc_lock); }

// Release of all buffers: every buffer back to the system, the pool empty.
void pool_release_all() {
  pthread_mutex_lock(&alloc_lock);
  for (int i = 0; i < release_pos; ++i) {
    release_entry* e = i < pool_fixed_slots
                           ? &release_info[i]
                           : &new_release_info[i - pool_fixed_slots];
    e->release(e);
  }
  for (auto& s : memory) s = pool_slot{nullptr, 0};
  if (newmemory != nullptr) {
    std::free(newmemory);
    newmemory = nullptr;
  }
  release_pos = 0;
  std::free(new_release_info);
  new_release_info = nullptr;
  pthread_mutex_unlock(&alloc_lock);
}

}  // namespace tesmira

using namespace tesmira;

TESMIRA_API void* blas_memory_alloc(int procpos) {
  pool_first_use();
  pthread_mutex_lock(&alloc_lock);
  pool_slot* slot = nullptr;
  for (auto& s : memory)
    if (s.used == 0) {
      slot = &s;
      break;
    }
  if (slot == nullptr) {
    if (newmemory == nullptr) {
      std::fputs("Tesmira warning: precompiled NUM_THREADS exceeded, adding "
                 "auxiliary array for thread metadata.\n",
                 stderr);
      std::fputs("To avoid this warning, please rebuild your copy of Tesmira "
                 "with a larger NUM_THREADS setting\n",
                 stderr);
      std::fprintf(stderr,
                   "or set the environment variable TESMIRA_NUM_THREADS to "
                   "%d or lower\n",
                   max_threads);
      new_release_info = static_cast<release_entry*>(
          std::calloc(pool_overflow_slots, sizeof(release_entry)));
      newmemory = static_cast<pool_slot*>(
          std::calloc(pool_overflow_slots, sizeof(pool_slot)));
      if (newmemory == nullptr || new_release_info == nullptr) {
        pthread_mutex_unlock(&alloc_lock);
        std::fputs("Tesmira : Program is Terminated. Could not allocate the "
                   "auxiliary array for thread metadata.\n",
                   stderr);
        pool_fatal();
      }
    }
    for (int i = 0; i < pool_overflow_slots; ++i)
      if (newmemory[i].used == 0) {
        slot = &newmemory[i];
        break;
      }
    if (slot == nullptr) {
      pthread_mutex_unlock(&alloc_lock);
      exhaustion_text();
      pool_fatal();
    }
  }
  slot->used = 1;
  void* addr = slot->addr;
  pthread_mutex_unlock(&alloc_lock);
  if (addr == nullptr) {
    addr = obtain_buffer();
    pthread_mutex_lock(&alloc_lock);
    slot->addr = addr;
    pthread_mutex_unlock(&alloc_lock);
  }
  return addr;
}

TESMIRA_API void blas_memory_free(void* buffer) {
  pthread_mutex_lock(&alloc_lock);
  pool_slot* found = nullptr;
  for (auto& s : memory)
    if (s.addr == buffer && buffer != nullptr) {
      found = &s;
      break;
    }
  if (found == nullptr && newmemory != nullptr)
    for (int i = 0; i < pool_overflow_slots; ++i)
      if (newmemory[i].addr == buffer && buffer != nullptr) {
        found = &newmemory[i];
        break;
      }
  if (found == nullptr) {
    const int searched =
        newmemory ? pool_fixed_slots + pool_overflow_slots : pool_fixed_slots;
    pthread_mutex_unlock(&alloc_lock);
    std::printf("BLAS : Bad memory unallocation! : %4d  %p\n", searched, buffer);
    return;
  }
  const int was_used = found->used;
  found->used = 0;
  pthread_mutex_unlock(&alloc_lock);
  // A buffer given back while free: the caller gave it back twice, and a
  // second holder may now be sharing it.
  if (!was_used) std::printf("BLAS : Buffer given back twice : %p\n", buffer);
}

TESMIRA_API void* blas_memory_alloc_nolock(int) {
  return std::malloc(pool_buffer_size + malloc_extra);
}

TESMIRA_API void blas_memory_free_nolock(void* buffer) { std::free(buffer); }
