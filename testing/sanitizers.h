// Whether this test binary runs under AddressSanitizer: its allocator aborts on a request too
// big to be met instead of failing it, so the tests of "not enough memory" cannot run there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define GRIDLOG_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDLOG_UNDER_ASAN 1
#endif
#endif
