// The model's coverage points as its coverage files name them, built from the tables of
// model/coverage_points.h: what twe_cover_report expects in every file it reads.

#ifndef TWE_MODEL_POINTS_H_
#define TWE_MODEL_POINTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "coverage_file.h"

namespace twe_coverage {

struct ModelPoint {
    std::string kind;  // line, branch or toggle
    std::string file;  // design source, e.g. "TWE.sv"
    unsigned line = 0;
    unsigned column = 0;
    std::string page;        // e.g. "v_branch/CAM__D48_N10_T24"
    std::string comment;     // if, else, block, case, or a net bit such as "key[3]"
    std::string hierSuffix;  // below the model's instance name, e.g. ".TWE.VA48_CAM"
    // Toggle points: the net ("key") and the bit, or -1 for a net declared without a range.
    std::string net;
    int bit = -1;
};

// Every point of the model, line and branch points first, each group in table order.
std::vector<ModelPoint> buildModelPoints();

// The instance name that a record's hier starts with ("TOP" in "TOP.TWE.VA48_CAM"), or
// nothing when the hier has no non-empty first component.
std::optional<std::string> instanceName(const std::string& hier);

// "TWE.sv:416:5 if (TOP.TWE.VA48_CAM, v_branch/CAM__D48_N10_T24)": a point in messages.
std::string describeRecord(const CoverageRecord& record);
std::string describePoint(const ModelPoint& point, const std::string& instance);

// Finds the model point that a record names: the same file, line, column, page and
// comment, and a hier of any instance name followed by the point's suffix.
class ModelPointIndex {
public:
    explicit ModelPointIndex(const std::vector<ModelPoint>& points);

    // The point's position in the vector given to the constructor.
    std::optional<size_t> find(const CoverageRecord& record) const;

private:
    std::unordered_map<std::string, size_t> byIdentity_;
};

}  // namespace twe_coverage

#endif  // TWE_MODEL_POINTS_H_
