// Helpers of the double-complex kernel tests: the complex vector of
// kernel_cplx_vectors.h at double width.
#pragma once
#include "unit/kernel_cplx_vectors.h"

namespace dl {

using zvec = cplx_vec<double>;

}  // namespace dl
