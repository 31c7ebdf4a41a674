// How long one second of the tool's waits (the briefing's, the announcement's) lasts. The
// product links real_second.cpp; only the test build gridlog-shortwaits links a shorter one,
// so that the end-to-end runs under the sanitizers take less time. No product build has it.
#pragma once

namespace gridlog {

extern const int waitSecond_ms;

}  // namespace gridlog
