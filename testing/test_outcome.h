// What the support code asks of the test framework: whether the running test has failed, and
// a failure to report without ending the test. Both are answered by gridlog_testing
// (test_outcome.cpp, over GoogleTest). The support code the fuzz targets link only names them
// in inline defaults that a test's call uses, so the fuzz build needs no GoogleTest.
#pragma once

#include <string>

namespace gridlog::testing {

bool currentTestFailed();
void failCurrentTest(const std::string& what);

}  // namespace gridlog::testing
