// The translation units of SAPPHIRERAPIDS's kernels. For each SAPPHIRERAPIDS_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// SAPPHIRERAPIDS's lines, compiled with that target's flags in its kernel namespace;
// SAPPHIRERAPIDS_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_update.h"

// SAPPHIRERAPIDS's own plane rotation: the SKYLAKEX set's rotation with the last
// n mod 8 unit-stride pairs done one by one instead of under a mask (the
// same results); every other slot holds the SKYLAKEX set's kernel, built
// again with SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#define SAPPHIRERAPIDS_UNIT_drot SKYLAKEX_D_ROT_SCALAR_TAIL(TESMIRA_KERNEL)

// SAPPHIRERAPIDS's own single-precision plane rotation: the SKYLAKEX set's rotation
// with the last n mod 16 unit-stride pairs done one by one instead of under
// a mask (the same results); every other single slot holds the SKYLAKEX
// set's kernel, built again with SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#define SAPPHIRERAPIDS_UNIT_srot SKYLAKEX_S_ROT_SCALAR_TAIL(TESMIRA_KERNEL)
