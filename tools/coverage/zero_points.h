// The coverage points of the model that stay at zero, and why: the file
// tools/coverage/zero_points.txt, read against the model's points.
//
// The file lists groups of points. A group starts with its reason,
//   never: REASON       no run counts these points
//   start-up: REASON    these points move only at start-up: their nets hold one value from
//                       the first evaluation on, and a point counts once there when its
//                       start-up value differs from it
// followed by its points, one to a line and indented:
//   branch RAS.sv:114:3 if TWE.RAS16X48_K32      a branch point ("line ..." for a line point):
//                                                file:line:column, comment, instance
//   toggle TWE ras_key_int[31:0]                 toggle points: instance, net and bits
//   toggle TWE.RAS16X48_K32 RAS_STACK_status     (a net without a range: its name alone)
// Bits are written largest first, as in the design, ranges and single bits separated by
// commas: [47:40,3,1:0]. The instance is the path below the model's own name. Lines that
// start with '#' and blank lines are ignored. No point may be listed twice.

#ifndef TWE_ZERO_POINTS_H_
#define TWE_ZERO_POINTS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "model_points.h"

namespace twe_coverage {

enum class ZeroReason { Never, StartUp };

// "never" or "start-up", as the file writes them.
const char* zeroReasonName(ZeroReason reason);

struct ZeroGroup {
    ZeroReason reason;
    std::string why;
    size_t lineNumber = 0;  // of the group's reason, counting from 1
};

struct ZeroPoints {
    std::vector<ZeroGroup> groups;
    // For each point of the model (in the order of the vector it was read against), the
    // index of the group that lists it, or -1.
    std::vector<int> groupOf;
};

// Reads the text of a zero-points file against the model's points; throws CoverageError
// "<name>:<line>: <what>" at anything but groups of points of the model, each listed once.
ZeroPoints parseZeroPoints(const std::string& text, const std::vector<ModelPoint>& model,
                           const std::string& name);

// Reads and parses the zero-points file at `path`; CoverageError names it as given.
ZeroPoints readZeroPoints(const std::string& path, const std::vector<ModelPoint>& model);

// Bit numbers as the file and the report write them, largest first, consecutive bits as
// ranges: {0, 1, 2, 3, 40} gives "40,3:0".
std::string bitRanges(std::vector<int> bits);

}  // namespace twe_coverage

#endif  // TWE_ZERO_POINTS_H_
