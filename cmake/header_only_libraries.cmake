# nlohmann-json and CLI11 for a cross build: both are header-only, so Debian's own headers
# (nlohmann-json3-dev, libcli11-dev) serve any target. Only their two folders are copied into the
# build tree and put on the include path: the host's /usr/include, whose C library headers are
# Linux's, is never searched by the cross compiler.
set(GRIDLOG_HEADER_ONLY_INCLUDE ${CMAKE_BINARY_DIR}/header-only/include)
foreach(folder nlohmann CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install nlohmann-json3-dev and libcli11-dev")
  endif()
  file(COPY /usr/include/${folder} DESTINATION ${GRIDLOG_HEADER_ONLY_INCLUDE})
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GRIDLOG_HEADER_ONLY_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GRIDLOG_HEADER_ONLY_INCLUDE})
