// The PILEDRIVER double set's GEMM micro-kernel, built again as the STEAMROLLER
// set's (kernels.h: the same lines).
#include "kernel/PILEDRIVER/dgemm_kernel.cpp"
