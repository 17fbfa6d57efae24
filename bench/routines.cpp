// The routine list and the size sweeps. Adding a routine of an existing
// family is one row of kRoutines; a routine that a library does not export
// is reported absent for that library and the others still run it.
#include "routines.h"

#include <complex>
#include <cstring>

#include "families.h"

namespace bench {

namespace {

using z = std::complex<double>;
using c = std::complex<float>;

// Builds one cube-shaped case per size, in the order given. Since the size lists must run from
// smallest to largest, callers have to pass ascending sizes; nothing here sorts or drops
// duplicates.
std::vector<Shape> square(std::initializer_list<int64_t> sizes) {
  std::vector<Shape> s;
  // The same value goes into m, n and k, so a family that reads fewer dimensions still finds its
  // size in whichever ones it uses: 1024 becomes {1024, 1024, 1024, "square"}. A size of 0 passes
  // through unchanged, which is how the quick Level 1 list gets its empty vector.
  for (int64_t n : sizes) s.push_back({n, n, n, "square"});
  return s;
}
// Joins two sweeps, all of `a` first and then all of `b`, each keeping its own order. The default
// gemm list comes out as eight squares followed by three non-square shapes, eleven in all, told
// apart by their `kind`.
std::vector<Shape> plus(std::vector<Shape> a, const std::vector<Shape>& b) {
  // `a` was taken by value, so it is the function's own copy and can grow in place, while `b` may
  // be a shared constant such as kGemmShapes and is only read.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Non-square GEMM shapes: a tall-skinny and a short-wide result, and the
// rank-k update of blocked factorizations (large m = n, small k); the
// longer sweep has them twice as large.
const std::vector<Shape> kGemmShapes = {
    {8000, 128, 1000, "tall-skinny"},
    {128, 8000, 1000, "short-wide"},
    {4000, 4000, 128, "rank-k"},
};
// Two of the three dimensions double and the 128 stays, so a call does four times the work: m * n
// * k of the tall-skinny shape goes from 1.024e9 to 4.096e9, and of the rank-k one from 2.048e9 to
// 8.192e9. These shape lists must stay above kSizeLists, whose initializer copies them: globals of
// one file are initialized in the order of their definitions, and a list defined further down
// would not yet be constructed.
const std::vector<Shape> kGemmShapesFull = {
    {16000, 128, 2000, "tall-skinny"},
    {128, 16000, 2000, "short-wide"},
    {8000, 8000, 128, "rank-k"},
};
// Keeps the three kinds of the larger lists at a tiny cost (300 * 7 * 40 is 84000 multiply-adds).
// The short sides 7 and 5 are not multiples of a vector length of 2, 4 or 8, so kernels also meet
// leftover rows or columns.
const std::vector<Shape> kGemmShapesQuick = {
    {300, 7, 40, "tall-skinny"},
    {7, 300, 40, "short-wide"},
    {120, 120, 5, "rank-k"},
};

// name, default sweep, longer sweep (--full), quick run.
const std::vector<SizeList> kSizeLists = {
    {"gemm", plus(square({16, 32, 64, 128, 256, 512, 1024, 2048}), kGemmShapes),
     plus(square({16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8000}), kGemmShapesFull),
     plus(square({1, 16, 33, 64}), kGemmShapesQuick)},
    {"symm", square({64, 256, 1024, 2048}), square({64, 256, 1024, 2048, 4000}),
     square({1, 17, 40})},
    {"l3", square({200, 1000}), square({200, 1000, 2000}), square({9, 40})},
    {"l3small", square({100, 500}), square({100, 500, 1500}), square({5, 21})},
    {"factor", square({1000, 4000}), square({500, 1000, 2000, 4000}), square({5, 40})},
    // The complex factorizations: four times the work of a real one of the
    // same size (n = 2000 is the work of a real n = 3175).
    {"factor_complex", square({500, 2000}), square({500, 1000, 2000, 4000}), square({5, 40})},
    {"l2", square({256, 1024, 4096}), square({256, 1024, 4096}), square({1, 8, 33})},
    {"l1", square({4096, 262144, 4194304}), square({4096, 262144, 8388608}),
     square({0, 1, 1000, 4099})},
};

// name, symbol, level, family, options, sizes, peak factor
const std::vector<Routine> kRoutines = {
    {"dgemm_nn", "dgemm_", Level::L3, make_gemm<double>, "NN", "gemm", 1},
    {"dgemm_tn", "dgemm_", Level::L3, make_gemm<double>, "TN", "l3", 1},
    {"dgemm_nt", "dgemm_", Level::L3, make_gemm<double>, "NT", "l3", 1},
    {"sgemm_nn", "sgemm_", Level::L3, make_gemm<float>, "NN", "l3", 2},
    {"zgemm_nn", "zgemm_", Level::L3, make_gemm<z>, "NN", "l3small", 1},
    {"cgemm_nn", "cgemm_", Level::L3, make_gemm<c>, "NN", "l3small", 2},
    {"zgemm_cn", "zgemm_", Level::L3, make_gemm<z>, "CN", "l3small", 1},
    {"cgemm_cn", "cgemm_", Level::L3, make_gemm<c>, "CN", "l3small", 2},
    {"dsymm_lu", "dsymm_", Level::L3, make_symm<double>, "LU", "symm", 1},
    {"dsymm_rl", "dsymm_", Level::L3, make_symm<double>, "RL", "l3", 1},
    {"dsyrk_un", "dsyrk_", Level::L3, make_syrk<double>, "UN", "l3", 1},
    {"ssyrk_un", "ssyrk_", Level::L3, make_syrk<float>, "UN", "l3", 2},
    {"dsyr2k_lt", "dsyr2k_", Level::L3, make_syr2k<double>, "LT", "l3", 1},
    {"dgemmt_unn", "dgemmt_", Level::L3, make_gemmt<double>, "UNN", "l3", 1},
    {"dgemmt_ltn", "dgemmt_", Level::L3, make_gemmt<double>, "LTN", "l3", 1},
    {"zsyrk_un", "zsyrk_", Level::L3, make_syrk<z>, "UN", "l3small", 1},
    {"zherk_ln", "zherk_", Level::L3, make_herk<z>, "LN", "l3small", 1},
    {"cherk_uc", "cherk_", Level::L3, make_herk<c>, "UC", "l3small", 2},
    {"dtrmm_llnu", "dtrmm_", Level::L3, make_trmm<double>, "LLNU", "l3", 1},
    {"dtrmm_lunn", "dtrmm_", Level::L3, make_trmm<double>, "LUNN", "l3", 1},
    {"dtrmm_lltn", "dtrmm_", Level::L3, make_trmm<double>, "LLTN", "l3", 1},
    {"dtrmm_runn", "dtrmm_", Level::L3, make_trmm<double>, "RUNN", "l3", 1},
    {"dtrmm_rlnn", "dtrmm_", Level::L3, make_trmm<double>, "RLNN", "l3", 1},
    {"dtrmm_rutn", "dtrmm_", Level::L3, make_trmm<double>, "RUTN", "l3", 1},
    {"strmm_llnu", "strmm_", Level::L3, make_trmm<float>, "LLNU", "l3", 2},
    {"dtrsm_llnn", "dtrsm_", Level::L3, make_trsm<double>, "LLNN", "l3", 1},
    {"dtrsm_runn", "dtrsm_", Level::L3, make_trsm<double>, "RUNN", "l3", 1},
    {"dtrsm_lunn", "dtrsm_", Level::L3, make_trsm<double>, "LUNN", "l3", 1},
    {"dtrsm_rlnn", "dtrsm_", Level::L3, make_trsm<double>, "RLNN", "l3", 1},
    {"strsm_llnn", "strsm_", Level::L3, make_trsm<float>, "LLNN", "l3", 2},
    {"strsm_runn", "strsm_", Level::L3, make_trsm<float>, "RUNN", "l3", 2},
    {"ztrsm_llnn", "ztrsm_", Level::L3, make_trsm<z>, "LLNN", "l3small", 1},
    {"ztrsm_runn", "ztrsm_", Level::L3, make_trsm<z>, "RUNN", "l3small", 1},
    {"ztrsm_rlnn", "ztrsm_", Level::L3, make_trsm<z>, "RLNN", "l3small", 1},
    {"ztrsm_rlcn", "ztrsm_", Level::L3, make_trsm<z>, "RLCN", "l3small", 1},
    {"ztrsm_lucn", "ztrsm_", Level::L3, make_trsm<z>, "LUCN", "l3small", 1},
    {"ctrmm_llnu", "ctrmm_", Level::L3, make_trmm<c>, "LLNU", "l3small", 2},
    {"ctrsm_llnn", "ctrsm_", Level::L3, make_trsm<c>, "LLNN", "l3small", 2},
    {"ctrsm_runn", "ctrsm_", Level::L3, make_trsm<c>, "RUNN", "l3small", 2},
    {"ctrsm_rlnn", "ctrsm_", Level::L3, make_trsm<c>, "RLNN", "l3small", 2},
    {"ctrsm_rlcn", "ctrsm_", Level::L3, make_trsm<c>, "RLCN", "l3small", 2},
    {"ctrsm_lucn", "ctrsm_", Level::L3, make_trsm<c>, "LUCN", "l3small", 2},
    {"dgetrf", "dgetrf_", Level::L3, make_factor<double>, "G", "factor", 1},
    {"dpotrf_u", "dpotrf_", Level::L3, make_factor<double>, "PU", "factor", 1},
    {"dpotrf_l", "dpotrf_", Level::L3, make_factor<double>, "PL", "factor", 1},
    {"dtrtri_u", "dtrtri_", Level::L3, make_factor<double>, "IU", "factor", 1},
    {"dtrtri_l", "dtrtri_", Level::L3, make_factor<double>, "IL", "factor", 1},
    {"dlauum_u", "dlauum_", Level::L3, make_factor<double>, "MU", "factor", 1},
    {"dlauum_l", "dlauum_", Level::L3, make_factor<double>, "ML", "factor", 1},
    {"sgetrf", "sgetrf_", Level::L3, make_factor<float>, "G", "factor", 2},
    {"spotrf_u", "spotrf_", Level::L3, make_factor<float>, "PU", "factor", 2},
    {"spotrf_l", "spotrf_", Level::L3, make_factor<float>, "PL", "factor", 2},
    {"zgetrf", "zgetrf_", Level::L3, make_factor<z>, "G", "factor_complex", 1},
    {"zpotrf_u", "zpotrf_", Level::L3, make_factor<z>, "PU", "factor_complex", 1},
    {"zpotrf_l", "zpotrf_", Level::L3, make_factor<z>, "PL", "factor_complex", 1},
    {"cgetrf", "cgetrf_", Level::L3, make_factor<c>, "G", "factor_complex", 2},
    {"cpotrf_u", "cpotrf_", Level::L3, make_factor<c>, "PU", "factor_complex", 2},
    {"cpotrf_l", "cpotrf_", Level::L3, make_factor<c>, "PL", "factor_complex", 2},
    {"dgemv_n", "dgemv_", Level::L2, make_gemv<double>, "N", "l2", 1},
    {"dgemv_t", "dgemv_", Level::L2, make_gemv<double>, "T", "l2", 1},
    {"sgemv_n", "sgemv_", Level::L2, make_gemv<float>, "N", "l2", 2},
    {"sgemv_t", "sgemv_", Level::L2, make_gemv<float>, "T", "l2", 2},
    {"zgemv_n", "zgemv_", Level::L2, make_gemv<z>, "N", "l2", 1},
    {"zgemv_t", "zgemv_", Level::L2, make_gemv<z>, "T", "l2", 1},
    {"cgemv_n", "cgemv_", Level::L2, make_gemv<c>, "N", "l2", 1},
    {"cgemv_t", "cgemv_", Level::L2, make_gemv<c>, "T", "l2", 1},
    {"cgemv_c", "cgemv_", Level::L2, make_gemv<c>, "C", "l2", 1},
    {"dsymv_u", "dsymv_", Level::L2, make_symv<double>, "U", "l2", 1},
    {"zhemv_u", "zhemv_", Level::L2, make_symv<z>, "UH", "l2", 1},
    {"zhemv_l", "zhemv_", Level::L2, make_symv<z>, "LH", "l2", 1},
    {"chemv_u", "chemv_", Level::L2, make_symv<c>, "UH", "l2", 1},
    {"chemv_l", "chemv_", Level::L2, make_symv<c>, "LH", "l2", 1},
    {"csymv_u", "csymv_", Level::L2, make_symv<c>, "U", "l2", 1},
    {"dtrmv_unn", "dtrmv_", Level::L2, make_trmv<double>, "UNN", "l2", 1},
    {"dtrsv_lnn", "dtrsv_", Level::L2, make_trsv<double>, "LNN", "l2", 1},
    {"dger", "dger_", Level::L2, make_ger<double>, "", "l2", 1},
    {"daxpy", "daxpy_", Level::L1, make_axpy<double>, "", "l1", 1},
    {"saxpy", "saxpy_", Level::L1, make_axpy<float>, "", "l1", 2},
    {"zaxpy", "zaxpy_", Level::L1, make_axpy<z>, "", "l1", 1},
    {"caxpy", "caxpy_", Level::L1, make_axpy<c>, "", "l1", 1},
    {"cdotc", "cblas_cdotc_sub", Level::L1, make_dotc<c>, "", "l1", 1},
    {"ddot", "ddot_", Level::L1, make_dot<double>, "", "l1", 1},
    {"zdotc", "cblas_zdotc_sub", Level::L1, make_dotc<z>, "", "l1", 1},
    {"sdot", "sdot_", Level::L1, make_dot<float>, "", "l1", 2},
    {"dscal", "dscal_", Level::L1, make_scal<double>, "", "l1", 1},
    {"dcopy", "dcopy_", Level::L1, make_copy<double>, "", "l1", 1},
    {"dswap", "dswap_", Level::L1, make_swap<double>, "", "l1", 1},
    {"dnrm2", "dnrm2_", Level::L1, make_nrm2<double>, "", "l1", 1},
    {"snrm2", "snrm2_", Level::L1, make_nrm2<float>, "", "l1", 2},
    {"dasum", "dasum_", Level::L1, make_asum<double>, "", "l1", 1},
    {"sasum", "sasum_", Level::L1, make_asum<float>, "", "l1", 2},
    {"idamax", "idamax_", Level::L1, make_iamax<double>, "", "l1", 1},
    {"drot", "drot_", Level::L1, make_rot<double>, "", "l1", 1},
};

}  // namespace

// Hands out the one table by reference. It is constant, so pointers to its rows, such as the one a
// Row of the report holds, stay valid while the program runs. It is filled during static
// initialization, so the initializer of a global in another source file must not rely on it.
const std::vector<Routine>& routine_table() { return kRoutines; }

// Works on the symbol, not on the row's name or its make function: dtrsm_llnn and dtrsm_runn both
// give "trsm", while chemv_ gives "hemv" and csymv_ "symv" although make_symv serves both. The
// interface prefix has to go before the precision letter is looked for, or the c of "cblas_" would
// be taken for one.
std::string family_of(const Routine& r) {
  std::string s = r.symbol;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; 6 is the length of "cblas_".
  if (s.rfind("cblas_", 0) == 0) s.erase(0, 6);
  // Each ending is tried once, and a match does not end the loop. "cdotc_sub" loses "_sub" and
  // becomes "cdotc"; "dgemm_" fails the first test and loses "_". Requiring the string to be
  // longer than the ending keeps the unsigned subtraction from wrapping and leaves at least one
  // character.
  for (const char* tail : {"_sub", "_"})
    if (const size_t n = std::strlen(tail); s.size() > n && s.compare(s.size() - n, n, tail) == 0)
      s.erase(s.size() - n);
  // strchr also finds the terminating zero of its string, so a zero character would count as a
  // precision; the length checks below come first for that reason.
  auto precision = [](char ch) { return std::strchr("sdcz", ch) != nullptr; };
  // Index routines carry their precision in second place. The letter is cut out and the i put
  // back, so "idamax" becomes "i" + "amax" and stays apart from a routine that returns the value
  // itself.
  if (s.size() > 2 && s[0] == 'i' && precision(s[1])) return "i" + s.substr(2);
  // Removes one letter only: "ddot" becomes "dot" and "dsymm" becomes "symm", whose s belongs to
  // the name.
  if (s.size() > 1 && precision(s[0])) s.erase(0, 1);
  return s;
}

// Resolves the `sizes` name of a Routine. The match is exact, so "l3" does not find "l3small", and
// `name` must not be null. The returned pointer refers to the constant list and must not be freed.
const SizeList* find_sizes(const char* name) {
  // Compares the characters because equal string literals in two tables need not share an address.
  for (const SizeList& s : kSizeLists)
    if (std::strcmp(s.name, name) == 0) return &s;
  // A name without a list gives null rather than an empty sweep, so callers have to test the
  // result before using it.
  return nullptr;
}

}  // namespace bench
