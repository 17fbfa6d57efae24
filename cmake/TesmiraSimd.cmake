# Backends of the kernels' vector-operation layer (kernel/shared/simd). The
# AVX-512 and FMA4 backends have exact emulations; with TESMIRA_SIMD_EMULATION
# on, the layer's avx512 and fma4 names are the emulations, in the layer's
# tests and in the kernels of every target of an AVX-512 or FMA4 class
# (compiled with AVX2 flags instead), so a build for a machine without those
# instructions runs every test of code written over them. The tests build
# the emulation sources in any case and compare them with the native
# AVX-512 backend where the CPU has it. Included after TesmiraKernels.cmake,
# before the kernel targets are made.
option(TESMIRA_SIMD_EMULATION
  "Build the AVX-512 and FMA4 backends of the vector layer on their exact emulation" OFF)

set(TESMIRA_SIMD_EMULATED_FLAGS -mavx2 -mfma -DTESMIRA_SIMD_EMULATE=1)
set(TESMIRA_SIMD_FLAGS_sse2 -msse2)
set(TESMIRA_SIMD_FLAGS_sse3 -msse3)
set(TESMIRA_SIMD_FLAGS_avx2 -mavx2 -mfma)
set(TESMIRA_SIMD_FLAGS_emulated ${TESMIRA_SIMD_EMULATED_FLAGS})
set(TESMIRA_SIMD_FLAGS_fma4 -mavx -mfma4)
if(TESMIRA_SIMD_EMULATION)
  set(TESMIRA_SIMD_FLAGS_avx512 ${TESMIRA_SIMD_EMULATED_FLAGS})
  foreach(class avx512 avx512_bf16 avx_fma4 avx_fma3_fma4 avx2_fma4)
    set(TESMIRA_ISA_FLAGS_${class} ${TESMIRA_SIMD_EMULATED_FLAGS})
  endforeach()
else()
  set(TESMIRA_SIMD_FLAGS_avx512 ${TESMIRA_ISA_FLAGS_avx512})
endif()

# An object library of test sources compiled for one backend class, in a
# kernel namespace of its own.
function(tesmira_simd_objects name class)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${TESMIRA_SIMD_FLAGS_${class}} -ffp-contract=off)
  target_compile_definitions(${name} PRIVATE TESMIRA_KNS=tesmira_${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/test)
endfunction()
