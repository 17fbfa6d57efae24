// Scalar operations shared by the Level-1 and Level-2 kernels, and the
// vector-operation layer they are written over (kernel/shared/simd).
#pragma once
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

// Scalar complex products (ar*xr - ai*xi, ar*xi + ai*xr) are turned into
// fused multiply-add-subtract instructions by GCC's vectorizers even under
// -ffp-contract=off, which changes their rounding. Kernels whose order of
// operations is fixed and that write such products as scalar code sit
// between these two lines (their vector parts use the backend).
#define TESMIRA_SCALAR_ORDER_BEGIN \
  _Pragma("GCC push_options")      \
  _Pragma("GCC optimize(\"no-tree-vectorize\", \"no-tree-slp-vectorize\")")
#define TESMIRA_SCALAR_ORDER_END _Pragma("GCC pop_options")

namespace TESMIRA_KNS {

// a*b + c with one rounding (an FMA3 instruction where the flags have it).
using simd::fma_scalar;
inline double fma1(double a, double b, double c) { return fma_scalar(a, b, c); }
inline float fma1(float a, float b, float c) { return fma_scalar(a, b, c); }

}  // namespace TESMIRA_KNS
