/*
 * Prints JSON with indentation by walking the value recursively, and leaves the text of keys,
 * scalars and empty containers to the library's own dump.
 */
#include "rd/json_text.h"

#include <algorithm>

namespace gridlog::rd {
namespace {

// The caller has already written what stands before the value, so indent applies only to the lines
// that follow it.
void writeReadable(std::string& out, const Json& json, int indent) {
  std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  std::string closePad(static_cast<std::size_t>(indent), ' ');
  if (json.is_object() && !json.empty()) {
    out += "{\n";
    std::size_t i = 0;
    for (const auto& [key, value] : json.items()) {
      out += pad + scalarText(Json(key)) + ": ";
      writeReadable(out, value, indent + 2);
      out += ++i < json.size() ? ",\n" : "\n";
    }
    out += closePad + "}";
  } else if (json.is_array() && !json.empty()) {
    // One nested object or array is enough to put each element on its own line.
    bool flat = std::all_of(json.begin(), json.end(), [](const Json& v) { return v.is_primitive(); });
    out += flat ? "[" : "[\n";
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (!flat) out += pad;
      writeReadable(out, json[i], indent + 2);
      if (i + 1 < json.size()) out += flat ? ", " : ",\n";
    }
    out += flat ? "]" : "\n" + closePad + "]";
  } else {
    out += scalarText(json);
  }
}

}  // namespace

// The replace handler matters: by default dump throws on invalid UTF-8.
std::string scalarText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string readableJson(const Json& json) {
  std::string out;
  writeReadable(out, json, 0);
  return out + "\n";
}

}  // namespace gridlog::rd
