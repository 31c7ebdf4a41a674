// Whole-second sleeps that a console event (Ctrl-C, Ctrl-Break, the console's close) cuts short.
#include <windows.h>

#include "platform/signals.h"
#include "platform/signals_win32.h"
#include "platform/sleep.h"

namespace gridlog {

void RealSleeper::sleep(int pause_s) {
  signals::unwindIfPending();
  const ULONGLONG start_ms = ::GetTickCount64();
  const ULONGLONG total_ms = static_cast<ULONGLONG>(pause_s) * static_cast<ULONGLONG>(second_ms_);
  for (;;) {
    ULONGLONG elapsed_ms = ::GetTickCount64() - start_ms;
    if (elapsed_ms >= total_ms) return;
    auto left_ms = static_cast<DWORD>(total_ms - elapsed_ms);
    HANDLE wake = signals::wakeEvent();
    if (wake != nullptr) {
      ::WaitForSingleObject(wake, left_ms);
    } else {
      ::Sleep(left_ms);
    }
    signals::unwindIfPending();
  }
}

}  // namespace gridlog
