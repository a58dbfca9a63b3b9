/*
 * Reads a coverage data file into records and looks up single points among them. readWholeFile
 * loads the bytes, and parseCoverage splits them into lines ending in a newline and checks the
 * header line. Each later line then goes through parseLine, parseRecord, parseKeys and addKey to
 * become a CoverageRecord. Problems on one line are thrown as LineError and rethrown by
 * parseCoverage as CoverageError, prefixed with the file name and the line number counting from 1.
 * pointCount scans parsed records for the one matching the h, l, n and o keys.
 */
#include "coverage_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "command_line.h"

namespace twe_coverage {

std::string CoverageRecord::key(const std::string& name) const {
    const auto it = keys.find(name);
    // An absent key gives an empty string, the same as a key that is present with an empty value.
    return it == keys.end() ? std::string{} : it->second;
}

std::string CoverageRecord::identity() const {
    std::string id;
    // keys is a std::map, so names come out sorted and the identity does not depend on key order
    // in the file; {l=5, h=TOP.x} gives "h=TOP.x;l=5;".
    for (const auto& [name, value] : keys) id += name + '=' + value + ';';
    return id;
}

std::string readFile(const std::string& path) {
    std::ifstream in{path, std::ios::binary};
    // Throws a plain std::runtime_error, not CoverageError.
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Text from a file as a message quotes it: separators and other control characters
// spelled out (\1, \2, \xNN), long texts cut.
std::string shown(const std::string& text) {
    const size_t kLongest = 60;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\1' || c == '\2') {
            out += c == '\1' ? "\\1" : "\\2";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            // The longest escape, such as "\x1f", is four characters plus the terminator, which
            // exactly fills the five-byte buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    // Only the first 60 characters are shown, and "..." is added only when the text is longer than
    // that.
    return text.size() > kLongest ? out + "..." : out;
}

// What went wrong on one line, before the reader adds the file and the line number.
class LineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A count, by the rules of every number the programs read.
uint64_t parseCount(const std::string& text) {
    // The text is empty when nothing follows the closing quote, or only a single blank does.
    if (text.empty()) throw LineError("no count after the record's keys");
    const twe_tools::DecimalNumber number = twe_tools::readDecimal(text);
    switch (number.problem) {
    case twe_tools::NumberProblem::None:
        break;
    case twe_tools::NumberProblem::NotDigits:
        throw LineError("count '" + shown(text) + "' is not a whole number");
    case twe_tools::NumberProblem::TooLarge:
        throw LineError("count '" + shown(text) + "' does not fit in 64 bits");
    }
    return number.value;
}

// One "\1key\2value" field of a record, without its leading \1.
void addKey(CoverageRecord& record, const std::string& field) {
    // The name runs up to the first \2 and the value follows it; "l\25" gives name "l" and value
    // "5".
    const size_t separator = field.find('\2');
    if (separator == std::string::npos) {
        throw LineError("key '" + shown(field) + "' has no \\2 before its value");
    }
    const std::string name = field.substr(0, separator);
    const std::string value = field.substr(separator + 1);
    if (name.empty()) throw LineError("a key without a name before '" + shown(field) + "'");
    if (value.find('\2') != std::string::npos) {
        throw LineError("the value of key '" + shown(name) + "' holds a second \\2");
    }
    // emplace does not overwrite, so on a repeated name the first value stays and the line is
    // rejected.
    if (!record.keys.emplace(name, value).second) {
        throw LineError("key '" + shown(name) + "' given twice");
    }
}

// The text between a record's quotes: every key and value, each key after a \1.
void parseKeys(CoverageRecord& record, const std::string& body) {
    if (body.empty()) throw LineError("a record without keys");
    if (body[0] != '\1') {
        throw LineError("the record's keys do not start with \\1: '" + shown(body) + "'");
    }
    // Each field runs from just after a \1 to the next \1 or to the end of the body. An empty
    // field, as from "\1\1" or a trailing \1, has no \2 and is rejected by addKey.
    size_t start = 1;
    for (;;) {
        const size_t next = body.find('\1', start);
        // When no further \1 exists, a length of npos makes substr take the rest of the body.
        addKey(record, body.substr(start, next == std::string::npos ? next : next - start));
        if (next == std::string::npos) return;
        start = next + 1;
    }
}

// C '<keys>' count
CoverageRecord parseRecord(const std::string& line) {
    const std::string opening = "C '";
    if (line.compare(0, opening.size(), opening) != 0) {
        throw LineError("not a coverage record: '" + shown(line) + "'");
    }
    // rfind takes the last quote, so values may hold quotes as long as the count does not.
    const size_t close = line.rfind('\'');
    // Only the opening quote at index 2 was found, as in "C '" alone, so close is 2, which is
    // below 3.
    if (close < opening.size()) throw LineError("the record has no closing quote");
    CoverageRecord record;
    parseKeys(record, line.substr(opening.size(), close - opening.size()));
    const std::string after = line.substr(close + 1);
    if (!after.empty() && after[0] != ' ') {
        throw LineError("'" + shown(after) + "' after the record's keys, not a blank and a count");
    }
    // For "C '\1l\25' 7" the body is "\1l\25" and after is " 7", so the count is 7.
    record.count = parseCount(after.empty() ? after : after.substr(1));
    return record;
}

// The file's lines, each without its newline; throws if the last one has none.
std::vector<std::string> splitLines(const std::string& text, const std::string& name) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // Reports the 1-based number of the unterminated line.
            throw CoverageError(name + ":" + std::to_string(lines.size() + 1)
                                + ": the line has no newline: the file is cut short");
        }
        // A carriage return before the newline stays part of the line.
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

CoverageRecord parseLine(const std::string& line) {
    if (line.empty()) throw LineError("blank line");
    return parseRecord(line);
}

}  // namespace

