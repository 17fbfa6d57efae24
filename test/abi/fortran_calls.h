// Calling every exported Fortran-style name with a small valid problem: the
// names from the library's dynamic symbol table, and one argument shape per
// family. Shared by the tests that call them all (the ABI canary test, the
// walk of the tables' reachable slots).
//
// Adding a family: one line { "pattern", "shape" } in argument_shapes.
//   pattern  the exported name; '?' stands for one precision letter
//            (s, d, c or z), so "?gemm_" covers sgemm_ ... zgemm_ and
//            "??scal_" covers csscal_ and zdscal_. A name must match
//            exactly one pattern.
//   shape    one letter per argument, in order (blanks are ignored):
//            A-Z  pointer to that option character (NUL-terminated)
//            0-9  pointer to a 32-bit integer of that value; sizes are 2,
//                 leading dimensions 4 and increments 1 fit every family
//            m    pointer to its own 1 KiB floating-point area (scalars,
//                 vectors, matrices, parameter arrays: in or out)
//            p    pointer to its own area of 64 32-bit integers (pivots,
//                 integer work), filled with 1
//            v    a 64-bit integer 6 passed by value (xerbla_'s length,
//                 which that routine documents)
//   The problem must be valid (no xerbla_ report) and small.
#pragma once
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

struct shape_line {
  const char* pattern;
  const char* shape;
};

// clang-format off
const shape_line argument_shapes[] = {
  // Level 3 and the matrix extensions
  {"?gemm_",      "N N 2 2 2 m m 4 m 4 m m 4"},
  {"?gemm3m_",    "N N 2 2 2 m m 4 m 4 m m 4"},
  {"?gemmt_",     "U N N 2 2 m m 4 m 4 m m 4"},
  {"?symm_",      "L U 2 2 m m 4 m 4 m m 4"},
  {"?hemm_",      "L U 2 2 m m 4 m 4 m m 4"},
  {"?symm3m_",    "L U 2 2 m m 4 m 4 m m 4"},
  {"?hemm3m_",    "L U 2 2 m m 4 m 4 m m 4"},
  {"?trsm_",      "L U N N 2 2 m m 4 m 4"},
  {"?trmm_",      "L U N N 2 2 m m 4 m 4"},
  {"?syrk_",      "U N 2 2 m m 4 m m 4"},
  {"?herk_",      "U N 2 2 m m 4 m m 4"},
  {"?syr2k_",     "U N 2 2 m m 4 m 4 m m 4"},
  {"?her2k_",     "U N 2 2 m m 4 m 4 m m 4"},
  {"?omatcopy_",  "C N 2 2 m m 4 m 4"},
  {"?imatcopy_",  "C N 2 2 m m 4 4"},
  {"?geadd_",     "2 2 m m 4 m m 4"},
  // Level 2
  {"?gemv_",      "N 2 2 m m 4 m 1 m m 1"},
  {"?gbmv_",      "N 2 2 1 1 m m 4 m 1 m m 1"},
  {"?ger_",       "2 2 m m 1 m 1 m 4"},
  {"?geru_",      "2 2 m m 1 m 1 m 4"},
  {"?gerc_",      "2 2 m m 1 m 1 m 4"},
  {"?symv_",      "U 2 m m 4 m 1 m m 1"},
  {"?hemv_",      "U 2 m m 4 m 1 m m 1"},
  {"?sbmv_",      "U 2 1 m m 4 m 1 m m 1"},
  {"?hbmv_",      "U 2 1 m m 4 m 1 m m 1"},
  {"?spmv_",      "U 2 m m m 1 m m 1"},
  {"?hpmv_",      "U 2 m m m 1 m m 1"},
  {"?syr_",       "U 2 m m 1 m 4"},
  {"?her_",       "U 2 m m 1 m 4"},
  {"?spr_",       "U 2 m m 1 m"},
  {"?hpr_",       "U 2 m m 1 m"},
  {"?syr2_",      "U 2 m m 1 m 1 m 4"},
  {"?her2_",      "U 2 m m 1 m 1 m 4"},
  {"?spr2_",      "U 2 m m 1 m 1 m"},
  {"?hpr2_",      "U 2 m m 1 m 1 m"},
  {"?trmv_",      "U N N 2 m 4 m 1"},
  {"?trsv_",      "U N N 2 m 4 m 1"},
  {"?tbmv_",      "U N N 2 1 m 4 m 1"},
  {"?tbsv_",      "U N N 2 1 m 4 m 1"},
  {"?tpmv_",      "U N N 2 m m 1"},
  {"?tpsv_",      "U N N 2 m m 1"},
  // Level 1
  {"?axpy_",      "2 m m 1 m 1"},
  {"?axpyc_",     "2 m m 1 m 1"},
  {"?axpby_",     "2 m m 1 m m 1"},
  {"?copy_",      "2 m 1 m 1"},
  {"?swap_",      "2 m 1 m 1"},
  {"?dot_",       "2 m 1 m 1"},
  {"?dotu_",      "2 m 1 m 1"},
  {"?dotc_",      "2 m 1 m 1"},
  {"dsdot_",      "2 m 1 m 1"},
  {"sdsdot_",     "2 m m 1 m 1"},
  {"?scal_",      "2 m m 1"},
  {"??scal_",     "2 m m 1"},
  {"?asum_",      "2 m 1"},
  {"??asum_",     "2 m 1"},
  {"?sum_",       "2 m 1"},
  {"??sum_",      "2 m 1"},
  {"?nrm2_",      "2 m 1"},
  {"??nrm2_",     "2 m 1"},
  {"?amax_",      "2 m 1"},
  {"??amax_",     "2 m 1"},
  {"?amin_",      "2 m 1"},
  {"??amin_",     "2 m 1"},
  {"?max_",       "2 m 1"},
  {"?min_",       "2 m 1"},
  {"i?amax_",     "2 m 1"},
  {"i?amin_",     "2 m 1"},
  {"i?max_",      "2 m 1"},
  {"i?min_",      "2 m 1"},
  {"?rot_",       "2 m 1 m 1 m m"},
  {"??rot_",      "2 m 1 m 1 m m"},
  {"?rotm_",      "2 m 1 m 1 m"},
  {"?rotg_",      "m m m m"},   // crotg_ and zrotg_ too
  {"?rotmg_",     "m m m m m"},
  {"?cabs1_",     "m"},
  // The library's own LAPACK routines (pivots 'p' are all 1: valid)
  {"?getrf_",     "2 2 m 4 p p"},
  {"?getf2_",     "2 2 m 4 p p"},
  {"?getrs_",     "N 2 2 m 4 p m 4 p"},
  {"?gesv_",      "2 2 m 4 p m 4 p"},
  {"?laswp_",     "2 m 4 1 2 p 1"},
  {"?potrf_",     "U 2 m 4 p"},
  {"?potf2_",     "U 2 m 4 p"},
  {"?trtri_",     "U N 2 m 4 p"},
  {"?trti2_",     "U N 2 m 4 p"},
  {"?lauum_",     "U 2 m 4 p"},
  {"?lauu2_",     "U 2 m 4 p"},
  {"?trtrs_",     "U N N 2 2 m 4 m 4 p"},
  // Helpers and run-time control
  {"lsame_",      "N N"},
  {"xerbla_",     "X 1 v"},
  {"blas_thread_shutdown_",    ""},
  {"tesmira_get_num_procs_",   ""},
  {"tesmira_get_num_threads_", ""},
  {"tesmira_get_parallel_",    ""},
  {"tesmira_set_num_threads_", "2"},
};
// clang-format on

