/*
 * Turns the JSON description of an event into an event config and back, and words refusals by the
 * JSON field at fault. Text passes first through parseDescription, whose SAX pass refuses what
 * must not be built, then through eventFromDescription, which reads field by field, collects the
 * refusals thrown as DescriptionError and, only if none came, checks the result against the
 * format's limits. limitProblem puts those limits into field names, for events built here and for
 * files that cannot be decoded. The settingFields table drives the race settings in both
 * directions, so reading and writing cover the same names.
 */
#include "rd/event_description.h"

#include <limits>
#include <set>

#include "format/game_names.h"
#include "format/plain_name.h"
#include "platform/whole_files.h"
#include "rd/latin1.h"
#include "util/fixed_text.h"
#include "util/format_text.h"
#include "util/host_paths.h"
#include "util/message.h"

namespace gridlog::rd {
namespace {

namespace fmt = event_format;

// The race settings by their description names, with the place each has in the block.
struct SettingField {
  const char* name;
  // Offset within RaceSettings, as setU32At and u32At take it; for windDirection it only serves to
  // recognise the row.
  std::size_t offset;
  std::uint32_t max;
};

constexpr std::uint32_t any32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t windDirectionMax = 255;
// One byte of the width is kept for the zero that ends the name.
constexpr std::size_t maxFieldListNameLength = RaceSettings::fieldListNameWidth - 1;

// A row here makes a setting known, required, range-checked and written back, since
// eventFromDescription and descriptionOfEvent both loop over this table. Its order is also the
// order in which bad settings are reported and in which they stand in the JSON written.
constexpr SettingField settingFields[] = {
    {"racePercent", RaceSettings::racePercentAt, any32},
    {"temperature", RaceSettings::temperatureAt, any32},
    {"windDirection", RaceSettings::windDirectionAt, windDirectionMax},
    {"windSpeed", RaceSettings::windSpeedAt, any32},
    {"cfgValueAt0", RaceSettings::cfgValueAt0At, any32},
    {"cfgValueAt21", RaceSettings::cfgValueAt21At, any32},
    {"cfgValueAt25", RaceSettings::cfgValueAt25At, any32},
    {"cfgValueAt33", RaceSettings::cfgValueAt33At, any32},
    {"cfgValueAt8", RaceSettings::cfgValueAt8At, any32},
    {"cfgValueAt37", RaceSettings::cfgValueAt37At, any32},
};

constexpr const char* carsField = "cars";
constexpr const char* setupValuesField = "setupValues";

// What a field must be, and why a description is refused.
constexpr Message wholeNumberUpTo{"a whole number 0..%u"};
constexpr Message onlyLatin1{"only characters U+0000..U+00FF (each stands for one byte of the file)"};
// The slot says what the field must hold: without windDirection the refusal reads "windDirection:
// missing (a whole number 0..255)".
constexpr Message missingField{"missing (%s)"};
constexpr Message trackNameLength{"1 to %zu characters, this one has %zu"};
constexpr Message trackNameNotPlain{
    "a plain file name (no \"\\\", \"/\", \":\", any of <>\"|?* or control characters, not \".\" or \"..\", no dot "
    "or blank at its end, not a DOS device such as CON, NUL.CAR or COM1): it names the track's directory and text "
    "file"};
constexpr Message listNameNotPlain{
    "a plain file name (no \"\\\", \"/\", \":\", any of <>\"|?* or control characters, not \".\" or \"..\", no dot "
    "or blank at its end, not a DOS device such as CON, NUL.CAR or COM1): it names a file in the CARS directory"};
constexpr Message listNameWithoutLst{"must contain \".lst\" (in any letter case)"};
constexpr Message listNameTooLong{"at most %zu characters (a DOS 8.3 name), this one has %zu"};
constexpr Message textTooLong{"at most %zu bytes, %s has %llu"};
constexpr Message thisText{"this text"};
constexpr Message carNotObject{"an object with \"setupValues\", not %s"};
constexpr Message notAField{"not a field of the event description"};
// The 8 is fixed in these words, while exactlyValues takes its count from the size of MandatedSet:
// a change of that size must be made here too.
constexpr Message eightValues{"8 whole numbers 0..65535"};
constexpr Message listHas{"this list has %zu"};
constexpr Message notOf{"not %s"};
constexpr Message exactlyValues{"exactly %zu values, %s"};
constexpr Message bothTexts{"give \"trackText\" or \"trackTextInline\", not both"};
constexpr Message noTrackText{"missing (the track text file, relative to the description, or \"trackTextInline\")"};
constexpr Message fileNameNotThis{"a file name, not %s"};
constexpr Message fileUnreadable{"the file '%s' cannot be read: %s"};
constexpr Message numberTooLarge{"the number %s is too large"};
constexpr Message nestedTooDeep{"nested more than %zu levels deep (an event description has four)"};
constexpr Message theTrackName{"the track's name"};
constexpr Message theFieldList{"the field list, e.g. GN.LST"};
constexpr Message oneEntryPerCar{"one entry with \"setupValues\" per car of the field"};
constexpr Message carsNotThis{"a list of cars, not %s"};
constexpr Message tooManyCars{"at most %d cars, this list has %zu"};
constexpr Message fileNamesTooMany{"at most %d cars, the file names %d"};
constexpr Message listNameWithoutEnd{"at most %zu characters and a zero within its %zu bytes"};
constexpr Message setsPerCar{"one set of setup values per car: the count says %d, there are %zu"};

// Leaves the current reading step by an exception, which attempt turns into an entry of the
// problem list. DescriptionError does not derive from std::exception, so a handler for that type
// does not catch it.
[[noreturn]] void refuse(std::string field, std::string limit) {
  throw DescriptionError{std::move(field), std::move(limit)};
}

// Compact JSON, so a text keeps its quotes: "50" given where a number belongs is shown with them
// and cannot be mistaken for 50.
std::string shown(const Json& value) { return value.dump(); }

std::string wholeNumberLimit(std::uint32_t max) { return formatText(wholeNumberUpTo, unsigned{max}); }

// Accepts only what the JSON library stores as an unsigned integer: -1 is parsed as signed and
// 50.0 as floating point, so both are refused, as is a number written as a text.
std::uint32_t wholeNumber(const Json& value, const std::string& field, std::uint32_t max) {
  // Compared at 64 bits, before the narrowing: 4294967296 cut to 32 bits would be 0 and pass.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max) {
    refuse(field, formatText(notThis, wholeNumberLimit(max).c_str(), shown(value).c_str()));
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

// A text field's bytes.
std::string bytesOf(const Json& value, const std::string& field) {
  if (!value.is_string()) refuse(field, formatText(textNotThis, shown(value).c_str()));
  // A character beyond U+00FF has no single byte to stand for it in the file, so it is refused,
  // not replaced.
  auto bytes = latin1FromUtf8(value.get<std::string>());
  if (!bytes) refuse(field, std::string(onlyLatin1));
  return *bytes;
}

// `shownAs` is the field's full name in the description ("cars[2].setupValues").
const Json& required(const Json& object, const std::string& key, const std::string& what,
                     const std::string& shownAs = {}) {
  // The reference returned points into object, which must therefore outlive it.
  auto it = object.find(key);
  if (it == object.end()) refuse(shownAs.empty() ? key : shownAs, formatText(missingField, what.c_str()));
  return *it;
}

// Length is tested before plainness, so an empty name is refused for its length. The problem is
// returned, not thrown: limitProblem passes it on as it is, while eventFromDescription throws it
// into its current step.
std::optional<DescriptionError> checkTrackName(std::string_view name) {
  if (name.empty() || name.size() > fmt::maxTrackNameLength) {
    return DescriptionError{"trackName",
                            formatText(trackNameLength, std::size_t{fmt::maxTrackNameLength}, name.size())};
  }
  if (!isPlainFileName(name)) {
    return DescriptionError{"trackName", std::string(trackNameNotPlain)};
  }
  return std::nullopt;
}

// This wording and the next are shared by checkFieldListName and limitProblem, so a bad name reads
// the same whether a description gave it or the format's own check found it.
DescriptionError fieldListNameNotPlain() { return {"fieldListName", std::string(listNameNotPlain)}; }

DescriptionError fieldListNameWithoutLst() { return {"fieldListName", std::string(listNameWithoutLst)}; }

// Only the first failure is named, in the order length, characters, ".lst". "LONGNAME1.LST" has 13
// characters and stops at the first test, with "at most 12 characters (a DOS 8.3 name), this one
// has 13".
std::optional<DescriptionError> checkFieldListName(std::string_view name) {
  if (name.size() > maxFieldListNameLength) {
    return DescriptionError{"fieldListName",
                            formatText(listNameTooLong, std::size_t{maxFieldListNameLength}, name.size())};
  }
  if (!isPlainFileName(name)) return fieldListNameNotPlain();
  if (!game_names::isFieldListName(name)) return fieldListNameWithoutLst();
  return std::nullopt;
}

std::string textLengthLimit(std::uint64_t length, const std::string& what) {
  return formatText(textTooLong, std::size_t{fmt::maxTextLength}, what.c_str(),
                    static_cast<unsigned long long>(length));
}

// One step of reading a description: a refusal is kept, and the reading goes on with the next
// field, so that every problem of the description is named at once.
template <typename Step>
void attempt(std::vector<DescriptionError>& problems, const Step& step) {
  // Only DescriptionError is caught; anything else, such as a lack of memory, ends the whole
  // reading. Steps may be nested, as in carFromDescription. Whatever a step stored before its
  // refusal stays stored, so a result may be used only if the problem list did not grow.
  try {
    step();
  } catch (const DescriptionError& e) {
    problems.push_back(e);
  }
}

// Every problem of one car; its values as far as they could be read.
fmt::MandatedSet carFromDescription(const Json& car, std::size_t index, std::vector<DescriptionError>& problems) {
  std::string at = std::string(carsField) + "[" + std::to_string(index) + "]";
  // Starts as zeros, and a refused value leaves its zero in place. The set is returned all the
  // same; eventFromDescription discards the event when a problem was added.
  fmt::MandatedSet set{};
  if (!car.is_object()) {
    problems.push_back({at, formatText(carNotObject, shown(car).c_str())});
    return set;
  }
  for (const auto& [key, value] : car.items()) {
    if (key == setupValuesField) continue;
    std::string unknown = at;
    unknown += '.';
    unknown += key;
    problems.push_back({unknown, std::string(notAField)});
  }
  std::string field = at + "." + setupValuesField;
  attempt(problems, [&] {
    const Json& values = required(car, setupValuesField, std::string(eightValues), field);
    // The count must match exactly: with seven values the last would stay a zero that nobody
    // wrote, and a ninth would have no place.
    if (!values.is_array() || values.size() != set.size()) {
      std::string had =
          values.is_array() ? formatText(listHas, values.size()) : formatText(notOf, shown(values).c_str());
      refuse(field, formatText(exactlyValues, set.size(), had.c_str()));
    }
    for (std::size_t k = 0; k < set.size(); ++k) {
      // A step of its own for each value: if the third car has 70000 in its last place,
      // "cars[2].setupValues[7]: a whole number 0..65535, not 70000" is added and the other seven
      // are still read.
      attempt(problems, [&] {
        set[k] = static_cast<std::uint16_t>(
            wholeNumber(values[k], field + "[" + std::to_string(k) + "]", std::numeric_limits<std::uint16_t>::max()));
      });
    }
  });
  return set;
}

std::vector<std::uint8_t> trackTextFromDescription(const Json& description, const std::string& baseDir) {
  bool hasPath = description.contains("trackText");
  bool hasInline = description.contains("trackTextInline");
  // After these two tests exactly one of the fields is present. The operator[] calls below depend
  // on that, because on a const object the library leaves the lookup of a missing key undefined.
  if (hasPath && hasInline) refuse("trackTextInline", std::string(bothTexts));
  if (!hasPath && !hasInline) {
    refuse("trackText", std::string(noTrackText));
  }
  if (hasInline) {
    std::string text = bytesOf(description["trackTextInline"], "trackTextInline");
    // Measured after the conversion to bytes: é takes two bytes in the JSON's UTF-8 but counts as
    // one here.
    if (text.size() > fmt::maxTextLength)
      refuse("trackTextInline", textLengthLimit(text.size(), std::string(thisText)));
    return {text.begin(), text.end()};
  }
  // Comes back empty when trackText is no text or an empty one; the refusal then shows the value
  // as the description has it.
  auto path = trackTextFileOf(description, baseDir);
  if (!path) refuse("trackText", formatText(fileNameNotThis, shown(description["trackText"]).c_str()));
  // The limit goes along with the read, and a longer file comes back as tooLong with its length.
  // That outcome is worded as a limit of the field, the other failures by the reader's own reason.
  auto read = whole_files::readFile(*path, fmt::maxTextLength);
  if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    refuse("trackText", textLengthLimit(read.length, formatText("'%s'", path->c_str())));
  }
  if (read.outcome != whole_files::FileRead::Outcome::read) {
    refuse("trackText", formatText(fileUnreadable, path->c_str(), read.reason.c_str()));
  }
  return std::move(read.bytes);
}

// A first pass over a description's text that builds nothing: it knows where each value stands
// ("cars[2].setupValues[7]"), so that what the JSON library cannot hold or the tool cannot
// word is refused by its field before the JSON is built.
constexpr Message keyNamedTwice{"named twice in one object: a second value would silently replace the first"};

// The library calls one method per JSON token, and a method that returns false ends the pass.
// levels_ mirrors the objects and lists now open, which is enough to name the current field. A
// pass that ends early with no refusal has met a syntax error, which parseDescription leaves to
// the second parse.
class DescriptionShape final : public nlohmann::json_sax<Json> {
 public:
  // Set at most once, because each place that sets it also returns false.
  std::optional<DescriptionError> refusal;

