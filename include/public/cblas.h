/* C interface of the Tesmira BLAS: the standard CBLAS routines in the four
   precisions and the library's extensions.

   Conventions of every routine below:
   - Sizes, leading dimensions and increments are 32-bit signed integers.
   - Real scalars are passed by value; complex scalars and complex arrays are
     passed as pointers to (real, imaginary) pairs of float (c routines) or
     double (z routines), hence `void *` / `const void *`.
   - Matrices are stored in the order given by the layout argument;
     CblasColMajor is the order of the Fortran-style routines.
   - Index searches return a 0-based position (CBLAS_INDEX).
   Bad arguments are reported through xerbla_, as by the Fortran-style
   routines. */
#ifndef TESMIRA_CBLAS_H
#define TESMIRA_CBLAS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef CBLAS_INDEX
/* The guard lets a program define CBLAS_INDEX before including this header. The type chosen must
   match the one the library was built with, since it is the return type of the i?amax family. As
   size_t is unsigned, no negative "not found" value can come back, and 0 is also the position of
   the first element, so test n before trusting a result from a possibly empty vector. */
#define CBLAS_INDEX size_t
#endif

/* The numbers are part of the binary interface: programs already compiled, and bindings from other
   languages, pass 101 or 102 directly, so they must not be renumbered. The option types use
   separate ranges, so swapped options do not look valid: CblasTrans (112) passed as uplo matches
   neither 121 nor 122. C converts between enum types silently, while C++ rejects such a call. */
typedef enum CBLAS_LAYOUT { CblasRowMajor = 101, CblasColMajor = 102 } CBLAS_LAYOUT;
/* Being a macro and not a typedef, it also works after the keyword: "enum CBLAS_ORDER" becomes
   "enum CBLAS_LAYOUT", which is valid because the enum tag has the same name as the type. */
#define CBLAS_ORDER CBLAS_LAYOUT /* the older name of the same type */
/* Selects op(A). Take the element 1+2i at row 0, column 1: CblasNoTrans leaves it there,
   CblasTrans moves it to row 1, column 0, CblasConjTrans moves it there as 1-2i, and
   CblasConjNoTrans keeps its place but makes it 1-2i. The last one is an addition to the three
   values of the standard interface. For real matrices conjugation changes nothing, so
   CblasConjTrans means the same as CblasTrans. */
typedef enum CBLAS_TRANSPOSE {
  CblasNoTrans = 111,
  CblasTrans = 112,
  CblasConjTrans = 113,
  CblasConjNoTrans = 114
} CBLAS_TRANSPOSE;
/* Names a triangle of the mathematical matrix, not a region of memory. With lda 3, a[1] is element
   (0,1) in row-major order, part of the upper triangle, but element (1,0) in column-major order,
   part of the lower one. Changing the layout of a call without changing uplo therefore selects the
   opposite half of the same storage. */
typedef enum CBLAS_UPLO { CblasUpper = 121, CblasLower = 122 } CBLAS_UPLO;
/* With CblasUnit the diagonal is taken as 1 and its stored values are not used. This lets both
   factors of an LU decomposition share one array: the unit lower factor is used with CblasUnit
   while the diagonal slots hold the entries of the upper factor. */
typedef enum CBLAS_DIAG { CblasNonUnit = 131, CblasUnit = 132 } CBLAS_DIAG;
/* Tells on which side of B the special matrix A stands, and so also its order: with an m x n
   matrix B, A is m x m on the left and n x n on the right. */
typedef enum CBLAS_SIDE { CblasLeft = 141, CblasRight = 142 } CBLAS_SIDE;

/* Results of the complex dot products that return their value: returned as
   a C function returns a structure of two floats or two doubles (in
   registers, the same as float _Complex and double _Complex). */
typedef struct tesmira_complex_float { float real, imag; } tesmira_complex_float;
/* The member order matters: real first, then imag, gives the same memory layout as one element of
   a z array. The address of such a structure can thus be passed wherever a z routine takes a
   complex scalar by pointer, for example as alpha of cblas_zaxpy. */
typedef struct tesmira_complex_double { double real, imag; } tesmira_complex_double;

#if defined(__GNUC__)
/* Keeps the routines exported when the library is compiled with hidden visibility as the default.
   Clang defines __GNUC__ too and takes this branch; with other compilers the macro is empty and
   exporting has to be arranged in another way. */
#define TESMIRA_CBLAS_FN __attribute__((visibility("default")))
#else
#define TESMIRA_CBLAS_FN
#endif

/* ---------------------------------------------------------------- Level 1 */

/* Dot products. sdsdot returns alpha + x'y accumulated in double. */
TESMIRA_CBLAS_FN float cblas_sdsdot(int n, float alpha, const float *x, int incx,
                                    const float *y, int incy);
/* The product of two floats is exact in double (24 + 24 significant bits fit in 53), so rounding
   arises in the additions alone. For x = (16777216, 1) and y = (1, 1) the result is 16777217,
   which a float sum cannot hold and would round to 16777216. */
TESMIRA_CBLAS_FN double cblas_dsdot(int n, const float *x, int incx, const float *y,
                                    int incy);
/* Increments count elements between neighbours, so x must span 1 + (n-1)*|incx| elements. By the
   BLAS convention for two-vector routines a negative increment walks backwards while the pointer
   still names the lowest address: n = 3 and incx = -2 use x[4], x[2], x[0] in that order. */
TESMIRA_CBLAS_FN float cblas_sdot(int n, const float *x, int incx, const float *y,
                                  int incy);
/* With n = 0 the sum has no terms and the result is 0, so an empty vector needs no special case in
   the caller. */
TESMIRA_CBLAS_FN double cblas_ddot(int n, const double *x, int incx, const double *y,
                                   int incy);
/* The u stands for the unconjugated product. For one element x = y = 1+2i it gives (1+2i)*(1+2i) =
   -3+4i, so the product of a vector with itself is not its squared length; the c form below gives
   that. */
TESMIRA_CBLAS_FN tesmira_complex_float cblas_cdotu(int n, const void *x, int incx,
                                                   const void *y, int incy);
/* Conjugates x, the first vector, and not y. For x = y = 1+2i the result is (1-2i)*(1+2i) = 5.
   Exchanging the two vectors conjugates the result, so the argument order matters here, unlike in
   cdotu. */
TESMIRA_CBLAS_FN tesmira_complex_float cblas_cdotc(int n, const void *x, int incx,
                                                   const void *y, int incy);
TESMIRA_CBLAS_FN tesmira_complex_double cblas_zdotu(int n, const void *x, int incx,
                                                    const void *y, int incy);
