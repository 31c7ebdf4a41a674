// JSON as gridlog-rd prints it for a person: one field per line, a list of numbers (a car's
// eight setup values) on one. A Race Director's own paths may hold any bytes; they never make
// the output fail (a byte that is not UTF-8 shows as U+FFFD).
#pragma once

#include <string>

#include "rd/event_description.h"

namespace gridlog::rd {

// One value as JSON text on one line.
std::string scalarText(const Json& json);
// The whole value, readable, with a line end after it.
std::string readableJson(const Json& json);

}  // namespace gridlog::rd
