// Scalar operations shared by the Level-1 and Level-2 kernels, and the
// vector-operation layer they are written over (kernel/shared/simd).
#pragma once
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

// a*b + c with one rounding (an FMA3 instruction where the flags have it).
using simd::fma_scalar;
inline double fma1(double a, double b, double c) { return fma_scalar(a, b, c); }
inline float fma1(float a, float b, float c) { return fma_scalar(a, b, c); }

}  // namespace TESMIRA_KNS
