/*
 * Reads decimal counts from the command line: readDecimal checks the digits and overflow,
 * readCount turns its problem into a message naming the flag, and countOrExit exits with status 2
 * through usageError when the value is missing or bad.
 */
#include "command_line.h"

#include <cstdio>
#include <cstdlib>

namespace twe_tools {

DecimalNumber readDecimal(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return {0, NumberProblem::NotDigits};
    uint64_t value = 0;
    for (const char digit : text) {
        const uint64_t d = static_cast<uint64_t>(digit - '0');
        // Checked before multiplying so the value never wraps: 1844674407370955161 followed by 6
        // exceeds (UINT64_MAX - 6) / 10 = 1844674407370955160 and is TooLarge, while a final 5
        // gives exactly UINT64_MAX.
        if (value > (UINT64_MAX - d) / 10) return {0, NumberProblem::TooLarge};
        value = value * 10 + d;
    }
    return {value, NumberProblem::None};
}

CountOrProblem readCount(const std::string& flag, const char* text) {
    if (!text) return {std::nullopt, flag + " needs a value"};
    const std::string value = text;
    const DecimalNumber number = readDecimal(value);
    switch (number.problem) {
    case NumberProblem::None:
        return {number.value, {}};
    case NumberProblem::NotDigits:
        return {std::nullopt, flag + " needs a non-negative whole number, not '" + value + "'"};
    case NumberProblem::TooLarge:
        return {std::nullopt, flag + " value is too large: " + value};
    }
    return {std::nullopt, {}};
}

void usageError(const char* program, const std::string& problem) {
    std::fprintf(stderr, "%s: %s (see --help)\n", program, problem.c_str());
    std::exit(2);
}

uint64_t countOrExit(const char* program, const std::string& flag, const char* text) {
    const CountOrProblem read = readCount(flag, text);
    // usageError never returns, so the dereference below is reached only with a count.
    if (!read.count) usageError(program, read.problem);
    return *read.count;
}

}  // namespace twe_tools
