// Toggle coverage: at each place of the evaluation, the nets sampled there are compared
// with their shadows, and every bit that differs adds one to that bit's counter. The
// nets of up to 16 bits are gathered into shared words first (kShadowLayout), so one
// comparison covers many of them; a wider net is compared word by word, and its changed
// bits are counted a byte at a time. Unchanged words cost no counting.
//
// Every counter is fed by exactly one sampled net (aliases have no shadow of their own),
// so the order in which one place samples its nets does not change any count.
//
// A comparison that cannot find a change is skipped: the combinational outputs are
// compared only when something they are computed from changed since their last
// comparison, and the wires computed from the inputs or from a clock edge's registers
// (Place::InputWires, RiseWires, FallWires) only when one of those changed. A skipped
// comparison would have counted nothing, so every counter holds its exact value after
// every evaluation (twe_coverage_exactness_tests runs a model that skips beside one that
// compares every place in every pass, VTWE::m_sampleEveryPass).
//
// Included by the model units that evaluate the design; not a public header.

#ifndef TWE_TOGGLE_COVERAGE_H_
#define TWE_TOGGLE_COVERAGE_H_

#include <type_traits>

#include "VTWE.h"
#include "coverage_points.h"
#include "design_blocks.h"

namespace twe {

// The index of the lowest set bit of a nonzero `bits`, as a 64-bit value: GCC's
// __builtin_ctzll returns an int and sign-extends it before every indexed increment (two
// instructions per counted bit); on x86-64 the count instruction writes all 64 bits.
VL_ATTR_ALWINLINE uint64_t lowestSetBit(uint64_t bits) {
#if defined(__x86_64__) && defined(__GNUC__)
    uint64_t index;
    asm("rep bsf %1, %0" : "=r"(index) : "r"(bits) : "cc");  // tzcnt; bsf before BMI
    return index;
#else
    return static_cast<uint64_t>(__builtin_ctzll(bits));
#endif
}

// Adds one to the counter of every set bit of a shared word's `changed`; each bit counts
// on the counter its layout names.
VL_ATTR_ALWINLINE void countChangedBits(uint32_t* __restrict countsp, const uint16_t* bitCounterp,
                                        uint64_t changed) {
    do {
        ++countsp[bitCounterp[lowestSetBit(changed)]];
        changed &= changed - 1;
    } while (changed);
}

// For every value of a byte of changed bits, the increments of the byte's eight
// counters: counting a wide net's changed bits a byte at a time takes the same few
// instructions however many bits changed, and no branch that data decides.
struct ByteIncrements {
    alignas(32) uint32_t lane[256][8];
};

constexpr ByteIncrements makeByteIncrements() {
    ByteIncrements increments{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) increments.lane[byte][bit] = (byte >> bit) & 1;
    }
    return increments;
}

inline constexpr ByteIncrements kByteIncrements = makeByteIncrements();

#if defined(__GNUC__)
// Four counters, added to as one vector; counters need only their own alignment.
typedef uint32_t CounterQuad __attribute__((vector_size(16), aligned(4), may_alias));
typedef uint32_t IncrementQuad __attribute__((vector_size(16), may_alias));
#endif

// Adds the changed bits of `bytes` bytes of `changed` to the counters from bitCountersp.
template <unsigned bytes>
VL_ATTR_ALWINLINE void countChangedBytes(uint32_t* bitCountersp, uint64_t changed) {
    for (unsigned byte = 0; byte < bytes; ++byte) {
        const uint32_t* const incrementp = kByteIncrements.lane[(changed >> (8 * byte)) & 0xFF];
        uint32_t* const countersp = bitCountersp + 8 * byte;
#if defined(__GNUC__)
        reinterpret_cast<CounterQuad*>(countersp)[0] +=
            reinterpret_cast<const IncrementQuad*>(incrementp)[0];
        reinterpret_cast<CounterQuad*>(countersp)[1] +=
            reinterpret_cast<const IncrementQuad*>(incrementp)[1];
#else
        for (unsigned bit = 0; bit < 8; ++bit) countersp[bit] += incrementp[bit];
#endif
    }
}

