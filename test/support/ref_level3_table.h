// The reference GEMM-family kernels of any widths live in the library's
// tree (kernel/reference/level3.h); the tests include them from here.
#pragma once
#include "kernel/reference/level3.h"
