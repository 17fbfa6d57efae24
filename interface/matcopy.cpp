// Exported scaled matrix copies: ?omatcopy_, cblas_?omatcopy, ?imatcopy_ and
// cblas_?imatcopy for the precisions whose copy kernels are built (a
// precision joins its list with its kernels), and the temporary that
// imatcopy takes when it cannot work in place.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "include/public/cblas.h"
#include "interface/matcopy_entry.h"
#include "runtime/errors.h"

namespace tesmira {
namespace {
// Generates the exported matrix copy functions from macro lists and forwards each to the templates
// of matcopy_entry.h, which check the arguments and call the kernels. It also holds the
// replaceable allocator from which imatcopy takes its temporary, and the message for when that
// temporary cannot be had. The allocator is shared by all threads through one atomic pointer, null
// meaning malloc and free. Allocation and release each load it separately, so changing it during a
// call could release memory through the wrong function.
std::atomic<const matcopy_temp_system*> temp_system{nullptr};
}  // namespace

// Keeps the pointer, not a copy, so the record must stay alive until another one or null replaces
// it. The release store pairs with the acquire loads below, so a thread that sees the pointer also
// sees the filled record.
void matcopy_set_temp_system(const matcopy_temp_system* sys) {
  temp_system.store(sys, std::memory_order_release);
}

// A null result is not fatal: imatcopy_run then works in place or reports the failure. A record
// without alloc falls back to malloc.
void* matcopy_temp_alloc(std::size_t bytes) {
  const matcopy_temp_system* s = temp_system.load(std::memory_order_acquire);
  return s != nullptr && s->alloc != nullptr ? s->alloc(bytes)
                                             : std::malloc(bytes);
}

// The two members are tested independently, so a record that sets only alloc must return memory
// that std::free accepts.
void matcopy_temp_release(void* p) {
  const matcopy_temp_system* s = temp_system.load(std::memory_order_acquire);
  if (s != nullptr && s->release != nullptr)
    s->release(p);
  else
    std::free(p);
}

// Reached for a transposed matrix that is not square. The longest text is about 110 characters,
// because the name is cut at 12 and a 64-bit size has at most 20 digits, so it fits the buffer.
void matcopy_temp_unavailable(const char* name, std::size_t bytes) {
  char line[160];
  // Zero can stand for an overflowing size because empty matrices return before any allocation.
  // Example: 2,000,000,000 by 1,500,000,000 elements of 8 bytes need 2.4e19 bytes, above the
  // 64-bit limit of about 1.8e19.
  if (bytes == 0)
    std::snprintf(line, sizeof line,
                  "Tesmira : %.12s: its temporary is too large to allocate; "
                  "the matrix is left unchanged.\n",
                  name);
  else
    std::snprintf(line, sizeof line,
                  "Tesmira : %.12s: memory allocation of %zu bytes failed; "
                  "the matrix is left unchanged.\n",
                  name, bytes);
  tesmira_warning(0, line);
}

}  // namespace tesmira

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_MATCOPY_REAL_ENTRIES(X) X(d, double) X(s, float)
// The type is that of one part, not of the whole element: complex data travels as pairs of reals.
#define TESMIRA_MATCOPY_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

// Sizes arrive by pointer and are read before any check, so those pointers must be valid even for
// an empty matrix.
#define TT_MATCOPY_FORTRAN(p, T)                                              \
  TESMIRA_API void p##omatcopy_(const char* order, const char* trans,         \
                                const int* rows, const int* cols,             \
                                const T* alpha, const T* a, const int* lda,   \
                                T* b, const int* ldb) {                       \
    omatcopy_fortran<prec_##p>(order, trans, rows, cols, alpha, a, lda, b,    \
                               ldb);                                          \
  }                                                                           \
  TESMIRA_API void p##imatcopy_(const char* order, const char* trans,         \
                                const int* rows, const int* cols,             \
                                const T* alpha, T* ab, const int* lda,        \
                                const int* ldb) {                             \
    imatcopy_fortran<prec_##p>(order, trans, rows, cols, alpha, ab, lda, ldb); \
  }

// The shared templates take alpha by address in every precision, so the value passed here needs a
// local that lives until the call returns.
#define TT_MATCOPY_CBLAS_REAL(p, T)                                            \
  TESMIRA_API void cblas_##p##omatcopy(CBLAS_ORDER order,                      \
                                       CBLAS_TRANSPOSE trans, int rows,        \
                                       int cols, T alpha, const T* a, int lda, \
                                       T* b, int ldb) {                        \
    const T alpha_copy = alpha;                                                \
    omatcopy_cblas<prec_##p>(order, trans, rows, cols, &alpha_copy, a, lda, b, \
                             ldb);                                             \
  }                                                                            \
  TESMIRA_API void cblas_##p##imatcopy(CBLAS_ORDER order,                      \
                                       CBLAS_TRANSPOSE trans, int rows,        \
                                       int cols, T alpha, T* ab, int lda,      \
                                       int ldb) {                              \
    const T alpha_copy = alpha;                                                \
    imatcopy_cblas<prec_##p>(order, trans, rows, cols, &alpha_copy, ab, lda,   \
                             ldb);                                             \
  }

// The void pointers are viewed as arrays of reals; alpha must point to two of them, real part
// first.
#define TT_MATCOPY_CBLAS_COMPLEX(p, T)                                         \
  TESMIRA_API void cblas_##p##omatcopy(                                        \
      CBLAS_ORDER order, CBLAS_TRANSPOSE trans, int rows, int cols,            \
      const void* alpha, const void* a, int lda, void* b, int ldb) {           \
    omatcopy_cblas<prec_##p>(order, trans, rows, cols,                         \
                             static_cast<const T*>(alpha),                     \
                             static_cast<const T*>(a), lda,                    \
                             static_cast<T*>(b), ldb);                         \
  }                                                                            \
  TESMIRA_API void cblas_##p##imatcopy(CBLAS_ORDER order,                      \
                                       CBLAS_TRANSPOSE trans, int rows,        \
                                       int cols, const void* alpha, void* ab,  \
                                       int lda, int ldb) {                     \
    imatcopy_cblas<prec_##p>(order, trans, rows, cols,                         \
                             static_cast<const T*>(alpha),                     \
                             static_cast<T*>(ab), lda, ldb);                   \
  }

// One Fortran-style macro serves both lists since it passes everything by pointer; the CBLAS forms
// differ because real alpha comes by value.
TESMIRA_MATCOPY_REAL_ENTRIES(TT_MATCOPY_FORTRAN)
TESMIRA_MATCOPY_REAL_ENTRIES(TT_MATCOPY_CBLAS_REAL)
TESMIRA_MATCOPY_COMPLEX_ENTRIES(TT_MATCOPY_FORTRAN)
TESMIRA_MATCOPY_COMPLEX_ENTRIES(TT_MATCOPY_CBLAS_COMPLEX)
