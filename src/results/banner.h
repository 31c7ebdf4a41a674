// The banner: the screen cleared and the title written, at the start, before the manual
// entry, before the race number and at the start of the briefing.
#pragma once

#include "platform/console.h"
#include "util/message.h"

namespace gridlog {

inline constexpr Message titleLine{"GRIDLOG results 1.0 (98-09-10)"};

// Clears the screen and writes the title, credits and dedication lines and one empty line;
// the cursor then stands at column 1 of row 5.
void showBanner(Console& console);

}  // namespace gridlog
