// The one ordered list of the per-target table: 46 integer fields and 566
// kernel slots, in the order of the record. Everything that depends on the
// layout (the struct, the slot ids and types, the instances, the name
// registry used by tests, the traps for kernels not yet built) is generated
// from this list, so they cannot disagree.
//
//   I(name)            a 32-bit integer field
//   S(name, T, family) a kernel slot of family `family` over scalar type T
//
// No include guard: the list is expanded several times.

// Sixteen triangular copies in their fixed order of letter groups.
#define TT_TRI_COPIES(S, p, op, T, fam)                                        \
  S(p##op##_iunucopy, T, fam) S(p##op##_iunncopy, T, fam)                      \
  S(p##op##_iutucopy, T, fam) S(p##op##_iutncopy, T, fam)                      \
  S(p##op##_ilnucopy, T, fam) S(p##op##_ilnncopy, T, fam)                      \
  S(p##op##_iltucopy, T, fam) S(p##op##_iltncopy, T, fam)                      \
  S(p##op##_ounucopy, T, fam) S(p##op##_ounncopy, T, fam)                      \
  S(p##op##_outucopy, T, fam) S(p##op##_outncopy, T, fam)                      \
  S(p##op##_olnucopy, T, fam) S(p##op##_olnncopy, T, fam)                      \
  S(p##op##_oltucopy, T, fam) S(p##op##_oltncopy, T, fam)

// Complex small-matrix kernels: letter pairs nn nt nr nc tn tt tr tc rn rt
// rr rc cn ct cr cc.
#define TT_CSMALL(S, p, mid, T, fam)                                           \
  S(p##gemm_small_kernel_##mid##nn, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##nt, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##nr, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##nc, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##tn, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##tt, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##tr, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##tc, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##rn, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##rt, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##rr, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##rc, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##cn, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##ct, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##cr, T, fam)                                    \
  S(p##gemm_small_kernel_##mid##cc, T, fam)

// Block of the six GEMM integers of one precision.
#define TT_BLOCK_INTS(I, p)                                                    \
  I(p##gemm_block_m) I(p##gemm_block_k) I(p##gemm_block_n)                     \
  I(p##gemm_unroll_m) I(p##gemm_unroll_n) I(p##gemm_unroll_mn)

// A second set of six sizes, which lets a target set them apart from those of TT_BLOCK_INTS: p = c
// gives cgemm3m_block_m beside cgemm_block_m. Only the c and z parts of TESMIRA_TABLE expand it.
// Six 32-bit integers take 24 bytes, a multiple of 8, so the pointers after them need no padding;
// an odd number of integers in a run would add padding before the next slot and fail the sizeof
// check in target_table.h.
#define TT_BLOCK3M_INTS(I, p)                                                  \
  I(p##gemm3m_block_m) I(p##gemm3m_block_k) I(p##gemm3m_block_n)               \
  I(p##gemm3m_unroll_m) I(p##gemm3m_unroll_n) I(p##gemm3m_unroll_mn)

// Real block after the Level-1 slots (shared by s and d).
#define TT_REAL_TAIL(S, p, T)                                                  \
  S(p##gemm_kernel, T, gemm_kernel) S(p##gemm_beta, T, beta)                   \
  S(p##gemm_incopy, T, gcopy) S(p##gemm_itcopy, T, gcopy)                      \
  S(p##gemm_oncopy, T, gcopy) S(p##gemm_otcopy, T, gcopy)                      \
  S(p##gemm_small_matrix_permit, T, permit)                                    \
  S(p##gemm_small_kernel_nn, T, small) S(p##gemm_small_kernel_nt, T, small)    \
  S(p##gemm_small_kernel_tn, T, small) S(p##gemm_small_kernel_tt, T, small)    \
  S(p##gemm_small_kernel_b0_nn, T, small_b0)                                   \
  S(p##gemm_small_kernel_b0_nt, T, small_b0)                                   \
  S(p##gemm_small_kernel_b0_tn, T, small_b0)                                   \
  S(p##gemm_small_kernel_b0_tt, T, small_b0)                                   \
  S(p##trsm_kernel_LN, T, tri_kernel) S(p##trsm_kernel_LT, T, tri_kernel)      \
  S(p##trsm_kernel_RN, T, tri_kernel) S(p##trsm_kernel_RT, T, tri_kernel)      \
  TT_TRI_COPIES(S, p, trsm, T, trsm_copy)                                      \
  S(p##trmm_kernel_RN, T, tri_kernel) S(p##trmm_kernel_RT, T, tri_kernel)      \
  S(p##trmm_kernel_LN, T, tri_kernel) S(p##trmm_kernel_LT, T, tri_kernel)      \
  TT_TRI_COPIES(S, p, trmm, T, pcopy)                                          \
  S(p##symm_iutcopy, T, pcopy) S(p##symm_iltcopy, T, pcopy)                    \
  S(p##symm_outcopy, T, pcopy) S(p##symm_oltcopy, T, pcopy)                    \
  S(p##neg_tcopy, T, gcopy) S(p##laswp_ncopy, T, laswp)

// The first twelve slots of a real block. It stops before the dot product because the two blocks
// differ there: single has sdot_k alone, double has ddot_k and then dsdot_k, and TT_REAL_L1_L2
// resumes the common order after them. The index kernels take their i in front of the precision
// letter, so i##p##amax_k gives isamax_k. TT_CPLX_BLOCK has no max_k or min_k, as complex numbers
// have no natural order.
#define TT_REAL_L1_HEAD(S, p, T)                                               \
  S(p##amax_k, T, reduce) S(p##amin_k, T, reduce)                              \
  S(p##max_k, T, reduce) S(p##min_k, T, reduce)                                \
  S(i##p##amax_k, T, ireduce) S(i##p##amin_k, T, ireduce)                      \
  S(i##p##max_k, T, ireduce) S(i##p##min_k, T, ireduce)                        \
  S(p##nrm2_k, T, reduce) S(p##asum_k, T, reduce) S(p##sum_k, T, reduce)       \
  S(p##copy_k, T, copy)

// The nine slots after the dot products. They are separate from TT_REAL_TAIL because single
// precision puts its two direct slots between the two lists and double does not. With slots
// numbered from 0, srot_k is 13 and ssymv_U is 21, the direct slots take 22 and 23, and
// sgemm_kernel is 24; in the double block drot_k is 99 and dgemm_kernel follows dsymv_U at once,
// as 108.
#define TT_REAL_L1_L2(S, p, T)                                                 \
  S(p##rot_k, T, rot) S(p##axpy_k, T, l1) S(p##scal_k, T, l1)                  \
  S(p##swap_k, T, l1)                                                          \
  S(p##gemv_n, T, gemv) S(p##gemv_t, T, gemv) S(p##ger_k, T, ger)              \
  S(p##symv_L, T, symv) S(p##symv_U, T, symv)

// Complex block (131 slots); r is the real-rotation prefix (cs / zd).
#define TT_CPLX_BLOCK(S, p, r, T)                                              \
  S(p##amax_k, T, reduce) S(p##amin_k, T, reduce)                              \
  S(i##p##amax_k, T, ireduce) S(i##p##amin_k, T, ireduce)                      \
  S(p##nrm2_k, T, reduce) S(p##asum_k, T, reduce) S(p##sum_k, T, reduce)       \
  S(p##copy_k, T, copy) S(p##dotu_k, T, cdot) S(p##dotc_k, T, cdot)            \
  S(r##rot_k, T, rot) S(p##axpy_k, T, cl1) S(p##axpyc_k, T, cl1)               \
  S(p##scal_k, T, cl1) S(p##swap_k, T, cl1)                                    \
  S(p##gemv_n, T, cgemv) S(p##gemv_t, T, cgemv) S(p##gemv_r, T, cgemv)         \
  S(p##gemv_c, T, cgemv) S(p##gemv_o, T, cgemv) S(p##gemv_u, T, cgemv)         \
  S(p##gemv_s, T, cgemv) S(p##gemv_d, T, cgemv)                                \
  S(p##geru_k, T, cger) S(p##gerc_k, T, cger) S(p##gerv_k, T, cger)            \
  S(p##gerd_k, T, cger)                                                        \
  S(p##symv_L, T, csymv) S(p##symv_U, T, csymv) S(p##hemv_L, T, csymv)         \
  S(p##hemv_U, T, csymv) S(p##hemv_M, T, csymv) S(p##hemv_V, T, csymv)         \
  S(p##gemm_kernel_n, T, cgemm_kernel) S(p##gemm_kernel_l, T, cgemm_kernel)    \
  S(p##gemm_kernel_r, T, cgemm_kernel) S(p##gemm_kernel_b, T, cgemm_kernel)    \
  S(p##gemm_beta, T, cbeta)                                                    \
  S(p##gemm_incopy, T, gcopy) S(p##gemm_itcopy, T, gcopy)                      \
  S(p##gemm_oncopy, T, gcopy) S(p##gemm_otcopy, T, gcopy)                      \
  S(p##gemm_small_matrix_permit, T, cpermit)                                   \
  TT_CSMALL(S, p, , T, csmall)                                                 \
  TT_CSMALL(S, p, b0_, T, csmall_b0)                                           \
  S(p##trsm_kernel_LN, T, ctri_kernel) S(p##trsm_kernel_LT, T, ctri_kernel)    \
  S(p##trsm_kernel_LR, T, ctri_kernel) S(p##trsm_kernel_LC, T, ctri_kernel)    \
  S(p##trsm_kernel_RN, T, ctri_kernel) S(p##trsm_kernel_RT, T, ctri_kernel)    \
  S(p##trsm_kernel_RR, T, ctri_kernel) S(p##trsm_kernel_RC, T, ctri_kernel)    \
  TT_TRI_COPIES(S, p, trsm, T, trsm_copy)                                      \
  S(p##trmm_kernel_RN, T, ctri_kernel) S(p##trmm_kernel_RT, T, ctri_kernel)    \
  S(p##trmm_kernel_RR, T, ctri_kernel) S(p##trmm_kernel_RC, T, ctri_kernel)    \
  S(p##trmm_kernel_LN, T, ctri_kernel) S(p##trmm_kernel_LT, T, ctri_kernel)    \
  S(p##trmm_kernel_LR, T, ctri_kernel) S(p##trmm_kernel_LC, T, ctri_kernel)    \
  TT_TRI_COPIES(S, p, trmm, T, pcopy)                                          \
  S(p##symm_iutcopy, T, pcopy) S(p##symm_iltcopy, T, pcopy)                    \
  S(p##symm_outcopy, T, pcopy) S(p##symm_oltcopy, T, pcopy)                    \
  S(p##hemm_iutcopy, T, pcopy) S(p##hemm_iltcopy, T, pcopy)                    \
  S(p##hemm_outcopy, T, pcopy) S(p##hemm_oltcopy, T, pcopy)

// Complex 3M block (39 slots).
#define TT_3M_SYMM(S, p, T)                                                    \
  S(p##3m_iucopyb, T, pcopy) S(p##3m_ilcopyb, T, pcopy)                        \
  S(p##3m_iucopyr, T, pcopy) S(p##3m_ilcopyr, T, pcopy)                        \
  S(p##3m_iucopyi, T, pcopy) S(p##3m_ilcopyi, T, pcopy)                        \
  S(p##3m_oucopyb, T, pcopy3m) S(p##3m_olcopyb, T, pcopy3m)                    \
  S(p##3m_oucopyr, T, pcopy3m) S(p##3m_olcopyr, T, pcopy3m)                    \
  S(p##3m_oucopyi, T, pcopy3m) S(p##3m_olcopyi, T, pcopy3m)

// TT_3M_SYMM receives p##symm and p##hemm already joined and appends 3m itself, so p = c yields
// csymm3m_iucopyb and chemm3m_iucopyb. The count is 1 kernel, 12 gemm3m copies, 2 * 12 symm and
// hemm copies and the last 2 slots, 39 in all. Copies with i after the underscore use gcopy or
// pcopy, those with o use gcopy3m or pcopy3m. The neg_tcopy and laswp_ncopy slots of a complex
// precision are listed here and not in TT_CPLX_BLOCK, so they come after its 3M integers.
#define TT_3M_BLOCK(S, p, T)                                                   \
  S(p##gemm3m_kernel, T, cgemm_kernel)                                         \
  S(p##gemm3m_incopyb, T, gcopy) S(p##gemm3m_incopyr, T, gcopy)                \
  S(p##gemm3m_incopyi, T, gcopy) S(p##gemm3m_itcopyb, T, gcopy)                \
  S(p##gemm3m_itcopyr, T, gcopy) S(p##gemm3m_itcopyi, T, gcopy)                \
  S(p##gemm3m_oncopyb, T, gcopy3m) S(p##gemm3m_oncopyr, T, gcopy3m)            \
  S(p##gemm3m_oncopyi, T, gcopy3m) S(p##gemm3m_otcopyb, T, gcopy3m)            \
  S(p##gemm3m_otcopyr, T, gcopy3m) S(p##gemm3m_otcopyi, T, gcopy3m)            \
  TT_3M_SYMM(S, p##symm, T) TT_3M_SYMM(S, p##hemm, T)                          \
  S(p##neg_tcopy, T, gcopy) S(p##laswp_ncopy, T, laswp)

// The caller's op supplies the middle of the name: p = s with op = omatcopy gives somatcopy_k_cn,
// and op = imatcopy gives simatcopy_k_cn. The family is a separate argument because it does not
// follow from op alone: omatcopy goes with family omatcopy for s and d but with comatcopy for c
// and z.
#define TT_OMAT_REAL(S, p, op, T, fam)                                         \
  S(p##op##_k_cn, T, fam) S(p##op##_k_ct, T, fam)                              \
  S(p##op##_k_rn, T, fam) S(p##op##_k_rt, T, fam)

// Adds four names ending in c to the four of the real list, so a complex precision has eight slots
// per operation. Over both operations and four precisions that is 2 * (4 + 4 + 8 + 8) = 48 of the
// 56 extension slots; one axpby and one geadd slot per precision make up the other 8.
#define TT_OMAT_CPLX(S, p, op, T, fam)                                         \
  TT_OMAT_REAL(S, p, op, T, fam)                                               \
  S(p##op##_k_cnc, T, fam) S(p##op##_k_ctc, T, fam)                            \
  S(p##op##_k_rnc, T, fam) S(p##op##_k_rtc, T, fam)

// The order here fixes both the memory layout of target_table and the numbers in slot_id and
// int_id, so units that share a table must be built from the same list. For example, the 5 header
// integers and the 7 of single precision fill 48 bytes, so samax_k lies at offset 48; 85 slots of
// 8 bytes put dgemm_block_m at 728, and six integers later damax_k is at 752. A new slot must also
// go into exactly one TT_SLOTS list, and the counts asserted in target_table.h must be raised.
#define TESMIRA_TABLE(I, S)                                                    \
  /* 1. header */                                                              \
  I(level2_block) I(thread_min_width) I(pack_a_offset) I(pack_b_offset)        \
  I(pack_align_mask)                                                           \
  /* 2. single real: 7 integers, 85 slots */                                   \
  TT_BLOCK_INTS(I, s) I(syrk_separate_panels)                                  \
  TT_REAL_L1_HEAD(S, s, float) S(sdot_k, float, dot)                           \
  TT_REAL_L1_L2(S, s, float)                                                   \
  S(sgemm_direct, float, direct) S(sgemm_direct_performant, float, direct_perf) \
  TT_REAL_TAIL(S, s, float)                                                    \
  /* 3. double real: 6 integers, 84 slots */                                   \
  TT_BLOCK_INTS(I, d)                                                          \
  TT_REAL_L1_HEAD(S, d, double) S(ddot_k, double, dot)                         \
  S(dsdot_k, float, dsdot)                                                     \
  TT_REAL_L1_L2(S, d, double)                                                  \
  TT_REAL_TAIL(S, d, double)                                                   \
  /* 4. single complex: 6 integers, 131 slots */                               \
  TT_BLOCK_INTS(I, c) TT_CPLX_BLOCK(S, c, cs, float)                           \
  /* 5. single complex 3M: 6 integers, 39 slots */                             \
  TT_BLOCK3M_INTS(I, c) TT_3M_BLOCK(S, c, float)                               \
  /* 6. double complex: 6 integers, 131 slots */                               \
  TT_BLOCK_INTS(I, z) TT_CPLX_BLOCK(S, z, zd, double)                          \
  /* 7. double complex 3M: 6 integers, 39 slots */                             \
  TT_BLOCK3M_INTS(I, z) TT_3M_BLOCK(S, z, double)                              \
  /* 8. set-up routine */                                                      \
  S(init_parameter, double, init)                                              \
  /* 9. spare integers */                                                      \
  I(spare_int_0) I(spare_int_1) I(spare_int_2) I(spare_int_3)                  \
  /* 10. extension slots, 56 */                                                \
  S(saxpby_k, float, axpby) S(daxpby_k, double, axpby)                         \
  S(caxpby_k, float, caxpby) S(zaxpby_k, double, caxpby)                       \
  TT_OMAT_REAL(S, s, omatcopy, float, omatcopy)                                \
  TT_OMAT_REAL(S, d, omatcopy, double, omatcopy)                               \
  TT_OMAT_CPLX(S, c, omatcopy, float, comatcopy)                               \
  TT_OMAT_CPLX(S, z, omatcopy, double, comatcopy)                              \
  TT_OMAT_REAL(S, s, imatcopy, float, imatcopy)                                \
  TT_OMAT_REAL(S, d, imatcopy, double, imatcopy)                               \
  TT_OMAT_CPLX(S, c, imatcopy, float, cimatcopy)                               \
  TT_OMAT_CPLX(S, z, imatcopy, double, cimatcopy)                              \
  S(sgeadd_k, float, geadd) S(dgeadd_k, double, geadd)                         \
  S(cgeadd_k, float, cgeadd) S(zgeadd_k, double, cgeadd)

// The same slots by precision, for the kernel sets: a precision is built on
// a target when its kernels fill every slot of TT_SLOTS_<p> (its block and
// its extension slots). TT_SLOTS_OPEN_s are slots of the single block that
// a set may leave empty (the direct products, which nothing calls).
// Together with init_parameter these lists hold every slot exactly once
// (checked in target_table.cpp).
#define TT_SLOTS_s(S)                                                          \
  TT_REAL_L1_HEAD(S, s, float) S(sdot_k, float, dot)                           \
  TT_REAL_L1_L2(S, s, float) TT_REAL_TAIL(S, s, float)                         \
  S(saxpby_k, float, axpby) TT_OMAT_REAL(S, s, omatcopy, float, omatcopy)      \
  TT_OMAT_REAL(S, s, imatcopy, float, imatcopy) S(sgeadd_k, float, geadd)
// TT_PRECISION_FILLED in target_instance.h walks TT_SLOTS_s and not this list, so a target can
// have prec_bit_s set while these two slots hold traps. The list still has to take part in the
// partition check of target_table.cpp: without it seen[22] and seen[23] would stay 0 and the build
// would stop. To make one of these slots required, move it to TT_SLOTS_s; listing it in both would
// count it twice.
#define TT_SLOTS_OPEN_s(S)                                                     \
  S(sgemm_direct, float, direct) S(sgemm_direct_performant, float, direct_perf)
// A target needs 94 kernels for prec_bit_d: the 84 of the double block and 10 extension slots (1 +
// 4 + 4 + 1). dsdot_k counts here although its scalar type is float, so a target that builds
// double without single still needs it. Nothing stands between the entries, which lets each user
// bring its own joiner: TT_FILLED turns them into a chain of && after a leading true, TT_SEEN into
// statements. The order is not that of TESMIRA_TABLE, so never derive positions from it.
#define TT_SLOTS_d(S)                                                          \
  TT_REAL_L1_HEAD(S, d, double) S(ddot_k, double, dot)                         \
  S(dsdot_k, float, dsdot) TT_REAL_L1_L2(S, d, double)                         \
  TT_REAL_TAIL(S, d, double)                                                   \
  S(daxpby_k, double, axpby) TT_OMAT_REAL(S, d, omatcopy, double, omatcopy)    \
  TT_OMAT_REAL(S, d, imatcopy, double, imatcopy) S(dgeadd_k, double, geadd)
// This precision needs its 3M block as well as its ordinary one: 131 + 39 slots, and 18 extension
// slots (1 + 8 + 8 + 1), make 188. A target without 3M kernels therefore cannot claim prec_bit_c.
// The mask decides whether the list matters: with built = 3, for s and d, 3 & 4 is 0, so
// TT_PRECISION_FILLED(c) holds whatever the slots contain, and all 188 may be traps.
#define TT_SLOTS_c(S)                                                          \
  TT_CPLX_BLOCK(S, c, cs, float) TT_3M_BLOCK(S, c, float)                      \
  S(caxpby_k, float, caxpby) TT_OMAT_CPLX(S, c, omatcopy, float, comatcopy)    \
  TT_OMAT_CPLX(S, c, imatcopy, float, cimatcopy) S(cgeadd_k, float, cgeadd)
// Made up like TT_SLOTS_c, with zd as the rotation prefix, so that slot is zdrot_k. The last
// letter of the macro's name matters: TT_PRECISION_FILLED(z) pastes z onto both TT_SLOTS_ and
// prec_bit_. Taking s, the open list, d, c, z and init_parameter in turn, the sizes are 93 + 2 +
// 94 + 188 + 188 + 1 = 566, the whole table; precisions_partition_the_slots() checks slot by slot,
// so a swap that keeps the sum is caught too.
#define TT_SLOTS_z(S)                                                          \
  TT_CPLX_BLOCK(S, z, zd, double) TT_3M_BLOCK(S, z, double)                    \
  S(zaxpby_k, double, caxpby) TT_OMAT_CPLX(S, z, omatcopy, double, comatcopy)  \
  TT_OMAT_CPLX(S, z, imatcopy, double, cimatcopy) S(zgeadd_k, double, cgeadd)
