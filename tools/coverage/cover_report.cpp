// twe_cover_report: what a set of coverage data files counted together.
//
//   twe_cover_report FILE...
//
// Adds up the counts of the same point across the files (as a merge does), prints how
// many line, branch and toggle points were counted at least once, and lists every line
// and branch point that never was.

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "coverage_file.h"

namespace {

struct Point {
    std::string kind;   // line, branch or toggle
    std::string where;  // file:line:column comment (hierarchy)
    uint64_t count = 0;
};

std::string kindOf(const twe_coverage::CoverageRecord& record) {
    const std::string page = record.key("page");
    return page.substr(2, page.find('/') - 2);  // "v_branch/TWE" -> "branch"
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string{argv[1]} == "--help") {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: twe_cover_report FILE...\n");
        return argc < 2 ? 2 : 0;
    }
    std::map<std::string, Point> points;  // by every key of the record
    try {
        for (int i = 1; i < argc; ++i) {
            for (const auto& record :
                 twe_coverage::parseCoverage(twe_coverage::readFile(argv[i]))) {
                Point& point = points[record.identity()];
                point.kind = kindOf(record);
                point.where = record.key("f") + ":" + record.key("l") + ":" + record.key("n") + " "
                              + record.key("o") + "  (" + record.key("h") + ")";
                point.count += record.count;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "twe_cover_report: %s\n", e.what());
        return 1;
    }

    std::map<std::string, std::pair<int, int>> counted;  // kind -> {counted, all}
    std::vector<std::string> never;
    for (const auto& [id, point] : points) {
        auto& [hit, all] = counted[point.kind];
        ++all;
        if (point.count) {
            ++hit;
        } else if (point.kind != "toggle") {
            never.push_back(point.kind + "  " + point.where);
        }
    }
    for (const auto& [kind, tally] : counted) {
        std::printf("%-7s %5d of %5d points counted (%.1f%%)\n", kind.c_str(), tally.first,
                    tally.second, 100.0 * tally.first / tally.second);
    }
    std::printf("line and branch points never counted: %zu\n", never.size());
    for (const std::string& point : never) std::printf("  %s\n", point.c_str());
    return 0;
}
