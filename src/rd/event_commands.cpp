#include "rd/event_commands.h"

#include <vector>

#include "format/briefing_text.h"
#include "rd/event_description.h"
#include "rd/json_text.h"
#include "rd/latin1.h"
#include "rd/output_writer.h"
#include "rd/rd_program.h"
#include "util/host_paths.h"

namespace gridlog::rd {

bool reportUnread(const whole_files::FileRead& read, const std::string& what, const std::string& name,
                  std::uint64_t maxLength, std::ostream& err) {
  if (read.outcome == whole_files::FileRead::Outcome::read) return false;
  err << program << ": " << what << " '" << name << "' ";
  if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    err << "has " << read.length << " bytes, more than such a file can have (at most " << maxLength << ")\n";
  } else {
    err << "cannot be read: " << read.reason << "\n";
  }
  return true;
}

int eventMake(const MakeArguments& a, std::ostream& out, std::ostream& err) {
  auto text = whole_files::readFile(a.description, maxDescriptionLength);
  if (reportUnread(text, "the event description", a.description, maxDescriptionLength, err)) return refused;
  Json description;
  try {
    description = parseDescription(textOf(text.bytes));
  } catch (const DescriptionError& e) {
    err << program << ": " << a.description << ": " << e.message() << "\n";
    return refused;
  } catch (const Json::exception& e) {
    err << program << ": " << a.description << " is not valid JSON (UTF-8): " << e.what() << "\n";
    return refused;
  }
  std::string baseDir = host_paths::folderOf(a.description);
  std::vector<std::string> inputs{a.description};
  if (auto trackText = trackTextFileOf(description, baseDir)) inputs.push_back(*trackText);
  if (refuseOutputs({{"-o", a.output}}, inputs, err)) return refused;
  std::vector<DescriptionError> problems;
  auto made = eventFromDescription(description, baseDir, problems);
  if (!made) {
    for (const auto& p : problems) err << program << ": " << a.description << ": " << p.message() << "\n";
    return refused;
  }
  const event_format::EventConfig& event = *made;
  Bytes bytes = event_format::encode(event);
  if (!writeOutput(a.output, bytes, err)) return refused;
  out << a.output << ": track " << printableBytes(event.trackName) << ", " << event.trackText.size()
      << " bytes of track text, " << event.mandated.size() << " cars, field list "
      << printableBytes(event.raceSettings.fieldListName()) << " (" << bytes.size() << " bytes)\n";
  return 0;
}

std::optional<event_format::EventConfig> readEventConfig(const std::string& name, std::ostream& err) {
  auto read = whole_files::readFile(name, event_format::maxCompleteLength);
  if (reportUnread(read, "the event config file", name, event_format::maxCompleteLength, err)) return std::nullopt;
  auto event = event_format::decode(read.bytes);
  if (!event) {
    err << program << ": the event config file '" << name
        << "' is damaged: it ends before the end of its race settings block\n";
  }
  return event;
}

int eventShow(const ShowArguments& a, std::ostream& out, std::ostream& err) {
  std::vector<OutputName> outputs;
  if (!a.trackTextOut.empty()) outputs.push_back({"--track-text-out", a.trackTextOut});
  if (!a.output.empty()) outputs.push_back({"-o", a.output});
  if (refuseOutputs(outputs, {a.eventConfig}, err)) return refused;
  auto event = readEventConfig(a.eventConfig, err);
  if (!event) return refused;
  if (a.briefing) {
    // From the Welcome line on, as the driver's screen shows it under the banner.
    std::string text = briefingFor(event->trackName, findLaps(event->trackText), event->raceSettings).text;
    out << text.substr(text.find_first_not_of('\n'));
  }
  std::optional<std::string> textPath;
  if (!a.trackTextOut.empty()) {
    if (!writeOutput(a.trackTextOut, event->trackText, err)) return refused;
    // `event make` reads the text relative to the description: say where it is from there.
    std::string absoluteText = whole_files::absolutePath(a.trackTextOut);
    textPath = a.output.empty()
                   ? absoluteText
                   : host_paths::relativeTo(absoluteText, host_paths::folderOf(whole_files::absolutePath(a.output)));
  }
  std::string json = readableJson(descriptionOfEvent(*event, textPath));
  if (a.briefing) {
    // The briefing alone.
  } else if (a.output.empty()) {
    out << json;
  } else if (!writeOutput(a.output, json, err)) {
    return refused;
  }
  if (auto problem = checkEventLimits(*event)) {
    err << program << ": " << a.eventConfig
        << " breaks a limit of the format, so gridlog refuses it: " << problem->message() << "\n";
    return refused;
  }
  return 0;
}

}  // namespace gridlog::rd
