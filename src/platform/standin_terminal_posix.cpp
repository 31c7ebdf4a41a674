// The stand-in game's terminal left altered, on POSIX: echo and canonical mode off, as
// `stty -echo -icanon` leaves it.
#include <termios.h>
#include <unistd.h>

#include "platform/whole_files.h"

namespace gridlog::whole_files {

bool leaveTerminalAltered() {
  termios mode{};
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  return ::tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0;
}

}  // namespace gridlog::whole_files