TESMIRA_CBLAS_FN tesmira_complex_double cblas_zdotc(int n, const void *x, int incx,
                                                    const void *y, int incy);
/* The _sub forms store the result through the last argument instead of returning it, which avoids
   any dependence on how a compiler returns complex values. The caller supplies room for two floats
   at dotu. */
TESMIRA_CBLAS_FN void cblas_cdotu_sub(int n, const void *x, int incx, const void *y,
                                      int incy, void *dotu);
TESMIRA_CBLAS_FN void cblas_cdotc_sub(int n, const void *x, int incx, const void *y,
                                      int incy, void *dotc);
TESMIRA_CBLAS_FN void cblas_zdotu_sub(int n, const void *x, int incx, const void *y,
                                      int incy, void *dotu);
/* Stores two doubles at dotc. Since the parameter is a plain void pointer, the compiler cannot
   notice a pair of floats passed by mistake, and the store would then run past its end. */
TESMIRA_CBLAS_FN void cblas_zdotc_sub(int n, const void *x, int incx, const void *y,
                                      int incy, void *dotc);

/* Sums of absolute values (complex: |re| + |im|), plain sums (complex: of
   all real and imaginary parts) and Euclidean norms. */
TESMIRA_CBLAS_FN float cblas_sasum(int n, const float *x, int incx);
TESMIRA_CBLAS_FN double cblas_dasum(int n, const double *x, int incx);
/* In the two-letter prefixes the first letter is the precision of the result and the second that
   of the data: sc returns a float from complex float data, dz a double from complex double data. */
TESMIRA_CBLAS_FN float cblas_scasum(int n, const void *x, int incx);
/* The quantity summed is not the modulus: the element 3-4i contributes 3+4 = 7, not 5. It costs no
   square root, but it must not be mistaken for a sum of complex absolute values. */
TESMIRA_CBLAS_FN double cblas_dzasum(int n, const void *x, int incx);
/* Signs are kept, so terms can cancel: for (1, -2, 3) the result is 2, where cblas_sasum gives 6. */
TESMIRA_CBLAS_FN float cblas_ssum(int n, const float *x, int incx);
TESMIRA_CBLAS_FN double cblas_dsum(int n, const double *x, int incx);
TESMIRA_CBLAS_FN float cblas_scsum(int n, const void *x, int incx);
/* Returns one real number, not a complex sum: the element 3-4i contributes 3 + (-4) = -1. The
   separate sums of the real and imaginary parts cannot be recovered from the result. */
TESMIRA_CBLAS_FN double cblas_dzsum(int n, const void *x, int incx);
TESMIRA_CBLAS_FN float cblas_snrm2(int n, const float *x, int incx);
/* The square root of the sum of squares: (3, 4) gives 5. It returns the norm itself, whereas
   cblas_ddot of a vector with itself gives the square of it, 25 here. */
TESMIRA_CBLAS_FN double cblas_dnrm2(int n, const double *x, int incx);
TESMIRA_CBLAS_FN float cblas_scnrm2(int n, const void *x, int incx);
/* Uses the true modulus, unlike cblas_dzasum: the single element 3-4i gives 5 here and 7 there.
   The result equals the norm of the 2n real and imaginary parts taken as one real vector. */
TESMIRA_CBLAS_FN double cblas_dznrm2(int n, const void *x, int incx);

/* Largest and smallest absolute value (complex: of |re| + |im|). */
TESMIRA_CBLAS_FN float cblas_samax(int n, const float *x, int incx);
/* Returns the absolute value itself, without its sign or position: for (1, -5, 3) the result is 5.
   Use cblas_idamax when the element has to be found again, as in a pivot search. */
TESMIRA_CBLAS_FN double cblas_damax(int n, const double *x, int incx);
TESMIRA_CBLAS_FN float cblas_scamax(int n, const void *x, int incx);
/* The choice follows |re| + |im|, which can differ from the order by modulus. Between 3-4i and 6i
   it picks the first and returns 7, although its modulus is 5 and that of the other is 6. */
TESMIRA_CBLAS_FN double cblas_dzamax(int n, const void *x, int incx);
TESMIRA_CBLAS_FN float cblas_samin(int n, const float *x, int incx);
TESMIRA_CBLAS_FN double cblas_damin(int n, const double *x, int incx);
TESMIRA_CBLAS_FN float cblas_scamin(int n, const void *x, int incx);
/* Uses the same measure as cblas_dzamax: for 3-4i (measure 7) and 6i (measure 6) it returns 6. The
   result is 0 just when some element has both parts zero. */
TESMIRA_CBLAS_FN double cblas_dzamin(int n, const void *x, int incx);

