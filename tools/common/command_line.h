// Numbers the project's programs read, on their command lines and in the files they read
// (coverage files, the list of zero points), by one set of rules: a number is written in
// decimal digits only (no sign, no blanks, no other base) and fits in 64 bits. On a
// command line anything else is a usage error that names the flag and what was wrong.

#ifndef TWE_TOOLS_COMMAND_LINE_H_
#define TWE_TOOLS_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace twe_tools {

// `text` as a decimal number by the rules above, or why it is not one.
enum class NumberProblem { None, NotDigits, TooLarge };  // empty text is NotDigits
struct DecimalNumber {
    uint64_t value = 0;
    NumberProblem problem = NumberProblem::None;
};
DecimalNumber readDecimal(const std::string& text);

// `text` as a count, or what is wrong with it as the value of `flag`: "--ticks needs a
// value", "--ticks needs a non-negative whole number, not ' -5'", "--ticks value is too
// large: 18446744073709551616".
struct CountOrProblem {
    std::optional<uint64_t> count;
    std::string problem;  // empty when `count` holds the value
};
CountOrProblem readCount(const std::string& flag, const char* text);

// Reports a usage error as "<program>: <problem> (see --help)" on stderr and exits 2.
[[noreturn]] void usageError(const char* program, const std::string& problem);

// The count `text` as the value of `flag`, or a usage error of `program`.
uint64_t countOrExit(const char* program, const std::string& flag, const char* text);

}  // namespace twe_tools

#endif  // TWE_TOOLS_COMMAND_LINE_H_
