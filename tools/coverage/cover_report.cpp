// twe_cover_report: what a set of coverage data files counted together.
//
//   twe_cover_report [--source-dir DIR] [--zero-points FILE] [--check-closure] FILE...
//
// Adds up the counts of the same point across the files (as a merge does), prints how
// many line, branch and toggle points were counted at least once, lists every line and
// branch point that never was, in source order, each with the text of its source line,
// and the toggle points never counted, one line per net with its bits. The sources are
// read from DIR (default: the project's rtl/ directory); a source that cannot be read
// leaves its points without text and is named once on stderr.
//
// The zero-points file (default: tools/coverage/zero_points.txt) gives the points that
// stay at zero a reason: no run counts them ("never"), or they move only at start-up
// ("start-up"). The report marks them, counts the points never counted by reason, and
// with --check-closure exits 3 unless every point a run can count was counted (the
// start-up points included: runs with both start-up values count them) and no point
// listed as "never" was.
//
// Every file must be a whole coverage file of the model: the header line, then one
// well-formed record for each of the model's points (model/coverage_points.h), under any
// instance name, and nothing else. All files are read and checked before anything is
// printed: the first one that is not such a file, or counts that add up past 2^64 - 1,
// end the program with one line on stderr naming the file and the line, and exit status 1.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "coverage_file.h"
#include "coverage_points.h"
#include "model_points.h"
#include "zero_points.h"

namespace {

const char* const kUsage =
    "usage: twe_cover_report [--source-dir DIR] [--zero-points FILE] [--check-closure] FILE...\n";

// Exit status of a report that --check-closure finds short of closure.
const int kNotClosed = 3;

struct Options {
    std::string sourceDir = TWE_RTL_DIR;
    std::string zeroPointsFile = TWE_ZERO_POINTS_FILE;
    bool checkClosure = false;
    std::vector<std::string> coverageFiles;
};

struct Point {
    std::string kind;  // line, branch or toggle
    std::string file;  // source file as the record names it, e.g. "TWE.sv"
    unsigned line = 0;
    unsigned column = 0;
    std::string comment;  // if, else, block, case, ...
    std::string hier;     // instance, e.g. "TOP.TWE.VA48_CAM"
    uint64_t count = 0;
    std::string net;  // toggle points: the net and the bit (-1 for a net without a range)
    int bit = -1;
    const twe_coverage::ZeroGroup* zeroGroup = nullptr;  // the reason it stays at zero, if any
};

// The lines of one source file as the report shows them, or why there are none.
struct SourceText {
    std::vector<std::string> lines;
    std::string problem;
};

using Sources = std::map<std::string, SourceText>;  // by the name the records use

//----------------------------------------------------------------------
// Command line

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "twe_cover_report: %s (see --help)\n", message.c_str());
    std::exit(2);
}

void printHelp() {
    std::printf("%s", kUsage);
    std::printf(
        "\nAdds up the counts of the same point across the coverage data FILEs, prints how\n"
        "many line, branch and toggle points were counted, lists every line and branch\n"
        "point never counted, in source order, with the text of its source line, and the\n"
        "toggle points never counted, one line per net with its bits ([47:40,3]).\n\n"
        "Points the zero-points file gives a reason for are marked: \"never\" (no run counts\n"
        "them) or \"start-up\" (their nets hold one value after start-up: a point counts\n"
        "once, when its start-up value differs from that value). The report ends with the\n"
        "points never counted by reason.\n\n"
        "Each FILE must be a whole coverage file of the model, as twe_sim, twe_regress and\n"
        "verilator_coverage --write leave them: the header line, then one record for each\n"
        "of the model's %zu points and nothing else. All FILEs, and the zero-points file,\n"
        "are checked before the report is printed.\n\n"
        "  --source-dir DIR    where the sources named in FILE are (default: %s)\n"
        "  --zero-points FILE  the points that stay at zero and why (default: %s)\n"
        "  --check-closure     exit 3 unless every point not listed as \"never\" was counted\n"
        "                      (the \"start-up\" points too: runs with all-zero and all-one\n"
        "                      start-up values count them) and none listed as \"never\" was\n"
        "  --help              this text\n\n"
        "Exit status: 0 when the report is printed; 1 when a FILE or the zero-points file\n"
        "cannot be read, a FILE is not a whole coverage file of the model or its counts add\n"
        "up past 2^64 - 1 with those before it, or the zero-points file lists what is not a\n"
        "point of the model (one line on stderr names the file and the line, nothing is\n"
        "printed on stdout), or the report cannot be written; 2 for a wrong command line;\n"
        "3 when --check-closure finds the coverage short of closure.\n",
        twe::kPointCount, TWE_RTL_DIR, TWE_ZERO_POINTS_FILE);
}

