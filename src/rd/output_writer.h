// The one writer of gridlog-rd's outputs (event make -o, event show -o and --track-text-out,
// season show --csv, --json and --html).
//
// Every output is checked before the command writes anything: its folder must exist (a folder
// is never made: a mistyped path must not scatter a league's files), the name must not be a
// folder, two outputs of one command must not share a name, and an output must not be one of
// the files the command reads (the same device and inode, through a link or a hard link too),
// which the output would destroy. Then each is written whole through platform/whole_files.h: a
// new file in its own folder, renamed over the name, never through a link; each file written
// is named on standard error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_reader.h"
#include "util/message.h"

namespace gridlog::rd {

inline constexpr Message cannotWriteMessage{"gridlog-rd: cannot write '%s': %s\n"};
inline constexpr Message wroteMessage{"gridlog-rd: wrote %s\n"};
// Why an output cannot be written, in cannotWriteMessage.
inline constexpr Message noFolderReason{"its folder '%s' does not exist"};
inline constexpr Message isFolderReason{"it is a folder"};
inline constexpr Message twoOutputsReason{"it is also the output of %s"};
inline constexpr Message isInputReason{"it is '%s', a file that this command reads"};

struct OutputName {
  const char* option;  // "--csv": how the Race Director named it
  std::string path;
};

// True, with the first output that cannot be written named on err, when any of them cannot be
// written: nothing is written then.
bool refuseOutputs(const std::vector<OutputName>& outputs, const std::vector<std::string>& inputs, std::ostream& err);

// Writes one checked output whole; false (named on err with the system's reason) when it
// cannot be written, and then the file under its name is as it was.
bool writeOutput(const std::string& path, ByteSpan bytes, std::ostream& err);
bool writeOutput(const std::string& path, std::string_view text, std::ostream& err);

}  // namespace gridlog::rd
