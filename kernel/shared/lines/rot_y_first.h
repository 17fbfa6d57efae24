// The plane rotation line on the shared vector template: K(slot, family,
// scalar type, kernel) for slot prefix p and scalar type T, composed by the
// kernel sets (kernel/<SET>/kernels.h, units.h).
#pragma once

// The rotation on backend V (update::rot_k in kernel/shared/l1_update.h),
// y stored before x at other increments; the
// last n mod V::width unit-stride pairs as one vector under a mask (MASKED
// true) or one by one (false), with the same results.
#define LINES_ROT_V_Y_FIRST(K, p, T, V, MASKED) \
  K(p##rot_k, rot, T, update::rot_k<V, MASKED, true>)