Options parseArguments(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "%s", kUsage);
        std::exit(2);
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            printHelp();
            std::exit(0);
        } else if (arg == "--source-dir") {
            if (i + 1 == argc || !*argv[i + 1]) usageError("--source-dir needs a directory");
            options.sourceDir = argv[++i];
        } else if (arg == "--zero-points") {
            if (i + 1 == argc || !*argv[i + 1]) usageError("--zero-points needs a file");
            options.zeroPointsFile = argv[++i];
        } else if (arg == "--check-closure") {
            options.checkClosure = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown argument '" + arg + "'");
        } else {
            options.coverageFiles.push_back(arg);
        }
    }
    if (options.coverageFiles.empty()) usageError("no coverage file given");
    return options;
}

//----------------------------------------------------------------------
// Coverage files against the model's points

using twe_coverage::CoverageError;
using twe_coverage::CoverageRecord;
using twe_coverage::ModelPoint;

const uint64_t kLargestCount = std::numeric_limits<uint64_t>::max();

// The model's points and what the files read so far counted for each.
struct Totals {
    std::vector<ModelPoint> model = twe_coverage::buildModelPoints();
    twe_coverage::ModelPointIndex index{model};
    std::vector<uint64_t> counts = std::vector<uint64_t>(model.size());
    std::vector<std::string> hiers = std::vector<std::string>(model.size());  // as first read
};

// "; 3 such records, at lines 17, 40, 41" when there is more than one record, else nothing.
std::string suchRecords(const std::vector<const CoverageRecord*>& records) {
    if (records.size() < 2) return {};
    const size_t kShown = 5;
    std::string text = "; " + std::to_string(records.size()) + " such records, at lines ";
    for (size_t i = 0; i < records.size() && i < kShown; ++i) {
        text += (i ? ", " : "") + std::to_string(records[i]->lineNumber);
    }
    return text + (records.size() > kShown ? ", ..." : "");
}

std::string lineOf(const std::string& path, const CoverageRecord& record) {
    return path + ":" + std::to_string(record.lineNumber);
}

// The model point of every record, in the records' order; throws at records that name none.
std::vector<size_t> findPoints(const Totals& totals, const std::vector<CoverageRecord>& records,
                               const std::string& path) {
    std::vector<size_t> points;
    std::vector<const CoverageRecord*> unknown;
    for (const CoverageRecord& record : records) {
        const std::optional<size_t> point = totals.index.find(record);
        if (point)
            points.push_back(*point);
        else
            unknown.push_back(&record);
    }
    if (!unknown.empty()) {
        throw CoverageError(lineOf(path, *unknown[0]) + ": not a point of the model: "
                            + twe_coverage::describeRecord(*unknown[0]) + suchRecords(unknown));
    }
    return points;
}

// Throws at a point that has a second record.
void checkNoPointTwice(const Totals& totals, const std::vector<CoverageRecord>& records,
                       const std::vector<size_t>& points, const std::string& path) {
    std::vector<const CoverageRecord*> firstRecord(totals.model.size(), nullptr);
    std::vector<const CoverageRecord*> again;
    size_t firstLineOfFirstAgain = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const CoverageRecord*& first = firstRecord[points[i]];
        if (!first) {
            first = &records[i];
            continue;
        }
        if (again.empty()) firstLineOfFirstAgain = first->lineNumber;
        again.push_back(&records[i]);
    }
    if (again.empty()) return;
    throw CoverageError(lineOf(path, *again[0]) + ": a second record of "
                        + twe_coverage::describeRecord(*again[0]) + ", the first at line "
                        + std::to_string(firstLineOfFirstAgain) + suchRecords(again));
}

