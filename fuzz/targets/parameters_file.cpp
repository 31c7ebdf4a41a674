// The parameters file as the offer reads and shows it (the driver answers yes to both
// questions). Line k fills field k, cut to its capacity; nothing lets a field hold more, and
// what the tool would save reads back as the same six values.
#include "driver/parameters_file.h"
#include "fuzz_targets.h"
#include "platform/files.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::fuzz::parameters_file {
namespace {

const testing::TempDir& workDir() {
  static const testing::TempDir dir(testing::TempDir::enteredPerInput);
  return dir;
}

template <std::size_t N>
void expectCut(const FixedText<N>& field, const std::vector<std::string>& lines, std::size_t k, std::size_t size) {
  std::string_view line = k < lines.size() ? std::string_view(lines[k]) : std::string_view();
  line = line.substr(0, line.find('\0'));
  if (field.view() != line.substr(0, FixedText<N>::capacity)) brokenPromise("a field is not its line, cut", size);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const testing::TempDir& dir = workDir();
  dir.write(parametersFileName, std::vector<std::uint8_t>(data, data + size));
  testing::TempDir::Inside inside(dir);

  // As the dialogue does: each call lists afresh.
  files::KeptListings readListing;
  auto lines = files::readTextLines(parametersFileName, readListing);
  if (!lines) brokenPromise("a parameters file that exists could not be read", size);
  Parameters p;
  fillParameters(p, *lines);
  expectCut(p.exeName, *lines, 0, size);
  expectCut(p.runParameters, *lines, 1, size);
  expectCut(p.initials, *lines, 2, size);
  expectCut(p.tracksDir, *lines, 3, size);
  expectCut(p.carsDir, *lines, 4, size);
  expectCut(p.cfgName, *lines, 5, size);

  files::KeptListings saveListing;
  if (!files::writeTextLines(parametersFileName, game_names::parametersTemporaryName(), parameterLines(p), saveListing))
    brokenPromise("the save failed", size);
  files::KeptListings againListing;
  auto again = files::readTextLines(parametersFileName, againListing);
  Parameters q;
  if (again) fillParameters(q, *again);
  if (!again || parameterLines(q) != parameterLines(p)) brokenPromise("the saved file reads back otherwise", size);

  dir.write(parametersFileName, std::vector<std::uint8_t>(data, data + size));
  testing::TestHost t;
  // The one answer to every question; a step that asks again and again runs out of them.
  t.console.keys(std::string(16, 'y'));
  SessionState state;
  offerParametersFile(t.host, state);
  if (state.parameters.tracksDir.view() != upperAscii(p.tracksDir.view()))
    brokenPromise("the offer read otherwise", size);
  return 0;
}

}  // namespace gridlog::fuzz::parameters_file
