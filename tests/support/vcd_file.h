// A small reader of VCD waveform files, enough to check what the model writes: the
// declared variables with their scopes and codes, and every value change by time.

#ifndef TWE_TESTS_VCD_FILE_H_
#define TWE_TESTS_VCD_FILE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace twe_test {

struct VcdVar {
    std::string scope;  // dotted, e.g. "TOP.TWE.VA48_CAM"
    std::string name;   // as declared, with a range or element index, e.g. "MEMORY[3]"
    std::string code;
    int width = 0;

    std::string path() const { return scope + "." + name.substr(0, name.find(' ')); }
};

class VcdFile {
public:
    // Parses the text of a VCD file; throws std::runtime_error on anything malformed.
    explicit VcdFile(const std::string& text);

    const std::string& timescale() const { return m_timescale; }
    const std::vector<VcdVar>& vars() const { return m_vars; }
    const std::vector<uint64_t>& times() const { return m_times; }

    // The variable declared as `path` (scope and name, without the range), e.g.
    // "TOP.TWE.STATE" or "TOP.TWE.VA48_CAM.MEMORY[0]"; throws if there is none.
    const VcdVar& var(const std::string& path) const;

    // Binary digits of the value a code holds at `time` (after that time's changes);
    // throws if the code has no value yet.
    std::string bitsAt(const std::string& code, uint64_t time) const;
    // The same as an unsigned number (values up to 64 bits).
    uint64_t valueAt(const std::string& path, uint64_t time) const;

    // Codes that change at `time`, in file order.
    std::vector<std::string> changesAt(uint64_t time) const;

private:
    std::string m_timescale;
    std::vector<VcdVar> m_vars;
    std::vector<uint64_t> m_times;
    std::map<std::string, std::map<uint64_t, std::string>> m_values;  // code -> time -> bits
    std::map<uint64_t, std::vector<std::string>> m_changes;
};

}  // namespace twe_test

#endif  // TWE_TESTS_VCD_FILE_H_
