# The Debian package (`cpack -G DEB` in the build tree, or the target
# `package_deb`): the library, its headers, the pkg-config file and the CMake
# package under /usr, with maintainer scripts that register the library in
# Debian's alternatives for the run-time names of the BLAS, CBLAS, LAPACK and
# LAPACKE, above the reference implementations (priority 10).

set(TESMIRA_DEB_ALTERNATIVES libblas.so.3 libcblas.so.3 liblapack.so.3 liblapacke.so.3)
set(TESMIRA_DEB_PRIORITY 100)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(TESMIRA_MULTIARCH ${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(TESMIRA_MULTIARCH x86_64-linux-gnu)
endif()

# The targets of the alternatives: links to the library in a directory of
# their own, as Debian keeps the reference ones, so that ldconfig (which
# reads only the library directory itself) never takes them for libraries.
set(links_dir ${CMAKE_BINARY_DIR}/alternative_links)
file(MAKE_DIRECTORY ${links_dir})
foreach(name ${TESMIRA_DEB_ALTERNATIVES})
  file(CREATE_LINK ../libtesmira.so.0 ${links_dir}/${name} SYMBOLIC)
  install(FILES ${links_dir}/${name} DESTINATION ${CMAKE_INSTALL_LIBDIR}/tesmira)
endforeach()

# Where the package puts the library, and where the run-time names go (the
# multiarch directory, as the reference packages have them).
set(TESMIRA_DEB_LIBDIR /usr/${CMAKE_INSTALL_LIBDIR})
set(TESMIRA_DEB_LINKDIR /usr/lib/${TESMIRA_MULTIARCH})
list(JOIN TESMIRA_DEB_ALTERNATIVES " " TESMIRA_DEB_ALTERNATIVES)
# ldconfig runs after the package's files come or go, as for every library.
file(WRITE ${CMAKE_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(scripts ${CMAKE_BINARY_DIR}/debian/triggers)
foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/${script}.in
    ${CMAKE_BINARY_DIR}/debian/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  list(APPEND scripts ${CMAKE_BINARY_DIR}/debian/${script})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmira)
set(CPACK_PACKAGE_VENDOR Tesmira)
set(CPACK_PACKAGE_CONTACT "Tesmira developers <tesmira@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Dense linear algebra for x86-64: BLAS, CBLAS, LAPACK and LAPACKE")
set(CPACK_PACKAGE_DESCRIPTION
  "A shared library of BLAS (Fortran-style and CBLAS, four precisions), threaded LAPACK
routines and the reference LAPACK and LAPACKE, which picks the kernels for the
processor at load. The package registers it as the system's libblas.so.3,
libcblas.so.3, liblapack.so.3 and liblapacke.so.3 through update-alternatives.")
# Installed with DESTDIR under the final prefix, so that the pkg-config file
# is written for /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1 (>= 4.0), libgfortran5 (>= 8), libstdc++6 (>= 4.4)")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library stripped of its symbol table (the exported names stay in its
# dynamic one): a release build has no debug information to ship apart.
set(CPACK_STRIP_FILES ON)
# The files' own size as Installed-Size (cpack counts each link to the
# library at the library's size).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/TesmiraDebSize.cmake)
include(CPack)

add_custom_target(package_deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
          -B ${CMAKE_BINARY_DIR}/package
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the Debian package in ${CMAKE_BINARY_DIR}/package"
  VERBATIM)
add_dependencies(package_deb tesmira)