  bool null() override { return value(); }
  bool boolean(bool /*unused*/) override { return value(); }
  bool number_integer(number_integer_t /*unused*/) override { return value(); }
  bool number_unsigned(number_unsigned_t /*unused*/) override { return value(); }
  bool number_float(number_float_t /*unused*/, const string_t& /*unused*/) override { return value(); }
  bool string(string_t& /*unused*/) override { return value(); }
  bool binary(binary_t& /*unused*/) override { return value(); }
  bool start_object(std::size_t /*unused*/) override { return open(false); }
  bool start_array(std::size_t /*unused*/) override { return open(true); }
  bool key(string_t& name) override {
    // A key arrives only after start_object has pushed its level, so back() exists. The name is
    // stored before the test for a repeat because where() reads it from there: a second windSpeed
    // is refused as "windSpeed", not as the field before it.
    Level& level = levels_.back();
    level.key = name;
    // The JSON library keeps the last of two values under one name: a Race Director who wrote
    // "racePercent" twice must see which one he meant, not have one dropped.
    if (!level.keys.insert(name).second) {
      refusal = DescriptionError{where(true), std::string(keyNamedTwice.view())};
      return false;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t /*unused*/, const std::string& token, const Json::exception& fault) override {
    // A number beyond a double; any other fault is the text's own, worded by the parser.
    constexpr int numberOverflow = 406;
    // The number never reached number_float, so a list around it has not counted it yet;
    // where(true) names the place it would have taken.
    if (fault.id == numberOverflow) refusal = DescriptionError{where(true), formatText(numberTooLarge, token.c_str())};
    return false;
  }

 private:
  struct Level {
    bool isArray = false;
    std::string key;             // in an object: the field being read
    std::size_t count = 0;       // in a list: the values begun so far
    std::set<std::string> keys;  // in an object: the fields read so far
  };
  // Outermost first; its size is the present depth. open pushes and close pops, so the last entry
  // is the object or list being read.
  std::vector<Level> levels_;

  void begin() {
    // Plain and nested values alike pass here once, before anything inside them is read, so the
    // value begun last in a list has the index count - 1. In an object the key tells the place and
    // nothing is counted.
    if (!levels_.empty() && levels_.back().isArray) ++levels_.back().count;
  }
  bool value() {
    begin();
    return true;
  }
  bool open(bool isArray) {
    begin();
    // Tested before the push: maxDescriptionDepth levels may be open, and one more is refused.
    // begin() has already counted the refused value, hence where(false).
    if (levels_.size() >= maxDescriptionDepth) {
      refusal = DescriptionError{where(false), formatText(nestedTooDeep, std::size_t{maxDescriptionDepth})};
      return false;
    }
    levels_.push_back({isArray, {}, 0, {}});
    return true;
  }
  bool close() {
    levels_.pop_back();
    return true;
  }
  // The field of the value begun last, or (pending) of the one about to begin.
  std::string where(bool pending) const {
    std::string field;
    // Adds one piece per open level: the key "cars", a list with three values begun and the key
    // "setupValues" give "cars", "[2]" and ".setupValues".
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      const Level& level = levels_[i];
      if (level.isArray) {
        bool last = i + 1 == levels_.size();
        // Only in the innermost list can the value still be about to begin; in the outer ones, the
        // value that contains it has begun. With a count of 7, a pending value is [7] and one
        // already begun is [6].
        std::size_t index = pending && last ? level.count : level.count - 1;
        field += (i == 0 ? "(description)[" : "[") + std::to_string(index) + "]";
      } else {
        field += (i == 0 ? "" : ".") + level.key;
      }
    }
    // Empty when the top-level value itself is at fault, as with a text that is just 1e400: no
    // level is open then.
    return field.empty() ? "(description)" : field;
  }
};

}  // namespace

Json parseDescription(std::string_view text) {
  DescriptionShape shape;
  // The result is not needed: where the pass fails without a refusal the text is malformed, and
  // Json::parse below throws the library's own error for it. The pass has to come first, since a
  // repeated name can no longer be seen once the JSON is built.
  Json::sax_parse(text.begin(), text.end(), &shape);
  if (shape.refusal) throw *shape.refusal;
  return Json::parse(text.begin(), text.end());
}

std::optional<std::string> trackTextFileOf(const Json& description, const std::string& baseDir) {
  // A non-object, a missing field, a value that is no text and an empty text all give nothing, so
  // this can be asked of a description that has not been checked yet.
  if (!description.is_object()) return std::nullopt;
  auto it = description.find("trackText");
  if (it == description.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  // The path is the Race Director's own file name: taken as the JSON has it (UTF-8).
  return host_paths::joined(baseDir, it->get<std::string>());
}

std::optional<fmt::EventConfig> eventFromDescription(const Json& description, const std::string& baseDir,
                                                     std::vector<DescriptionError>& problems) {
  // The caller's list may already hold problems; only growth beyond this size makes this
  // description fail.
  std::size_t before = problems.size();
  if (!description.is_object()) {
    problems.push_back({"(description)", formatText(objectNotThis, shown(description).c_str())});
    return std::nullopt;
  }
  std::vector<std::string_view> known{"trackName", "trackText", "trackTextInline", "fieldListName", carsField};
  for (const auto& s : settingFields) known.emplace_back(s.name);
  for (const auto& [key, value] : description.items()) {
    // A misspelt name is usually reported twice, from both sides: "windSped" is not a field, and
    // windSpeed is missing.
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      problems.push_back({key, std::string(notAField)});
    }
  }

  fmt::EventConfig event;
  attempt(problems, [&] {
    event.trackName = bytesOf(required(description, "trackName", std::string(theTrackName)), "trackName");
    if (auto problem = checkTrackName(event.trackName)) throw *problem;
  });
  attempt(problems, [&] { event.trackText = trackTextFromDescription(description, baseDir); });
  attempt(problems, [&] {
    std::string listName = bytesOf(required(description, "fieldListName", std::string(theFieldList)), "fieldListName");
    if (auto problem = checkFieldListName(listName)) throw *problem;
    event.raceSettings.setFieldListName(listName);
  });
  for (const auto& s : settingFields) {
    attempt(problems, [&] {
      std::uint32_t v = wholeNumber(required(description, s.name, wholeNumberLimit(s.max)), s.name, s.max);
      // windDirection is a single byte with a setter of its own; its limit of 255 makes the cast
      // lossless.
      if (s.offset == RaceSettings::windDirectionAt) {
        event.raceSettings.setWindDirection(static_cast<std::uint8_t>(v));
      } else {
        event.raceSettings.setU32At(s.offset, v);
      }
    });
  }
  attempt(problems, [&] {
    const Json& cars = required(description, carsField, std::string(oneEntryPerCar));
    if (!cars.is_array()) refuse(carsField, formatText(carsNotThis, shown(cars).c_str()));
    // Checked before any car is read, so an overlong list gives one problem and not one for each
    // faulty car, and the count is sure to fit the 16 bits of carCount.
    if (cars.size() > static_cast<std::size_t>(fmt::maxCarCount)) {
      refuse(carsField, formatText(tooManyCars, int{fmt::maxCarCount}, cars.size()));
    }
    // carFromDescription adds to problems itself and does not throw a refusal, so a faulty car
    // does not stop the next one, and mandated gets one set per entry.
    for (std::size_t i = 0; i < cars.size(); ++i) event.mandated.push_back(carFromDescription(cars[i], i, problems));
    event.carCount = static_cast<std::int16_t>(event.mandated.size());
  });
  // Has to come before checkEventLimits: a refused field has left its default in event, and the
  // limit check could report that as a further problem.
  if (problems.size() > before) return std::nullopt;
  if (auto problem = checkEventLimits(event)) {
    problems.push_back(*problem);
    return std::nullopt;
  }
  return event;
}

fmt::EventConfig eventFromDescription(const Json& description, const std::string& baseDir) {
  std::vector<DescriptionError> problems;
  auto event = eventFromDescription(description, baseDir, problems);
  // front() exists, because the list began empty and the overload above returns nothing only after
  // adding a problem.
  if (!event) throw problems.front();
  return std::move(*event);
}

std::optional<DescriptionError> limitProblem(fmt::Limit broken, const fmt::EventParts& parts) {
  // Lengths and counts are taken from the header, because the name and the text behind it may not
  // have been read when a limit breaks.
  const fmt::Header& h = parts.header;
  switch (broken) {
    case fmt::Limit::carCount:
      return DescriptionError{carsField, formatText(fileNamesTooMany, int{fmt::maxCarCount}, int{h.carCount})};
    case fmt::Limit::trackNameLength:
      return DescriptionError{"trackName", formatText(trackNameLength, std::size_t{fmt::maxTrackNameLength},
                                                      std::size_t{h.trackNameLength})};
    case fmt::Limit::trackNamePlain:
      // If parts has no name, an empty one is judged, which gives the length refusal with 0
      // characters.
      return checkTrackName(parts.trackName.value_or(std::string_view()));
    case fmt::Limit::textLength:
      return DescriptionError{"trackText", textLengthLimit(h.textLength, std::string(thisText))};
    case fmt::Limit::shorterThanHeader:
      return std::nullopt;  // worded by the reader: the file is damaged
    case fmt::Limit::fieldListNameEnd:
      return DescriptionError{"fieldListName", formatText(listNameWithoutEnd, std::size_t{maxFieldListNameLength},
                                                          std::size_t{RaceSettings::fieldListNameWidth})};
    case fmt::Limit::fieldListNameLst:
      return fieldListNameWithoutLst();
    case fmt::Limit::fieldListNamePlain:
      return fieldListNameNotPlain();
  }
  // Reached only by a limit that has no case above; it then goes without a wording.
  return std::nullopt;
}

std::optional<DescriptionError> checkEventLimits(const fmt::EventConfig& event) {
  // The number of sets follows from the car count in this format, so the two must agree before the
  // format's own limits are asked.
  if (event.mandated.size() != fmt::usedCars(event.carCount)) {
    return DescriptionError{carsField, formatText(setsPerCar, int{event.carCount}, event.mandated.size())};
  }
  auto broken = fmt::firstBrokenLimit(event);
  if (!broken) return std::nullopt;
  // Lengths beyond what the header can hold stay beyond the limit.
  fmt::EventParts parts;
  // Capped because a plain cast would wrap: a track name of 260 bytes would become 4 in the
  // one-byte length and look allowed, while the cap gives 255, still above the 14 permitted.
  parts.header = fmt::Header{static_cast<std::uint32_t>(std::min<std::size_t>(
                                 event.trackText.size(), std::numeric_limits<std::uint32_t>::max())),
                             event.carCount,
                             static_cast<std::uint8_t>(std::min<std::size_t>(
                                 event.trackName.size(), std::numeric_limits<std::uint8_t>::max()))};
  parts.trackName = event.trackName;
  parts.raceSettings = &event.raceSettings;
  // Worded from the name itself, as the capped header would report 255 characters for a name of
  // 260.
  if (*broken == fmt::Limit::trackNameLength) return checkTrackName(event.trackName);
  return limitProblem(*broken, parts);
}

std::optional<DescriptionError> firstBrokenLimitOfCut(ByteSpan bytes) {
  fmt::SpanSource source(bytes);
  fmt::EventReader reader(source);
  fmt::EventParts parts;
  // The size actually present, to be held against the lengths that the header announces.
  parts.length = bytes.size();
  auto header = reader.header();
  if (!header) return std::nullopt;
  parts.header = *header;
  // The first round knows the header and the file's length only. The name is read and the check
  // repeated only when that round finds nothing, which keeps the refusals in file order.
  auto broken = fmt::firstBrokenLimit(parts);
  if (!broken) {
    auto trackName = reader.trackName(*header);
    if (!trackName) return std::nullopt;
    parts.trackName = *trackName;
    broken = fmt::firstBrokenLimit(parts);
  }
  return broken ? limitProblem(*broken, parts) : std::nullopt;
}

Json descriptionOfEvent(const fmt::EventConfig& event, const std::optional<std::string>& trackTextPath) {
  // ordered_json keeps its members in the order of assignment, so the order of the statements
  // below is the order in the written description.
  Json d;
  d["trackName"] = utf8FromLatin1(event.trackName);
  // Only one of the two fields is written, since trackTextFromDescription refuses a description
  // with both. The path goes in without a Latin-1 conversion, matching trackTextFileOf, which
  // takes it as it stands.
  if (trackTextPath) {
    d["trackText"] = *trackTextPath;
  } else {
    d["trackTextInline"] = utf8FromLatin1(textOf(event.trackText));
  }
  d["fieldListName"] = utf8FromLatin1(event.raceSettings.fieldListName());
  for (const auto& s : settingFields) {
    d[s.name] = s.offset == RaceSettings::windDirectionAt ? event.raceSettings.windDirection()
                                                          : event.raceSettings.u32At(s.offset);
  }
  Json cars = Json::array();
  for (const auto& set : event.mandated) {
    Json values = Json::array();
    for (auto v : set) values.push_back(v);
    // The doubled braces matter: the library turns a list of pairs that each start with a text
    // into an object, here with the one member setupValues.
    cars.push_back(Json{{setupValuesField, values}});
  }
  d[carsField] = cars;
  return d;
}

}  // namespace gridlog::rd
