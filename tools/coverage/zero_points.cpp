/*
 * Reads a zero-points file against the model's points. Each reason line becomes a ZeroGroup, and
 * each point line becomes the model indices it names, with the current group recorded for them in
 * groupOf. parseZeroPoints passes the text one line at a time to ZeroPointsReader, which tracks
 * the open group and the line that listed each point. Its PointFinder resolves line and branch
 * points through a map of joined identity strings, and toggle points through per-net vectors
 * indexed by bit. Problems are thrown as LineError and become CoverageError, with the file name
 * and line, in parseZeroPoints; bitRanges writes bit numbers back in the file's compact form.
 */
#include "zero_points.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "command_line.h"
#include "coverage_file.h"

namespace twe_coverage {

namespace {

// What went wrong on one line, before the reader adds the file and the line number (the
// line being read, unless the error names another).
class LineError : public std::runtime_error {
public:
    // A line of 0 lets parseZeroPoints use the number of the line being read; endGroup is the one
    // caller that passes another, the line of its group's reason.
    explicit LineError(const std::string& what, size_t line = 0)
        : std::runtime_error{what}
        , lineNumber{line} {}
    size_t lineNumber;
};

// Splits on any whitespace, so indentation and runs of spaces or tabs never reach the parsers; a
// blank line gives no words.
std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in{line};
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A line, column or bit number, by the rules of every number the programs read; at most
// six digits, so that a range of bits stays short.
bool parseNumber(const std::string& text, unsigned& value) {
    // The length test comes before readDecimal, so text longer than six characters fails whatever
    // its value.
    if (text.size() > 6) return false;
    const twe_tools::DecimalNumber number = twe_tools::readDecimal(text);
    if (number.problem != twe_tools::NumberProblem::None) return false;
    value = static_cast<unsigned>(number.value);
    return true;
}

// "47:40,3" as bit numbers; every item a bit or a range written largest first.
std::vector<int> parseBits(const std::string& text) {
    // getline never yields a trailing empty item ("47:40," reads as the one item "47:40"), so a
    // trailing comma has to be caught here; an empty text would yield no items and an empty
    // result.
    if (text.empty() || text.back() == ',') throw LineError("no bits in '[" + text + "]'");
    std::vector<int> bits;
    std::istringstream items{text};
    for (std::string item; std::getline(items, item, ',');) {
        // "47:40" splits into high 47 and low 40; "3" has no colon and sets both to 3.
        const size_t colon = item.find(':');
        unsigned high = 0, low = 0;
        const bool isRange = colon != std::string::npos;
        const bool parsed = isRange ? parseNumber(item.substr(0, colon), high)
                                          && parseNumber(item.substr(colon + 1), low)
                                    : parseNumber(item, high);
        if (!isRange) low = high;
        // A range written smallest first, such as "40:47", is rejected rather than swapped.
        if (!parsed || high < low) {
            throw LineError("bits '" + text
                            + "' are not bits and ranges, largest first, "
                              "such as 47:40,3");
        }
        // Each item adds its bits lowest first, so "47:40,3" gives 40 to 47 and then 3; callers
        // map each bit to a point and do not rely on order.
        for (unsigned bit = low; bit <= high; ++bit) bits.push_back(static_cast<int>(bit));
    }
    return bits;
}

// Finds the model's points that a line of the file names.
class PointFinder {
public:
    // Line and branch points go into a map keyed by identity(). A toggle point goes into the bit
    // vector of its (instance suffix, net) pair, at its bit number, or at slot 0 for a net without
    // a range. A later point with the same key replaces an earlier one.
    explicit PointFinder(const std::vector<ModelPoint>& model)
        : m_model{model} {
        for (size_t i = 0; i < model.size(); ++i) {
            const ModelPoint& p = model[i];
            if (p.kind != "toggle") {
                m_lineBranch[identity(p.kind, p.file, p.line, p.column, p.comment, p.hierSuffix)] =
                    i;
                continue;
            }
            std::vector<size_t>& bits = m_nets[{p.hierSuffix, p.net}];
            const size_t bit = p.bit < 0 ? 0 : static_cast<size_t>(p.bit);
            // The vector grows to the highest bit seen, so once every point is in, size() - 1 is
            // the net's top bit, which the messages below print.
            if (bit >= bits.size()) bits.resize(bit + 1);
            bits[bit] = i;
            if (p.bit < 0) m_unranged.insert({p.hierSuffix, p.net});
        }
    }

