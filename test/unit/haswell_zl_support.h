// Helpers of the double-complex kernel tests: the complex vector of
// haswell_cplx_support.h at double width.
#pragma once
#include "unit/haswell_cplx_support.h"

namespace dl {

using zvec = cplx_vec<double>;

}  // namespace dl
