// What every gridlog-rd command shares: its name in each message, and the exit status of a
// refusal (a command line, a description or a file that cannot be used).
#pragma once

namespace gridlog::rd {

constexpr const char* program = "gridlog-rd";
constexpr int refused = 2;

}  // namespace gridlog::rd
