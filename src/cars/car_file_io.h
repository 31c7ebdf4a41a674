// The car file's I/O: the one place that reads a car file's head and writes its setup values.
// What the bytes mean is format/car_file.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "format/car_file.h"
#include "platform/files.h"

namespace gridlog {

// The file's bytes from offset 28 into `block`, in one read: as many as the block holds and the
// file has. Nothing when the seek or the read fails.
std::optional<ByteSpan> readCarHead(files::File& file, std::span<std::uint8_t> block);

// Writes the eight values at offset 31 in one write, value 0 first; nothing else of the file.
bool writeSetupValues(files::File& file, const SetupValues& values);

}  // namespace gridlog
