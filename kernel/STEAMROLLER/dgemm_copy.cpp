// The PILEDRIVER double set's GEMM packing copies and beta, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dgemm_copy.cpp"
