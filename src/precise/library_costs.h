// What a call of a C library function costs, from its arguments: the
// cost model's table.
#ifndef VARNEL_PRECISE_LIBRARY_COSTS_H
#define VARNEL_PRECISE_LIBRARY_COSTS_H

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace varnel::c_library {

// What a library call costs, from its arguments.
enum class CallCost : uint8_t {
    constant,
    linear,       // in the size of argument first
    linear_sum,   // in the sizes of arguments first and second together
    product,      // in the product of the sizes of first and second
    n_log_n,      // n log n in the size of first
    logarithmic,  // log of the size of first
};

struct LibraryCall {
    std::string_view name;
    CallCost cost;
    int8_t first;
    int8_t second;
};

// Sorted by name for lookup. Output, allocation, conversion of numbers and
// character tests take constant time; string and memory functions are
// linear in the argument that bounds them.
inline constexpr LibraryCall kCallCosts[] = {
    {"abort", CallCost::constant, 0, 0},      {"abs", CallCost::constant, 0, 0},
    {"assert", CallCost::constant, 0, 0},     {"atof", CallCost::constant, 0, 0},
    {"atoi", CallCost::constant, 0, 0},       {"atol", CallCost::constant, 0, 0},
    {"bsearch", CallCost::logarithmic, 2, 0}, {"calloc", CallCost::linear, 0, 0},
    {"exit", CallCost::constant, 0, 0},       {"fabs", CallCost::constant, 0, 0},
    {"fclose", CallCost::constant, 0, 0},     {"fgetc", CallCost::constant, 0, 0},
    {"fgets", CallCost::linear, 1, 0},        {"fopen", CallCost::constant, 0, 0},
    {"fprintf", CallCost::constant, 0, 0},    {"fputc", CallCost::constant, 0, 0},
    {"fputs", CallCost::constant, 0, 0},      {"fread", CallCost::linear, 2, 0},
    {"free", CallCost::constant, 0, 0},       {"fscanf", CallCost::constant, 0, 0},
    {"fwrite", CallCost::linear, 2, 0},       {"getc", CallCost::constant, 0, 0},
    {"getchar", CallCost::constant, 0, 0},    {"isalnum", CallCost::constant, 0, 0},
    {"isalpha", CallCost::constant, 0, 0},    {"isdigit", CallCost::constant, 0, 0},
    {"islower", CallCost::constant, 0, 0},    {"isspace", CallCost::constant, 0, 0},
    {"isupper", CallCost::constant, 0, 0},    {"labs", CallCost::constant, 0, 0},
    {"malloc", CallCost::constant, 0, 0},     {"memchr", CallCost::linear, 2, 0},
    {"memcmp", CallCost::linear, 2, 0},       {"memcpy", CallCost::linear, 2, 0},
    {"memmem", CallCost::product, 1, 3},      {"memmove", CallCost::linear, 2, 0},
    {"mempcpy", CallCost::linear, 2, 0},      {"memrchr", CallCost::linear, 2, 0},
    {"memset", CallCost::linear, 2, 0},       {"pow", CallCost::constant, 0, 0},
    {"printf", CallCost::constant, 0, 0},     {"putchar", CallCost::constant, 0, 0},
    {"puts", CallCost::constant, 0, 0},       {"qsort", CallCost::n_log_n, 1, 0},
    {"rand", CallCost::constant, 0, 0},       {"rawmemchr", CallCost::linear, 0, 0},
    {"realloc", CallCost::constant, 0, 0},    {"scanf", CallCost::constant, 0, 0},
    {"snprintf", CallCost::constant, 0, 0},   {"sprintf", CallCost::constant, 0, 0},
    {"sqrt", CallCost::constant, 0, 0},       {"srand", CallCost::constant, 0, 0},
    {"sscanf", CallCost::constant, 0, 0},     {"stpcpy", CallCost::linear, 1, 0},
    {"strcasecmp", CallCost::linear, 0, 0},   {"strcasestr", CallCost::product, 0, 1},
    {"strcat", CallCost::linear_sum, 0, 1},   {"strchr", CallCost::linear, 0, 0},
    {"strchrnul", CallCost::linear, 0, 0},    {"strcmp", CallCost::linear, 0, 0},
    {"strcpy", CallCost::linear, 1, 0},       {"strcspn", CallCost::linear, 0, 0},
    {"strdup", CallCost::linear, 0, 0},       {"strlcat", CallCost::linear_sum, 0, 1},
    {"strlcpy", CallCost::linear, 1, 0},      {"strlen", CallCost::linear, 0, 0},
    {"strncasecmp", CallCost::linear, 2, 0},  {"strncat", CallCost::linear, 2, 0},
    {"strncmp", CallCost::linear, 2, 0},      {"strncpy", CallCost::linear, 2, 0},
    {"strndup", CallCost::linear, 1, 0},      {"strnlen", CallCost::linear, 0, 0},
    {"strpbrk", CallCost::linear, 0, 0},      {"strrchr", CallCost::linear, 0, 0},
    {"strsep", CallCost::linear, 0, 0},       {"strspn", CallCost::linear, 0, 0},
    {"strstr", CallCost::product, 0, 1},      {"strtok", CallCost::linear, 0, 0},
    {"strtok_r", CallCost::linear, 0, 0},     {"strtol", CallCost::constant, 0, 0},
    {"time", CallCost::constant, 0, 0},       {"tolower", CallCost::constant, 0, 0},
    {"toupper", CallCost::constant, 0, 0},    {"wcslen", CallCost::linear, 0, 0},
};

static_assert(
    [] {
        for (size_t i = 1; i < std::size(kCallCosts); i++) {
            if (!(kCallCosts[i - 1].name < kCallCosts[i].name)) return false;
        }
        return true;
    }(),
    "the call costs are sorted by name");

// The library's own name for an alias: __builtin_strlen and glibc's
// internal __strnlen are strlen and strnlen.
constexpr std::string_view plain_name(std::string_view name) {
    if (name.starts_with("__builtin_")) return name.substr(10);
    if (name.starts_with("__") && name.size() > 2 && name[2] != '_') return name.substr(2);
    return name;
}

// The cost of a library function (or of its alias); null for other names.
inline const LibraryCall *find_call_cost(std::string_view name) {
    name = plain_name(name);
    size_t low = 0;
    size_t high = std::size(kCallCosts);
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (kCallCosts[mid].name < name) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < std::size(kCallCosts) && kCallCosts[low].name == name ? &kCallCosts[low] : nullptr;
}

}  // namespace varnel::c_library

#endif
