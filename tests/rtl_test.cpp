// The RTL beside the model: every coverage point twe_sim writes lies on the text of
// rtl/TWE.sv and rtl/RAS.sv it names, Icarus Verilog runs the RTL through the fixed
// scenario to the same output as twe_sim, and Verilator's lint passes the RTL clean.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "coverage_file.h"

namespace {

namespace fs = std::filesystem;
using twe_test::ChildResult;

const std::string kRtlDir = TWE_RTL_DIR;

// A program run in a fresh directory of its own, which goes when the run does.
struct ScratchRun {
    twe_test::DirectoryRun run;

    ScratchRun(const std::string& program, const std::vector<std::string>& args)
        : run(twe_test::runInFreshDirectory(program, args)) {}
    ~ScratchRun() {
        std::error_code ignored;
        fs::remove_all(run.dir, ignored);
    }
    ScratchRun(const ScratchRun&) = delete;
    ScratchRun& operator=(const ScratchRun&) = delete;

    const ChildResult& result() const { return run.result; }
};

using twe_test::linesOf;

//======================================================================
// The sources as the coverage points see them

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// `text` as whitespace-separated words joined by single blanks.
std::string words(const std::string& text) {
    std::istringstream in{text};
    std::string word, joined;
    while (in >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// One source file: its lines as written, and each line's code with the comments taken
// out (block comments may run over several lines; string literals stay code).
struct SourceFile {
    std::vector<std::string> text;
    std::vector<std::string> code;  // words of the code, single blanks between them

    explicit SourceFile(const std::string& content)
        : text(linesOf(content)) {
        bool inBlockComment = false;
        for (const std::string& line : text) {
            std::string kept;
            bool inString = false;
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                const char next = i + 1 < line.size() ? line[i + 1] : '\0';
                if (inBlockComment) {
                    if (c == '*' && next == '/') {
                        inBlockComment = false;
                        ++i;
                    }
                    continue;
                }
                if (inString) {
                    kept += c;
                    if (c == '\\' && next != '\0') {
                        kept += next;
                        ++i;
                    } else if (c == '"') {
                        inString = false;
                    }
                    continue;
                }
                if (c == '/' && next == '/') break;
                if (c == '/' && next == '*') {
                    inBlockComment = true;
                    kept += ' ';
                    ++i;
                    continue;
                }
                inString = c == '"';
                kept += c;
            }
            code.push_back(words(kept));
        }
    }
};

// A line holds a statement unless it is blank, a comment, or only closes or opens a
// block. An arm of an else begins on a line that holds no more than its `else`.
bool holdsStatement(const std::string& code, bool elseArm) {
    for (const char* bare :
         {"", "begin", "end", "endcase", "endtask", "endfunction", "endmodule"}) {
        if (code == bare) return false;
    }
    for (const char* bare : {"else", "else begin", "end else", "end else begin"}) {
        if (code == bare) return elseArm;
    }
    return true;
}

// A coverage record, as a place in the sources.
struct Point {
    std::string file;
    int line = 0;
    int column = 0;
    std::string comment;
    std::string hier;
    std::string page;
    std::string linescov;

    std::string label() const {
        return file + ":" + std::to_string(line) + ":" + std::to_string(column) + " " + comment
               + " " + hier;
    }
    bool isToggle() const { return page.rfind("v_toggle/", 0) == 0; }
    bool isBranch() const { return page.rfind("v_branch/", 0) == 0; }
    bool isLine() const { return page.rfind("v_line/", 0) == 0; }
};

int toInt(const std::string& text) {
    if (text.empty() || text.size() > 6
        || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

// The coverage twe_sim writes for the fixed scenario, and the sources it names.
struct Layout {
    std::string error;  // why there is nothing to check, if so
    std::vector<Point> points;
    std::map<std::string, SourceFile> sources;      // by the records' file names
    std::map<std::string, std::string> unreadable;  // file name -> why

    const SourceFile* source(const std::string& file) const {
        const auto it = sources.find(file);
        return it == sources.end() ? nullptr : &it->second;
    }
};

Layout loadLayout() {
    Layout layout;
    const ScratchRun sim{TWE_SIM_PATH, {"+verilator+rand+reset+0"}};
    if (!sim.result().exited(0)) {
        layout.error = "twe_sim did not finish: exit " + std::to_string(sim.result().exitCode)
                       + ", signal " + std::to_string(sim.result().signal) + "\n"
                       + sim.result().output;
        return layout;
    }
    try {
        for (const auto& record : twe_coverage::parseCoverage(sim.run.file("logs/coverage.dat"))) {
            Point point;
            point.file = record.key("f");
            point.line = toInt(record.key("l"));
            point.column = toInt(record.key("n"));
            point.comment = record.key("o");
            point.hier = record.key("h");
            point.page = record.key("page");
            point.linescov = record.key("S");
            layout.points.push_back(point);
        }
    } catch (const std::exception& e) {
        layout.error = std::string{"cannot read twe_sim's coverage: "} + e.what();
        return layout;
    }
    for (const Point& point : layout.points) {
        if (layout.sources.count(point.file) || layout.unreadable.count(point.file)) continue;
        try {
            layout.sources.emplace(point.file,
                                   SourceFile{twe_test::readFile(kRtlDir + "/" + point.file)});
        } catch (const std::exception& e) {
            layout.unreadable[point.file] = e.what();
        }
    }
    return layout;
}

const Layout& scenarioLayout() {
    static const Layout layout = loadLayout();
    return layout;
}

//======================================================================
// Checks of the layout, each over the records it concerns

// The failures of one check, each with its point, what is wrong, and the source line
// (tabs shown as blanks, so that a caret stands under the point's column when there is
// one). The first kShown are written out, the rest counted.
class Findings {
public:
    static constexpr int kShown = 40;
    int checked = 0;

    void fail(const Point& point, const std::string& what) {
        if (++failures_ <= kShown) text_ += point.label() + ": " + what + "\n";
    }
    void fail(const Point& point, const std::string& what, const SourceFile& source, int line,
              int caretColumn = 0) {
        fail(point, what);
        if (failures_ > kShown) return;
        std::string shown = source.text[line - 1];
        for (char& c : shown) {
            if (c == '\t') c = ' ';
        }
        const std::string number = std::to_string(line);
        const std::string margin(number.size() < 6 ? 6 - number.size() : 0, ' ');
        text_ += margin + number + " | " + shown + "\n";
        if (caretColumn > 0 && caretColumn <= static_cast<int>(shown.size()) + 1)
            text_ += std::string(margin.size() + number.size(), ' ') + " | "
                     + std::string(caretColumn - 1, ' ') + "^\n";
    }

    int failures() const { return failures_; }
    std::string text() const {
        return failures_ <= kShown
                   ? text_
                   : text_ + "... and " + std::to_string(failures_ - kShown) + " more\n";
    }

private:
    int failures_ = 0;
    std::string text_;
};

// The source of a point and the line it names, or a failure saying why there is none.
const SourceFile* lineOf(const Layout& layout, const Point& point, Findings& findings) {
    const SourceFile* source = layout.source(point.file);
    if (!source) {
        const auto why = layout.unreadable.find(point.file);
        findings.fail(point, why == layout.unreadable.end() ? "no source" : why->second);
        return nullptr;
    }
    if (point.line < 1 || point.line > static_cast<int>(source->text.size())) {
        findings.fail(point, "no line " + std::to_string(point.line) + " in " + point.file + " ("
                                 + std::to_string(source->text.size()) + " lines)");
        return nullptr;
    }
    return source;
}

// Whether `word` starts at 1-based `column` of `line` as a whole identifier.
bool wholeWordAt(const std::string& line, int column, const std::string& word) {
    if (column < 1 || word.empty()) return false;
    const size_t at = static_cast<size_t>(column - 1);
    if (line.compare(at < line.size() ? at : line.size(), word.size(), word) != 0) return false;
    const size_t after = at + word.size();
    return (at == 0 || !isIdentifierChar(line[at - 1]))
           && (after >= line.size() || !isIdentifierChar(line[after]));
}

// Every record is a line, branch or toggle point of a source that is there.
Findings checkRecords(const Layout& layout) {
    Findings findings;
    for (const Point& point : layout.points) {
        ++findings.checked;
        if (!point.isToggle() && !point.isBranch() && !point.isLine()) {
            findings.fail(point, "page '" + point.page + "' is no line, branch or toggle page");
        } else if (point.column < 1) {
            findings.fail(point, "no column");
        } else {
            lineOf(layout, point, findings);
        }
    }
    return findings;
}

// A toggle point names its net where the net is declared: the comment, without a bit
// index, is the identifier that starts at the point's column.
Findings checkToggles(const Layout& layout) {
    Findings findings;
    for (const Point& point : layout.points) {
        if (!point.isToggle()) continue;
        ++findings.checked;
        const SourceFile* source = lineOf(layout, point, findings);
        if (!source) continue;
        std::string net = point.comment;
        const size_t index = net.rfind('[');
        if (index != std::string::npos && net.back() == ']'
            && toInt(net.substr(index + 1, net.size() - index - 2)) >= 0)
            net.erase(index);
        if (!wholeWordAt(source->text[point.line - 1], point.column, net))
            findings.fail(point, "the net " + net + " does not start here as a whole identifier",
                          *source, point.line, point.column);
    }
    return findings;
}

// An if point stands on its `if`; the else point of the same if has the if's column
// plus one.
Findings checkBranches(const Layout& layout) {
    Findings findings;
    for (const Point& point : layout.points) {
        if (!point.isBranch()) continue;
        ++findings.checked;
        const SourceFile* source = lineOf(layout, point, findings);
        if (!source) continue;
        const std::string& line = source->text[point.line - 1];
        if (point.comment == "if") {
            if (!wholeWordAt(line, point.column, "if"))
                findings.fail(point, "no 'if' starts here", *source, point.line, point.column);
        } else if (point.comment == "else") {
            if (!wholeWordAt(line, point.column - 1, "if"))
                findings.fail(point, "no 'if' starts one column to the left", *source, point.line,
                              point.column - 1);
        } else {
            findings.fail(point, "a branch point is an 'if' or an 'else'");
        }
    }
    return findings;
}

// A line point (a block or a case item) stands on a line that holds a statement.
Findings checkLinePoints(const Layout& layout) {
    Findings findings;
    for (const Point& point : layout.points) {
        if (!point.isLine()) continue;
        ++findings.checked;
        const SourceFile* source = lineOf(layout, point, findings);
        if (!source) continue;
        if (point.comment != "block" && point.comment != "case")
            findings.fail(point, "a line point is a 'block' or a 'case'");
        if (!holdsStatement(source->code[point.line - 1], false))
            findings.fail(point, "line " + std::to_string(point.line) + " holds no statement",
                          *source, point.line);
    }
    return findings;
}

// The lines a point stands for, e.g. "156-159,167"; false if the list is malformed.
bool parseLinescov(const std::string& text, std::vector<int>& lines) {
    std::istringstream in{text};
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        const int first = toInt(item.substr(0, dash));
        const int last = dash == std::string::npos ? first : toInt(item.substr(dash + 1));
        if (first < 1 || last < first) return false;
        for (int line = first; line <= last; ++line) lines.push_back(line);
    }
    return !lines.empty() && text.back() != ',';
}

// Every line a line or branch point stands for holds a statement; an else point's lines
// may begin with the else that opens its arm.
Findings checkCoveredLines(const Layout& layout) {
    Findings findings;
    for (const Point& point : layout.points) {
        if (point.linescov.empty() || !(point.isLine() || point.isBranch())) continue;
        ++findings.checked;
        const SourceFile* source = lineOf(layout, point, findings);
        if (!source) continue;
        std::vector<int> lines;
        if (!parseLinescov(point.linescov, lines)) {
            findings.fail(point, "malformed line list '" + point.linescov + "'");
            continue;
        }
        const bool elseArm = point.isBranch() && point.comment == "else";
        for (const int line : lines) {
            const std::string of = " (of " + point.linescov + ")";
            if (line > static_cast<int>(source->text.size())) {
                findings.fail(point, "covered line " + std::to_string(line) + of
                                         + " is past the end of " + point.file);
            } else if (!holdsStatement(source->code[line - 1], elseArm)) {
                findings.fail(point,
                              "covered line " + std::to_string(line) + of + " holds no statement",
                              *source, line);
            }
        }
    }
    return findings;
}

struct LayoutCheck {
    const char* name;
    Findings (*check)(const Layout&);
    int records;  // the records the check goes through
};

void PrintTo(const LayoutCheck& check, std::ostream* out) { *out << check.name; }

class RtlLayout : public ::testing::TestWithParam<LayoutCheck> {};

// twe_sim's coverage of the fixed scenario against the sources in rtl/.
TEST_P(RtlLayout, PointsMatchTheSource) {
    const LayoutCheck& check = GetParam();
    const Layout& layout = scenarioLayout();
    ASSERT_TRUE(layout.error.empty()) << layout.error;
    const Findings findings = check.check(layout);
    EXPECT_TRUE(findings.failures() == 0) << "of the " << findings.checked << " points checked:\n"
                                          << findings.text();
    EXPECT_EQ(findings.checked, check.records);
}

const LayoutCheck kLayoutChecks[] = {
    // All 1,276 records, each a point of a source line that is there.
    {"EveryRecordIsAPointOfTheSources", checkRecords, 1276},
    {"ToggleNetsStartAtTheirColumns", checkToggles, 1165},
    {"BranchesStartAtTheirIf", checkBranches, 78},
    {"LinePointsStandOnStatements", checkLinePoints, 33},
    {"CoveredLinesHoldStatements", checkCoveredLines, 77},
};

INSTANTIATE_TEST_SUITE_P(Checks, RtlLayout, ::testing::ValuesIn(kLayoutChecks),
                         [](const auto& info) { return std::string{info.param.name}; });

//======================================================================
// The RTL in Icarus Verilog against twe_sim

// Whether the last line of `text` is `line`.
bool endsWithLine(const std::string& text, const std::string& line) {
    const std::string last = line + "\n";
    return text.size() >= last.size()
           && text.compare(text.size() - last.size(), last.size(), last) == 0
           && (text.size() == last.size() || text[text.size() - last.size() - 1] == '\n');
}

// Where two outputs first differ: the line number and each side's line there.
std::string firstDifference(const std::string& icarus, const std::string& model) {
    const std::vector<std::string> a = linesOf(icarus);
    const std::vector<std::string> b = linesOf(model);
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "the outputs differ only in their last line end";
    const auto at = [i](const std::vector<std::string>& lines) {
        return i < lines.size() ? "'" + lines[i] + "'" : std::string{"(end of output)"};
    };
    return "first difference at line " + std::to_string(i + 1) + "\n  Icarus:  " + at(a)
           + "\n  twe_sim: " + at(b);
}

class IcarusScenario : public ::testing::TestWithParam<int> {};

// The RTL run by Icarus prints what twe_sim prints, line for line, up to twe_sim's last
// line: the runtime's own report of the $finish, which Icarus does not print.
TEST_P(IcarusScenario, PrintsWhatTweSimPrints) {
    const ScratchRun icarus{TWE_VVP_PATH, {"-n", TWE_SCENARIO_VVP_PATH}};
    const ScratchRun model{TWE_SIM_PATH, {"+verilator+rand+reset+" + std::to_string(GetParam())}};
    ASSERT_TRUE(icarus.result().exited(0)) << icarus.result().output;
    ASSERT_TRUE(model.result().exited(0)) << model.result().output;

    const std::string finishLine = "- TWE.sv:183: Verilog $finish";
    const std::string& simOutput = model.result().output;
    ASSERT_TRUE(endsWithLine(simOutput, finishLine))
        << "twe_sim's last line is not the runtime's finish line:\n"
        << simOutput;
    const std::string expected = simOutput.substr(0, simOutput.size() - finishLine.size() - 1);

    const std::string& output = icarus.result().output;
    EXPECT_TRUE(endsWithLine(output, "*-* All Finished *-*"))
        << "Icarus's output does not end with the design's end message:\n"
        << output;
    EXPECT_TRUE(output == expected) << firstDifference(output, expected);
}

INSTANTIATE_TEST_SUITE_P(ResetPolicy, IcarusScenario, ::testing::Values(0, 1));

//======================================================================
// Coverage annotated on the source

// One annotated source as verilator_coverage writes it: each source line behind a column
// for its count, and for a line with several points, one more line per point.
struct AnnotatedSource {
    std::vector<std::string> source;    // the source lines, the count column taken off
    std::map<int, std::string> counts;  // by source line: the count column where it has one
};

AnnotatedSource readAnnotation(const std::string& text) {
    const std::string morePoints = "verilator_coverage: (next point on previous line)";
    AnnotatedSource annotated;
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 1; i < lines.size(); ++i) {  // line 0: the tool's header
        const std::string& line = lines[i];
        if (line.find(morePoints) != std::string::npos) {
            ++i;  // and the blank line after it
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            annotated.source.push_back("(no count column) " + line);
            continue;
        }
        if (tab > 0)
            annotated.counts[static_cast<int>(annotated.source.size()) + 1] = line.substr(0, tab);
        annotated.source.push_back(line.substr(tab + 1));
    }
    if (!annotated.source.empty() && annotated.source.back().empty())
        annotated.source.pop_back();  // the tool ends the file with an empty line
    return annotated;
}

// verilator_coverage, run where the sources are, annotates them with twe_sim's counts:
// every source line is there, unchanged, and the counts stand where the points are.
TEST(CoverageAnnotation, PutsTheCountsOnTheSource) {
    const ScratchRun model{TWE_SIM_PATH, {"+verilator+rand+reset+0"}};
    ASSERT_TRUE(model.result().exited(0)) << model.result().output;
    const std::string out = model.run.dir + "/annotated";
    const ChildResult annotate =
        twe_test::runProgram(TWE_VERILATOR_COVERAGE_PATH,
                             {"--annotate", out, model.run.dir + "/logs/coverage.dat"}, kRtlDir);
    ASSERT_TRUE(annotate.exited(0)) << annotate.output;

    struct Expected {
        const char* file;
        int line;
        const char* count;  // the point's count, '%' marking a count below the threshold
    };
    // Lines inside a branch's arm (the tool adds a point's count to its own line twice).
    const Expected expected[] = {
        {"TWE.sv", 176, " 000097"},  // the state register, out of reset
        {"TWE.sv", 178, "%000003"},  // ... and in reset
        {"TWE.sv", 417, "%000000"},  // the cache's match arm, left before it is counted
        {"RAS.sv", 109, " 000097"},  // the stack controller's state register
        {"RAS.sv", 115, "%000000"},  // its push-request report, never reached
    };
    for (const char* file : {"TWE.sv", "RAS.sv"}) {
        const AnnotatedSource annotated = readAnnotation(twe_test::readFile(out + "/" + file));
        EXPECT_EQ(annotated.source, linesOf(twe_test::readFile(kRtlDir + "/" + file))) << file;
        for (const Expected& e : expected) {
            if (std::string{e.file} != file) continue;
            const auto count = annotated.counts.find(e.line);
            EXPECT_TRUE(count != annotated.counts.end() && count->second == e.count)
                << file << ":" << e.line << " should show " << e.count;
        }
    }
}

//======================================================================
// Verilator's lint

TEST(VerilatorLint, FindsNothingInTheRtl) {
    const ScratchRun lint{
        TWE_VERILATOR_PATH,
        {"--lint-only", "-Wall", "--top-module", "TWE", kRtlDir + "/TWE.sv", kRtlDir + "/RAS.sv"}};
    EXPECT_TRUE(lint.result().exited(0) && lint.result().output.empty())
        << "exit " << lint.result().exitCode << ", signal " << lint.result().signal << ":\n"
        << lint.result().output;
}

}  // namespace