    // "branch RAS.sv:114:3 if TWE.RAS16X48_K32"
    size_t lineOrBranch(const std::vector<std::string>& words) const {
        if (words.size() != 4) {
            throw LineError("a " + words[0] + " point is written '" + words[0]
                            + " FILE:LINE:COLUMN COMMENT INSTANCE'");
        }
        const std::string& where = words[1];
        const size_t first = where.find(':');
        const size_t second = first == std::string::npos ? first : where.find(':', first + 1);
        unsigned line = 0, column = 0;
        if (second == std::string::npos
            || !parseNumber(where.substr(first + 1, second - first - 1), line)
            || !parseNumber(where.substr(second + 1), column)) {
            throw LineError("'" + where + "' is not FILE:LINE:COLUMN");
        }
        const auto it = m_lineBranch.find(
            identity(words[0], where.substr(0, first), line, column, words[2], "." + words[3]));
        if (it == m_lineBranch.end()) {
            throw LineError("not a point of the model: " + words[0] + " " + where + " " + words[2]
                            + " " + words[3]);
        }
        return it->second;
    }

    // "toggle TWE ras_key_int[31:0]": the points of those bits.
    std::vector<size_t> toggles(const std::vector<std::string>& words) const {
        if (words.size() != 3) {
            throw LineError("toggle points are written 'toggle INSTANCE NET[BITS]', or "
                            "'toggle INSTANCE NET' for a net without a range");
        }
        const std::string& netAndBits = words[2];
        const size_t bracket = netAndBits.find('[');
        // With no '[', substr(0, npos) keeps the whole word as the net name.
        const std::string net = netAndBits.substr(0, bracket);
        const std::string hier = "." + words[1];
        const auto it = m_nets.find({hier, net});
        if (it == m_nets.end()) {
            throw LineError("the model has no net " + net + " in instance " + words[1]);
        }
        const bool ranged = !m_unranged.count({hier, net});
        if (bracket == std::string::npos) {
            if (ranged) {
                // The hint spells out the full range; a net with 32 bit slots prints "[31:0]".
                throw LineError(net + " has a range: name its bits, as " + net + "["
                                + std::to_string(it->second.size() - 1) + ":0]");
            }
            return it->second;
        }
        if (!ranged) throw LineError(net + " has no range: name it without bits");
        // Everything between '[' and the final ']' is handed to parseBits; for "key[31:0]",
        // bracket is 3 and size is 9, giving substr(4, 4) = "31:0".
        if (netAndBits.back() != ']') throw LineError("'" + netAndBits + "' does not end with ']'");
        std::vector<size_t> points;
        for (const int bit :
             parseBits(netAndBits.substr(bracket + 1, netAndBits.size() - bracket - 2))) {
            if (static_cast<size_t>(bit) >= it->second.size()) {
                throw LineError(net + " has no bit " + std::to_string(bit) + ": its bits are "
                                + std::to_string(it->second.size() - 1) + ":0");
            }
            points.push_back(it->second[bit]);
        }
        return points;
    }

    // Returns a reference into the model vector held by m_model, so that vector must outlive the
    // finder.
    const ModelPoint& point(size_t index) const { return m_model[index]; }

private:
    // The '\1' separators stop fields from running into each other (file "ab" with comment "c"
    // differs from "a" with "bc"). The constructor and lineOrBranch must build the key in exactly
    // this way for lookups to match.
    static std::string identity(const std::string& kind, const std::string& file, unsigned line,
                                unsigned column, const std::string& comment,
                                const std::string& hier) {
        return kind + '\1' + file + '\1' + std::to_string(line) + '\1' + std::to_string(column)
               + '\1' + comment + '\1' + hier;
    }

    const std::vector<ModelPoint>& m_model;
    std::map<std::string, size_t> m_lineBranch;
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> m_nets;  // by bit
    std::set<std::pair<std::string, std::string>> m_unranged;
};

// The text of a point in messages: "ras_key_int[3] (TWE)", "if at RAS.sv:114:3 (TWE...)".
std::string pointText(const ModelPoint& p) {
    // substr(1) drops the leading '.' of the suffix. A toggle point's comment already names the
    // net and bit, such as "key[3]".
    if (p.kind == "toggle") return p.comment + " (" + p.hierSuffix.substr(1) + ")";
    return p.kind + " " + p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column)
           + " " + p.comment + " (" + p.hierSuffix.substr(1) + ")";
}

// Reads the file line by line into `points`.
class ZeroPointsReader {
public:
    // m_listedAt starts at 0 for every point. Line numbers count from 1, so 0 can mean "not listed
    // yet".
    ZeroPointsReader(const std::vector<ModelPoint>& model, ZeroPoints& points)
        : m_finder{model}
        , m_points{points}
        , m_listedAt(model.size()) {
        m_points.groupOf.assign(model.size(), -1);
    }

