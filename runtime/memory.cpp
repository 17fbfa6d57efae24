// The buffer pool. The library's start-up, shutdown and fork handling are in
// memory_lifecycle.cpp.
//
// The pool hands out 128 MiB work buffers from 50 fixed slots (then 512
// overflow slots). A slot obtains its buffer from the system the first time
// it is taken and keeps it until shutdown, so later takes cost a scan under
// one mutex. Buffers are page aligned whichever allocator produced them.
//
// A take that finds all 562 slots held (that many calls at once) gets a
// buffer of its own from the system, which goes back to the system when it
// is given back; only when the system has no memory for it does the process
// end. Every slot and own buffer records the thread holding it, so that the
// child of a fork frees what the parent's other threads held.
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
  pthread_t holder;  // while used
};

// A buffer of a caller's own, taken when every slot is held.
struct own_buffer {
  own_buffer* next;
  void* address;
  void* original;  // what the allocator returned; null when mapped
  pthread_t holder;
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
own_buffer* own_buffers = nullptr;  // under alloc_lock
std::atomic<bool> own_notice_written{false};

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

void* page_round(void* raw) {
  const auto u = reinterpret_cast<std::uintptr_t>(raw);
  return reinterpret_cast<void*>((u + page_align - 1) & ~(page_align - 1));
}

// The fallback keeps the mapped buffers' page alignment: the address handed
// out is rounded up within the extra 4096 bytes.
void* alloc_malloc() {
  void* raw = sys_alloc(pool_buffer_size + malloc_extra);
  if (raw == nullptr) return nullptr;
  void* p = page_round(raw);
  pthread_mutex_lock(&alloc_lock);
  add_release(p, raw, alloc_malloc_free);
  pthread_mutex_unlock(&alloc_lock);
  return p;
}

[[noreturn]] void pool_fatal() {
  std::fflush(nullptr);
  _exit(1);
}

// Runs `try_once` a bounded number of rounds with short pauses between,
// until it succeeds; false when every round failed.
template <class F>
bool with_retries(F try_once) {
  for (int attempt = 0; attempt < alloc_attempts; ++attempt) {
    if (try_once()) return true;
    timespec ts = {0, 1000000L << attempt};  // 1 ms, doubling
    nanosleep(&ts, nullptr);
  }
  return false;
}

// Both allocators for a slot's buffer.
void* obtain_buffer() {
  void* p = nullptr;
  if (with_retries([&] { return (p = alloc_mmap()) || (p = alloc_malloc()); }))
    return p;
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

// A buffer of the caller's own when every slot is held: mapped, or
// allocated and rounded up to a page. The process ends only when the system
// gives memory for neither the buffer nor its record.
void* take_own_buffer() {
  auto* b = static_cast<own_buffer*>(std::malloc(sizeof(own_buffer)));
  const bool got =
      b != nullptr && with_retries([b] {
        if (void* p = sys_map(pool_buffer_size)) {
          b->address = p;
          b->original = nullptr;
          return true;
        }
        if (void* raw = sys_alloc(pool_buffer_size + malloc_extra)) {
          b->address = page_round(raw);
          b->original = raw;
          return true;
        }
        return false;
      });
  if (!got) {
    std::free(b);
    exhaustion_text();
    pool_fatal();
  }
  // Many calls at once are a correct use: the notice is for TESMIRA_VERBOSE,
  // once.
  if (tesmira_verbose() >= 1 && !own_notice_written.exchange(true, std::memory_order_relaxed)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Tesmira warning: all %d work buffers of the pool are held by "
                  "calls running at the same time; further calls take a buffer "
                  "of their own from the system until one is free.\n",
                  pool_fixed_slots + pool_overflow_slots);
    tesmira_warning(1, text);
  }
  b->holder = pthread_self();
  pthread_mutex_lock(&alloc_lock);
  b->next = own_buffers;
  own_buffers = b;
  pthread_mutex_unlock(&alloc_lock);
  return b->address;
}

void release_own_buffer(own_buffer* b) {
  if (b->original != nullptr) {
    sys_release(b->original);
  } else if (sys_unmap(b->address, pool_buffer_size) != 0) {
    std::perror("Tesmira : munmap failed:");
  }
  std::free(b);
}

// Unlinks the own buffer at `address` (under alloc_lock); null if none.
own_buffer* unlink_own_buffer(void* address) {
  for (own_buffer** at = &own_buffers; *at != nullptr; at = &(*at)->next)
    if ((*at)->address == address) {
      own_buffer* b = *at;
      *at = b->next;
      return b;
    }
  return nullptr;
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
  for (own_buffer* b = own_buffers; b != nullptr; b = b->next) ++n;
  pthread_mutex_unlock(&alloc_lock);
  return n;
}

void pool_lock_for_fork() { pthread_mutex_lock(&alloc_lock); }
void pool_unlock_after_fork() { pthread_mutex_unlock(&alloc_lock); }

// In the child of a fork, with alloc_lock held since the prepare handler:
// only the forking thread exists, so whatever other threads held is free.
void pool_after_fork_child() {
  const pthread_t self = pthread_self();
  auto free_unless_mine = [self](pool_slot& s) {
    if (s.used && !pthread_equal(s.holder, self)) s.used = 0;
  };
  for (auto& s : memory) free_unless_mine(s);
  if (newmemory != nullptr)
    for (int i = 0; i < pool_overflow_slots; ++i) free_unless_mine(newmemory[i]);
  for (own_buffer** at = &own_buffers; *at != nullptr;) {
    own_buffer* b = *at;
    if (pthread_equal(b->holder, self)) {
      at = &b->next;
      continue;
    }
    *at = b->next;
    release_own_buffer(b);
  }
}

// Release of all buffers: every buffer back to the system, the pool empty.
void pool_release_all() {
  pthread_mutex_lock(&alloc_lock);
  for (int i = 0; i < release_pos; ++i) {
    release_entry* e = i < pool_fixed_slots
                           ? &release_info[i]
                           : &new_release_info[i - pool_fixed_slots];
    e->release(e);
  }
  for (auto& s : memory) s = pool_slot{};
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
      // As for the buffers of their own: a notice for TESMIRA_VERBOSE only.
      char text[200];
      std::snprintf(text, sizeof text,
                    "Tesmira warning: more than %d work buffers are held at "
                    "once (calls from many threads at the same time), adding "
                    "auxiliary array for thread metadata.\n",
                    pool_fixed_slots);
      tesmira_warning(1, text);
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
      return take_own_buffer();
    }
  }
  slot->used = 1;
  slot->holder = pthread_self();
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
  if (found == nullptr && buffer != nullptr) {
    if (own_buffer* own = unlink_own_buffer(buffer)) {
      pthread_mutex_unlock(&alloc_lock);
      release_own_buffer(own);
      return;
    }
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
