#include "coverage_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace twe_coverage {

std::string CoverageRecord::key(const std::string& name) const {
    const auto it = keys.find(name);
    return it == keys.end() ? std::string{} : it->second;
}

std::string readFile(const std::string& path) {
    std::ifstream in{path, std::ios::binary};
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CoverageRecord::identity() const {
    std::string id;
    for (const auto& [name, value] : keys) id += name + '=' + value + ';';
    return id;
}

namespace {

// The count after a record's closing quote: a whole number, blanks around it allowed.
uint64_t parseCount(const std::string& text, const std::string& line) {
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    const std::string digits =
        first == std::string::npos ? "" : text.substr(first, last + 1 - first);
    errno = 0;
    const unsigned long long count = std::strtoull(digits.c_str(), nullptr, 10);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos
        || errno == ERANGE) {
        throw std::runtime_error("bad count in coverage line: " + line);
    }
    return count;
}

}  // namespace

// A record is C '<\1key\2value>...' count, keys and values separated by \1 and \2.
std::vector<CoverageRecord> parseCoverage(const std::string& text) {
    std::vector<CoverageRecord> records;
    std::istringstream lines{text};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t open = line.find('\'');
        const size_t close = line.rfind('\'');
        if (line.compare(0, 3, "C '") != 0 || close == open) {
            throw std::runtime_error("bad coverage line: " + line);
        }
        CoverageRecord record;
        record.count = parseCount(line.substr(close + 1), line);
        const std::string body = line.substr(open + 1, close - open - 1);
        size_t pos = 0;
        while ((pos = body.find('\1', pos)) != std::string::npos) {
            const size_t sep = body.find('\2', pos);
            const size_t next = body.find('\1', sep);
            record.keys[body.substr(pos + 1, sep - pos - 1)] =
                body.substr(sep + 1, next == std::string::npos ? next : next - sep - 1);
            pos = sep;
        }
        records.push_back(record);
    }
    return records;
}

uint64_t pointCount(const std::vector<CoverageRecord>& records, const std::string& hier, int line,
                    int column, const std::string& comment) {
    const CoverageRecord* found = nullptr;
    for (const CoverageRecord& r : records) {
        if (r.key("h") == hier && r.key("l") == std::to_string(line)
            && r.key("n") == std::to_string(column) && r.key("o") == comment) {
            if (found) throw std::runtime_error("several records match");
            found = &r;
        }
    }
    if (!found) throw std::runtime_error("no record matches");
    return found->count;
}

}  // namespace twe_coverage