    void line(const std::string& text, size_t number) {
        const std::vector<std::string> words = wordsOf(text);
        // Words from operator>> are never empty, so words[0][0] exists; an indented "# note" is
        // skipped as a comment too.
        if (words.empty() || words[0][0] == '#') return;
        for (const ZeroReason reason : {ZeroReason::Never, ZeroReason::StartUp}) {
            const std::string head = std::string{zeroReasonName(reason)} + ":";
            // A reason must start at the first column: an indented "never:" fails this prefix test
            // and is rejected below as an unknown word.
            if (text.rfind(head, 0) == 0)
                return startGroup(reason, text.substr(head.size()), number);
        }
        const bool lineOrBranch = words[0] == "line" || words[0] == "branch";
        if (!lineOrBranch && words[0] != "toggle") {
            throw LineError("'" + words[0]
                            + "' is neither a reason ('never:', 'start-up:', at "
                              "the start of the line) nor a kind of point (line, branch, toggle)");
        }
        // Also stops points from being listed before any group exists, which list() relies on when
        // it takes the last group.
        if (m_points.groups.empty()) {
            throw LineError("a point before the first reason ('never: REASON' or "
                            "'start-up: REASON')");
        }
        if (lineOrBranch) {
            list(m_finder.lineOrBranch(words), number);
        } else {
            for (const size_t point : m_finder.toggles(words)) list(point, number);
        }
        // Counts point lines rather than points, so one toggle line naming many bits still counts
        // once.
        ++m_pointsInGroup;
    }

    // Throws at a group without points.
    void endGroup() const {
        if (!m_points.groups.empty() && m_pointsInGroup == 0) {
            throw LineError("no points under this reason", m_points.groups.back().lineNumber);
        }
    }

private:
    void startGroup(ZeroReason reason, const std::string& rest, size_t number) {
        // Closes the previous group first, so a reason that follows another reason with no points
        // between them fails at the earlier reason's line.
        endGroup();
        // Trimming '\r' as well lets files with CRLF endings pass; "never:   no run  \r" stores
        // "no run".
        const size_t first = rest.find_first_not_of(" \t\r");
        if (first == std::string::npos) {
            throw LineError(std::string{"no reason after '"} + zeroReasonName(reason) + ":'");
        }
        const size_t last = rest.find_last_not_of(" \t\r");
        m_points.groups.push_back(ZeroGroup{reason, rest.substr(first, last + 1 - first), number});
        m_pointsInGroup = 0;
    }

    void list(size_t point, size_t number) {
        // Catches a point repeated within one group or across groups, and bits that overlap inside
        // one line, such as "[3:0,2]".
        if (m_listedAt[point]) {
            throw LineError(pointText(m_finder.point(point)) + " is listed twice, first at line "
                            + std::to_string(m_listedAt[point]));
        }
        m_listedAt[point] = number;
        m_points.groupOf[point] = static_cast<int>(m_points.groups.size() - 1);
    }

    PointFinder m_finder;
    ZeroPoints& m_points;
    std::vector<size_t> m_listedAt;  // by point: the line that lists it, or 0
    size_t m_pointsInGroup = 0;
};

}  // namespace

// Any value other than Never gives "start-up".
const char* zeroReasonName(ZeroReason reason) {
    return reason == ZeroReason::Never ? "never" : "start-up";
}

ZeroPoints parseZeroPoints(const std::string& text, const std::vector<ModelPoint>& model,
                           const std::string& name) {
    ZeroPoints points;
    ZeroPointsReader reader{model, points};
    std::istringstream lines{text};
    size_t number = 0;
    try {
        // number is incremented before each call, so lines count from 1, and after a throw it
        // still holds the line being read.
        for (std::string line; std::getline(lines, line);) reader.line(line, ++number);
        // Run once more after the last line, so that a final group without points is reported too.
        reader.endGroup();
    } catch (const LineError& e) {
        const size_t line = e.lineNumber ? e.lineNumber : number;
        throw CoverageError(name + ":" + std::to_string(line) + ": " + e.what());
    }
    // A file with only comments and blank lines gets here with no groups; this error carries no
    // line number.
    if (points.groups.empty()) throw CoverageError(name + ": lists no points");
    return points;
}

ZeroPoints readZeroPoints(const std::string& path, const std::vector<ModelPoint>& model) {
    return parseZeroPoints(readWholeFile(path), model, path);
}

// Sorts largest first, then joins each run of consecutive bits. For {0, 1, 2, 3, 40}, sorting
// gives 40,3,2,1,0; 40 stands alone, then 3 down to 0 forms a run, giving "40,3:0". A repeated bit
// breaks the run ({3, 3} gives "3,3"), and an empty vector gives "".
std::string bitRanges(std::vector<int> bits) {
    std::sort(bits.begin(), bits.end(), std::greater<int>{});
    std::string text;
    for (size_t i = 0; i < bits.size();) {
        size_t end = i;
        while (end + 1 < bits.size() && bits[end + 1] == bits[end] - 1) ++end;
        text += (text.empty() ? "" : ",") + std::to_string(bits[i]);
        if (end > i) text += ":" + std::to_string(bits[end]);
        i = end + 1;
    }
    return text;
}

}  // namespace twe_coverage