// Throws unless every point of the model has a record; names the first few missing ones
// (in source order) under the instance name of the file's first record.
void checkNoPointMissing(const Totals& totals, const std::vector<CoverageRecord>& records,
                         const std::vector<size_t>& points, const std::string& path) {
    std::vector<bool> present(totals.model.size());
    for (const size_t point : points) present[point] = true;
    std::vector<const ModelPoint*> missing;
    for (size_t i = 0; i < totals.model.size(); ++i) {
        if (!present[i]) missing.push_back(&totals.model[i]);
    }
    if (missing.empty()) return;
    std::sort(missing.begin(), missing.end(), [](const ModelPoint* a, const ModelPoint* b) {
        return std::tie(a->file, a->line, a->column, a->comment, a->hierSuffix)
               < std::tie(b->file, b->line, b->column, b->comment, b->hierSuffix);
    });
    const std::string instance = *twe_coverage::instanceName(records[0].key("h"));
    const size_t kShown = 3;
    std::string text = path + ": lacks " + std::to_string(missing.size()) + " of the model's "
                       + std::to_string(totals.model.size()) + " points: ";
    for (size_t i = 0; i < missing.size() && i < kShown; ++i) {
        text += (i ? ", " : "") + twe_coverage::describePoint(*missing[i], instance);
    }
    throw CoverageError(text + (missing.size() > kShown ? ", ..." : ""));
}

// Adds a file's counts to the totals; throws at a count that takes a total past 2^64 - 1.
void addCounts(Totals& totals, const std::vector<CoverageRecord>& records,
               const std::vector<size_t>& points, const std::string& path) {
    for (size_t i = 0; i < records.size(); ++i) {
        uint64_t& total = totals.counts[points[i]];
        if (records[i].count > kLargestCount - total) {
            throw CoverageError(lineOf(path, records[i]) + ": the counts of "
                                + twe_coverage::describeRecord(records[i]) + " add up past "
                                + std::to_string(kLargestCount));
        }
        total += records[i].count;
        if (totals.hiers[points[i]].empty()) totals.hiers[points[i]] = records[i].key("h");
    }
}

// Reads one file, checks that it holds every point of the model once and nothing else,
// and adds its counts.
void addFile(Totals& totals, const std::string& path) {
    const std::vector<CoverageRecord> records = twe_coverage::readCoverageFile(path);
    const std::vector<size_t> points = findPoints(totals, records, path);
    checkNoPointTwice(totals, records, points, path);
    checkNoPointMissing(totals, records, points, path);
    addCounts(totals, records, points, path);
}

// Every point of the model with the counts of all files added up and the reason it stays
// at zero, if `zeroPoints` gives one; throws at the first file that is not a whole coverage
// file of the model, or a zero-points file that names what is not a point of it.
std::vector<Point> readPoints(const Options& options, twe_coverage::ZeroPoints& zeroPoints) {
    Totals totals;
    zeroPoints = twe_coverage::readZeroPoints(options.zeroPointsFile, totals.model);
    for (const std::string& path : options.coverageFiles) addFile(totals, path);
    std::vector<Point> all;
    for (size_t i = 0; i < totals.model.size(); ++i) {
        const ModelPoint& model = totals.model[i];
        const int group = zeroPoints.groupOf[i];
        all.push_back(Point{model.kind, model.file, model.line, model.column, model.comment,
                            totals.hiers[i], totals.counts[i], model.net, model.bit,
                            group < 0 ? nullptr : &zeroPoints.groups[group]});
    }
    return all;
}

// "never", "start-up", or "" for a point the zero-points file does not list.
std::string reasonTag(const Point& point) {
    return point.zeroGroup ? twe_coverage::zeroReasonName(point.zeroGroup->reason) : "";
}

bool inSourceOrder(const Point& a, const Point& b) {
    return std::tie(a.file, a.line, a.column, a.comment, a.hier)
           < std::tie(b.file, b.line, b.column, b.comment, b.hier);
}

std::vector<Point> neverCounted(const std::vector<Point>& points) {
    std::vector<Point> never;
    for (const Point& point : points) {
        if (point.count == 0 && point.kind != "toggle") never.push_back(point);
    }
    std::sort(never.begin(), never.end(), inSourceOrder);
    return never;
}

//----------------------------------------------------------------------
// Source text

// A source line as the report shows it: no leading or trailing blanks, tabs as spaces.
std::string shownText(std::string line) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    const size_t first = line.find_first_not_of(" \r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \r") + 1 - first);
}

SourceText readSource(const std::string& path) {
    SourceText source;
    errno = 0;
    std::ifstream in{path};
    std::string line;
    while (std::getline(in, line)) source.lines.push_back(shownText(line));
    if (!in.is_open() || in.bad()) source.problem = path + ": " + std::strerror(errno);
    return source;
}

std::string pathIn(const std::string& dir, const std::string& file) {
    return file.empty() || file[0] == '/' ? file : dir + "/" + file;
}

