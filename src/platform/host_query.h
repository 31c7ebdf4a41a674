// HostQuery: the DOS multiplex service that tells whether Windows is running.
//
// The tool refuses to run inside Windows. The query is kept in its DOS form (AX in, AX and BX
// out) so that the refusal can be driven by a test double; a POSIX host has no Windows and
// answers as plain DOS does, leaving AX as it was.
#pragma once

#include <cstdint>

namespace gridlog {

struct MultiplexRegisters {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
};

class HostQuery {
 public:
  virtual ~HostQuery() = default;
  // Interrupt 2Fh with the given AX (only AX is set for the call).
  virtual MultiplexRegisters multiplex(std::uint16_t ax) = 0;
};

class PosixHostQuery final : public HostQuery {
 public:
  MultiplexRegisters multiplex(std::uint16_t ax) override { return {ax, 0}; }
};

}  // namespace gridlog
