// The BULLDOZER double-complex set's Level-2 kernels, built again as the
// STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/zl2.cpp"
