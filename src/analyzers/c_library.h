// What the analyzers know of the C library, in one place: the classes of
// known functions, the calls that cost linear time inside a loop, and the
// functions the anti-pattern rules look for.
#ifndef VARNEL_ANALYZERS_C_LIBRARY_H
#define VARNEL_ANALYZERS_C_LIBRARY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace varnel::c_library {

// Known classes of whole calls, by name.
inline constexpr std::array<std::string_view, 2> kNLogN = {"heapsort", "mergesort"};
inline constexpr std::string_view kLogN = "bsearch";
inline constexpr std::array<std::string_view, 30> kLinear = {
    "strlen", "strcpy", "strncpy", "strcmp",  "strncmp", "strcat",   "strncat", "memcpy", "memmove", "memset",
    "memchr", "strdup", "strndup", "strchr",  "strrchr", "index",    "rindex",  "calloc", "fgets",   "fread",
    "fwrite", "gets",   "printf",  "fprintf", "sprintf", "snprintf", "puts",    "atoi",   "atof",    "atol"};
inline constexpr std::array<std::string_view, 20> kConstant = {
    "sizeof",  "abs",     "labs",    "llabs",   "fabs",    "sqrt",    "cbrt",    "isalnum",  "isalpha", "iscntrl",
    "isdigit", "isgraph", "islower", "isprint", "ispunct", "isspace", "isupper", "isxdigit", "tolower", "toupper"};

// Calls that count as linear work inside a loop body ("strcat" is not one).
inline constexpr std::array<std::string_view, 18> kLinearInLoop = {
    "strlen", "strcpy",  "strcmp", "strncpy", "strncat", "memcpy",  "memset",  "memmove", "memcmp",
    "strchr", "strrchr", "strstr", "strspn",  "strcspn", "strpbrk", "strncmp", "strcoll", "strxfrm"};

// The functions the anti-pattern rules name.
inline constexpr const char *kConcatenate = "strcat";
inline constexpr const char *kReallocate = "realloc";
inline constexpr const char *kLength = "strlen";
inline constexpr const char *kUnboundedRead = "gets";

}  // namespace varnel::c_library

#endif