// The source files that `points` name, read from `dir`.
Sources readSources(const std::vector<Point>& points, const std::string& dir) {
    Sources sources;
    for (const Point& point : points) {
        if (!sources.count(point.file)) sources[point.file] = readSource(pathIn(dir, point.file));
    }
    return sources;
}

const std::string* sourceLine(const Sources& sources, const Point& point) {
    const SourceText& source = sources.at(point.file);
    if (point.line == 0 || point.line > source.lines.size()) return nullptr;
    return &source.lines[point.line - 1];
}

// One line on stderr naming every source that left points without their text.
void reportMissingText(const Sources& sources, const std::vector<Point>& points,
                       const std::string& dir) {
    std::map<std::string, std::string> problems;  // by source file
    for (const Point& point : points) {           // in source order: the last line is the largest
        const SourceText& source = sources.at(point.file);
        if (!source.problem.empty()) {
            problems[point.file] = source.problem;
        } else if (!sourceLine(sources, point)) {
            problems[point.file] =
                pathIn(dir, point.file) + " has " + std::to_string(source.lines.size())
                + " lines, the coverage names line " + std::to_string(point.line);
        }
    }
    if (problems.empty()) return;
    std::string text;
    for (const auto& entry : problems) text += (text.empty() ? "" : "; ") + entry.second;
    std::fprintf(stderr, "twe_cover_report: source text unavailable: %s\n", text.c_str());
}

//----------------------------------------------------------------------
// Report

std::string location(const Point& point) {
    return point.file + ":" + std::to_string(point.line) + ":" + std::to_string(point.column);
}

void printTallies(const std::vector<Point>& points) {
    std::map<std::string, std::pair<int, int>> tallies;  // kind -> {counted, all}
    for (const Point& point : points) {
        auto& [counted, all] = tallies[point.kind];
        ++all;
        if (point.count) ++counted;
    }
    for (const auto& [kind, tally] : tallies) {
        std::printf("%-7s %5d of %5d points counted (%.1f%%)\n", kind.c_str(), tally.first,
                    tally.second, 100.0 * tally.first / tally.second);
    }
}

// Lines of blank-separated columns, each as wide as its widest entry; an empty column
// takes no room, and no line ends in blanks.
class ColumnTable {
public:
    void add(std::vector<std::string> row) { m_rows.push_back(std::move(row)); }

    void print(const char* indent) const {
        std::vector<size_t> widths;
        for (const auto& row : m_rows) {
            widths.resize(std::max(widths.size(), row.size()));
            for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
        }
        for (const auto& row : m_rows) {
            std::string line = indent;
            for (size_t i = 0; i < row.size(); ++i) {
                if (widths[i] == 0) continue;
                line += row[i] + std::string(widths[i] - row[i].size(), ' ') + "  ";
            }
            std::printf("%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
        }
    }

private:
    std::vector<std::vector<std::string>> m_rows;
};

// One line per point: kind, file:line:column, comment, (instance), reason, source text.
void printNeverCounted(const std::vector<Point>& never, const Sources& sources) {
    std::printf("line and branch points never counted: %zu\n", never.size());
    ColumnTable table;
    for (const Point& point : never) {
        const std::string* text = sourceLine(sources, point);
        table.add({point.kind, location(point), point.comment, "(" + point.hier + ")",
                   reasonTag(point), text ? *text : ""});
    }
    table.print("  ");
}

// The toggle points never counted of one net (and one reason), as the report lists them.
struct NetZeros {
    const Point* first;  // for the net's place, name, instance and reason
    std::vector<int> bits;
};

// The toggle points never counted, one entry per net and reason, in source order.
std::vector<NetZeros> toggleZerosByNet(const std::vector<Point>& points) {
    std::map<std::tuple<std::string, unsigned, unsigned, std::string, std::string,
                        const twe_coverage::ZeroGroup*>,
             NetZeros>
        nets;
    for (const Point& p : points) {
        if (p.kind != "toggle" || p.count != 0) continue;
        NetZeros& net = nets[{p.file, p.line, p.column, p.net, p.hier, p.zeroGroup}];
        if (!net.first) net.first = &p;
        net.bits.push_back(p.bit);
    }
    std::vector<NetZeros> listed;
    for (auto& entry : nets) listed.push_back(std::move(entry.second));
    return listed;
}

// One line per net: file:line:column, (instance), reason, the net with its bits never
// counted.
void printToggleZeros(const std::vector<Point>& points) {
    const std::vector<NetZeros> nets = toggleZerosByNet(points);
    size_t zeros = 0;
    for (const NetZeros& net : nets) zeros += net.bits.size();
    std::printf("toggle points never counted: %zu", zeros);
    if (zeros) std::printf(", on %zu nets", nets.size());
    std::printf("\n");
    ColumnTable table;
    for (const NetZeros& net : nets) {
        const Point& p = *net.first;
        const std::string bits = p.bit < 0 ? "" : "[" + twe_coverage::bitRanges(net.bits) + "]";
        table.add({location(p), "(" + p.hier + ")", reasonTag(p), p.net + bits});
    }
    table.print("  ");
}

// What the zero-points file says of the coverage: the points never counted by reason, and
// the points it lists as never counted that were.
struct ZeroTally {
    size_t never = 0;                           // never counted, listed as never counted
    size_t startUp = 0;                         // never counted, listed as moving only at start-up
    size_t notListed = 0;                       // never counted, and a run can count them
    std::vector<const Point*> countedAfterAll;  // listed as never counted, but counted

