#pragma once

namespace veldrin::test {

// Whether this test binary runs under AddressSanitizer or ThreadSanitizer:
// their shadow memory counts in a process's resident set and reserves
// address space, so memory bounds mean something only without them. gcc says
// so with __SANITIZE_*__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace veldrin::test