/* Index searches: position of the largest or smallest absolute value
   (i?amax, i?amin) or value (i?max, i?min). */
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_isamax(int n, const float *x, int incx);
/* The position counts vector elements, not array slots, so the element found is x[i * incx]. For x
   = {1, -5, 9, 3}, n = 2 and incx = 2 the vector is (1, 9) and the result is 1, which is x[2]. The
   Fortran-style routine counts from 1 and would give 2. Among equal absolute values the standard
   asks for the first. */
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_idamax(int n, const double *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_icamax(int n, const void *x, int incx);
/* Elements are pairs of doubles, so the result i refers to the pair starting at double number 2 *
   i * incx. For i = 3 and incx = 1 the real part is double 6 and the imaginary part double 7. */
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_izamax(int n, const void *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_isamin(int n, const float *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_idamin(int n, const double *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_icamin(int n, const void *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_izamin(int n, const void *x, int incx);
/* Compares signed values, while the "a" forms compare absolute ones. For (1, -5, 3) cblas_ismax
   gives 2 and cblas_isamax gives 1; cblas_ismin gives 1 and cblas_isamin gives 0. The names differ
   by one letter and the signatures are identical, so the compiler does not catch a mix-up. */
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_ismax(int n, const float *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_idmax(int n, const double *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_ismin(int n, const float *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_idmin(int n, const double *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_icmax(int n, const void *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_izmax(int n, const void *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_icmin(int n, const void *x, int incx);
TESMIRA_CBLAS_FN CBLAS_INDEX cblas_izmin(int n, const void *x, int incx);

/* Vector updates: y := alpha*x + y (axpy), y := alpha*conj(x) + y (axpyc),
   y := alpha*x + beta*y (axpby), copy, exchange, x := alpha*x (scal). */
TESMIRA_CBLAS_FN void cblas_saxpy(int n, float alpha, const float *x, int incx,
                                  float *y, int incy);
/* Works in place on y: alpha = 2, x = (1, 2) and y = (10, 20) leave (12, 24) in y. With alpha = 0
   the standard routine returns at once and y keeps its value. */
TESMIRA_CBLAS_FN void cblas_daxpy(int n, double alpha, const double *x, int incx,
                                  double *y, int incy);
/* alpha must point to two floats. The address of a single real float would make the routine take
   whatever follows it in memory as the imaginary part, so a real factor has to be passed as a pair
   with 0 in second place. */
TESMIRA_CBLAS_FN void cblas_caxpy(int n, const void *alpha, const void *x, int incx,
                                  void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zaxpy(int n, const void *alpha, const void *x, int incx,
                                  void *y, int incy);
/* The conjugate applies to x alone, not to alpha. With alpha = i and x = 1+2i it adds i*(1-2i) =
   2+i to y, where cblas_caxpy adds i*(1+2i) = -2+i. */
TESMIRA_CBLAS_FN void cblas_caxpyc(int n, const void *alpha, const void *x, int incx,
                                   void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zaxpyc(int n, const void *alpha, const void *x, int incx,
                                   void *y, int incy);
TESMIRA_CBLAS_FN void cblas_saxpby(int n, float alpha, const float *x, int incx,
                                   float beta, float *y, int incy);
/* Generalizes cblas_daxpy, which is the case beta = 1. With alpha = 2, x = 1, beta = 3 and y = 10
   the new y is 2 + 30 = 32. Note the order of the arguments: beta stands directly before the
   vector it scales. */
TESMIRA_CBLAS_FN void cblas_daxpby(int n, double alpha, const double *x, int incx,
                                   double beta, double *y, int incy);
TESMIRA_CBLAS_FN void cblas_caxpby(int n, const void *alpha, const void *x, int incx,
                                   const void *beta, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zaxpby(int n, const void *alpha, const void *x, int incx,
                                   const void *beta, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_scopy(int n, const float *x, int incx, float *y, int incy);
/* Different increments gather or scatter data. With incx = 3 and incy = 1 it pulls one row out of
   a column-major matrix of leading dimension 3 into a contiguous vector; with the increments
   exchanged it puts the row back. */
TESMIRA_CBLAS_FN void cblas_dcopy(int n, const double *x, int incx, double *y,
                                  int incy);
TESMIRA_CBLAS_FN void cblas_ccopy(int n, const void *x, int incx, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zcopy(int n, const void *x, int incx, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_sswap(int n, float *x, int incx, float *y, int incy);
/* Both vectors are written, so neither pointer is const. They must not share elements, because the
   outcome would then depend on the order in which elements are exchanged. */
TESMIRA_CBLAS_FN void cblas_dswap(int n, double *x, int incx, double *y, int incy);
TESMIRA_CBLAS_FN void cblas_cswap(int n, void *x, int incx, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zswap(int n, void *x, int incx, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_sscal(int n, float alpha, float *x, int incx);
TESMIRA_CBLAS_FN void cblas_dscal(int n, double alpha, double *x, int incx);
/* alpha is a complex pair passed by pointer, so this form can change the phase as well as the
   size: alpha = i turns 1+2i into -2+i. For a purely real factor csscal needs less arithmetic. */
TESMIRA_CBLAS_FN void cblas_cscal(int n, const void *alpha, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_zscal(int n, const void *alpha, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_csscal(int n, float alpha, void *x, int incx);
/* alpha is a real double passed by value, not a pointer as in cblas_zscal. It multiplies the real
   and imaginary parts separately, two multiplications per element, where a complex factor needs
   four and two additions. */
TESMIRA_CBLAS_FN void cblas_zdscal(int n, double alpha, void *x, int incx);

/* Plane rotations: generation (rotg, rotmg) and application (rot, rotm).
   The rotm parameter array holds flag, h11, h21, h12, h22. */
TESMIRA_CBLAS_FN void cblas_srotg(float *a, float *b, float *c, float *s);
/* a and b are inputs that are overwritten: a receives r, the length of the rotated vector, and b a
   single number from which c and s can be rebuilt. For a = 3 and b = 4 this gives r = 5, c = 0.6
   and s = 0.8. Save a and b first if the old values are still needed, and pass c and s on to
   cblas_drot. */
TESMIRA_CBLAS_FN void cblas_drotg(double *a, double *b, double *c, double *s);
TESMIRA_CBLAS_FN void cblas_crotg(void *a, void *b, float *c, void *s);
/* c is a single real double while s is a complex pair. Code that reads c back as a pair would pick
   up an imaginary part that this routine did not store. */
TESMIRA_CBLAS_FN void cblas_zrotg(void *a, void *b, double *c, void *s);
TESMIRA_CBLAS_FN void cblas_srotmg(float *d1, float *d2, float *x1, float y1,
                                   float *param);
/* d1, d2 and x1 are read and updated, whereas y1 is input alone and comes by value. param needs
   room for five doubles, but the standard routine stores just the entries its flag calls for, so
   the others may keep old contents and must not be read as matrix elements. */
TESMIRA_CBLAS_FN void cblas_drotmg(double *d1, double *d2, double *x1, double y1,
                                   double *param);
TESMIRA_CBLAS_FN void cblas_srot(int n, float *x, int incx, float *y, int incy,
                                 float c, float s);
/* Each pair becomes x' = c*x + s*y and y' = c*y - s*x, both computed from the old values. With c =
   0.6 and s = 0.8 from cblas_drotg, the pair (3, 4) becomes (5, 0), which is how a chosen element
   is brought to zero. */
TESMIRA_CBLAS_FN void cblas_drot(int n, double *x, int incx, double *y, int incy,
                                 double c, double s);
TESMIRA_CBLAS_FN void cblas_csrot(int n, void *x, int incx, void *y, int incy,
                                  float c, float s);
/* c and s are both real, so the real and imaginary parts are rotated independently. A rotation
   from cblas_zrotg has a complex s and fits here just when the imaginary part of s is 0. */
TESMIRA_CBLAS_FN void cblas_zdrot(int n, void *x, int incx, void *y, int incy,
                                  double c, double s);
TESMIRA_CBLAS_FN void cblas_srotm(int n, float *x, int incx, float *y, int incy,
                                  const float *param);
/* The flag param[0] tells which elements are stored. By the standard, -1 means all four, 0 means
   h21 and h12 with a diagonal of 1, 1 means h11 and h22 with h12 = 1 and h21 = -1, and -2 means no
   change. For flag 0, h21 = -0.5 and h12 = 2, the pair (1, 4) becomes (1 + 2*4, -0.5*1 + 4) = (9,
   3.5). The matrix is held column by column, hence h21 before h12. */
TESMIRA_CBLAS_FN void cblas_drotm(int n, double *x, int incx, double *y, int incy,
                                  const double *param);

/* ---------------------------------------------------------------- Level 2 */

/* General matrix-vector products: y := alpha*op(A)*x + beta*y, A full (gemv)
   or banded with kl sub- and ku super-diagonals (gbmv). */
TESMIRA_CBLAS_FN void cblas_sgemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, float alpha, const float *a, int lda,
                                  const float *x, int incx, float beta, float *y,
                                  int incy);
/* m and n are the sizes of A as stored, not of op(A). Without transposition x has n elements and y
   has m; with it the lengths are exchanged. Element (i,j) is a[i + j*lda] in column-major and
   a[i*lda + j] in row-major order, so lda must be at least m or n respectively: for m = 2 and n =
   3, at least 2 or 3. */
TESMIRA_CBLAS_FN void cblas_dgemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, double alpha, const double *a, int lda,
                                  const double *x, int incx, double beta, double *y,
                                  int incy);
/* lda counts complex elements, not floats: in column-major order element (i,j) begins at float
   2*(i + j*lda). CblasConjTrans conjugates A but leaves x and alpha as they are. */
TESMIRA_CBLAS_FN void cblas_cgemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
/* When beta is 0 the standard assigns y without reading it, so y may start uninitialized. With any
   other beta, its old contents enter the result. */
TESMIRA_CBLAS_FN void cblas_zgemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
/* In column-major order element (i,j) of the band is at a[ku + i - j + j*lda], in row-major order
   at a[kl + j - i + i*lda], and lda must be at least kl + ku + 1. With kl = 1, ku = 2 and lda = 4,
   element (1,2) is at a[1 + 8] = a[9] by columns, but at a[2 + 4] = a[6] by rows. */
TESMIRA_CBLAS_FN void cblas_sgbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, int kl, int ku, float alpha, const float *a,
                                  int lda, const float *x, int incx, float beta,
                                  float *y, int incy);
TESMIRA_CBLAS_FN void cblas_dgbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, int kl, int ku, double alpha, const double *a,
                                  int lda, const double *x, int incx, double beta,
                                  double *y, int incy);
TESMIRA_CBLAS_FN void cblas_cgbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, int kl, int ku, const void *alpha,
                                  const void *a, int lda, const void *x, int incx,
                                  const void *beta, void *y, int incy);
/* kl and ku describe A itself and are not exchanged by the caller when trans asks for the
   transpose. Slots of the band array that correspond to positions outside the matrix, at its
   corners, are not used. */
TESMIRA_CBLAS_FN void cblas_zgbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, int m,
                                  int n, int kl, int ku, const void *alpha,
                                  const void *a, int lda, const void *x, int incx,
                                  const void *beta, void *y, int incy);

/* Triangular products x := op(A)*x and solves op(A)*x = b (x overwrites b),
   A full (tr), banded with k off-diagonals (tb) or packed (tp). */
TESMIRA_CBLAS_FN void cblas_strmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const float *a, int lda, float *x, int incx);
/* x is both input and output, so copy it first if the old vector is still needed. With the upper
   matrix of rows (2, 1) and (0, 3), x = (1, 4) becomes (2*1 + 1*4, 3*4) = (6, 12). The triangle
   opposite to uplo is not used and may hold other data. */
TESMIRA_CBLAS_FN void cblas_dtrmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const double *a, int lda, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctrmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *a, int lda, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_ztrmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *a, int lda, void *x, int incx);
/* In column-major order an upper band keeps element (i,j) at a[k + i - j + j*lda] and a lower one
   at a[i - j + j*lda], with lda at least k + 1. The diagonal is thus the last band row for upper
   and the first for lower. For k = 1 and lda = 2, the upper element (0,1) is at a[0 + 2] = a[2]. */
TESMIRA_CBLAS_FN void cblas_stbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const float *a, int lda, float *x, int incx);
TESMIRA_CBLAS_FN void cblas_dtbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const double *a, int lda, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const void *a, int lda, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_ztbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const void *a, int lda, void *x, int incx);
/* Packed storage keeps the n*(n+1)/2 elements of the triangle without gaps, so there is no leading
   dimension. In column-major order the upper element (i,j) is at ap[i + j*(j+1)/2]; row-major
   order runs along the rows. For n = 3, the upper element (0,2) is ap[3] by columns but ap[2] by
   rows, so layout matters even though no lda is passed. */
TESMIRA_CBLAS_FN void cblas_stpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const float *ap, float *x, int incx);
TESMIRA_CBLAS_FN void cblas_dtpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const double *ap, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *ap, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_ztpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *ap, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_strsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const float *a, int lda, float *x, int incx);
/* Undoes cblas_dtrmv. For the upper matrix of rows (2, 1) and (0, 3) with b = (6, 12), the last
   unknown comes first, 12/3 = 4, then (6 - 1*4)/2 = 1. The standard makes no test for singularity:
   a zero on a non-unit diagonal leads to a division by zero, so check the diagonal before the
   call. */
TESMIRA_CBLAS_FN void cblas_dtrsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const double *a, int lda, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctrsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *a, int lda, void *x, int incx);
/* For a Hermitian factorization A = L*L^H, solve with L under CblasNoTrans and then under
   CblasConjTrans on the same x. CblasTrans in the second call would solve with the transpose
   instead of L^H and give a wrong answer whenever L has nonzero imaginary parts. */
TESMIRA_CBLAS_FN void cblas_ztrsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *a, int lda, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_stbsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const float *a, int lda, float *x, int incx);
/* Each unknown depends on at most k others solved before it, so the work grows with n*k and not
   with the square of n. k must cover all nonzero off-diagonals, as elements further out have no
   place in the band array. */
TESMIRA_CBLAS_FN void cblas_dtbsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const double *a, int lda, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctbsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const void *a, int lda, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_ztbsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n, int k,
                                  const void *a, int lda, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_stpsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const float *ap, float *x, int incx);
/* CblasUnit does not shorten the packed array: the diagonal slots stay and are skipped. For n = 3
   and a lower triangle packed by columns, ap still has 6 elements, with those at 0, 3 and 5
   unused. */
TESMIRA_CBLAS_FN void cblas_dtpsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const double *ap, double *x, int incx);
TESMIRA_CBLAS_FN void cblas_ctpsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *ap, void *x, int incx);
TESMIRA_CBLAS_FN void cblas_ztpsv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int n,
                                  const void *ap, void *x, int incx);

/* Symmetric (real) and Hermitian (complex) matrix-vector products
   y := alpha*A*x + beta*y, A full (symv, hemv), banded (sbmv, hbmv) or
   packed (spmv, hpmv); only the triangle named by uplo is read. */
TESMIRA_CBLAS_FN void cblas_ssymv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  float alpha, const float *a, int lda, const float *x,
                                  int incx, float beta, float *y, int incy);
/* An element outside the uplo triangle is taken from its mirror position, so the other half of the
   array need not be filled in. Both x and y have n elements, as A is square. */
TESMIRA_CBLAS_FN void cblas_dsymv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  double alpha, const double *a, int lda,
                                  const double *x, int incx, double beta, double *y,
                                  int incy);
TESMIRA_CBLAS_FN void cblas_ssbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n, int k,
                                  float alpha, const float *a, int lda, const float *x,
                                  int incx, float beta, float *y, int incy);
