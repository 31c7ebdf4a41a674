// gridlog-rd event make and event show: an event config file from its JSON description, and
// back.
//
//   gridlog-rd event make EVENT.json -o cfg.dat [--strict]
//   gridlog-rd event show cfg.dat [--briefing] [--track-text-out FILE] [-o EVENT.json]
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "format/event_config_format.h"
#include "platform/whole_files.h"
#include "util/message.h"

namespace gridlog::rd {

struct MakeArguments {
  std::string description;
  std::string output;
  bool strict = false;  // a warning refuses the event: exit status 2, nothing written
};

struct ShowArguments {
  std::string eventConfig;
  std::string trackTextOut;
  std::string output;
  bool briefing = false;
};

int eventMake(const MakeArguments& arguments, std::ostream& out, std::ostream& err);
int eventShow(const ShowArguments& arguments, std::ostream& out, std::ostream& err);

// An event config file read and decoded, for every command that judges against one; nothing
// (the reason named on err) when it cannot be read or is cut short.
std::optional<event_format::EventConfig> readEventConfig(const std::string& name, std::ostream& err);

// What a read names in its refusal: the file's name, and why it was not read. True when the
// file was not read.
// The files a read names.
inline constexpr Message theDescription{"the event description"};
inline constexpr Message theEventConfig{"the event config file"};
bool reportUnread(const whole_files::FileRead& read, Message what, const std::string& name, std::uint64_t maxLength,
                  std::ostream& err);

}  // namespace gridlog::rd
