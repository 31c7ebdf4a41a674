# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the package's tree, after the install and before the
# Debian package is made of it: what Debian policy asks of a package beyond the install.
#   - the manual pages gzipped (gzip -9n: the best compression, no name or time stamp inside);
#   - /usr/share/doc/gridlog/copyright and changelog.Debian.gz.
# The changelog's newest entry must be of the version being packaged.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_GRIDLOG_PACKAGING_DIR}/debian")
set(doc "${root}/share/doc/gridlog")

function(gzip_best file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file} (status ${status})")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man*/*")
foreach(page ${pages})
  if(NOT page MATCHES "\\.gz$")
    gzip_best(${page})
  endif()
endforeach()

set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(STRINGS "${source}/changelog.Debian" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^gridlog \\(([^)]+)\\) ")
  message(FATAL_ERROR "${source}/changelog.Debian does not begin with an entry 'gridlog (VERSION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "The newest entry of ${source}/changelog.Debian is of version ${CMAKE_MATCH_1}, "
    "the package's is ${version}: add an entry for it")
endif()

file(MAKE_DIRECTORY ${doc})
file(COPY_FILE "${source}/copyright" "${doc}/copyright")
file(COPY_FILE "${source}/changelog.Debian" "${doc}/changelog.Debian")
gzip_best("${doc}/changelog.Debian")
file(CHMOD "${doc}/copyright" "${doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
