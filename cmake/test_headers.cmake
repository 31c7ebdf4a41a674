# gridlog_test_headers(TARGET): with GRIDLOG_PRECOMPILED_TEST_HEADERS (the asan and windows
# presets), TARGET's sources are compiled with GoogleTest's header and the standard headers most
# tests include read from one precompiled header, instead of each source reading them again: in
# the builds compiled without optimisation (the sanitizers', the Windows sessions') reading them
# is most of a test source's compile time. None of the project's own headers: seen by every
# source, their names would change what a source's own names mean (a using-directive's
# ReplacedFile becomes ambiguous).
# Not in the default build, whose compile commands clang-tidy reads as they stand: the forced
# include would lead clang to GCC's precompiled header, which it cannot read (scripts/lint.sh
# takes it out of the Windows build's commands). Without it, the default build still holds every
# test source to including what it uses.
function(gridlog_test_headers target)
  if(GRIDLOG_PRECOMPILED_TEST_HEADERS)
    target_precompile_headers(${target} PRIVATE
      <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <optional> <set>
      <sstream> <string> <vector>)
  endif()
endfunction()