    bool closed() const { return startUp == 0 && notListed == 0 && countedAfterAll.empty(); }
};

ZeroTally tallyZeros(const std::vector<Point>& points) {
    ZeroTally tally;
    for (const Point& p : points) {
        const bool listedNever =
            p.zeroGroup && p.zeroGroup->reason == twe_coverage::ZeroReason::Never;
        if (p.count != 0) {
            if (listedNever) tally.countedAfterAll.push_back(&p);
        } else if (!p.zeroGroup) {
            ++tally.notListed;
        } else {
            ++(listedNever ? tally.never : tally.startUp);
        }
    }
    return tally;
}

void printByReason(const ZeroTally& tally, const std::string& zeroPointsFile) {
    std::printf("points never counted, by reason (%s):\n", zeroPointsFile.c_str());
    const size_t width =
        std::to_string(std::max({tally.never, tally.startUp, tally.notListed})).size();
    const auto number = [width](size_t n) {
        const std::string text = std::to_string(n);
        return std::string(width - text.size(), ' ') + text;
    };
    ColumnTable table;
    table.add({"never", number(tally.never), "no run counts them"});
    table.add({"start-up", number(tally.startUp),
               "counted only at start-up, when a run's start-up value differs from the one "
               "the design holds"});
    table.add({"not listed", number(tally.notListed), "a run can count them"});
    table.print("  ");
    if (tally.countedAfterAll.empty()) return;
    std::printf("points listed as never counted, but counted: %zu\n", tally.countedAfterAll.size());
    ColumnTable counted;
    for (const Point* p : tally.countedAfterAll) {
        counted.add({p->kind, location(*p), p->comment, "(" + p->hier + ")",
                     std::to_string(p->count) + (p->count == 1 ? " time" : " times")});
    }
    counted.print("  ");
}

// "1 point", "2 points".
std::string points(size_t count) {
    return std::to_string(count) + (count == 1 ? " point" : " points");
}

// Closure: every point a run can count counted, and none that no run counts.
void printClosure(const ZeroTally& tally) {
    if (tally.closed()) {
        std::printf("closure: reached, every point a run can count was counted\n");
        return;
    }
    std::string missing;
    if (tally.notListed + tally.startUp) {
        missing = points(tally.notListed + tally.startUp) + " a run can count never counted, "
                  + std::to_string(tally.startUp) + " of them start-up";
    }
    if (!tally.countedAfterAll.empty()) {
        missing += (missing.empty() ? "" : "; ") + points(tally.countedAfterAll.size())
                   + " listed as never counted, but counted";
    }
    std::printf("closure: NOT reached: %s\n", missing.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    std::vector<Point> points;
    twe_coverage::ZeroPoints zeroPoints;
    try {
        points = readPoints(options, zeroPoints);
    } catch (const twe_coverage::CoverageError& e) {
        std::fprintf(stderr, "twe_cover_report: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "twe_cover_report: out of memory reading the coverage files\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "twe_cover_report: cannot read the coverage files: %s\n", e.what());
        return 1;
    }
    const std::vector<Point> never = neverCounted(points);
    const Sources sources = readSources(never, options.sourceDir);
    reportMissingText(sources, never, options.sourceDir);
    printTallies(points);
    printNeverCounted(never, sources);
    printToggleZeros(points);
    const ZeroTally tally = tallyZeros(points);
    printByReason(tally, options.zeroPointsFile);
    if (options.checkClosure) printClosure(tally);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "twe_cover_report: cannot write the report: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return options.checkClosure && !tally.closed() ? kNotClosed : 0;
}