// Exported names that end in '_' but are not Fortran-style routines.
const std::vector<std::string> not_fortran_style = {};

// The names defined by the reference LAPACK objects built into the library
// (the build's list of chosen objects: "object.o name name ..." lines, and
// "object.o: reason" for those left out). That code is not the library's
// own and is not called here. Empty when the build has none.
std::vector<std::string> reference_names(std::string& error) {
  std::vector<std::string> names;
#ifdef TESMIRA_REFERENCE_NAMES
  std::ifstream in(TESMIRA_REFERENCE_NAMES);
  if (!in) error = std::string("cannot read ") + TESMIRA_REFERENCE_NAMES;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string object, name;
    if (!(words >> object) || object.back() == ':') continue;
    while (words >> name) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
#endif
  return names;
}

bool matches(const char* pattern, const std::string& name) {
  std::size_t i = 0;
  for (; pattern[i] != '\0'; ++i) {
    if (i >= name.size()) return false;
    const char c = name[i];
    if (pattern[i] == '?' ? std::strchr("sdcz", c) == nullptr : pattern[i] != c)
      return false;
  }
  return i == name.size();
}

// Defined, exported functions of the library file's dynamic symbol table
// whose names end in '_'.
std::vector<std::string> exported_fortran_names(const std::string& library, std::string& error) {
  std::ifstream in(library, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) {
    error = "cannot read " + library;
    return names;
  }
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (std::size_t s = 0; s < eh.e_shnum; ++s) {
    const Elf64_Shdr sh = section(s);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(sh.sh_link);
    for (std::size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
      const int type = ELF64_ST_TYPE(sym.st_info);
      const int bind = ELF64_ST_BIND(sym.st_info);
      if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
          (bind != STB_GLOBAL && bind != STB_WEAK))
        continue;
      const std::string name(file.data() + strings.sh_offset + sym.st_name);
      if (name.size() > 1 && name.back() == '_') names.push_back(name);
    }
  }
  if (names.empty()) error = "no dynamic symbols in " + library;
  return names;
}

// The arguments of one shape, each pointer to its own storage.
struct argument_set {
  std::vector<std::uint64_t> words;
  std::vector<std::vector<double>> areas;
  std::vector<std::vector<std::int32_t>> ints;
  std::vector<std::string> letters;

  explicit argument_set(const char* shape) {
    std::size_t count = 0;
    for (const char* s = shape; *s; ++s) count += *s != ' ';
    // Storage never moves once pointers into it are taken.
    areas.reserve(count);
    ints.reserve(count);
    letters.reserve(count);
    for (const char* s = shape; *s; ++s) {
      const char c = *s;
      if (c == ' ') continue;
      if (c >= 'A' && c <= 'Z') {
        letters.emplace_back(1, c);
        words.push_back(reinterpret_cast<std::uintptr_t>(letters.back().c_str()));
      } else if (c >= '0' && c <= '9') {
        ints.emplace_back(1, c - '0');
        words.push_back(reinterpret_cast<std::uintptr_t>(ints.back().data()));
      } else if (c == 'p') {
        ints.emplace_back(64, 1);
        words.push_back(reinterpret_cast<std::uintptr_t>(ints.back().data()));
      } else if (c == 'm') {
        // 0x3f8000003f800000: 1.0f in each float, a small finite double.
        areas.emplace_back(128);
        for (double& d : areas.back()) {
          const std::uint64_t bits = 0x3f8000003f800000ull;
          std::memcpy(&d, &bits, sizeof d);
        }
        words.push_back(reinterpret_cast<std::uintptr_t>(areas.back().data()));
      } else if (c == 'v') {
        words.push_back(6);
      } else {
        ADD_FAILURE() << "unknown shape letter '" << c << "' in \"" << shape << "\"";
      }
    }
  }
};

}  // namespace