/* k counts the off-diagonals on one side, so the full bandwidth is 2k + 1. A tridiagonal matrix
   has k = 1 and, in column-major order, needs two stored values per column, which means lda of at
   least 2. */
TESMIRA_CBLAS_FN void cblas_dsbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n, int k,
                                  double alpha, const double *a, int lda,
                                  const double *x, int incx, double beta, double *y,
                                  int incy);
TESMIRA_CBLAS_FN void cblas_sspmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  float alpha, const float *ap, const float *x,
                                  int incx, float beta, float *y, int incy);
/* ap has n*(n+1)/2 elements, laid out as for the packed triangular routines. For n = 4 that is 10
   values instead of 16. */
TESMIRA_CBLAS_FN void cblas_dspmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  double alpha, const double *ap, const double *x,
                                  int incx, double beta, double *y, int incy);
TESMIRA_CBLAS_FN void cblas_chemv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
/* The mirrored half is conjugated: a stored 1+2i at (0,1) acts as 1-2i at (1,0). A Hermitian
   matrix has a real diagonal, so by the standard the imaginary parts stored there are taken as
   zero. */
TESMIRA_CBLAS_FN void cblas_zhemv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
TESMIRA_CBLAS_FN void cblas_chbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
/* Reading row-major Hermitian storage as column-major with the opposite uplo yields the transpose,
   which here equals conj(A) and not A. The shortcut that works for the real symmetric routines is
   therefore not enough here: a conjugation is needed as well. */
