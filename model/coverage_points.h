// Coverage points of the TWE design, derived from the rows of design_nets.h: the line
// and branch points, the toggle-covered nets, their registration order (VTWE::
// _configure_coverage) and the counter each point counts on.
//
// Every point owns a 32-bit counter in VTWE__Syms::coverage_counts, except toggle points
// of port aliases (which count through the net they are wired to) and the nets the
// design ties to constants (which all share one counter). Counter indices are handed
// out in registration order and are computed here at compile time.

#ifndef TWE_COVERAGE_POINTS_H_
#define TWE_COVERAGE_POINTS_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "design_nets.h"

// The benchmarks build the model a second time with TWE_COUNT_COVERAGE=0: every point is
// still registered, but no counter ever moves. Products always count.
#ifndef TWE_COUNT_COVERAGE
#define TWE_COUNT_COVERAGE 1
#endif

namespace twe {

inline constexpr bool kCountCoverage = TWE_COUNT_COVERAGE;

//----------------------------------------------------------------------
// Module instances

enum class Instance : uint8_t { TWE, CAM, RAS, STACK };

// A net declared with a bit range counts one point per bit, named name[n].
enum class Shape : uint8_t { Scalar, Ranged };

struct InstanceInfo {
    const char* filename;  // design source file
    const char* hier;      // hierarchy below the model's instance name
    const char* linePage;
    const char* branchPage;
    const char* togglePage;
};

inline constexpr InstanceInfo kInstances[] = {
    {"TWE.sv", ".TWE", "v_line/TWE", "v_branch/TWE", "v_toggle/TWE"},
    {"TWE.sv", ".TWE.VA48_CAM", "v_line/CAM__D48_N10_T24", "v_branch/CAM__D48_N10_T24",
     "v_toggle/CAM__D48_N10_T24"},
    {"RAS.sv", ".TWE.RAS16X48_K32", "v_line/RAS__KQ4", "v_branch/RAS__KQ4", "v_toggle/RAS__KQ4"},
    {"RAS.sv", ".TWE.RAS16X48_K32.RAS_STACK", "v_line/STACK__D30_N10", "v_branch/STACK__D30_N10",
     "v_toggle/STACK__D30_N10"},
};

inline constexpr const InstanceInfo& info(Instance instance) {
    return kInstances[static_cast<size_t>(instance)];
}

//----------------------------------------------------------------------
// Line and branch points, named <instance>_<line>_<comment>, in registration order

#define TWE_COV_ENUMERATOR(inst, line, column, kind, linescov) inst##_##line##_##kind,
enum class Cov : uint8_t {
    TWE_DESIGN_ROWS(TWE_COV_ENUMERATOR, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                    TWE_SKIP, TWE_SKIP)
};

struct LineBranchPoint {
    Instance instance;
    bool branch;  // page v_branch/ rather than v_line/
    uint16_t line;
    uint8_t column;
    const char* comment;
    const char* linescov;  // source lines the point stands for; may be empty
};

// "if" and "else" are branch points; "block" and "case" line points.
constexpr bool isBranchComment(const char* comment) {
    return comment[0] == 'i' || comment[0] == 'e';
}

#define TWE_COV_ROW(inst, line, column, kind, linescov)                                            \
    {Instance::inst, isBranchComment(#kind), line, column, #kind, linescov},
inline constexpr LineBranchPoint kLineBranchPoints[] = {TWE_DESIGN_ROWS(
    TWE_COV_ROW, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP)};
inline constexpr size_t kLineBranchCount = sizeof(kLineBranchPoints) / sizeof(kLineBranchPoints[0]);

//----------------------------------------------------------------------
// Toggle-covered nets, named <instance>_<net>, in registration order

#define TWE_NET_ENUMERATOR(inst, name, ...) inst##_##name,
enum class Net : uint8_t {
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_NET_ENUMERATOR, TWE_NET_ENUMERATOR, TWE_NET_ENUMERATOR,
                    TWE_NET_ENUMERATOR, TWE_NET_ENUMERATOR, TWE_SKIP, TWE_SKIP, TWE_SKIP)
};

enum class Share : uint8_t {
    Own,    // one counter per bit
    Alias,  // a port alias: counts bit for bit on the counters of `parent`
    Tied,   // tied to a constant: every bit counts on the tied group's one counter
};

struct CounterSource {
    Share share;
    Net parent;  // only for Share::Alias
};

inline constexpr CounterSource kOwn{Share::Own, Net{}};
inline constexpr CounterSource kTied{Share::Tied, Net{}};
inline constexpr CounterSource aliasOf(Net parent) { return {Share::Alias, parent}; }

// Where the evaluation compares a net that has its own counters with its shadow. A
// place of wires follows the place its nets are computed from.
enum class Place : uint8_t {
    None,        // aliases and tied nets: sampled through another net, or never
    Clock,       // every pass
    Inputs,      // every pass, before the clocked logic
    InputWires,  // computed from Inputs nets only
    Rise,        // after the registers of the rising clk edge
    RiseWires,   // computed from Rise nets only
    Fall,        // after the registers of the falling clk edge
    FallWires,   // computed from Fall nets only
    Comb,        // every pass, after the combinational blocks
    RasComb,     // the same, the stack controller's outputs: they follow their own inputs
    Settle,      // the settle passes of the first step: nets the design holds constant
};

// The groups of combinational outputs that a change may have left unsampled (bits of
// VTWE::m_staleOutputs): the walk controller's and the cache's (Place::Comb), and the
// stack controller's (Place::RasComb).
inline constexpr uint8_t kTweOutputs = 1;
inline constexpr uint8_t kRasOutputs = 2;
inline constexpr uint8_t kAllOutputs = kTweOutputs | kRasOutputs;

// The groups of combinational outputs that a change of a net can change in the next pass.
enum class Feeds : uint8_t {
    None = 0,
    Walk = kTweOutputs,  // the walk controller's and the cache's outputs
    Both = kAllOutputs,  // those and the stack controller's
};

struct ToggleNet {
    Instance instance;
    const char* name;
    uint8_t width;
    bool ranged;  // declared with a range: one point per bit, named name[n]
    uint16_t line;
    uint8_t column;
    CounterSource counter;
    Place place;
    Feeds feeds;
};

// clang-format off
#define TWE_OWN_NET_ROW(inst, name, width, shape, line, column, place, feeds, ...) \
    {TWE_NAME_FIELDS(inst, name, width, shape), line, column, kOwn, Place::place, Feeds::feeds},
#define TWE_ALIAS_ROW(inst, name, width, shape, line, column, parent) \
    {TWE_NAME_FIELDS(inst, name, width, shape), line, column, aliasOf(Net::parent), Place::None, \
     Feeds::None},
#define TWE_TIED_ROW(inst, name, width, shape, line, column, constant) \
    {TWE_NAME_FIELDS(inst, name, width, shape), line, column, kTied, Place::None, Feeds::None},
// clang-format on
inline constexpr ToggleNet kToggleNets[] = {
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_OWN_NET_ROW, TWE_OWN_NET_ROW, TWE_OWN_NET_ROW, TWE_ALIAS_ROW,
                    TWE_TIED_ROW, TWE_SKIP, TWE_SKIP, TWE_SKIP)};
inline constexpr size_t kToggleNetCount = sizeof(kToggleNets) / sizeof(kToggleNets[0]);

constexpr const ToggleNet& netInfo(Net net) { return kToggleNets[static_cast<size_t>(net)]; }

// The tied group's first net: bit 0 of its shadow stands for the whole group.
constexpr Net firstTiedNet() {
    for (size_t n = 0; n < kToggleNetCount; ++n) {
        if (kToggleNets[n].counter.share == Share::Tied) return static_cast<Net>(n);
    }
    return Net{};
}
inline constexpr Net kFirstTiedNet = firstTiedNet();

//----------------------------------------------------------------------
// Registration order: the rows as the design declares them, nets and line/branch
// points interleaved.

struct Registration {
    bool net;  // a Net, else a Cov
    uint8_t index;
};

#define TWE_REGISTER_POINT(inst, line, column, kind, ...)                                          \
    {false, static_cast<uint8_t>(Cov::inst##_##line##_##kind)},
#define TWE_REGISTER_NET(inst, name, ...) {true, static_cast<uint8_t>(Net::inst##_##name)},
inline constexpr Registration kRegistrationOrder[] = {
    TWE_DESIGN_ROWS(TWE_REGISTER_POINT, TWE_REGISTER_NET, TWE_REGISTER_NET, TWE_REGISTER_NET,
                    TWE_REGISTER_NET, TWE_REGISTER_NET, TWE_SKIP, TWE_SKIP, TWE_SKIP)};

//----------------------------------------------------------------------
// Counter layout

struct CounterLayout {
    uint16_t netBase[kToggleNetCount];  // counter of bit 0 (every bit for tied nets)
    uint16_t point[kLineBranchCount];
    uint16_t tied;  // the tied group's counter
    uint16_t total;
    uint16_t togglePoints;
};

constexpr CounterLayout layOutCounters() {
    CounterLayout layout{};
    uint16_t next = 0;
    bool tiedAssigned = false;
    for (const Registration& row : kRegistrationOrder) {
        if (!row.net) {
            layout.point[row.index] = next++;
            continue;
        }
        const ToggleNet& net = kToggleNets[row.index];
        layout.togglePoints += net.width;
        switch (net.counter.share) {
        case Share::Own:
            layout.netBase[row.index] = next;
            next += net.width;
            break;
        case Share::Alias:
            layout.netBase[row.index] = layout.netBase[static_cast<size_t>(net.counter.parent)];
            break;
        case Share::Tied:
            if (!tiedAssigned) {
                layout.tied = next++;
                tiedAssigned = true;
            }
            layout.netBase[row.index] = layout.tied;
            break;
        }
    }
    layout.total = next;
    return layout;
}

inline constexpr CounterLayout kCounters = layOutCounters();

inline constexpr size_t kCounterCount = 801;
inline constexpr size_t kPointCount = 1276;
static_assert(kCounters.total == kCounterCount, "counter sharing does not add up");
static_assert(kCounters.togglePoints + kLineBranchCount == kPointCount, "point count");

//----------------------------------------------------------------------
// Toggle shadows: 64-bit words. The nets of up to kSharedNetWidth bits that one place
// samples share words, so that one comparison covers them all; a wider net has words
// of its own. The tied group is sampled through bit 0 of its first net, in the settle
// passes, in a shared word too.

inline constexpr unsigned kSharedNetWidth = 16;
inline constexpr size_t kMostShadowWords = 32;
inline constexpr size_t kPlaceCount = static_cast<size_t>(Place::Settle) + 1;

struct ShadowSlot {
    uint8_t word;
    uint8_t shift;  // bit 0 of the net in its word (shared words only)
};

struct ShadowLayout {
    ShadowSlot net[kToggleNetCount];
    ShadowSlot tied;
    uint8_t firstShared[kPlaceCount];  // a place's shared words are consecutive
    uint8_t sharedCount[kPlaceCount];
    uint8_t usedBits[kMostShadowWords];
    uint16_t bitCounter[kMostShadowWords][64];  // counter of each bit of a shared word
    uint8_t words;

    constexpr bool shared(Net n) const { return netInfo(n).width <= kSharedNetWidth; }
    constexpr const ShadowSlot& of(Net n) const { return net[static_cast<size_t>(n)]; }
};

constexpr ShadowLayout layOutShadows() {
    ShadowLayout layout{};
    const auto place = [&](Place p) -> size_t { return static_cast<size_t>(p); };
    // Places one shared bit group of `width` bits, counting from counter `base`.
    const auto share = [&](Place p, unsigned width, uint16_t base, bool ownCounters) {
        uint8_t& word = layout.words;
        if (layout.sharedCount[place(p)] == 0 || layout.usedBits[word - 1] + width > 64) {
            if (layout.sharedCount[place(p)] == 0) layout.firstShared[place(p)] = word;
            ++layout.sharedCount[place(p)];
            ++word;
        }
        const ShadowSlot slot{static_cast<uint8_t>(word - 1), layout.usedBits[word - 1]};
        for (unsigned bit = 0; bit < width; ++bit) {
            layout.bitCounter[slot.word][slot.shift + bit] = base + (ownCounters ? bit : 0);
        }
        layout.usedBits[slot.word] += width;
        return slot;
    };
    for (Place p : {Place::Clock, Place::Inputs, Place::InputWires, Place::Rise, Place::RiseWires,
                    Place::Fall, Place::FallWires, Place::Comb, Place::RasComb, Place::Settle}) {
        for (size_t n = 0; n < kToggleNetCount; ++n) {
            const ToggleNet& net = kToggleNets[n];
            if (net.place == p && net.width <= kSharedNetWidth) {
                layout.net[n] = share(p, net.width, kCounters.netBase[n], true);
            }
        }
        if (p == Place::Settle) layout.tied = share(p, 1, kCounters.tied, false);
        for (size_t n = 0; n < kToggleNetCount; ++n) {
            const ToggleNet& net = kToggleNets[n];
            if (net.place != p || net.width <= kSharedNetWidth) continue;
            layout.net[n] = {layout.words, 0};
            for (unsigned low = 0; low < net.width; low += 64) {
                layout.usedBits[layout.words++] = net.width - low < 64 ? net.width - low : 64;
            }
        }
    }
    return layout;
}

inline constexpr ShadowLayout kShadowLayout = layOutShadows();
static_assert(kShadowLayout.words <= kMostShadowWords, "more shadow words than room");

// Counter of a line or branch point.
constexpr uint16_t counterOf(Cov point) { return kCounters.point[static_cast<size_t>(point)]; }

// Counter of bit `bit` of a toggle-covered net.
constexpr uint16_t counterOf(Net net, unsigned bit) {
    const size_t n = static_cast<size_t>(net);
    return kToggleNets[n].counter.share == Share::Tied ? kCounters.tied
                                                       : kCounters.netBase[n] + bit;
}

}  // namespace twe

#endif  // TWE_COVERAGE_POINTS_H_
