# Per-target kernel compilation, driven by the target descriptors
# (kernel/<TARGET>/target.h). Of each descriptor this reads two lines:
#   #define <T>_ISA <class>   the instruction-set class, whose flags are below
#   #define <T>_BASE <SET>    the kernel set the target builds (NO_SET: none)
# A target's kernel sources are kernel/<SET>/*.cpp and, when the target is
# not the set itself, its own kernel/<T>/*.cpp. They are compiled with the
# class's flags, inside a namespace of the target's own, into an object
# library that joins the shared library. Each target's table instance is a
# generated unit that includes runtime/target_instance.h.

# Compile flags of each instruction-set class. No FMA4 hardware is assumed:
# the FMA4 classes build on AVX and get their fused operations from a layer
# of their own. What code of a class may contain is checked by
# test/scripts/check_isa.py.
set(TESMIRA_ISA_FLAGS_sse3 -msse3)
set(TESMIRA_ISA_FLAGS_ssse3 -mssse3)
set(TESMIRA_ISA_FLAGS_sse4_2 -msse4.2 -mpopcnt)
set(TESMIRA_ISA_FLAGS_sse4a -msse3 -msse4a)
set(TESMIRA_ISA_FLAGS_avx -mavx)
set(TESMIRA_ISA_FLAGS_avx_fma4 -mavx)
set(TESMIRA_ISA_FLAGS_avx_fma3_fma4 -mavx -mfma)
set(TESMIRA_ISA_FLAGS_avx2_fma4 -mavx2 -mfma)
set(TESMIRA_ISA_FLAGS_avx2 -mavx2 -mfma)
set(TESMIRA_ISA_FLAGS_avx512 -mavx2 -mfma -mavx512f -mavx512cd -mavx512bw -mavx512dq -mavx512vl)
set(TESMIRA_ISA_FLAGS_avx512_bf16 ${TESMIRA_ISA_FLAGS_avx512} -mavx512bf16)

# Reads <T>_ISA and <T>_BASE of target t into TESMIRA_ISA_<t> and
# TESMIRA_BASE_<t> in the caller.
function(tesmira_read_descriptor t)
  set(file ${PROJECT_SOURCE_DIR}/kernel/${t}/target.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^#define ${t}_(ISA|BASE) ")
  foreach(line ${lines})
    if(line MATCHES "^#define ${t}_(ISA|BASE) +([A-Za-z0-9_]+)")
      set(TESMIRA_${CMAKE_MATCH_1}_${t} ${CMAKE_MATCH_2} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Adds the kernel object library of every target that has kernels and the
# table units of all; sets TESMIRA_TARGETS, TESMIRA_KERNEL_OBJECTS,
# TESMIRA_TABLE_SOURCES, TESMIRA_TARGETS_WITH_KERNELS and TESMIRA_TARGET_ISAS
# (<T>=<class> for each target with kernels) in the caller.
function(tesmira_add_kernel_targets)
  file(GLOB descriptors CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernel/*/target.h)
  set(targets)
  set(objects)
  set(tables)
  set(built)
  set(isas)
  foreach(d ${descriptors})
    get_filename_component(dir ${d} DIRECTORY)
    get_filename_component(t ${dir} NAME)
    list(APPEND targets ${t})
    tesmira_read_descriptor(${t})
    set(isa ${TESMIRA_ISA_${t}})
    set(base ${TESMIRA_BASE_${t}})
    if(NOT DEFINED TESMIRA_ISA_FLAGS_${isa} OR NOT base)
      message(FATAL_ERROR "kernel/${t}/target.h: ${t}_ISA (${isa}) or ${t}_BASE is missing or unknown")
    endif()

    set(table ${CMAKE_BINARY_DIR}/tables/table_${t}.cpp)
    file(CONFIGURE OUTPUT ${table} CONTENT
      "// Generated: the table instance of ${t}.\n#define TESMIRA_TARGET ${t}\n#include \"runtime/target_instance.h\"\n")
    list(APPEND tables ${table})

    set(srcs)
    if(NOT base STREQUAL "NO_SET")
      file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernel/${base}/*.cpp)
      if(NOT base STREQUAL t)
        file(GLOB own CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND srcs ${own})
      endif()
    endif()
    if(srcs)
      add_library(kernels_${t} OBJECT ${srcs})
      target_compile_options(kernels_${t} PRIVATE ${TESMIRA_ISA_FLAGS_${isa}})
      target_link_libraries(kernels_${t} PRIVATE tesmira_build_flags)
      target_compile_definitions(kernels_${t} PRIVATE
        TESMIRA_TARGET=${t} TESMIRA_KNS=tesmira_k_${t})
      target_include_directories(kernels_${t} PRIVATE ${PROJECT_SOURCE_DIR})
      set_target_properties(kernels_${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      list(APPEND objects $<TARGET_OBJECTS:kernels_${t}>)
      list(APPEND built ${t})
      list(APPEND isas ${t}=${isa})
    endif()
  endforeach()
  set(TESMIRA_TARGETS ${targets} PARENT_SCOPE)
  set(TESMIRA_KERNEL_OBJECTS ${objects} PARENT_SCOPE)
  set(TESMIRA_TABLE_SOURCES ${tables} PARENT_SCOPE)
  set(TESMIRA_TARGETS_WITH_KERNELS ${built} PARENT_SCOPE)
  set(TESMIRA_TARGET_ISAS ${isas} PARENT_SCOPE)
endfunction()
