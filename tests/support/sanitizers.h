// Which sanitizer the tests are built with, for the few tests whose limits a sanitizer's own needs
// would break (the address space it reserves, the time it takes).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
constexpr bool AddressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool AddressSanitized = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool ThreadSanitized = true;
#elif defined(__has_feature)
constexpr bool ThreadSanitized = __has_feature(thread_sanitizer);
#else
constexpr bool ThreadSanitized = false;
#endif
