#pragma once
// Whether this build runs under a sanitizer, which changes what a test can measure:
// ThreadSanitizer shadows every byte touched, AddressSanitizer keeps freed blocks in
// quarantine and pads every block, and either runs a program several times slower.
// GCC names them with macros, Clang as features.

#if defined(__has_feature)
#define TARVEL_TEST_HAS_FEATURE(name) __has_feature(name)
#else
#define TARVEL_TEST_HAS_FEATURE(name) 0
#endif

namespace tarvel::test {

#if defined(__SANITIZE_THREAD__) || TARVEL_TEST_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

#if defined(__SANITIZE_ADDRESS__) || TARVEL_TEST_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace tarvel::test

#undef TARVEL_TEST_HAS_FEATURE
