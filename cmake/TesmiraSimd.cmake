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

# The emulation's code is built without GCC's vectorizers: at -O3 GCC 12
# packs the lane loops of the complex TRMM tiles into code whose results
# differ by an ulp from the instructions they emulate (rows 2 and 3 of a
# 4-row tile; the loop vectorizer in the 4 x 2 tiles, the loop-free one in
# the 4 x 4 ones), even under -ffp-contract=off. Only the emulation's
# objects take the option; the production kernels keep their flags.
set(TESMIRA_SIMD_EMULATED_FLAGS -mavx2 -mfma -fno-tree-vectorize -DTESMIRA_SIMD_EMULATE=1)
set(TESMIRA_SIMD_FLAGS_sse2 -msse2)
set(TESMIRA_SIMD_FLAGS_sse3 -msse3)
set(TESMIRA_SIMD_FLAGS_avx2 -mavx2 -mfma)
set(TESMIRA_SIMD_FLAGS_emulated ${TESMIRA_SIMD_EMULATED_FLAGS})
set(TESMIRA_SIMD_FLAGS_fma4 -mavx -mfma4)
# The classes whose kernels that build compiles on the emulation.
set(TESMIRA_EMULATED_CLASSES avx512 avx512_bf16 avx_fma4 avx_fma3_fma4 avx2_fma4)
if(TESMIRA_SIMD_EMULATION)
  set(TESMIRA_SIMD_FLAGS_avx512 ${TESMIRA_SIMD_EMULATED_FLAGS})
  foreach(class ${TESMIRA_EMULATED_CLASSES})
    set(TESMIRA_ISA_FLAGS_${class} ${TESMIRA_SIMD_EMULATED_FLAGS})
  endforeach()
else()
  set(TESMIRA_SIMD_FLAGS_avx512 ${TESMIRA_ISA_FLAGS_avx512})
endif()

# What the code of each class asks of the processor in a build with
# TESMIRA_SIMD_EMULATION: the classes built on the emulation (with the
# flags above) ask for AVX2 and FMA3, the emulation's own instructions, in
# place of FMA4 and AVX-512; the sse4a class (BARCELONA's) asks for SSE3
# alone, since its kernels hold no SSE4a instruction (the kernels' ISA
# check holds the class to that in such a build, test/scripts/check_isa.py):
# beyond SSE3 they use only the MMX registers and the AMD prefetches, so
# that build runs BARCELONA on processors without SSE4a (Intel's) too. The
# other classes ask for the same in both builds.
foreach(class ${TESMIRA_ISA_CLASSES})
  set(needs ${TESMIRA_ISA_NEEDS_${class}})
  if(class IN_LIST TESMIRA_EMULATED_CLASSES)
    list(REMOVE_ITEM needs fma4 avx512 avx512_bf16)
    list(APPEND needs ${TESMIRA_ISA_NEEDS_avx2})
    list(REMOVE_DUPLICATES needs)
  elseif(class STREQUAL "sse4a")
    list(REMOVE_ITEM needs sse4a)
  endif()
  set(TESMIRA_ISA_EMULATED_NEEDS_${class} ${needs})
endforeach()
# The build's processor: what an emulation build's own code asks for.
set(TESMIRA_EMULATION_BUILD_NEEDS ${TESMIRA_ISA_NEEDS_avx2})

# build/generated/tesmira_isa_needs.h: both columns of every class as
# isa_need bits, for the library's records (kernel/targets.h).
set(rows)
foreach(class ${TESMIRA_ISA_CLASSES})
  set(columns)
  foreach(column NEEDS EMULATED_NEEDS)
    set(bits "0u")
    foreach(n ${TESMIRA_ISA_${column}_${class}})
      string(APPEND bits " | need_${n}")
    endforeach()
    list(APPEND columns "${bits}")
  endforeach()
  list(JOIN columns ", " columns)
  string(APPEND rows " \\
  X(${class}, ${columns})")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/tesmira_isa_needs.h CONTENT
"// Generated from cmake/TesmiraKernels.cmake and cmake/TesmiraSimd.cmake:
// what the code of each instruction-set class asks of the processor (its
// isa_need bits), natively and in a build whose AVX-512 and FMA4 classes
// are built on their exact emulation.
#pragma once
#define TESMIRA_ISA_CLASS_NEEDS(X)${rows}
")
unset(rows)

# An object library of test sources compiled for one backend class (the
# layer's own flags above, else the instruction-set class's), in a kernel
# namespace of its own.
function(tesmira_simd_objects name class)
  add_library(${name} OBJECT ${ARGN})
  if(DEFINED TESMIRA_SIMD_FLAGS_${class})
    set(flags ${TESMIRA_SIMD_FLAGS_${class}})
  elseif(DEFINED TESMIRA_ISA_NATIVE_FLAGS_${class})
    set(flags ${TESMIRA_ISA_NATIVE_FLAGS_${class}})
  else()
    message(FATAL_ERROR "no flags for the class ${class} of ${name}")
  endif()
  target_compile_options(${name} PRIVATE ${flags} -ffp-contract=off)
  target_compile_definitions(${name} PRIVATE TESMIRA_KNS=tesmira_${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/test)
endfunction()

# The objects of a list file (lines "name flags kind use source", source
# relative to the list): each built by tesmira_simd_objects; sets <run> to
# the objects to link into the tests and <specs> to the ISA check's
# KIND=FILE arguments. A native AVX-512 object is held to the emulation's
# rules in a build with TESMIRA_SIMD_EMULATION.
function(tesmira_simd_object_list list run specs)
  get_filename_component(dir ${list} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines REGEX "^[a-z]")
  set(to_run)
  set(to_check)
  foreach(line ${lines})
    string(REGEX REPLACE " +" ";" f "${line}")
    list(GET f 0 name)
    list(GET f 1 flags)
    list(GET f 2 kind)
    list(GET f 3 use)
    list(GET f 4 source)
    tesmira_simd_objects(${name} ${flags} ${dir}/${source})
    if(kind STREQUAL "avx512" AND TESMIRA_SIMD_EMULATION)
      set(kind emulated)
    endif()
    list(APPEND to_check "${kind}=$<TARGET_OBJECTS:${name}>")
    if(use STREQUAL "run")
      list(APPEND to_run ${name})
    endif()
  endforeach()
  set(${run} ${to_run} PARENT_SCOPE)
  set(${specs} ${to_check} PARENT_SCOPE)
endfunction()