TESMIRA_CBLAS_FN void cblas_zhbmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *x, int incx, const void *beta, void *y,
                                  int incy);
TESMIRA_CBLAS_FN void cblas_chpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *ap, const void *x,
                                  int incx, const void *beta, void *y, int incy);
TESMIRA_CBLAS_FN void cblas_zhpmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *ap, const void *x,
                                  int incx, const void *beta, void *y, int incy);

/* Rank-1 and rank-2 updates: A := alpha*x*y' + A (ger, geru), alpha*x*y^H + A
   (gerc); of one triangle: A := alpha*x*x' + A (syr, spr), alpha*x*x^H + A
   (her, hpr, real alpha), alpha*x*y' + alpha*y*x' + A (syr2, spr2),
   alpha*x*y^H + conj(alpha)*y*x^H + A (her2, hpr2). */
TESMIRA_CBLAS_FN void cblas_sger(CBLAS_LAYOUT layout, int m, int n, float alpha,
                                 const float *x, int incx, const float *y, int incy,
                                 float *a, int lda);
/* x has m elements and y has n, and the whole m x n matrix is updated in place. For alpha = 1, x =
   (1, 2) and y = (3, 4) the rows (3, 4) and (6, 8) are added to A. */
TESMIRA_CBLAS_FN void cblas_dger(CBLAS_LAYOUT layout, int m, int n, double alpha,
                                 const double *x, int incx, const double *y, int incy,
                                 double *a, int lda);
TESMIRA_CBLAS_FN void cblas_cgeru(CBLAS_LAYOUT layout, int m, int n, const void *alpha,
                                  const void *x, int incx, const void *y, int incy,
                                  void *a, int lda);
/* The conjugate falls on y, not on x or alpha. For alpha = 1, x = 1 and y = i it adds -i, where
   cblas_cgeru adds i. */
TESMIRA_CBLAS_FN void cblas_cgerc(CBLAS_LAYOUT layout, int m, int n, const void *alpha,
                                  const void *x, int incx, const void *y, int incy,
                                  void *a, int lda);
TESMIRA_CBLAS_FN void cblas_zgeru(CBLAS_LAYOUT layout, int m, int n, const void *alpha,
                                  const void *x, int incx, const void *y, int incy,
                                  void *a, int lda);
/* In row-major order the roles of x and y cannot simply be exchanged to reach a column-major
   update, as they can for geru: the conjugate would then fall on the wrong vector. */
TESMIRA_CBLAS_FN void cblas_zgerc(CBLAS_LAYOUT layout, int m, int n, const void *alpha,
                                  const void *x, int incx, const void *y, int incy,
                                  void *a, int lda);
TESMIRA_CBLAS_FN void cblas_ssyr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 float alpha, const float *x, int incx, float *a,
                                 int lda);
/* Elements outside the uplo triangle keep their old values, so after the call the array as a whole
   is generally not symmetric. Pass the same uplo to later routines, or mirror the triangle before
   using A as a full matrix. A negative alpha subtracts the rank-1 term. */
TESMIRA_CBLAS_FN void cblas_dsyr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 double alpha, const double *x, int incx, double *a,
                                 int lda);
TESMIRA_CBLAS_FN void cblas_sspr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 float alpha, const float *x, int incx, float *ap);
TESMIRA_CBLAS_FN void cblas_dspr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 double alpha, const double *x, int incx, double *ap);
TESMIRA_CBLAS_FN void cblas_ssyr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  float alpha, const float *x, int incx, const float *y,
                                  int incy, float *a, int lda);
/* The second term mirrors the first, which keeps the update symmetric. For alpha = 1, x = (1, 0)
   and y = (0, 1) the full update has a 1 at (0,1) and at (1,0), and the one in the chosen triangle
   is stored. */
TESMIRA_CBLAS_FN void cblas_dsyr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  double alpha, const double *x, int incx,
                                  const double *y, int incy, double *a, int lda);
TESMIRA_CBLAS_FN void cblas_sspr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  float alpha, const float *x, int incx, const float *y,
                                  int incy, float *ap);
TESMIRA_CBLAS_FN void cblas_dspr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  double alpha, const double *x, int incx,
                                  const double *y, int incy, double *ap);
TESMIRA_CBLAS_FN void cblas_cher(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 float alpha, const void *x, int incx, void *a, int lda);
/* alpha is real and comes by value, because a complex factor would make the result no longer
   Hermitian. Diagonal element i grows by alpha*|x_i|^2: for alpha = 2 and x_i = 1+2i that is 10. */
TESMIRA_CBLAS_FN void cblas_zher(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 double alpha, const void *x, int incx, void *a,
                                 int lda);