std::vector<CoverageRecord> parseCoverage(const std::string& text, const std::string& name) {
    // Checked first because splitLines returns no lines for empty text, and lines[0] would then be
    // out of range.
    if (text.empty()) throw CoverageError(name + ": empty file");
    const std::vector<std::string> lines = splitLines(text, name);
    if (lines[0] != kHeaderLine) {
        throw CoverageError(name + ":1: no header line '" + kHeaderLine + "'");
    }
    std::vector<CoverageRecord> records;
    for (size_t i = 1; i < lines.size(); ++i) {
        try {
            records.push_back(parseLine(lines[i]));
        } catch (const LineError& e) {
            // i counts from 0 with the header at 0, so i + 1 is the line number in the file.
            throw CoverageError(name + ":" + std::to_string(i + 1) + ": " + e.what());
        }
        records.back().lineNumber = i + 1;
    }
    // A file holding only the header line is rejected.
    if (records.empty()) throw CoverageError(name + ": no records after the header line");
    return records;
}

std::string readWholeFile(const std::string& path) {
    struct stat info;
    // stat reports a missing or unreadable path with errno's reason, and lets directories be
    // rejected before a stream is opened.
    if (stat(path.c_str(), &info) != 0) {
        throw CoverageError(path + ": cannot read: " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) throw CoverageError(path + ": is a directory");
    // Cleared so that a nonzero errno after opening and reading can be quoted; otherwise the
    // message says "input error".
    errno = 0;
    std::ifstream in{path, std::ios::binary};
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, in.gcount());
    // Hitting the end sets eof and fail as expected, so only a stream that never opened or went
    // bad counts as a read error.
    if (!in.is_open() || in.bad()) {
        throw CoverageError(path
                            + ": cannot read: " + (errno ? std::strerror(errno) : "input error"));
    }
    return text;
}

std::vector<CoverageRecord> readCoverageFile(const std::string& path) {
    // The path doubles as the name in every CoverageError message.
    return parseCoverage(readWholeFile(path), path);
}

uint64_t pointCount(const std::vector<CoverageRecord>& records, const std::string& hier, int line,
                    int column, const std::string& comment) {
    const CoverageRecord* found = nullptr;
    for (const CoverageRecord& r : records) {
        // Line and column are compared as decimal text from std::to_string, so a file value such
        // as "05" does not match 5.
        if (r.key("h") == hier && r.key("l") == std::to_string(line)
            && r.key("n") == std::to_string(column) && r.key("o") == comment) {
            // The scan goes on after the first match so that duplicates are an error rather than
            // first-wins.
            if (found) throw std::runtime_error("several records match");
            found = &r;
        }
    }
    if (!found) throw std::runtime_error("no record matches");
    return found->count;
}

}  // namespace twe_coverage
