// The BULLDOZER single-complex set's Level-2 kernels, built again as the
// STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/cl2.cpp"
