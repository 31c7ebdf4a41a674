/*
 * Turns typed lines and single keys into checked values in the session state. A refused answer is
 * asked for again, except that a missing event config file ends the run. Reads go through two
 * helpers that throw RunEnd when the input runs out, so no loop can spin on a closed input;
 * runSession catches it and undoes the run. Yes/no answers travel through the shared `answerKey`,
 * which each new yes/no question overwrites, so a caller must test it before asking the next.
 */
#include "driver/prompts.h"

#include "platform/files.h"
#include "util/format_text.h"
#include "util/number_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message exePrompt{"\nPlease enter your Nascar2 exe filename e.g. nascar2.exe: "};
constexpr Message runParametersPrompt{"Input parameters e.g. -h -f, (Enter when none): "};
constexpr Message exeRefusal{"'%s' was not found or is not exe, press any key and correct it"};
constexpr Message initialsPrompt{"Please input your initials: "};
constexpr Message tracksPrompt{"Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): "};
constexpr Message carsPrompt{"Please input CARS directory (ie. CARS, ZEPHAC etc.): "};
constexpr Message cfgPrompt{"Please input CFG file name (ie. race.cfg, ZEPHA.cfg): "};
constexpr Message raceNumberPrompt{"Please input Race number: "};
constexpr const char* defaultEventConfig = "cfg.dat";
constexpr Message eventConfigPrompt{
    "\n\nI can't found 'cfg.dat' in the current directory\nPlease input the config filename\n"
    " ie. '01pocono' (do not add '.dat' extension !): "};
constexpr Message eventConfigMissing{"Sorry, '%s' config file was not found in current directory\n"};
constexpr Message eventConfigMissingAdvice{"Please check the filenames and run the util again\n"};
constexpr Message initialsRefusal{"'%s' cannot stand in a file name: please type three other characters"};
constexpr Message divisionPrompt{
    "Which division you'll race this event ?\n Select key (G-Grand National, L-Late Models): "};
constexpr Message sessionPrompt{"Gather results for what session ? (q-Qual, r-Race): "};

// Rows are reused: row 7 holds the run parameters and later the initials, so it must be cleared
// between them. exePrompt opens with a line break, so after the move to row 5 its text stands one
// row lower.
constexpr int exePromptRow = 5;
constexpr int runParametersRow = 7;
constexpr int lastExeRow = 8;
constexpr int initialsRow = 7;
constexpr int initialsRefusalRow = 8;
constexpr int tracksRow = 9;
constexpr int carsRow = 11;
constexpr int cfgRow = 13;
constexpr int raceNumberRow = 5;
constexpr int divisionRow = 12;
constexpr int sessionRow = 16;
constexpr std::size_t initialsLength = 3;
constexpr int refusedInitialsPause_s = 3;

