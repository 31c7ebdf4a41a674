// The fuzz targets: one entry function per reader of outside bytes.
//
// Everything a driver's tool reads comes from someone else: the league's event config file,
// the game's field list and car files, a hand-edited parameters file, a driver's results
// package on the Race Directors' side. Each target feeds one input to its reader and checks
// what must hold whatever the bytes are (no read past the end, the game directory as it was
// found); a broken promise aborts. The same functions are linked into libFuzzer executables
// and into the test suite, which replays the kept inputs of fuzz/regressions/<target>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace gridlog::fuzz {

// Writes the reason and the input's size to standard error and aborts: the fuzzer keeps the
// input, the test suite reports the crash.
[[noreturn]] void brokenPromise(const std::string& what, std::size_t inputSize);

using EntryFunction = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // also the name of its corpus and regressions directories
  EntryFunction fuzzOne;
};

// The event config file through the whole intake in a sample game directory, which must be
// byte for byte as before once the game files are put back.
namespace event_intake {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}
// The field list's entries (byte 0 chooses the car count, the rest is the list).
namespace field_list {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}
// A car file through the preparation, the check after the session and the restore
// (bytes 0 to 15 are the event's mandated values, the rest is the car file).
namespace car_file {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}
// The parameters file as the offer reads and shows it.
namespace parameters_file {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}
// The Race Directors' reading of an event config file.
namespace rd_event_config {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}
// The Race Directors' reading of a results package.
namespace rd_results_package {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}

// The Race Directors' event description (JSON), and the way back from an event config file.
namespace rd_event_description {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}

// A journal that a dead run left, through the next start's undo in a sample game directory.
namespace earlier_journal {
int fuzzOne(const std::uint8_t* data, std::size_t size);
}

std::span<const Target> allTargets();

}  // namespace gridlog::fuzz
