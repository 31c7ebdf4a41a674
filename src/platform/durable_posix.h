// What the durable files (durable_posix.cpp) need of the host's own record of processes and
// file systems (durable_linux.cpp: /proc and statfs), with the portable forms beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/durable.h"

namespace gridlog::durable::host {

// Whether the file system that holds `directory` (on `device`) keeps a file's inode number
// for as long as the file exists: not FAT, exFAT or a FUSE file system, nor a CIFS share
// mounted without "serverino" (durable_linux.cpp). No portable form: POSIX names no file
// system types.
bool keepsInodes(const std::string& directory, std::uint64_t device);

// A process asked about by its id alone (durable_posix.cpp): its stamp has startTimeUnknown,
// and any process of that id lives, a zombie too. A game that an earlier run started is then
// taken to run on while its id is taken: never an undo under a running game.
std::optional<ProcessStamp> processStampPortably(std::uint32_t pid);
bool processLivesPortably(std::uint32_t pid);

}  // namespace gridlog::durable::host
