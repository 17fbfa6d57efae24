// The PILEDRIVER double set's small-matrix, matrix-copy and
// row-interchange kernels, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dmatcopy.cpp"
