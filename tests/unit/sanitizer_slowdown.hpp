#pragma once

// Sanitizer builds run instrumented code several times slower: limits that
// check promptness stretch by this factor there and stay as they are elsewhere.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
