// ChangeLedger: what the run has changed in the game directory so far, so that every way out
// puts back exactly that.
#pragma once

#include <array>
#include <string>

namespace gridlog {

constexpr int maxCars = 40;

// A game file that the run replaced with the event's copy: the exact host paths involved, so
// that the restore puts back the very files the run touched. A file that comes back from its
// backup gets the host name it had before the run (OVAL.TXT, not the lower-cased name that a
// DOS restore would build), and a directory that holds names differing only in case cannot
// send the restore to the wrong file.
struct ReplacedFile {
  bool changed = false;
  std::string originalHostName;  // empty when the file did not exist before the run
  std::string backupHostName;    // the backup that holds the original (empty: none was kept)
  std::string copyHostName;      // the event's copy as created (empty: not created)
};

// What the run has changed in the game directory so far, so that every way out puts back
// exactly that. The restore clears each entry as it puts the file back.
struct ChangeLedger {
  ReplacedFile trackText;
  ReplacedFile raceCfg;
  // Car i's setup values were read and the mandated ones written over them.
  std::array<bool, maxCars> carPrepared{};
};

}  // namespace gridlog