// Returns whether any bit of a wide net's word changed, of its `width` low bits. The
// shadow is updated by the change: left to itself, GCC turns the test of value ^ shadow
// into a compare of the two and keeps both in registers for the update; the empty asm
// hides that the change came from them, so the common case, no change, is a load, an
// XOR from memory and a branch.
template <unsigned width>
VL_ATTR_ALWINLINE bool compareWord(uint32_t* bitCountersp, uint64_t value, uint64_t& shadow) {
    static_assert(width % 8 == 0 && width <= 64, "wide nets have whole bytes");
    uint64_t changed = value ^ shadow;
    asm("" : "+r"(changed));
    if (!changed) return false;
    shadow ^= changed;
    countChangedBytes<width / 8>(bitCountersp, changed);
    return true;
}

// The tied nets' constant values; the tied group samples bit 0 of the first.
#define TWE_TIED_VALUE(inst, name, ...) param::inst##_##name,
inline constexpr uint64_t kTiedValues[] = {TWE_DESIGN_ROWS(TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                                                           TWE_SKIP, TWE_TIED_VALUE, TWE_SKIP,
                                                           TWE_SKIP, TWE_SKIP)};

// The groups of combinational outputs that a change of `net` can change in the next pass.
constexpr uint8_t outputsFed(Net net) { return static_cast<uint8_t>(netInfo(net).feeds); }

// What a place's sampling found (besides the output groups, kTweOutputs and kRasOutputs,
// that a changed net feeds): that a net of the place changed.
inline constexpr uint8_t kPlaceChanged = 4;

// One net's part of the sampling at place P: its bits go into the place's shared words,
// or a wide net is compared with its own shadow words. Returns what a changed wide net
// feeds, with kPlaceChanged (a shared word's change is seen when the word is compared).
template <Net net, Place P, class T>
VL_ATTR_ALWINLINE uint8_t sampleNet(uint32_t* __restrict countsp, uint64_t* shadows,
                                    uint64_t* shared, const T& value) {
    constexpr const ToggleNet& info = netInfo(net);
    if constexpr (info.place == P) {
        constexpr ShadowSlot slot = kShadowLayout.of(net);
        uint32_t* const bitCountersp = countsp + kCounters.netBase[static_cast<size_t>(net)];
        if constexpr (kShadowLayout.shared(net)) {
            static_assert(std::is_unsigned<T>::value && sizeof(T) <= 2, "shared nets are narrow");
            shared[slot.word - kShadowLayout.firstShared[static_cast<size_t>(P)]] |= uint64_t{value}
                                                                                     << slot.shift;
        } else if constexpr (std::is_same<T, VlWide<3>>::value) {
            static_assert(info.width == 72, "three-word nets are 72 bits");
            const bool low = compareWord<64>(bitCountersp, value[0] | (uint64_t{value[1]} << 32),
                                             shadows[slot.word]);
            const bool high = compareWord<8>(bitCountersp + 64, value[2], shadows[slot.word + 1]);
            return (low | high) ? outputsFed(net) | kPlaceChanged : 0;
        } else {
            static_assert(std::is_unsigned<T>::value && info.width <= 8 * sizeof(T),
                          "a net's member holds all its bits");
            const bool changed = compareWord<info.width>(bitCountersp, value, shadows[slot.word]);
            return changed ? outputsFed(net) | kPlaceChanged : 0;
        }
    }
    return 0;
}

// The bits of each shared word that feed one group of combinational outputs.
struct CombinationalBits {
    uint64_t word[kMostShadowWords];
};

constexpr CombinationalBits findCombinationalBits(uint8_t outputs) {
    CombinationalBits bits{};
    for (size_t n = 0; n < kToggleNetCount; ++n) {
        const Net net = static_cast<Net>(n);
        const ShadowSlot slot = kShadowLayout.of(net);
        if (netInfo(net).place != Place::None && kShadowLayout.shared(net)
            && (outputsFed(net) & outputs)) {
            bits.word[slot.word] |= ((uint64_t{1} << netInfo(net).width) - 1) << slot.shift;
        }
    }
    return bits;
}

inline constexpr CombinationalBits kTweOutputBits = findCombinationalBits(kTweOutputs);
inline constexpr CombinationalBits kRasOutputBits = findCombinationalBits(kRasOutputs);

}  // namespace twe

// The value of each kind of row, in the model `m`.
#define TWE_SAMPLE_PORT(inst, name, width, shape, line, column, place, feeds)                      \
    changed |= twe::sampleNet<twe::Net::inst##_##name, P>(countsp, __Vtoggle, shared, m.name);
#define TWE_SAMPLE_NET(inst, name, width, shape, line, column, place, feeds, group)                \
    changed |= twe::sampleNet<twe::Net::inst##_##name, P>(countsp, __Vtoggle, shared,              \
                                                          TWE_PATH_##inst(m).name);
