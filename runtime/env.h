// The environment variables the library reads once at load, and the
// accessors through which the rest of the library reads the stored values.
// TESMIRA_CORETYPE (target selection) and TESMIRA_L2_SIZE (block sizes) are
// read where they are used, not stored here.
#pragma once

// Reads TESMIRA_VERBOSE, TESMIRA_BLOCK_FACTOR, TESMIRA_THREAD_TIMEOUT,
// TESMIRA_DEFAULT_NUM_THREADS, TESMIRA_NUM_THREADS, PELK_NUM_THREADS,
// OMP_NUM_THREADS and OMP_ADAPTIVE again and overwrites the stored values.
// Each is a base-10 integer; unset, unparsable or negative values store 0.
extern "C" void tesmira_read_env(void);

// The stored values; 0 until tesmira_read_env runs, never negative.
extern "C" int tesmira_verbose(void);
extern "C" int tesmira_block_factor(void);
extern "C" int tesmira_thread_timeout(void);
// TESMIRA_NUM_THREADS if positive, else TESMIRA_DEFAULT_NUM_THREADS if
// positive, else 0.
extern "C" int tesmira_num_threads_env(void);
extern "C" int tesmira_pelk_num_threads_env(void);
extern "C" int tesmira_omp_num_threads_env(void);
extern "C" int tesmira_omp_adaptive_env(void);

namespace tesmira {
// The library's base-10 reading of one variable's value: leading white space
// and a sign accepted, digits up to the first other character, no digits
// giving 0; values beyond the 32-bit range are clamped to it. Null gives 0.
int env_int_value(const char* text);
}  // namespace tesmira
