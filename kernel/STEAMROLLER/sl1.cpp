// The PILEDRIVER single set's Level-1 kernels, built again as the
// STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/sl1.cpp"
