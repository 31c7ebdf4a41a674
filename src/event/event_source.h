// The event config file as the event config reader's byte source: the open file, read strictly
// forward, a part passed over by a seek.
#pragma once

#include <cstdint>
#include <span>

#include "format/event_config_format.h"
#include "platform/files.h"

namespace gridlog {

class FileSource final : public event_format::ByteSource {
 public:
  // The file as just opened: its first byte is the next one read.
  explicit FileSource(files::File file) : file_(std::move(file)) {}
  bool read(std::span<std::uint8_t> into) override;
  bool skip(std::uint64_t count) override;

 private:
  files::File file_;
  std::uint64_t offset_ = 0;
};

}  // namespace gridlog
