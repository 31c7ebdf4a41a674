// gridlog-rd's command line: the Race Directors' half of a league's workflow, wired to one
// file per command (event_commands, package_commands, season_command).
//
//   gridlog-rd event make EVENT.json -o cfg.dat       an event config file from a description
//   gridlog-rd event show cfg.dat [--briefing] [--track-text-out FILE] [-o EVENT.json]
//   gridlog-rd journal show gridlog.jnl               every record of a journal (or gridlog.lost)
//   gridlog-rd package show FILE.res... [--cfg-length N] [--json] [--extract DIR] [--event cfg.dat]
//   gridlog-rd season show season.json [DIR] [--csv FILE] [--json FILE] [--html FILE]
//
// The whole program runs in-process here (tests call it as the shell would), with its output
// and error streams given. Exit status: `event` gives 0, or 2 for a refused description or
// file; `package show` gives 0 when every package is well-formed and clean, 1 when any car
// check is flagged or any package differs from its event, 2 when any is malformed or its
// split ambiguous. A command line that cannot be understood gives 2 as well.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace gridlog::rd {

// Runs gridlog-rd with these arguments (the program's name not included).
int runRd(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace gridlog::rd
