// The BULLDOZER double-complex set's GEMM kernels, copies and beta, built
// again as the STEAMROLLER set's (kernels.h: the same lines).
#include "kernel/BULLDOZER/zgemm.cpp"
