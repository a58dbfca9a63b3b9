/*
 * Parses VCD text in a single pass in the constructor; the query methods only read what it stores.
 * Before $enddefinitions, $scope words build dotted scope names and each $var is filed under the
 * innermost scope. After it, a '#' word sets the current time and each value word is recorded at
 * that time, both per code and in the time's list of changes. bitsAt finds a code's last change at
 * or before a time, valueAt goes from a path to its code and then to a number, and changesAt lists
 * the codes written at one time.
 */
#include "vcd_file.h"

#include <sstream>
#include <stdexcept>

namespace twe_test {

namespace {
[[noreturn]] void malformed(const std::string& what) {
    throw std::runtime_error("malformed VCD: " + what);
}
}  // namespace

VcdFile::VcdFile(const std::string& text) {
    std::istringstream in{text};
    std::vector<std::string> scopes;
    std::string word;
    bool inDefinitions = true;
    uint64_t now = 0;
    bool haveTime = false;
    // A second value for the same code at the same time overwrites the first, but the code is
    // listed in that time's changes twice.
    const auto record = [&](const std::string& code, const std::string& bits) {
        if (!haveTime) malformed("value before the first time");
        m_values[code][now] = bits;
        m_changes[now].push_back(code);
    };
    while (in >> word) {
        if (inDefinitions) {
            if (word == "$timescale") {
                in >> m_timescale;
                in >> word;
            } else if (word == "$scope") {
                std::string kind, name;
                in >> kind >> name >> word;
                // Scopes TOP then TWE give "TOP.TWE"; the third word read consumes $end.
                scopes.push_back(scopes.empty() ? name : scopes.back() + "." + name);
            } else if (word == "$upscope") {
                if (scopes.empty()) malformed("$upscope without $scope");
                scopes.pop_back();
                in >> word;
            } else if (word == "$var") {
                VcdVar var;
                std::string kind;
                in >> kind >> var.width >> var.code >> var.name;
                while (in >> word && word != "$end") var.name += " " + word;
                if (scopes.empty()) malformed("variable outside a scope");
                var.scope = scopes.back();
                m_vars.push_back(var);
            } else if (word == "$enddefinitions") {
                in >> word;
                inDefinitions = false;
            } else if (word[0] == '$') {
                // Any other keyword, such as $date or $comment, is skipped through its $end.
                while (word != "$end" && in >> word) {
                }
            }
            continue;
        }
        if (word[0] == '#') {
            now = std::stoull(word.substr(1));
            // Times must rise strictly: "#10" then "#10" is rejected.
            if (haveTime && now <= m_times.back()) malformed("time going backwards");
            m_times.push_back(now);
            haveTime = true;
        } else if (word[0] == 'b') {
            std::string code;
            in >> code;
            record(code, word.substr(1));
        } else if (word[0] == '0' || word[0] == '1') {
            // A scalar change is one word: "1!" gives bits "1" for code "!". Words starting with
            // any other character reach the error below.
            record(word.substr(1), word.substr(0, 1));
        } else if (word[0] == '$') {
            continue;  // $dumpvars / $end around the initial values
        } else {
            malformed("unexpected '" + word + "'");
        }
    }
    if (inDefinitions) malformed("no $enddefinitions");
}

const VcdVar& VcdFile::var(const std::string& path) const {
    for (const VcdVar& v : m_vars) {
        if (v.path() == path) return v;
    }
    throw std::runtime_error("no VCD variable " + path);
}

std::string VcdFile::bitsAt(const std::string& code, uint64_t time) const {
    const auto values = m_values.find(code);
    if (values == m_values.end()) throw std::runtime_error("code never written: " + code);
    // upper_bound finds the first change after `time`, so the entry before it holds the value.
    // With changes at 10 and 20, time 15 yields the change at 10, and time 5 throws.
    auto it = values->second.upper_bound(time);
    if (it == values->second.begin()) throw std::runtime_error("no value yet: " + code);
    return (--it)->second;
}

uint64_t VcdFile::valueAt(const std::string& path, uint64_t time) const {
    const std::string bits = bitsAt(var(path).code, time);
    if (bits.size() > 64) throw std::runtime_error(path + " is wider than 64 bits");
    // Base 2, so "1010" gives 10; the width check above keeps stoull within 64 bits.
    return std::stoull(bits, nullptr, 2);
}

std::vector<std::string> VcdFile::changesAt(uint64_t time) const {
    const auto it = m_changes.find(time);
    return it == m_changes.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace twe_test
