/*
 * Joins the fuzz targets in one table that pairs each name with its entry function, and gives them
 * the abort through which they report a broken promise.
 */
#include "fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

namespace gridlog::fuzz {

void brokenPromise(const std::string& what, std::size_t inputSize) {
  std::fprintf(stderr, "gridlog fuzz: %s (input of %zu bytes)\n", what.c_str(), inputSize);
  std::abort();
}

std::span<const Target> allTargets() {
  // Static storage keeps the returned span valid after the call.
  static constexpr Target targets[] = {
      {"event_intake", event_intake::fuzzOne},
      {"field_list", field_list::fuzzOne},
      {"car_file", car_file::fuzzOne},
      {"parameters_file", parameters_file::fuzzOne},
      {"rd_event_config", rd_event_config::fuzzOne},
      {"rd_results_package", rd_results_package::fuzzOne},
      {"rd_event_description", rd_event_description::fuzzOne},
      {"earlier_journal", earlier_journal::fuzzOne},
  };
  return targets;
}

}  // namespace gridlog::fuzz
