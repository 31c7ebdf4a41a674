/*
 * Builds an event config file from a JSON description, and turns such a file back into JSON, a
 * briefing or its track text. eventMake reads, parses, checks and encodes, and calls writeOutput
 * only once all of that has succeeded; eventShow decodes through readEventConfig, gives its output
 * and tests the limits last. Results go to out and complaints to err.
 */
#include "rd/event_commands.h"

#include <vector>

#include "format/briefing_text.h"
#include "rd/event_description.h"
#include "rd/event_warnings.h"
#include "rd/json_text.h"
#include "rd/latin1.h"
#include "rd/output_writer.h"
#include "rd/rd_program.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

// The first two messages name the kind of file through reportUnread's what, so they serve
// descriptions and event config files alike.
constexpr Message fileTooLong{"gridlog-rd: %s '%s' has %llu bytes, more than such a file can have (at most %llu)\n"};
constexpr Message fileUnreadable{"gridlog-rd: %s '%s' cannot be read: %s\n"};
constexpr Message descriptionProblem{"gridlog-rd: %s: %s\n"};
constexpr Message notJson{"gridlog-rd: %s is not valid JSON (UTF-8): %s\n"};
constexpr Message eventMade{"%s: track %s, %zu bytes of track text, %zu cars, field list %s (%zu bytes)\n"};
constexpr Message eventConfigCutShort{
    "gridlog-rd: the event config file '%s' is damaged: it ends before the end of its race settings block\n"};
constexpr Message refusedAsStrict{"gridlog-rd: %s: nothing is written: --strict refuses the warnings above\n"};
constexpr Message breaksLimit{"gridlog-rd: %s breaks a limit of the format, so gridlog refuses it: %s\n"};

}  // namespace

// True means the file was not read and the reason has been printed, so the caller must stop
// without using its bytes.
bool reportUnread(const whole_files::FileRead& read, Message what, const std::string& name, std::uint64_t maxLength,
                  std::ostream& err) {
  if (read.outcome == whole_files::FileRead::Outcome::read) return false;
  if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    err << formatText(fileTooLong, what.c_str(), name.c_str(), static_cast<unsigned long long>(read.length),
                      static_cast<unsigned long long>(maxLength));
  } else {
    err << formatText(fileUnreadable, what.c_str(), name.c_str(), read.reason.c_str());
  }
  return true;
}

int eventMake(const MakeArguments& a, std::ostream& out, std::ostream& err) {
  auto text = whole_files::readFile(a.description, maxDescriptionLength);
  if (reportUnread(text, theDescription, a.description, maxDescriptionLength, err)) return refused;
  Json description;
  try {
    description = parseDescription(textOf(text.bytes));
  } catch (const DescriptionError& e) {
    err << formatText(descriptionProblem, a.description.c_str(), e.message().c_str());
    return refused;
  } catch (const Json::exception& e) {
    err << formatText(notJson, a.description.c_str(), e.what());
    return refused;
  }
  std::string baseDir = host_paths::folderOf(a.description);
  // Both files that feed the event count as inputs, so refuseOutputs sees them together with the
  // -o name before anything is written.
  std::vector<std::string> inputs{a.description};
  if (auto trackText = trackTextFileOf(description, baseDir)) inputs.push_back(*trackText);
  if (refuseOutputs({{"-o", a.output}}, inputs, err)) return refused;
  // Filled by eventFromDescription: when no event comes back, each problem is printed on a line of
  // its own.
  std::vector<DescriptionError> problems;
  auto made = eventFromDescription(description, baseDir, problems);
  if (!made) {
    for (const auto& p : problems) err << formatText(descriptionProblem, a.description.c_str(), p.message().c_str());
    return refused;
  }
  const event_format::EventConfig& event = *made;
  // Before the file is written: a driver must not be the first to see them.
  auto warnings = eventWarnings(event, a.description);
  for (const auto& w : warnings) err << w;
  // Without --strict the warnings are only printed and the file is still written; with it, one
  // warning is enough to stop before encode and writeOutput.
  if (a.strict && !warnings.empty()) {
    err << formatText(refusedAsStrict, a.description.c_str());
    return refused;
  }
  Bytes bytes = event_format::encode(event);
  if (!writeOutput(a.output, bytes, err)) return refused;
  out << formatText(eventMade, a.output.c_str(), printableBytes(event.trackName).c_str(), event.trackText.size(),
                    event.mandated.size(), printableBytes(event.raceSettings.fieldListName()).c_str(), bytes.size());
  return 0;
}

namespace {

void reportBrokenLimit(const std::string& name, const DescriptionError& problem, std::ostream& err) {
  err << formatText(breaksLimit, name.c_str(), problem.message().c_str());
}

}  // namespace

// Each empty return has had its reason printed already. An event that does come back may still
// break a limit, which is why eventShow calls checkEventLimits on it.
std::optional<event_format::EventConfig> readEventConfig(const std::string& name, std::ostream& err) {
  auto read = whole_files::readFile(name, event_format::maxCompleteLength);
  if (reportUnread(read, theEventConfig, name, event_format::maxCompleteLength, err)) return std::nullopt;
  auto event = event_format::decode(read.bytes);
  if (!event) {
    // Only when no broken limit is found is the file reported as cut short.
    if (auto problem = firstBrokenLimitOfCut(read.bytes)) {
      reportBrokenLimit(name, *problem, err);
    } else {
      err << formatText(eventConfigCutShort, name.c_str());
    }
  }
  return event;
}

int eventShow(const ShowArguments& a, std::ostream& out, std::ostream& err) {
  // An empty name means the option was not given, so only requested outputs are passed to
  // refuseOutputs, and that happens before the event config is read.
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
    // With no -o the JSON has no folder to be relative to, so the absolute path is used. Otherwise
    // both names are made absolute first, so that relativeTo compares like with like.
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
  // Tested after the output has been given: an event over a limit can still be looked at, yet the
  // command returns refused.
  if (auto problem = checkEventLimits(*event)) {
    reportBrokenLimit(a.eventConfig, *problem, err);
    return refused;
  }
  return 0;
}

}  // namespace gridlog::rd
