/*
 * Clears the console and writes three fixed lines, title, credits and dedication, each ended by
 * its own newline, then one more for the empty line.
 */
#include "results/banner.h"

namespace gridlog {
namespace {
constexpr Message creditsLine{"Results gathering for league racing, by the GRIDLOG team"};
constexpr Message dedicationLine{"For every driver who ever saved his results under the right name"};
}  // namespace

void showBanner(Console& console) {
  console.clearScreen();
  console.write(titleLine);
  console.write("\n");
  console.write(creditsLine);
  console.write("\n");
  console.write(dedicationLine);
  console.write("\n\n");
}

}  // namespace gridlog
