#pragma once
// g++ 12 optimising reports a false overlap (-Wrestrict) inside std::string's
// copy where a literal is joined to a string; these two bracket the statements
// where it fires, and nothing else.
#if defined(__GNUC__) && !defined(__clang__)
#define VAXEL_FALSE_RESTRICT_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VAXEL_FALSE_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define VAXEL_FALSE_RESTRICT_BEGIN
#define VAXEL_FALSE_RESTRICT_END
#endif