TESMIRA_CBLAS_FN void cblas_chpr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 float alpha, const void *x, int incx, void *ap);
TESMIRA_CBLAS_FN void cblas_zhpr(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                 double alpha, const void *x, int incx, void *ap);
TESMIRA_CBLAS_FN void cblas_cher2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *x, int incx,
                                  const void *y, int incy, void *a, int lda);
/* A complex alpha is allowed here because the second term is the conjugate transpose of the first.
   Diagonal element i grows by twice the real part of alpha*x_i*conj(y_i): for alpha = i and x_i =
   y_i = 1 the terms i and -i cancel to 0. */
TESMIRA_CBLAS_FN void cblas_zher2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *x, int incx,
                                  const void *y, int incy, void *a, int lda);
TESMIRA_CBLAS_FN void cblas_chpr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *x, int incx,
                                  const void *y, int incy, void *ap);
TESMIRA_CBLAS_FN void cblas_zhpr2(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, int n,
                                  const void *alpha, const void *x, int incx,
                                  const void *y, int incy, void *ap);

/* ---------------------------------------------------------------- Level 3 */

/* C := alpha*op(A)*op(B) + beta*C. The 3M forms compute the same complex
   product with three real products per block. */
TESMIRA_CBLAS_FN void cblas_sgemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                  CBLAS_TRANSPOSE transb, int m, int n, int k,
                                  float alpha, const float *a, int lda, const float *b,
                                  int ldb, float beta, float *c, int ldc);
/* Here m, n and k are sizes after op is applied, unlike in gemv: op(A) is m x k, op(B) is k x n
   and C is m x n. For m = 2, n = 3, k = 4 without transposition, the smallest lda, ldb, ldc are 2,
   4, 2 in column-major and 4, 3, 3 in row-major order. Transposing A exchanges its stored sizes
   and so its lower limit for lda. */
TESMIRA_CBLAS_FN void cblas_dgemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                  CBLAS_TRANSPOSE transb, int m, int n, int k,
                                  double alpha, const double *a, int lda,
                                  const double *b, int ldb, double beta, double *c,
                                  int ldc);
/* transa and transb are independent, so A^H*B or A*B' needs no prior copy. With k = 0 the product
   is empty and the operation reduces to C := beta*C. C must not overlap A or B, which are still
   being read while C is written. */
TESMIRA_CBLAS_FN void cblas_cgemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                  CBLAS_TRANSPOSE transb, int m, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *b, int ldb, const void *beta, void *c,
                                  int ldc);
TESMIRA_CBLAS_FN void cblas_zgemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                  CBLAS_TRANSPOSE transb, int m, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *b, int ldb, const void *beta, void *c,
                                  int ldc);
/* Three products suffice by the identity P1 = Ar*Br, P2 = Ai*Bi, P3 = (Ar+Ai)*(Br+Bi), with real
   part P1 - P2 and imaginary part P3 - P1 - P2. For 1+2i times 3+4i these are 3, 8 and 21, giving
   -5 and 10. The saved multiplication costs extra additions. */
TESMIRA_CBLAS_FN void cblas_cgemm3m(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                    CBLAS_TRANSPOSE transb, int m, int n, int k,
                                    const void *alpha, const void *a, int lda,
                                    const void *b, int ldb, const void *beta, void *c,
                                    int ldc);
/* Takes the same arguments as cblas_zgemm and can replace it in a call, but results may differ in
   the last digits. When the real and imaginary parts differ much in size, the subtractions can
   make the smaller part less accurate, so do not expect bitwise equality. */
TESMIRA_CBLAS_FN void cblas_zgemm3m(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa,
                                    CBLAS_TRANSPOSE transb, int m, int n, int k,
                                    const void *alpha, const void *a, int lda,
                                    const void *b, int ldb, const void *beta, void *c,
                                    int ldc);

/* The same product on the triangle of the n x n matrix C named by uplo
   (diagonal included); the other triangle is neither read nor written. */
TESMIRA_CBLAS_FN void cblas_sgemmt(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE transa, CBLAS_TRANSPOSE transb,
                                   int n, int k, float alpha, const float *a, int lda,
                                   const float *b, int ldb, float beta, float *c,
                                   int ldc);
/* There is one size n for C, so op(A) is n x k and op(B) is k x n. It suits products known to be
   symmetric although their factors differ, such as A*(D*A') with D diagonal. For n = 3, 6 of the 9
   elements are computed. */
TESMIRA_CBLAS_FN void cblas_dgemmt(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE transa, CBLAS_TRANSPOSE transb,
                                   int n, int k, double alpha, const double *a,
                                   int lda, const double *b, int ldb, double beta,
                                   double *c, int ldc);
TESMIRA_CBLAS_FN void cblas_cgemmt(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE transa, CBLAS_TRANSPOSE transb,
                                   int n, int k, const void *alpha, const void *a,
                                   int lda, const void *b, int ldb, const void *beta,
                                   void *c, int ldc);
/* alpha and beta are complex pairs, unlike the real ones of zherk, and the diagonal is computed
   like the other elements. Rounding can leave small imaginary parts on it even when the exact
   product is Hermitian. */
TESMIRA_CBLAS_FN void cblas_zgemmt(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE transa, CBLAS_TRANSPOSE transb,
                                   int n, int k, const void *alpha, const void *a,
                                   int lda, const void *b, int ldb, const void *beta,
                                   void *c, int ldc);

/* Many independent products C_i := alpha*op(A_i)*op(B_i) + beta*C_i in
   groups: the option, size, leading-dimension and scalar arrays have one
   entry per group, the matrix pointer arrays one entry per matrix (the
   matrices of a group follow each other). */
TESMIRA_CBLAS_FN void cblas_sgemm_batch(
    CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE *transa_array,
    const CBLAS_TRANSPOSE *transb_array, const int *m_array, const int *n_array,
    const int *k_array, const float *alpha_array, const float **a_array,
    const int *lda_array, const float **b_array, const int *ldb_array,
    const float *beta_array, float **c_array, const int *ldc_array, int group_count,
    const int *group_size);
/* For group_count = 2 and group_size = {2, 3}, the option, size and scalar arrays have 2 entries
   and the pointer arrays 5: matrices 0 and 1 use entry 0, matrices 2 to 4 use entry 1. The
   products are independent, so no output matrix may overlap another or serve as input elsewhere in
   the batch. A double ** argument needs a cast to const double **. */
TESMIRA_CBLAS_FN void cblas_dgemm_batch(
    CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE *transa_array,
    const CBLAS_TRANSPOSE *transb_array, const int *m_array, const int *n_array,
    const int *k_array, const double *alpha_array, const double **a_array,
    const int *lda_array, const double **b_array, const int *ldb_array,
    const double *beta_array, double **c_array, const int *ldc_array,
    int group_count, const int *group_size);
