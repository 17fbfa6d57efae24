// Line families of Level-1 kernels: K(slot, family, scalar type, kernel)
// lines over a slot prefix p and scalar type T, composed by the kernel sets
// (kernel/<SET>/kernels.h) and expanded where a set's unit binds them.
#pragma once

// The value and index searches (largest or smallest, of the values or their
// magnitudes) in the order of namespace ns (search:: in
// kernel/shared/l1_search.h, or a set's own).
#define LINES_SEARCH(K, p, T, ns)                                        \
  K(p##amax_k, reduce, T, ns::value_search<true, true>)                 \
  K(p##amin_k, reduce, T, ns::value_search<false, true>)                \
  K(p##max_k, reduce, T, ns::value_search<true, false>)                 \
  K(p##min_k, reduce, T, ns::value_search<false, false>)                \
  K(i##p##amax_k, ireduce, T, ns::index_search<true, true>)             \
  K(i##p##amin_k, ireduce, T, ns::index_search<false, true>)            \
  K(i##p##max_k, ireduce, T, ns::index_search<true, false>)             \
  K(i##p##min_k, ireduce, T, ns::index_search<false, false>)

// Complex Level 1 (interleaved pairs; kernel/shared/cl1.h, zl1.h), over two
// backends: V for the long contiguous stretches of axpy and dot, VS for copy,
// swap and scal. Single complex: the searches, sums, norm and scal of their
// own order (cl1::), the rest the double-complex templates at float width;
// nothing is split among threads.
#define LINES_CPLX_LEVEL1_C(K, V, VS) LINES_CPLX_LEVEL1_C_SCAL(K, V, VS, VS)
// The same with scal on its own backend VSCAL.
#define LINES_CPLX_LEVEL1_C_SCAL(K, V, VS, VSCAL) LINES_CPLX_LEVEL1_C_WITH(K, V, VS, cl1::scal<VSCAL>)
// The same with the scal kernel given.
#define LINES_CPLX_LEVEL1_C_WITH(K, V, VS, ...) \
  LINES_CPLX_LEVEL1_C_BLOCKS(K, V, VS, 4 * V::width, 2 * V::width, __VA_ARGS__)
// The same with the vector parts of axpy and dot ending at multiples MA and
// MD of elements (kernel/shared/zl1.h); the dot products form their real
// part once more (zl1::cdot_real).
#define LINES_CPLX_LEVEL1_C_BLOCKS(K, V, VS, MA, MD, ...)                 \
  LINES_CPLX_LEVEL1_C_REST(K, VS)                                       \
  LINES_CPLX_DOTS(K, c, float, once_more, V, false, V, MD)              \
  K(caxpy_k, cl1, float, zl1::axpy<false, float, V, V::fused, false, MA>) \
  K(caxpyc_k, cl1, float, zl1::axpy<true, float, V, V::fused, false, MA>) \
  K(cscal_k, cl1, float, __VA_ARGS__)
// The single-complex kernels other than dot, axpy and scal (with _HITS:
// whether the index searches take an unordered comparison as a hit,
// kernel/shared/cl1.h).
#define LINES_CPLX_LEVEL1_C_REST(K, VS) LINES_CPLX_LEVEL1_C_REST_HITS(K, VS, false)
#define LINES_CPLX_LEVEL1_C_REST_HITS(K, VS, U)                          \
  LINES_CPLX_SEARCH_NORM_C_HITS(K, U)                                   \
  K(casum_k, reduce, float, cl1::sum<true>)                             \
  K(ccopy_k, copy, float, zl1::copy<float, VS>)                         \
  K(csrot_k, rot, float, zl1::rot<float>)                               \
  K(cswap_k, cl1, float, zl1::swap<float, VS>)                          \
  K(caxpby_k, caxpby, float, zl1::axpby<float>)

// The searches, the norm and the plain sum of single complex.
#define LINES_CPLX_SEARCH_NORM_C(K) LINES_CPLX_SEARCH_NORM_C_HITS(K, false)
#define LINES_CPLX_SEARCH_NORM_C_HITS(K, U)                              \
  K(camax_k, reduce, float, cl1::value<true>)                           \
  K(camin_k, reduce, float, cl1::value<false>)                          \
  K(icamax_k, ireduce, float, cl1::index<true, U>)                      \
  K(icamin_k, ireduce, float, cl1::index<false, U>)                     \
  K(cnrm2_k, reduce, float, cl1::nrm2)                                  \
  K(csum_k, reduce, float, cl1::sum<false>)

// The two dot products of precision p over scalar type T in the order of
// zl1::dot_serial (backend V, fused tail FT, register pairs R, vector part
// ending at a multiple M of elements), the real part RE (zl1::cdot_real:
// as_summed, or once_more as re + im*0.0).
#define LINES_CPLX_DOTS(K, p, T, RE, V, FT, R, M)                                    \
  K(p##dotu_k, cdot, T, zl1::dot_serial<false, T, zl1::cdot_real::RE, V, FT, R, M>) \
  K(p##dotc_k, cdot, T, zl1::dot_serial<true, T, zl1::cdot_real::RE, V, FT, R, M>)

// Double complex; the dot products leave their real part as summed.
#define LINES_CPLX_LEVEL1_Z(K, V, VS) LINES_CPLX_LEVEL1_Z_SCAL(K, V, VS, VS)
// The same with scal on its own backend VSCAL.
#define LINES_CPLX_LEVEL1_Z_SCAL(K, V, VS, VSCAL) LINES_CPLX_LEVEL1_Z_WITH(K, V, VS, zl1::scal<VSCAL>)
// The same with the scal kernel SCAL.
#define LINES_CPLX_LEVEL1_Z_WITH(K, V, VS, SCAL) \
  LINES_CPLX_LEVEL1_Z_BLOCKS(K, V, VS, 4 * V::width, 2 * V::width, as_summed, SCAL)
// The same with the vector parts of axpy and dot ending at multiples MA and
// MD of elements (kernel/shared/zl1.h), the dot products' real part RE
// (zl1::cdot_real) and the scal kernel given.
#define LINES_CPLX_LEVEL1_Z_BLOCKS(K, V, VS, MA, MD, RE, ...)              \
  LINES_CPLX_LEVEL1_Z_FORMS(K, VS, false, __VA_ARGS__)                  \
  LINES_CPLX_DOTS(K, z, double, RE, V, false, V, MD)                    \
  K(zaxpy_k, cl1, double, zl1::axpy<false, double, V, V::fused, false, MA>) \
  K(zaxpyc_k, cl1, double, zl1::axpy<true, double, V, V::fused, false, MA>)
// The double-complex kernels other than dot and axpy.
#define LINES_CPLX_LEVEL1_Z_REST(K, VS) LINES_CPLX_LEVEL1_Z_REST_SCAL(K, VS, VS)
#define LINES_CPLX_LEVEL1_Z_REST_SCAL(K, VS, VSCAL)                      \
  LINES_CPLX_LEVEL1_Z_FORMS(K, VS, false, zl1::scal<VSCAL>)
// The same with the searches' form P (kernel/shared/zl1.h: a strided pair
// into the upper lanes, an index search that ends at n) and the scal
// instance given.
#define LINES_CPLX_LEVEL1_Z_FORMS(K, VS, P, ...)                          \
  LINES_CPLX_SEARCH_NORM_Z(K, P)                                        \
  K(zasum_k, reduce, double, zl1::sum<true>)                            \
  K(zsum_k, reduce, double, zl1::sum<false>)                            \
  K(zcopy_k, copy, double, zl1::copy<double, VS>)                       \
  K(zdrot_k, rot, double, zl1::rot)                                     \
  K(zscal_k, cl1, double, __VA_ARGS__)                                  \
  K(zswap_k, cl1, double, zl1::swap<double, VS>)                        \
  K(zaxpby_k, caxpby, double, zl1::axpby)
// The double-complex searches (form P) and norm.
#define LINES_CPLX_SEARCH_NORM_Z(K, P)                                   \
  K(zamax_k, reduce, double, zl1::value<true, P>)                       \
  K(zamin_k, reduce, double, zl1::value<false, P>)                      \
  K(izamax_k, ireduce, double, zl1::index<true, P, P>)                  \
  K(izamin_k, ireduce, double, zl1::index<false, P, P>)                 \
  K(znrm2_k, reduce, double, zl1::nrm2)

// The double Level-1 kernels of the 128-bit code without fused operations
// that several sets share: the value searches (a negative increment walks
// to lower addresses) and index searches, the sum of absolute values with
// eight partial sums, the extended-precision norm, the plain sum in groups
// of four, and copy, swap and the plane rotation on the 128-bit backend VS.
#define LINES_D_SSE2_LEVEL1(K, VS)                                      \
  LINES_D_SSE2_SEARCH(K)                                               \
  K(dasum_k, reduce, double, asum_sse2)                                \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                     \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)               \
  K(dcopy_k, copy, double, update::copy_v<VS>)                         \
  K(dswap_k, l1, double, update::swap_kv<VS>)                          \
  K(drot_k, rot, double, update::rot_k<VS>)
// Its searches.
#define LINES_D_SSE2_SEARCH(K)                                          \
  K(damax_k, reduce, double, search::value_search<true, true, true>)   \
  K(damin_k, reduce, double, search::value_search<false, true, true>)  \
  K(dmax_k, reduce, double, search::value_search<true, false, true>)   \
  K(dmin_k, reduce, double, search::value_search<false, false, true>)  \
  K(idamax_k, ireduce, double, search::index_search<true, true>)       \
  K(idamin_k, ireduce, double, search::index_search<false, true>)      \
  K(idmax_k, ireduce, double, search::index_search<true, false>)       \
  K(idmin_k, ireduce, double, search::index_search<false, false>)

// Single precision: the searches and norm of kernel/shared/sl1.h, the
// 128-bit sum of absolute values, and copy, swap, scal and the rotation on
// V.
#define LINES_L1_SSE_S(K, V)                                             \
  LINES_SEARCH(K, s, float, sl1)                                        \
  K(snrm2_k, reduce, float, sl1::nrm2)                                  \
  K(sasum_k, reduce, float, asum_sse_single)                            \
  K(scopy_k, copy, float, update::copy_v<V>)                            \
  K(srot_k, rot, float, update::rot_k<V>)                               \
  K(sscal_k, l1, float, update::scal_kv<V, 8>)                          \
  K(sswap_k, l1, float, update::swap_kv<V>)