#define TWE_SAMPLE_WIRE(inst, name, width, shape, line, column, place, feeds, group, value)        \
    changed |= twe::sampleNet<twe::Net::inst##_##name, P>(countsp, __Vtoggle, shared, value);

// Samples every net of place P and returns the groups of combinational outputs that a
// changed net feeds, with kPlaceChanged if any changed. Nothing is done for counting
// compiled out.
template <twe::Place P>
VL_ATTR_ALWINLINE uint8_t VTWE::sampleToggles(uint32_t* __restrict countsp) {
    using namespace twe;
    if constexpr (!kCountCoverage) return 0;
    constexpr size_t place = static_cast<size_t>(P);
    constexpr size_t first = kShadowLayout.firstShared[place];
    constexpr size_t sharedCount = kShadowLayout.sharedCount[place];
    uint64_t shared[sharedCount ? sharedCount : 1] = {};
    const VTWE& m = *this;
    uint8_t changed = 0;
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_SAMPLE_PORT, TWE_SAMPLE_NET, TWE_SAMPLE_WIRE, TWE_SKIP, TWE_SKIP,
                    TWE_SKIP, TWE_SKIP, TWE_SKIP)
    if constexpr (P == Place::Settle) {
        shared[kShadowLayout.tied.word - first] |= (kTiedValues[0] & 1) << kShadowLayout.tied.shift;
    }
    for (size_t i = 0; i < sharedCount; ++i) {
        const uint64_t changedBits = shared[i] ^ __Vtoggle[first + i];
        if (!changedBits) continue;
        __Vtoggle[first + i] = shared[i];
        countChangedBits(countsp, kShadowLayout.bitCounter[first + i], changedBits);
        changed |= kPlaceChanged;
        if (changedBits & kTweOutputBits.word[first + i]) changed |= kTweOutputs;
        if (changedBits & kRasOutputBits.word[first + i]) changed |= kRasOutputs;
    }
    return changed;
}

// The clock's toggle, in every pass: without a branch, as it changes in almost every one.
VL_ATTR_ALWINLINE void VTWE::sampleClockToggle(uint32_t* __restrict countsp) {
    using namespace twe;
    if constexpr (!kCountCoverage) return;
    constexpr ShadowSlot clock = kShadowLayout.of(Net::TWE_clk);
    uint64_t& shadow = __Vtoggle[clock.word];
    const uint64_t clockChanged = ((shadow >> clock.shift) ^ clk) & 1;
    shadow ^= clockChanged << clock.shift;
    countsp[counterOf(Net::TWE_clk, 0)] += static_cast<uint32_t>(clockChanged);
}

// The sampling of a place and of the wires computed from it (P: Inputs, Rise or Fall;
// the edges' places only after their edge). While no net of P changed, neither did the
// wires: they are compared only after a change. Returns the groups of combinational
// outputs that a changed net feeds.
template <twe::Place P, twe::Place Wires>
VL_ATTR_ALWINLINE uint8_t VTWE::sampleSourceToggles(uint32_t* __restrict countsp) {
    using namespace twe;
    if constexpr (!kCountCoverage) return 0;
    uint8_t sampled = sampleToggles<P>(countsp);
    if ((sampled & kPlaceChanged) | m_sampleEveryPass) sampled |= sampleToggles<Wires>(countsp);
    return sampled & kAllOutputs;
}

// The combinational outputs' sampling, each group skipped while nothing it is computed
// from changed: then every output is what it was at its last sampling (a block that
// keeps an output, like a latch, keeps the value it had then), and the comparison would
// count nothing. A change of the cache's read data makes the next sampling of the walk
// controller's outputs run too, as the lookup step reads it in the next pass.
VL_ATTR_ALWINLINE void VTWE::sampleCombinationalToggles(uint32_t* __restrict countsp) {
    using namespace twe;
    if constexpr (!kCountCoverage) return;
    const uint8_t stale = m_staleOutputs | (m_sampleEveryPass ? kAllOutputs : 0);
    if (!stale) return;
    uint8_t fed = 0;
    if (stale & kTweOutputs) fed |= sampleToggles<Place::Comb>(countsp);
    if (stale & kRasOutputs) fed |= sampleToggles<Place::RasComb>(countsp);
    m_staleOutputs = fed & kAllOutputs;
}

#endif  // TWE_TOGGLE_COVERAGE_H_