/* alpha_array and beta_array are contiguous (real, imaginary) pairs, so the alpha of group g is at
   floats 2g and 2g + 1. The matrix arguments, in contrast, are arrays of pointers. Passing an
   array of pointers to scalars for alpha_array would compile, because it converts to const void *,
   but its bytes would be read as floats. */
TESMIRA_CBLAS_FN void cblas_cgemm_batch(
    CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE *transa_array,
    const CBLAS_TRANSPOSE *transb_array, const int *m_array, const int *n_array,
    const int *k_array, const void *alpha_array, const void **a_array,
    const int *lda_array, const void **b_array, const int *ldb_array,
    const void *beta_array, void **c_array, const int *ldc_array, int group_count,
    const int *group_size);
TESMIRA_CBLAS_FN void cblas_zgemm_batch(
    CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE *transa_array,
    const CBLAS_TRANSPOSE *transb_array, const int *m_array, const int *n_array,
    const int *k_array, const void *alpha_array, const void **a_array,
    const int *lda_array, const void **b_array, const int *ldb_array,
    const void *beta_array, void **c_array, const int *ldc_array, int group_count,
    const int *group_size);

/* Symmetric (symm) and Hermitian (hemm) products: C := alpha*A*B + beta*C
   (side CblasLeft) or alpha*B*A + beta*C (CblasRight), A m x m or n x n, only
   its uplo triangle read. */
TESMIRA_CBLAS_FN void cblas_ssymm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, float alpha,
                                  const float *a, int lda, const float *b, int ldb,
                                  float beta, float *c, int ldc);
/* m and n are the sizes of B and C; the order of A follows from side. For m = 2 and n = 5, A is 2
   x 2 on the left and 5 x 5 on the right, so lda must be at least 2 or 5, whichever the layout. */
TESMIRA_CBLAS_FN void cblas_dsymm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, double alpha,
                                  const double *a, int lda, const double *b, int ldb,
                                  double beta, double *c, int ldc);
TESMIRA_CBLAS_FN void cblas_csymm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, const void *alpha,
                                  const void *a, int lda, const void *b, int ldb,
                                  const void *beta, void *c, int ldc);
/* Complex but symmetric, not Hermitian: a stored 1+2i at (0,1) is mirrored unchanged to (1,0). Use
   cblas_zhemm when the mirrored element should be 1-2i; the two signatures are the same, so the
   compiler cannot tell them apart. */
TESMIRA_CBLAS_FN void cblas_zsymm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, const void *alpha,
                                  const void *a, int lda, const void *b, int ldb,
                                  const void *beta, void *c, int ldc);
TESMIRA_CBLAS_FN void cblas_chemm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, const void *alpha,
                                  const void *a, int lda, const void *b, int ldb,
                                  const void *beta, void *c, int ldc);
TESMIRA_CBLAS_FN void cblas_zhemm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, int m, int n, const void *alpha,
                                  const void *a, int lda, const void *b, int ldb,
                                  const void *beta, void *c, int ldc);

/* Rank-k updates of one triangle of C: C := alpha*A*A' + beta*C or
   alpha*A'*A + beta*C (syrk), the same with A^H and real alpha, beta (herk). */
TESMIRA_CBLAS_FN void cblas_ssyrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k, float alpha,
                                  const float *a, int lda, float beta, float *c,
                                  int ldc);
/* n is the order of C and k the other size of A: A is n x k with CblasNoTrans and k x n with
   CblasTrans. For the 3 x 3 matrix A'*A of a 100 x 3 matrix pass CblasTrans, n = 3 and k = 100; in
   column-major order lda is then at least 100. */
TESMIRA_CBLAS_FN void cblas_dsyrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k, double alpha,
                                  const double *a, int lda, double beta, double *c,
                                  int ldc);
TESMIRA_CBLAS_FN void cblas_csyrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *beta, void *c, int ldc);
/* Uses the plain transpose, so C is symmetric and its diagonal can be complex. The standard
   accepts CblasNoTrans and CblasTrans for the complex syrk, while herk takes CblasNoTrans and
   CblasConjTrans. */
TESMIRA_CBLAS_FN void cblas_zsyrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k,
                                  const void *alpha, const void *a, int lda,
                                  const void *beta, void *c, int ldc);
TESMIRA_CBLAS_FN void cblas_cherk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k, float alpha,
                                  const void *a, int lda, float beta, void *c, int ldc);
/* Real alpha and beta keep C Hermitian. For a 1 x 1 matrix A = 1+2i with alpha = 1 and beta = 0
   the result is |A|^2 = 5, where zsyrk gives -3+4i. */
TESMIRA_CBLAS_FN void cblas_zherk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                  CBLAS_TRANSPOSE trans, int n, int k, double alpha,
                                  const void *a, int lda, double beta, void *c,
                                  int ldc);

/* Rank-2k updates of one triangle of C: C := alpha*A*B' + alpha*B*A' + beta*C
   (syr2k), alpha*A*B^H + conj(alpha)*B*A^H + beta*C with real beta (her2k),
   or the transposed forms. */
TESMIRA_CBLAS_FN void cblas_ssyr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k, float alpha,
                                   const float *a, int lda, const float *b, int ldb,
                                   float beta, float *c, int ldc);
/* A and B have the same shape, n x k or k x n according to trans. In the 1 x 1 case A = 2, B = 3,
   alpha = 1 and beta = 0 give 6 + 6 = 12. With A equal to B the result is that of dsyrk with alpha
   doubled. */
TESMIRA_CBLAS_FN void cblas_dsyr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k, double alpha,
                                   const double *a, int lda, const double *b, int ldb,
                                   double beta, double *c, int ldc);
TESMIRA_CBLAS_FN void cblas_csyr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k,
                                   const void *alpha, const void *a, int lda,
                                   const void *b, int ldb, const void *beta, void *c,
                                   int ldc);
TESMIRA_CBLAS_FN void cblas_zsyr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k,
                                   const void *alpha, const void *a, int lda,
                                   const void *b, int ldb, const void *beta, void *c,
                                   int ldc);
/* The two scalars are passed differently: alpha is complex and goes by pointer, beta is real and
   goes by value, because a complex beta would spoil the real diagonal of C. */
TESMIRA_CBLAS_FN void cblas_cher2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k,
                                   const void *alpha, const void *a, int lda,
                                   const void *b, int ldb, float beta, void *c,
                                   int ldc);
/* With CblasConjTrans the update is alpha*A^H*B + conj(alpha)*B^H*A, with A and B both k x n. The
   second term remains the conjugate transpose of the first, which is why alpha itself may be
   complex. */
