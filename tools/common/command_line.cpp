#include "command_line.h"

#include <cstdio>
#include <cstdlib>

namespace twe_tools {

CountOrProblem readCount(const std::string& flag, const char* text) {
    if (!text) return {std::nullopt, flag + " needs a value"};
    const std::string value = text;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return {std::nullopt, flag + " needs a non-negative whole number, not '" + value + "'"};
    }
    uint64_t count = 0;
    for (const char digit : value) {
        const uint64_t d = static_cast<uint64_t>(digit - '0');
        if (count > (UINT64_MAX - d) / 10)
            return {std::nullopt, flag + " value is too large: " + value};
        count = count * 10 + d;
    }
    return {count, {}};
}

void usageError(const char* program, const std::string& problem) {
    std::fprintf(stderr, "%s: %s (see --help)\n", program, problem.c_str());
    std::exit(2);
}

uint64_t countOrExit(const char* program, const std::string& flag, const char* text) {
    const CountOrProblem read = readCount(flag, text);
    if (!read.count) usageError(program, read.problem);
    return *read.count;
}

}  // namespace twe_tools
