// Whole files in and out, for the Race Directors' tool.
//
// The tool runs on a Race Director's own machine, not in the game's directory: its names are
// ordinary host paths, taken as given (no DOS name lookup), and every file is binary.
#pragma once

#include <filesystem>
#include <optional>

#include "util/byte_reader.h"

namespace gridlog::rd {

std::optional<Bytes> readFileBytes(const std::filesystem::path& path);
// Creates or replaces the file with exactly these bytes; false when it cannot be written.
bool writeFileBytes(const std::filesystem::path& path, ByteSpan bytes);

}  // namespace gridlog::rd