TESMIRA_CBLAS_FN void cblas_zher2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,
                                   CBLAS_TRANSPOSE trans, int n, int k,
                                   const void *alpha, const void *a, int lda,
                                   const void *b, int ldb, double beta, void *c,
                                   int ldc);

/* Triangular products B := alpha*op(A)*B or alpha*B*op(A) (trmm) and solves
   op(A)*X = alpha*B or X*op(A) = alpha*B, X overwriting B (trsm). */
TESMIRA_CBLAS_FN void cblas_strmm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, float alpha,
                                  const float *a, int lda, float *b, int ldb);
/* The product replaces B, so there is neither a separate C nor a beta. B is m x n; A has order m
   on the left and n on the right. Compared with dgemm this saves the output matrix and the work on
   the zero half of A, but the old B is lost. */
TESMIRA_CBLAS_FN void cblas_dtrmm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, double alpha,
                                  const double *a, int lda, double *b, int ldb);
/* alpha multiplies the product as a whole and is not conjugated by transa. By the standard, alpha
   = 0 sets B to zero without using A. */
TESMIRA_CBLAS_FN void cblas_ctrmm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, const void *alpha,
                                  const void *a, int lda, void *b, int ldb);
TESMIRA_CBLAS_FN void cblas_ztrmm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, const void *alpha,
                                  const void *a, int lda, void *b, int ldb);
TESMIRA_CBLAS_FN void cblas_strsm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, float alpha,
                                  const float *a, int lda, float *b, int ldb);
/* On the left each column of B is a separate right-hand side, on the right each row is one. To
   solve with LU factors held in one array, call it with CblasLower and CblasUnit, then with
   CblasUpper and CblasNonUnit. As in trsv, the standard makes no test for a zero diagonal. In the
   1 x 1 case A = 2, alpha = 3, B = 4 the result is 3*4/2 = 6. */
TESMIRA_CBLAS_FN void cblas_dtrsm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, double alpha,
                                  const double *a, int lda, double *b, int ldb);
TESMIRA_CBLAS_FN void cblas_ctrsm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, const void *alpha,
                                  const void *a, int lda, void *b, int ldb);
/* alpha scales the right-hand sides before the solve, which allows a scaled solve without a
   separate pass over B. transa applies to A alone: CblasConjTrans solves with A^H, which differs
   from CblasTrans as soon as A has nonzero imaginary parts. */
TESMIRA_CBLAS_FN void cblas_ztrsm(CBLAS_LAYOUT layout, CBLAS_SIDE side,
                                  CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,
                                  CBLAS_DIAG diag, int m, int n, const void *alpha,
                                  const void *a, int lda, void *b, int ldb);

/* ------------------------------------------------- Matrix copies and sums */

/* B := alpha*op(A) out of place (omatcopy) and A := alpha*op(A) in place
   (imatcopy, the result stored with leading dimension ldb). The order is an
   ordinary argument here: a bad order is reported as parameter 1, and
   CblasRowMajor is carried out on row-major storage as given. */
TESMIRA_CBLAS_FN void cblas_somatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, float alpha, const float *a,
                                      int lda, float *b, int ldb);
/* rows and cols describe A, so a transposed B is cols x rows and ldb has to fit that shape. For a
   column-major 2 x 3 matrix with lda = 2 and CblasTrans, B is 3 x 2 with ldb at least 3, and
   element (0,2) moves from a[4] to b[2]. The two arrays must not overlap; use the in-place form
   for that. */
TESMIRA_CBLAS_FN void cblas_domatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, double alpha,
                                      const double *a, int lda, double *b, int ldb);
/* Conjugation applies to A and not to alpha. CblasConjNoTrans is of use here, since it asks for a
   conjugated copy in the same shape. */
TESMIRA_CBLAS_FN void cblas_comatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, const void *alpha,
                                      const void *a, int lda, void *b, int ldb);
TESMIRA_CBLAS_FN void cblas_zomatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, const void *alpha,
                                      const void *a, int lda, void *b, int ldb);
TESMIRA_CBLAS_FN void cblas_simatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, float alpha, float *ab,
                                      int lda, int ldb);
/* ab must be large enough for the matrix both before and after the call. A column-major transpose
   needs room for lda*cols and for ldb*rows elements: rows = 2, cols = 3, lda = 2 and ldb = 4 take
   6 before and 8 after. Afterwards address the array with ldb, since lda no longer describes it. */
TESMIRA_CBLAS_FN void cblas_dimatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, double alpha, double *ab,
                                      int lda, int ldb);
TESMIRA_CBLAS_FN void cblas_cimatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, const void *alpha, void *ab,
                                      int lda, int ldb);
/* lda and ldb count complex elements, so the sizes in doubles are twice those of the real form.
   The old matrix is lost; use cblas_zomatcopy to keep it. */
TESMIRA_CBLAS_FN void cblas_zimatcopy(CBLAS_ORDER order, CBLAS_TRANSPOSE trans,
                                      int rows, int cols, const void *alpha, void *ab,
                                      int lda, int ldb);

/* C := alpha*A + beta*C for m x n matrices. */
TESMIRA_CBLAS_FN void cblas_sgeadd(CBLAS_LAYOUT layout, int m, int n, float alpha,
                                   const float *a, int lda, float beta, float *c,
                                   int ldc);
/* There is no transpose option: A and C are both m x n in the same layout, and lda and ldc must be
   at least m by columns or n by rows. With alpha = 2 and beta = 3, elements 1 of A and 10 of C
   give 32. The leading dimensions may differ, so a block of a larger matrix can be added to a
   compact one. */
TESMIRA_CBLAS_FN void cblas_dgeadd(CBLAS_LAYOUT layout, int m, int n, double alpha,
                                   const double *a, int lda, double beta, double *c,
                                   int ldc);
TESMIRA_CBLAS_FN void cblas_cgeadd(CBLAS_LAYOUT layout, int m, int n,
                                   const void *alpha, const void *a, int lda,
                                   const void *beta, void *c, int ldc);
/* alpha and beta each point to a complex pair, so real factors need an explicit imaginary part of
   0. A is not modified; the result replaces C. */
TESMIRA_CBLAS_FN void cblas_zgeadd(CBLAS_LAYOUT layout, int m, int n,
                                   const void *alpha, const void *a, int lda,
                                   const void *beta, void *c, int ldc);

/* ---------------------------------------------------------------- Errors */

/* Writes "Parameter p to routine rout was incorrect" (when p is not 0) and
   the formatted text to standard error, then ends the process. */
TESMIRA_CBLAS_FN void cblas_xerbla(int p, const char *rout, const char *form, ...);

#ifdef __cplusplus
}
#endif

#endif /* TESMIRA_CBLAS_H */
