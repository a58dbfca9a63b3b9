/*
 * Builds the list of coverage points the model should produce, from twe::kLineBranchPoints and
 * from twe::kToggleNets with one point per bit, and indexes it so records read from a coverage
 * file can be matched back to points. A point keeps only the hierarchy after the top instance
 * name. A record's h key is split at its first dot, and the remainder, together with file, line,
 * column, page and comment, forms the lookup string. describeRecord and describePoint format both
 * sides in the same shape for messages.
 */
#include "model_points.h"

#include "coverage_points.h"

namespace twe_coverage {

namespace {

// The toggle point of bit `bit` of a net: one per bit, named name[bit] if the net has a
// range.
ModelPoint togglePoint(const twe::ToggleNet& net, unsigned bit) {
    const twe::InstanceInfo& instance = twe::info(net.instance);
    ModelPoint point;
    point.kind = "toggle";
    point.file = instance.filename;
    point.line = net.line;
    point.column = net.column;
    point.page = instance.togglePage;
    // A ranged net "data" at bit 3 gives "data[3]"; an unranged net gives just "data".
    point.comment = net.ranged ? std::string{net.name} + "[" + std::to_string(bit) + "]"
                               : std::string{net.name};
    point.hierSuffix = instance.hier;
    point.net = net.name;
    point.bit = net.ranged ? static_cast<int>(bit) : -1;
    return point;
}

ModelPoint lineOrBranchPoint(const twe::LineBranchPoint& table) {
    const twe::InstanceInfo& instance = twe::info(table.instance);
    ModelPoint point;
    point.kind = table.branch ? "branch" : "line";
    point.file = instance.filename;
    point.line = table.line;
    point.column = table.column;
    // The page depends on the branch flag: branch points use branchPage, line points use linePage.
    point.page = table.branch ? instance.branchPage : instance.linePage;
    point.comment = table.comment;
    point.hierSuffix = instance.hier;
    return point;
}

// The keys that tell points apart, in one string; \1 cannot occur in a key's value.
std::string identity(const std::string& file, const std::string& line, const std::string& column,
                     const std::string& page, const std::string& comment,
                     const std::string& hierSuffix) {
    // parseKeys splits on \1, so record values never contain it; "a.v", "12", "4", p, c and ".u1"
    // give "a.v\112\14\1p\1c\1.u1".
    return file + '\1' + line + '\1' + column + '\1' + page + '\1' + comment + '\1' + hierSuffix;
}

std::string describe(const std::string& file, const std::string& line, const std::string& column,
                     const std::string& comment, const std::string& hier, const std::string& page) {
    // Gives, for example, "a.v:12:4 if (TOP.TWE, p)".
    return file + ":" + line + ":" + column + " " + comment + " (" + hier + ", " + page + ")";
}

}  // namespace

std::vector<ModelPoint> buildModelPoints() {
    std::vector<ModelPoint> points;
    // Line and branch points come first and toggle points after them; the indexes returned by
    // ModelPointIndex::find refer to this order. A net of width 0 adds nothing.
    for (const twe::LineBranchPoint& table : twe::kLineBranchPoints) {
        points.push_back(lineOrBranchPoint(table));
    }
    for (const twe::ToggleNet& net : twe::kToggleNets) {
        for (unsigned bit = 0; bit < net.width; ++bit) points.push_back(togglePoint(net, bit));
    }
    return points;
}

std::optional<std::string> instanceName(const std::string& hier) {
    const size_t dot = hier.find('.');
    // "TOP.TWE.u1" gives "TOP". A hierarchy with no dot, or one that starts with a dot, has no
    // instance name.
    if (dot == 0 || dot == std::string::npos) return std::nullopt;
    return hier.substr(0, dot);
}

std::string describeRecord(const CoverageRecord& record) {
    return describe(record.key("f"), record.key("l"), record.key("n"), record.key("o"),
                    record.key("h"), record.key("page"));
}

std::string describePoint(const ModelPoint& point, const std::string& instance) {
    // Prefixing the instance rebuilds the full hierarchy as a record's h key would show it.
    return describe(point.file, std::to_string(point.line), std::to_string(point.column),
                    point.comment, instance + point.hierSuffix, point.page);
}

ModelPointIndex::ModelPointIndex(const std::vector<ModelPoint>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        const ModelPoint& p = points[i];
        // When two points share an identity, emplace keeps the index of the first one.
        byIdentity_.emplace(identity(p.file, std::to_string(p.line), std::to_string(p.column),
                                     p.page, p.comment, p.hierSuffix),
                            i);
    }
}

std::optional<size_t> ModelPointIndex::find(const CoverageRecord& record) const {
    const std::string hier = record.key("h");
    const std::optional<std::string> instance = instanceName(hier);
    // A record whose h key has no instance part cannot match any point.
    if (!instance) return std::nullopt;
    // The suffix keeps its leading dot: "TOP.TWE" with instance "TOP" leaves ".TWE".
    const auto it = byIdentity_.find(identity(record.key("f"), record.key("l"), record.key("n"),
                                              record.key("page"), record.key("o"),
                                              hier.substr(instance->size())));
    if (it == byIdentity_.end()) return std::nullopt;
    return it->second;
}

}  // namespace twe_coverage
