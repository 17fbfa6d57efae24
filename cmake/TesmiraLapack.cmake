# The reference LAPACK and LAPACKE inside the library. Their objects come
# from the system's PIC static archives (Debian's liblapack-dev and
# liblapacke-dev, release 3.11.0); cmake/select_lapack.py leaves out every
# object that defines a name the library implements itself (the list in
# cmake/lapack_own.txt) and every object that calls a routine the library
# does not provide, and packs the rest into one archive that the library
# links whole, with the test-matrix generators of libtmglib (libtmglib-dev)
# that LAPACKE's matrix-generation wrappers call, their names kept local by
# the version script it writes. The reference routines call the library's
# BLAS and LAPACK through their exported names.

option(TESMIRA_REFERENCE_LAPACK "Export the reference LAPACK and LAPACKE from the library" ON)

set(TESMIRA_LAPACK_ARCHIVE_DIR /usr/lib/x86_64-linux-gnu)
set(TESMIRA_LAPACK_RELEASE 3.11.0)

# tesmira_add_reference_lapack(<shared library target> <own object libraries...>)
function(tesmira_add_reference_lapack lib)
  if(NOT TESMIRA_REFERENCE_LAPACK)
    return()
  endif()
  set(lapack_pic ${TESMIRA_LAPACK_ARCHIVE_DIR}/liblapack_pic.a)
  set(lapacke ${TESMIRA_LAPACK_ARCHIVE_DIR}/liblapacke.a)
  set(tmglib ${TESMIRA_LAPACK_ARCHIVE_DIR}/libtmglib.a)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgfortran.so
    OUTPUT_VARIABLE gfortran OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS ${lapack_pic} OR NOT EXISTS ${lapacke} OR NOT EXISTS ${tmglib}
     OR NOT IS_ABSOLUTE "${gfortran}" OR NOT EXISTS "${gfortran}")
    message(FATAL_ERROR "the reference LAPACK needs liblapack-dev, liblapacke-dev, libtmglib-dev and "
            "gfortran (bash cmake/dev.sh test installs them), or -DTESMIRA_REFERENCE_LAPACK=OFF")
  endif()
  get_filename_component(gfortran_real ${gfortran} REALPATH)

  set(dir ${CMAKE_BINARY_DIR}/reference_lapack)
  set(archive ${dir}/libtesmira_reflapack.a)
  set(objects_file ${dir}/own_objects.txt)
  set(own_objects $<TARGET_OBJECTS:tesmira_core>)
  foreach(o ${ARGN})
    list(APPEND own_objects $<TARGET_OBJECTS:${o}>)
  endforeach()
  file(GENERATE OUTPUT ${objects_file} CONTENT "${own_objects}\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(exports ${dir}/exports.map)
  add_custom_command(OUTPUT ${archive} ${dir}/libtesmira_reflapack.chosen.txt ${exports}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/select_lapack.py
      --own ${PROJECT_SOURCE_DIR}/cmake/lapack_own.txt --objects ${objects_file}
      --archive ${lapack_pic} --archive ${lapacke} --support-archive ${tmglib}
      --exports-map ${TESMIRA_EXPORTS_MAP} --exports-output ${exports}
      --system-lib ${gfortran_real} --system-lib ${TESMIRA_LAPACK_ARCHIVE_DIR}/libm.so.6
      --system-lib ${TESMIRA_LAPACK_ARCHIVE_DIR}/libc.so.6
      --system-lib ${TESMIRA_LAPACK_ARCHIVE_DIR}/libgcc_s.so.1
      --work ${dir}/objects --output ${archive}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/select_lapack.py
            ${PROJECT_SOURCE_DIR}/cmake/lapack_own.txt ${objects_file}
            ${own_objects} ${lapack_pic} ${lapacke} ${tmglib} ${TESMIRA_EXPORTS_MAP}
    COMMENT "Choosing the reference LAPACK objects"
    VERBATIM)
  add_custom_target(tesmira_reference_lapack DEPENDS ${archive})
  add_dependencies(tesmira_reference_lapack tesmira_core ${ARGN})
  add_dependencies(${lib} tesmira_reference_lapack)
  target_link_libraries(${lib} PRIVATE
    -Wl,--whole-archive ${archive} -Wl,--no-whole-archive ${gfortran_real})
  set_property(TARGET ${lib} APPEND PROPERTY LINK_DEPENDS ${archive} ${exports})
  set(TESMIRA_EXPORTS_MAP ${exports} PARENT_SCOPE)

  # Drop-in names for the LAPACK and LAPACKE libraries in the build tree.
  foreach(alias liblapack.so.3 liblapacke.so.3)
    add_custom_command(TARGET ${lib} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_SONAME_FILE_NAME:${lib}>
              ${CMAKE_BINARY_DIR}/lib/${alias}
      VERBATIM)
  endforeach()
  set(TESMIRA_REFERENCE_LAPACK_CHOSEN ${dir}/libtesmira_reflapack.chosen.txt PARENT_SCOPE)
endfunction()
