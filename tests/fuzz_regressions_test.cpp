// The fuzz targets' entry functions, without libFuzzer: every seed of fuzz/corpus/<target>/
// and every input of fuzz/regressions/<target>/ (inputs that once found a fault) goes through
// its target again. A target aborts on a broken promise, which fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_targets.h"
#include "platform/fault_injection.h"

namespace gridlog::fuzz {
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace gridlog::fuzz

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> inputs;
  for (const char* kind : {"corpus", "regressions"}) {
    fs::path dir = fs::path(GRIDLOG_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class FuzzRegressions : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzRegressions, EveryKeptInputPassesItsTarget) {
  fault_injection::arm(0);
  auto inputs = inputsOf(GetParam().name);
  // Every target has its seeds; an empty list would mean the directory was not found.
  ASSERT_FALSE(inputs.empty()) << "no inputs under " << GRIDLOG_FUZZ_DIR << " for " << GetParam().name;
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(0, GetParam().fuzzOne(bytes.data(), bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::ValuesIn(fuzz::allTargets().begin(), fuzz::allTargets().end()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& target) {
                           return std::string(target.param.name);
                         });

}  // namespace
}  // namespace gridlog::testing
