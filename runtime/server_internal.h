// Internals of the thread server shared by the runtime's own units (start-up,
// fork handling, the threads callback) and by tests.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "include/tesmira_records.h"

namespace tesmira {

// Calls an entry's work routine in the form its mode asks for.
void call_work(queue_entry* e, void* pack_a, void* pack_b,
               std::int64_t part_index);
// The unpacked call of a legacy-form routine (precision codes 2 and 3 only).
void legacy_exec(void* fn, int mode, driver_args* args, void* buffer);
// Chooses the packing areas of an entry run with `buffer` as its work
// buffer: a null pack_a becomes buffer + pack_a_offset, a null pack_b is
// placed after pack_a for the mode's precision and written back.
void substitute_packs(queue_entry* e, void* buffer, void** pack_a,
                      void** pack_b);
// The dispatch routine handed to a threads callback.
int exec_threads(int index, void* entry);

// Fork handling: the prepare handler holds server_lock across the fork.
void server_lock_acquire();
void server_lock_release();
void server_shutdown_locked();
void server_after_fork_child();

// Test seams and probes.
void set_thread_create_hook(int (*fn)(pthread_t*, void* (*)(void*), void*));
unsigned server_thread_timeout();
void set_server_thread_timeout(unsigned ticks);
void* server_thread_buffer(int i);

// Pool locking across a fork (memory unit).
void pool_lock_for_fork();
void pool_unlock_after_fork();

}  // namespace tesmira
