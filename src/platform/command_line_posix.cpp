// The arguments on POSIX: argv's bytes are the host's paths' bytes.
#include "platform/command_line.h"

namespace gridlog::command_line {

Arguments programArguments(int argc, char** argv, PathBytes /*bytes*/) {
  Arguments out;
  out.values.assign(argv, argv + argc);
  return out;
}

}  // namespace gridlog::command_line
