// Reader of the runtime's coverage data files (logs/coverage.dat).
//
// A file is the header line "# SystemC::Coverage-3" and then one record per line,
//   C '<\1key\2value>...' count
// every line ended by a newline. The reader takes nothing else: a file it cannot read in
// full is an error naming the file and the line, never a shorter list of records.

#ifndef TWE_COVERAGE_FILE_H_
#define TWE_COVERAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace twe_coverage {

inline constexpr const char* kHeaderLine = "# SystemC::Coverage-3";

struct CoverageRecord {
    std::map<std::string, std::string> keys;  // by the file's short key names
    uint64_t count = 0;
    size_t lineNumber = 0;  // in the file it was read from, counting from 1

    std::string key(const std::string& name) const;
    // Every key and value: the same point in another file has the same identity.
    std::string identity() const;
};

// A coverage file that cannot be read or does not hold well-formed records. The message
// reads "<file>:<line>: <what>", or "<file>: <what>" for the file as a whole.
class CoverageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content of a file; throws if it cannot be read.
std::string readFile(const std::string& path);

// Parses the text of a whole coverage file; `name` stands for the file in the messages
// of the CoverageError it throws on anything but a header line and well-formed records.
std::vector<CoverageRecord> parseCoverage(const std::string& text,
                                          const std::string& name = "coverage data");

// The whole content of the file at `path`; throws CoverageError "<path>: cannot read:
// <reason>" (or "<path>: is a directory").
std::string readWholeFile(const std::string& path);

// Reads and parses the coverage file at `path`; CoverageError names it as given.
std::vector<CoverageRecord> readCoverageFile(const std::string& path);

// The count of the line or branch point at `line`:`column` with `comment` under the
// instance `hier` (for example "TOP.TWE"); throws unless exactly one record matches.
uint64_t pointCount(const std::vector<CoverageRecord>& records, const std::string& hier, int line,
                    int column, const std::string& comment);

}  // namespace twe_coverage

#endif  // TWE_COVERAGE_FILE_H_
