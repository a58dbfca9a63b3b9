// Start-up drivers: the initial and settle evaluation, variable reset, final, and the
// registration of every coverage point.

#include "VTWE.h"

#include <string>

#include "VTWE__Syms.h"
#include "coverage_points.h"

//======================================================================
// Initial evaluation

void VTWE::_eval_initial(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval_initial\n"););
    clk_last = clk;  // the clock present at the first step is never an edge
    _initial__TOP__5(symsp);
    for (CData& flag : trace_activity) flag = 1;
}

void VTWE::_eval_settle(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval_settle\n"););
    _settle__TOP__1(symsp);
    for (CData& flag : trace_activity) flag = 1;
    _settle__TOP__7(symsp);
}

void VTWE::final() { VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::final\n");); }

//======================================================================
// Power-up values

namespace {
// Random bits of exactly the signal's width, under the runtime's reset policy.
void randomize(CData& v, int bits) { v = static_cast<CData>(VL_RAND_RESET_I(bits)); }
void randomize(SData& v, int bits) { v = static_cast<SData>(VL_RAND_RESET_I(bits)); }
void randomize(IData& v, int bits) { v = VL_RAND_RESET_I(bits); }
void randomize(QData& v, int bits) { v = VL_RAND_RESET_Q(bits); }
void randomize(VlWide<3>& v, int bits) { VL_RAND_RESET_W(bits, v.data()); }

// A sampled net's toggle shadow: random bits of the net's width, drawn as for a member of
// that width, into the net's place in the shadow words.
template <twe::Net net>
void randomizeShadow(uint64_t* shadows) {
    using namespace twe;
    constexpr unsigned width = netInfo(net).width;
    constexpr ShadowSlot slot = kShadowLayout.of(net);
    Storage<width> value;
    randomize(value, width);
    if constexpr (width == 72) {
        shadows[slot.word] = value[0] | (uint64_t{value[1]} << 32);
        shadows[slot.word + 1] = value[2];
    } else if constexpr (kShadowLayout.shared(net)) {
        shadows[slot.word] |= uint64_t{value} << slot.shift;
    } else {
        shadows[slot.word] = value;
    }
}

// The tied group's shadow is its first net's, of that net's width; only its bit 0 is
// ever compared, so only that bit is kept.
template <twe::Net net>
void randomizeTiedShadow(uint64_t* shadows) {
    using namespace twe;
    if constexpr (net == kFirstTiedNet) {
        Storage<netInfo(net).width> value;
        randomize(value, netInfo(net).width);
        shadows[kShadowLayout.tied.word] |= uint64_t{value & 1} << kShadowLayout.tied.shift;
    }
}

// The nets of TWE that carry the stack controller's outputs: their power-up values
// come after those of TWE's own nets (the members are declared in row order).
constexpr bool carriesStackControllerOutput(twe::Net net) {
    return twe::netInfo(net).instance == twe::Instance::TWE
           && twe::netInfo(net).place == twe::Place::RasComb;
}
}  // namespace

// Power-up values, instance by instance: its ports and nets (for TWE, the nets carrying
// the stack controller's outputs last), its memories and loop variables, then its toggle
// shadows; last the working variables and the bookkeeping. The order fixes the value
// each member draws from a seeded source.
#define TWE_RANDOM_PORT(inst, name, width, ...) randomize(name, width);
#define TWE_RANDOM_OWN_NET(inst, name, width, ...)                                                 \
    if constexpr (!carriesStackControllerOutput(twe::Net::inst##_##name)) {                        \
        randomize(TWE_PATH_##inst(*this).name, width);                                             \
    }
#define TWE_RANDOM_CARRIER_NET(inst, name, width, ...)                                             \
    if constexpr (carriesStackControllerOutput(twe::Net::inst##_##name)) {                         \
        randomize(TWE_PATH_##inst(*this).name, width);                                             \
    }
#define TWE_RANDOM_MEMORY(inst, name, width, elements, group)                                      \
    for (auto& element : TWE_PATH_##inst(*this).name) randomize(element, width);
#define TWE_RANDOM_LOOPVAR(inst, id, member, tracename, start)                                     \
    TWE_PATH_##inst(*this).member = 0;                                                             \
    if constexpr (#start[0] == 'R') randomize(TWE_PATH_##inst(*this).member, 32);
#define TWE_RANDOM_SHADOW(inst, name, ...) randomizeShadow<twe::Net::inst##_##name>(__Vtoggle);
#define TWE_RANDOM_TIED_SHADOW(inst, name, ...)                                                    \
    randomizeTiedShadow<twe::Net::inst##_##name>(__Vtoggle);
#define TWE_RANDOM_INSTANCE(ROWS)                                                                  \
    ROWS(TWE_SKIP, TWE_RANDOM_PORT, TWE_RANDOM_OWN_NET, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,    \
         TWE_RANDOM_MEMORY, TWE_RANDOM_LOOPVAR)                                                    \
    ROWS(TWE_SKIP, TWE_SKIP, TWE_RANDOM_CARRIER_NET, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,       \
         TWE_SKIP, TWE_SKIP)                                                                       \
    ROWS(TWE_SKIP, TWE_RANDOM_SHADOW, TWE_RANDOM_SHADOW, TWE_RANDOM_SHADOW, TWE_SKIP,              \
         TWE_RANDOM_TIED_SHADOW, TWE_SKIP, TWE_SKIP, TWE_SKIP)

void VTWE::_ctor_var_reset() {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_ctor_var_reset\n"););
    for (uint64_t& word : __Vtoggle) word = 0;  // the bits no net holds stay 0
    TWE_RANDOM_INSTANCE(TWE_TWE_ROWS)
    TWE_RANDOM_INSTANCE(TWE_CAM_ROWS)
    TWE_RANDOM_INSTANCE(TWE_RAS_ROWS)
    TWE_RANDOM_INSTANCE(TWE_STACK_ROWS)

    randomize(__Vtemp_lookup_key, 72);
    randomize(__Vtemp_lookup_data, 72);
    randomize(__Vtemp_fill_entry, 72);
    randomize(__Vtemp_cam_result, 72);
    randomize(__Vtemp_cam_raw_compare, 16);
    randomize(__Vtemp_stack_top, 48);
    __Vtemp_cam_scan = 0;

    m_staleOutputs = twe::kAllOutputs;

    randomize(VA48_CAM_hit_last, 1);
    randomize(RAS_STACK_rd_data_last, 48);
    for (CData& flag : trace_activity) randomize(flag, 1);
}

#undef TWE_RANDOM_PORT
#undef TWE_RANDOM_OWN_NET
#undef TWE_RANDOM_CARRIER_NET
#undef TWE_RANDOM_MEMORY
#undef TWE_RANDOM_LOOPVAR
#undef TWE_RANDOM_SHADOW
#undef TWE_RANDOM_TIED_SHADOW
#undef TWE_RANDOM_INSTANCE

//======================================================================
// Coverage registration

void VTWE::_configure_coverage(VTWE__Syms* __restrict symsp, bool first) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_configure_coverage\n"););
    using namespace twe;
    for (const Registration& row : kRegistrationOrder) {
        if (!row.net) {
            const LineBranchPoint& p = kLineBranchPoints[row.index];
            const InstanceInfo& where = info(p.instance);
            __vlCoverInsert(&symsp->coverage_counts[counterOf(static_cast<Cov>(row.index))], first,
                            where.filename, p.line, p.column, where.hier,
                            p.branch ? where.branchPage : where.linePage, p.comment, p.linescov);
            continue;
        }
        const ToggleNet& net = kToggleNets[row.index];
        const InstanceInfo& where = info(net.instance);
        for (unsigned bit = 0; bit < net.width; ++bit) {
            const std::string comment =
                net.ranged ? std::string{net.name} + '[' + std::to_string(bit) + ']'
                           : std::string{net.name};
            __vlCoverInsert(&symsp->coverage_counts[counterOf(static_cast<Net>(row.index), bit)],
                            first, where.filename, net.line, net.column, where.hier,
                            where.togglePage, comment.c_str(), "");
        }
    }
}
