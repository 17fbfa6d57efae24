/* Compiled (not linked) as strict C and as C++ with every warning an error:
   the public header must stay clean in both languages and keep the
   standard's values and types, which callers compiled against another
   header rely on. */
#include <cblas.h>
#include <cblas.h> /* a second inclusion is harmless */
#include <stddef.h>

#define CHECK(name, cond) typedef char check_##name[(cond) ? 1 : -1]

CHECK(row_major, CblasRowMajor == 101);
CHECK(col_major, CblasColMajor == 102);
CHECK(no_trans, CblasNoTrans == 111);
CHECK(trans, CblasTrans == 112);
CHECK(conj_trans, CblasConjTrans == 113);
CHECK(conj_no_trans, CblasConjNoTrans == 114);
CHECK(upper, CblasUpper == 121);
CHECK(lower, CblasLower == 122);
CHECK(non_unit, CblasNonUnit == 131);
CHECK(unit, CblasUnit == 132);
CHECK(left, CblasLeft == 141);
CHECK(right, CblasRight == 142);

/* Options travel as 32-bit integers. */
CHECK(layout_size, sizeof(CBLAS_LAYOUT) == 4);
CHECK(trans_size, sizeof(CBLAS_TRANSPOSE) == 4);
CHECK(uplo_size, sizeof(CBLAS_UPLO) == 4);
CHECK(diag_size, sizeof(CBLAS_DIAG) == 4);
CHECK(side_size, sizeof(CBLAS_SIDE) == 4);

/* Index searches return an unsigned 64-bit value. */
CHECK(index_type, sizeof(CBLAS_INDEX) == 8 && (CBLAS_INDEX)-1 > 0);

/* Complex results are a (real, imaginary) pair without padding. */
CHECK(complex_float, sizeof(tesmira_complex_float) == 8 &&
                         offsetof(tesmira_complex_float, imag) == 4);
CHECK(complex_double, sizeof(tesmira_complex_double) == 16 &&
                          offsetof(tesmira_complex_double, imag) == 8);

/* Both spellings of the layout type that existing callers use. */
enum CBLAS_ORDER old_spelling = CblasColMajor;
CBLAS_ORDER typedef_spelling = CblasRowMajor;
enum CBLAS_LAYOUT new_spelling = CblasColMajor;

/* A few prototypes whose exact types matter to callers: a size_t index, a
   pair returned by value, complex scalars by pointer, real Hermitian
   scalars by value. */
CBLAS_INDEX (*index_search)(int, const double *, int) = cblas_idamax;
tesmira_complex_double (*zdot)(int, const void *, int, const void *, int) =
    cblas_zdotc;
void (*zgemm)(CBLAS_LAYOUT, CBLAS_TRANSPOSE, CBLAS_TRANSPOSE, int, int, int,
              const void *, const void *, int, const void *, int, const void *,
              void *, int) = cblas_zgemm;
void (*cherk)(CBLAS_LAYOUT, CBLAS_UPLO, CBLAS_TRANSPOSE, int, int, float,
              const void *, int, float, void *, int) = cblas_cherk;

