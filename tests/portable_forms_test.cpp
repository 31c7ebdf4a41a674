// GRIDLOG_TEST_POSIX_FALLBACKS=1 runs this suite over the portable POSIX forms of the host calls
// (readdir, link and unlink, waitpid with the signal pipe, a process known by its id alone), as
// the portable preset's build does, without building the whole tree a second time: CI runs the
// in-process cases once each way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "platform/host_fallbacks.h"

namespace gridlog::testing {
namespace {

bool askedForPortableForms() {
  const char* value = std::getenv("GRIDLOG_TEST_POSIX_FALLBACKS");
  return value != nullptr && std::string_view(value) == "1";
}

// Before main, so before any test makes a host call.
const bool portableFormsTaken = [] {
  if (askedForPortableForms()) host_fallbacks::forceForTests();
  return host_fallbacks::forced();
}();

// A setting that did not take would run the suite over Linux's own calls twice and pass.
TEST(PortableForms, TheSuiteRunsOverTheFormsItWasAskedFor) {
  if (askedForPortableForms()) {
    EXPECT_TRUE(portableFormsTaken);
    EXPECT_TRUE(host_fallbacks::forced());
  } else {
    EXPECT_EQ(host_fallbacks::forcedByBuild, host_fallbacks::forced());
  }
}

}  // namespace
}  // namespace gridlog::testing
