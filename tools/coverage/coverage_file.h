// Reader of the runtime's coverage data files (logs/coverage.dat).

#ifndef TWE_COVERAGE_FILE_H_
#define TWE_COVERAGE_FILE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace twe_coverage {

struct CoverageRecord {
    std::map<std::string, std::string> keys;  // by the file's short key names
    uint64_t count = 0;

    std::string key(const std::string& name) const;
    // Every key and value: the same point in another file has the same identity.
    std::string identity() const;
};

// The whole content of a file; throws if it cannot be read.
std::string readFile(const std::string& path);

// Parses every "C '...' count" line; throws on a malformed line.
std::vector<CoverageRecord> parseCoverage(const std::string& text);

// The count of the line or branch point at `line`:`column` with `comment` under the
// instance `hier` (for example "TOP.TWE"); throws unless exactly one record matches.
uint64_t pointCount(const std::vector<CoverageRecord>& records, const std::string& hier, int line,
                    int column, const std::string& comment);

}  // namespace twe_coverage

#endif  // TWE_COVERAGE_FILE_H_
