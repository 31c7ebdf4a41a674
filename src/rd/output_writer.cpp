#include "rd/output_writer.h"

#include <optional>

#include "platform/whole_files.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

using whole_files::FileKind;

// Where a name stands: its folder (as a file of the host, so that "out/../out/x" and "out/x"
// are one place) and its last component as given (a link under it is replaced, never followed).
struct Place {
  whole_files::FileIdentity folder;
  std::string last;
  bool operator==(const Place& other) const { return folder.sameFileAs(other.folder) && last == other.last; }
};

std::string folderOf(const std::string& path) {
  std::string folder = host_paths::folderOf(path);
  return folder.empty() ? std::string(".") : folder;
}

Place placeOf(const std::string& path) {
  return {whole_files::identityOf(folderOf(path), true), host_paths::lastComponentOf(path)};
}

std::optional<std::string> whyNotWritable(std::size_t index, const std::vector<OutputName>& outputs,
                                          const std::vector<std::string>& inputs) {
  const std::string& path = outputs[index].path;
  if (whole_files::identityOf(folderOf(path), true).kind != FileKind::directory) {
    return formatText(noFolderReason, folderOf(path).c_str());
  }
  const std::string last = host_paths::lastComponentOf(path);
  if (last.empty() || last == "." || last == ".." || whole_files::identityOf(path, false).kind == FileKind::directory) {
    return std::string(isFolderReason);
  }
  const Place place = placeOf(path);
  // The later of two is the one refused: the earlier is named in its reason.
  for (std::size_t other = 0; other < index; ++other) {
    if (placeOf(outputs[other].path) == place) {
      return formatText(twoOutputsReason, outputs[other].option);
    }
  }
  // Through a link too: the file it leads to is what the Race Director reads. Every input was
  // read and so stands as a file: an output that leads to no file is none of them, and one
  // that does is an input exactly when the two are one file.
  const auto identity = whole_files::identityOf(path, true);
  if (identity.kind == FileKind::missing) return std::nullopt;
  for (const auto& input : inputs) {
    if (identity.sameFileAs(whole_files::identityOf(input, true))) return formatText(isInputReason, input.c_str());
  }
  return std::nullopt;
}

}  // namespace

bool refuseOutputs(const std::vector<OutputName>& outputs, const std::vector<std::string>& inputs, std::ostream& err) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (auto reason = whyNotWritable(i, outputs, inputs)) {
      err << formatText(cannotWriteMessage, outputs[i].path.c_str(), reason->c_str());
      return true;
    }
  }
  return false;
}

bool writeOutput(const std::string& path, ByteSpan bytes, std::ostream& err) {
  std::string whyNot;
  if (!whole_files::writeFile(path, bytes, &whyNot)) {
    err << formatText(cannotWriteMessage, path.c_str(), whyNot.c_str());
    return false;
  }
  err << formatText(wroteMessage, path.c_str());
  return true;
}

bool writeOutput(const std::string& path, std::string_view text, std::ostream& err) {
  return writeOutput(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), err);
}

}  // namespace gridlog::rd
