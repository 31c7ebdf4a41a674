// HostQuery: the DOS multiplex service that tells whether Windows is running.
//
// The tool refuses to run inside Windows. The query is kept in its DOS form (AX in, AX and BX
// out) so that the refusal can be driven by a test double.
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

// The real host's answer, on POSIX and on Windows alike: as plain DOS answers, leaving AX as it
// was. A POSIX host has no Windows to find; a native Windows program has no DOS multiplex
// interrupt to ask, and the refusal to run inside Windows is for the DOS program under Windows'
// DOS box, which a native program is not.
class PlainDosHostQuery final : public HostQuery {
 public:
  MultiplexRegisters multiplex(std::uint16_t ax) override { return {ax, 0}; }
};

}  // namespace gridlog
