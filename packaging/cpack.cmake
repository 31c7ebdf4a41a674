# The release artifacts, made by `cpack` in a build directory:
#   - on Linux, the Debian package gridlog_<version>-<release>_amd64.deb (DEB generator), which
#     installs the programs under /usr, the manual pages gzipped, the examples, and Debian's
#     copyright file and changelog (debian_files.cmake adds those into the package's tree);
#   - in the windows preset's build, gridlog-<version>-win64.zip (ZIP generator): the .exe
#     programs, the manual pages as text and the examples, with a README for Windows drivers
#     (windows.cmake).
# scripts/package-check.sh makes both and checks them.
set(CPACK_PACKAGE_NAME gridlog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "GRIDLOG maintainers")
set(CPACK_PACKAGE_CONTACT "GRIDLOG maintainers <maintainers@users.noreply.c-seed-68c187c8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "results tool for an online league that races a DOS game")
# Debian's control file holds it as it is: lines of at most 72 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "A driver of the league runs gridlog in the game's directory around one
qualifying or race session of a league event: it installs the event's track
text, race settings and mandated car setups, runs the game, then writes a
results package for the league and puts every game file back as it was.
The league's Race Directors describe each event and judge the packages
with gridlog-rd. gridlog-standin is a stand-in for the game, for trying a
league without it.")
# The programs go in stripped (with the build's strip: mingw-w64's for the .exe files), as
# Debian ships them; their debugging symbols stay in the build.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "gridlog-${PROJECT_VERSION}-win64")
  # The zip opens to one folder, gridlog-<version>-win64, holding everything.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The Debian revision: the package is Debian's packaging of an upstream release (so its
  # changelog is changelog.Debian.gz); debian/changelog.Debian's newest entry must carry it.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: from the libraries the programs link, as dpkg-shlibdeps reads them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
  # Where debian_files.cmake finds debian/ (CPACK_* variables reach the scripts cpack runs).
  set(CPACK_GRIDLOG_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
endif()
include(CPack)
