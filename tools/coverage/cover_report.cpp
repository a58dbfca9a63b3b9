// twe_cover_report: what a set of coverage data files counted together.
//
//   twe_cover_report [--source-dir DIR] FILE...
//
// Adds up the counts of the same point across the files (as a merge does), prints how
// many line, branch and toggle points were counted at least once, and lists every line
// and branch point that never was, in source order, each with the text of its source
// line. The sources are read from DIR (default: the project's rtl/ directory); a source
// that cannot be read leaves its points without text and is named once on stderr.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "coverage_file.h"

namespace {

const char* const kUsage = "usage: twe_cover_report [--source-dir DIR] FILE...\n";

struct Options {
    std::string sourceDir = TWE_RTL_DIR;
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
        "many line, branch and toggle points were counted, and lists every line and branch\n"
        "point never counted, in source order, with the text of its source line.\n\n"
        "  --source-dir DIR  where the sources named in FILE are (default: %s)\n"
        "  --help            this text\n",
        TWE_RTL_DIR);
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
// Coverage points

unsigned numberKey(const twe_coverage::CoverageRecord& record, const char* name,
                   const char* meaning) {
    const std::string text = record.key(name);
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || value > 0xffffffffUL) {
        throw std::runtime_error(std::string{"bad "} + meaning + " '" + text + "'");
    }
    return static_cast<unsigned>(value);
}

std::string kindOf(const twe_coverage::CoverageRecord& record) {
    const std::string page = record.key("page");
    if (page.compare(0, 2, "v_") != 0) {
        throw std::runtime_error("bad page '" + page + "'");
    }
    return page.substr(2, page.find('/') - 2);  // "v_branch/TWE" -> "branch"
}

void addPoints(std::map<std::string, Point>& points, const std::string& text) {
    for (const auto& record : twe_coverage::parseCoverage(text)) {
        Point& point = points[record.identity()];
        point.kind = kindOf(record);
        point.file = record.key("f");
        point.line = numberKey(record, "l", "line number");
        point.column = numberKey(record, "n", "column");
        point.comment = record.key("o");
        point.hier = record.key("h");
        point.count += record.count;
    }
}

// Every point of the files, counts of the same point added up.
std::vector<Point> readPoints(const std::vector<std::string>& coverageFiles) {
    std::map<std::string, Point> points;  // by every key of the record
    for (const std::string& path : coverageFiles) {
        const std::string text = twe_coverage::readFile(path);
        try {
            addPoints(points, text);
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ": " + e.what());
        }
    }
    std::vector<Point> all;
    for (auto& entry : points) all.push_back(std::move(entry.second));
    return all;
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

// One line per point, columns aligned: kind, file:line:column, comment, (instance), text.
void printNeverCounted(const std::vector<Point>& never, const Sources& sources) {
    std::printf("line and branch points never counted: %zu\n", never.size());
    size_t kindWidth = 0, whereWidth = 0, commentWidth = 0, hierWidth = 0;
    for (const Point& point : never) {
        kindWidth = std::max(kindWidth, point.kind.size());
        whereWidth = std::max(whereWidth, location(point).size());
        commentWidth = std::max(commentWidth, point.comment.size());
        hierWidth = std::max(hierWidth, point.hier.size() + 2);
    }
    for (const Point& point : never) {
        const std::string* text = sourceLine(sources, point);
        std::string line = "  ";
        const auto addColumn = [&line](const std::string& value, size_t width) {
            line += value + std::string(width - value.size(), ' ') + "  ";
        };
        addColumn(point.kind, kindWidth);
        addColumn(location(point), whereWidth);
        addColumn(point.comment, commentWidth);
        addColumn("(" + point.hier + ")", hierWidth);
        if (text) line += *text;
        std::printf("%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    std::vector<Point> points;
    try {
        points = readPoints(options.coverageFiles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "twe_cover_report: %s\n", e.what());
        return 1;
    }
    const std::vector<Point> never = neverCounted(points);
    const Sources sources = readSources(never, options.sourceDir);
    reportMissingText(sources, never, options.sourceDir);
    printTallies(points);
    printNeverCounted(never, sources);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "twe_cover_report: cannot write the report: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