// Initials that cannot stand in a file name, as the refusal shows them: a control character as
// "\x" and two hex digits. "?" would look like a character the initials may hold; a backslash
// may not, so what is shown so can never be taken for three accepted characters.
std::string shownInitials(std::string_view initials) {
  constexpr const char* hexDigits = "0123456789abcdef";
  std::string shown;
  for (char c : initials) {
    // Where char is signed, a byte such as 0xE9 would be negative: it would count as below 0x20
    // and index in front of hexDigits.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      shown += "\\x";
      // High digit first: 0x1B gives 1 and then 11, shown as \x1b.
      shown += hexDigits[u >> 4];
      shown += hexDigits[u & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Asks on `row` until the typed line fits `field`; a longer line is never cut into a
// different value.
template <std::size_t N>
void askFittingLine(Console& console, int row, Message prompt, FixedText<N>& field) {
  for (;;) {
    console.clearRow(row);
    console.write(prompt);
    std::string line = readLineOrEnd(console);
    if (FixedText<N>::fits(line)) {
      field = line;
      return;
    }
  }
}

bool acceptedExecutable(std::string_view name) {
  // The dialogue belongs to no phase: each lookup lists afresh.
  files::KeptListings afresh;
  // The search for "exe" is case-sensitive and matches anywhere in the name, so the caller lowers
  // the name first. The size test leads, so a name that is too long is never looked up.
  return FixedText<15>::fits(name) && name.find("exe") != std::string_view::npos && files::exists(name, afresh);
}

}  // namespace

std::string readLineOrEnd(Console& console) {
  auto line = console.readLine();
  if (!line) throw RunEnd::inputEnded();
  return *line;
}

int readKeyOrEnd(Console& console) {
  auto key = console.readKey();
  if (!key) throw RunEnd::inputEnded();
  return *key;
}

void askYesNo(Host& host, SessionState& state, std::string_view question) {
  host.console.write(question);
  for (;;) {
    int key = readKeyOrEnd(host.console);
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') {
      // The key is stored in the case typed, which is why answeredYes tests both. Other keys are
      // dropped without repeating the question.
      state.answerKey = static_cast<char>(key);
      return;
    }
  }
}

bool answeredYes(const SessionState& state) { return state.answerKey == 'y' || state.answerKey == 'Y'; }

// Fills the parameters in screen order. Each field is written as soon as its answer passes, so an
// end of the input midway leaves the earlier ones already changed.
void enterParameters(Host& host, SessionState& state) {
  Console& console = host.console;
  auto& p = state.parameters;
  for (;;) {
    for (int row = exePromptRow; row <= lastExeRow; ++row) console.clearRow(row);
    std::string exe;
    // Below 2 means that no executable was given on the command line; otherwise that argument is
    // tried first, without a question.
    if (state.argCount < 2) {
      console.moveTo(exePromptRow, 1);
      console.write(exePrompt);
      exe = readLineOrEnd(console);
      console.write(runParametersPrompt);
      for (;;) {
        std::string line = readLineOrEnd(console);
        // A line too long for the field is asked for again rather than cut; the executable typed
        // before it is kept.
        if (FixedText<20>::fits(line)) {
          p.runParameters = line;
          break;
        }
        console.clearRow(runParametersRow);
        console.write(runParametersPrompt);
      }
    } else {
      exe = state.arguments.size() > 1 ? state.arguments[1] : std::string();
    }
    exe = lowerAscii(exe);
    if (acceptedExecutable(exe)) {
      p.exeName = exe;
      break;
    }
    console.write(formatText(exeRefusal, exe.c_str()));
    readKeyOrEnd(console);
    // From here on the name is typed: a refused argument would otherwise be tried again on every
    // round. Started with foo.com as its only argument, argCount goes from 2 to 1 and the next
    // round shows the prompt.
    state.argCount = 1;
  }

  bool refusalShown = false;
  for (;;) {
    console.clearRow(initialsRow);
    console.write(initialsPrompt);
    std::string line = readLineOrEnd(console);
    // The refusal stands while the driver types the next attempt.
    if (refusalShown) console.clearRow(initialsRefusalRow);
    refusalShown = false;
    // The length must be tested here, because initialsCanStandInName looks at the first three
    // characters only and accepts fewer: "abcd" or an empty line would pass it. A wrong length is
    // asked again without a message.
    if (line.size() != initialsLength) continue;
    if (initialsCanStandInName(line)) {
      state.workPath = line;
      p.initials = line;
      break;
    }
    console.clearRow(initialsRefusalRow);
    console.write(formatText(initialsRefusal, shownInitials(line).c_str()));
    refusalShown = true;
  }
  askFittingLine(console, tracksRow, tracksPrompt, p.tracksDir);
  askFittingLine(console, carsRow, carsPrompt, p.carsDir);
  askFittingLine(console, cfgRow, cfgPrompt, p.cfgName);
}

// runSession calls this after either way of entry and before the save, so the file gets the
// initials in lower case.
void lowerInitials(SessionState& state) { state.parameters.initials.lowerInPlace(); }

bool initialsCanStandInName(std::string_view initials) {
  // Empty initials pass, as the loop finds nothing to refuse; "a:b" fails on its second character.
  for (char c : initials.substr(0, initialsLength)) {
    auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool refuseInitialsFromFile(Host& host, SessionState& state) {
  if (initialsCanStandInName(state.parameters.initials.view())) return false;
  host.console.write("\n");
  host.console.write(formatText(initialsRefusal, shownInitials(state.parameters.initials.view()).c_str()));
  host.console.write("\n");
  // The manual entry clears the screen next: give the driver the time to read why.
  host.sleeper.sleep(refusedInitialsPause_s);
  // Replaces the 'y' that accepted the file, so that the caller goes on to the manual entry.
  state.answerKey = 'n';
  return true;
}

void askRaceNumber(Host& host, SessionState& state) {
  for (;;) {
    host.console.clearRow(raceNumberRow);
    host.console.write(raceNumberPrompt);
    std::string line = readLineOrEnd(host.console);
    if (!decltype(state.workPath)::fits(line)) continue;
    // workPath takes the line even when the number is then refused; raceNumber and its text wait
    // for a value in range.
    state.workPath = line;
    std::int16_t number = low16(textToLong32(line));
    if (number >= 1 && number <= 32) {
      state.raceNumber = number;
      // Padded to two digits: 7 becomes "07", 12 stays "12".
      state.raceNumberText = formatText("%02d", static_cast<int>(number));
      return;
    }
  }
}

void chooseEventConfig(Host& host, SessionState& state) {
  // cfg.dat wins without a question; a name is asked for only when it is missing.
  if (files::KeptListings afresh; files::exists(defaultEventConfig, afresh)) {
    state.eventConfigName = defaultEventConfig;
    return;
  }
  host.console.write(eventConfigPrompt);
  // The extension is added whatever was typed: "01Pocono" becomes "01pocono.dat", while
  // "01pocono.dat" becomes "01pocono.dat.dat".
  std::string name = lowerAscii(readLineOrEnd(host.console) + ".dat");
  // A name that does not fit is not found: a cut could open a different file.
  files::KeptListings afresh;
  if (decltype(state.eventConfigName)::fits(name) && files::exists(name, afresh)) {
    state.eventConfigName = name;
    return;
  }
  host.console.write(formatText(eventConfigMissing, name.c_str()));
  host.console.write(eventConfigMissingAdvice);
  // There is one attempt only: the throw leaves runSession's sequence before prepareEvent is
  // reached.
  throw RunEnd::finishedWith(1);
}

void askDivision(Host& host, SessionState& state) {
  for (;;) {
    host.console.clearRow(divisionRow);
    host.console.write(divisionPrompt);
    int key = readKeyOrEnd(host.console);
    if (key == 'G' || key == 'L' || key == 'g' || key == 'l') {
      // The key keeps its typed case, so 'g' and 'G' are stored as different values and code that
      // reads divisionKey must accept both.
      state.divisionKey = static_cast<std::int16_t>(key);
      return;
    }
  }
}

void askSession(Host& host, SessionState& state) {
  for (;;) {
    host.console.clearRow(sessionRow);
    host.console.write(sessionPrompt);
    int key = readKeyOrEnd(host.console);
    if (key == 'q' || key == 'Q') {
      // Unlike the division, the key is reduced to a number, whichever case was typed: 0 for
      // qualifying, 1 for the race.
      state.sessionKind = 0;
      return;
    }
    if (key == 'r' || key == 'R') {
      state.sessionKind = 1;
      return;
    }
  }
}

}  // namespace gridlog
