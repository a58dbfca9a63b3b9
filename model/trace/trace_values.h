// The waveform's view of the rows of design_nets.h: every declared name with its trace
// code, and the value behind each code, sampled group by group. Both the full sample and
// the change sample walk the same rows, so each code's value is written in one place;
// both writers of the runtime (VCD and FST) are served by the same code.
//
// Codes are offsets from the model's first code (VTWE__Syms::base_code), handed out
// group by group (Initial, Comb, Rise, Fall, Port, Const) and within a group in row order;
// a code owns one 32-bit slot of the writer's old-value buffer per 32 bits of its value,
// so codes of wide values are followed by a gap. A net visible under several names (a
// port seen at the top and inside TWE, a sub-instance port on a TWE net, a parameter
// passed down) is declared under each name with the same code and sampled once.

#ifndef TWE_TRACE_VALUES_H_
#define TWE_TRACE_VALUES_H_

#include "VTWE.h"
#include "coverage_points.h"
#include "design_blocks.h"
#include "design_nets.h"

namespace twe {

//----------------------------------------------------------------------
// Declared names

// When a waveform sample visits a code (see design_nets.h).
enum class Group : uint8_t { Initial, Comb, Rise, Fall, Port, Const };

#define TWE_DECL_ENUMERATOR(inst, name, ...) inst##_##name,
enum class Decl : uint8_t {
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_DECL_ENUMERATOR, TWE_DECL_ENUMERATOR, TWE_DECL_ENUMERATOR,
                    TWE_DECL_ENUMERATOR, TWE_DECL_ENUMERATOR, TWE_DECL_ENUMERATOR,
                    TWE_DECL_ENUMERATOR, TWE_DECL_ENUMERATOR)
};

enum class DeclKind : uint8_t {
    Port,      // declared at the top and inside TWE
    Net,       // a net or wire of its own
    Alias,     // shows the code of `other`
    Constant,  // a parameter or tied net: a code of its own or that of `other`
    Array,     // a memory: one code per element
};

struct TracedName {
    Instance instance;
    const char* name;  // below the instance, levels separated by spaces
    uint8_t width;
    bool ranged;
    DeclKind kind;
    Group group;
    uint8_t elements;  // 1 but for memories
    bool shared;       // the code is that of `other`
    Decl other;
    uint64_t value;  // a constant's value (every wider bit 0)

    constexpr bool ownsCode() const { return !shared; }
};

// clang-format off
#define TWE_CONSTANT_fresh(v) false, Decl{}, uint64_t{v}
#define TWE_CONSTANT_same(decl) true, Decl::decl, uint64_t{0}
#define TWE_CONSTANT_none false, Decl{}, uint64_t{0}
#define TWE_TRACED_PORT(inst, name, width, shape, ...) \
    {TWE_NAME_FIELDS(inst, name, width, shape), DeclKind::Port, Group::Port, 1, TWE_CONSTANT_none},
#define TWE_TRACED_NET(inst, name, width, shape, line, column, place, feeds, group, ...) \
    {TWE_NAME_FIELDS(inst, name, width, shape), DeclKind::Net, Group::group, 1, TWE_CONSTANT_none},
#define TWE_TRACED_ALIAS(inst, name, width, shape, line, column, parent) \
    {TWE_NAME_FIELDS(inst, name, width, shape), DeclKind::Alias, Group::Const, 1, true, \
     Decl::parent, 0},
#define TWE_TRACED_TIED(inst, name, width, shape, line, column, constant) \
    {TWE_NAME_FIELDS(inst, name, width, shape), DeclKind::Constant, Group::Const, 1, \
     TWE_CONSTANT_##constant},
#define TWE_TRACED_PARAM(inst, name, width, constant) \
    {TWE_NAME_FIELDS(inst, name, width, Ranged), DeclKind::Constant, Group::Const, 1, \
     TWE_CONSTANT_##constant},
#define TWE_TRACED_ARRAY(inst, name, width, elements, group) \
    {TWE_NAME_FIELDS(inst, name, width, Ranged), DeclKind::Array, Group::group, elements, \
     TWE_CONSTANT_none},
#define TWE_TRACED_LOOPVAR(inst, id, member, tracename, start) \
    {Instance::inst, tracename, 32, true, DeclKind::Net, Group::Initial, 1, TWE_CONSTANT_none},
// clang-format on
inline constexpr TracedName kTracedNames[] = {
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_TRACED_PORT, TWE_TRACED_NET, TWE_TRACED_NET, TWE_TRACED_ALIAS,
                    TWE_TRACED_TIED, TWE_TRACED_PARAM, TWE_TRACED_ARRAY, TWE_TRACED_LOOPVAR)};
inline constexpr size_t kTracedNameCount = sizeof(kTracedNames) / sizeof(kTracedNames[0]);

constexpr const TracedName& traced(Decl decl) { return kTracedNames[static_cast<size_t>(decl)]; }

// 32-bit slots of one value in the writer's old-value buffer.
constexpr uint32_t slotsOf(unsigned width) { return (width + 31) / 32; }

//----------------------------------------------------------------------
// Codes

struct CodeLayout {
    uint32_t code[kTracedNameCount];  // from 1; the first element's for memories
    uint32_t codes;                   // codes handed out
    uint32_t slots;                   // slots they take
};

constexpr CodeLayout layOutCodes() {
    CodeLayout layout{};
    uint32_t next = 1;
    for (Group group :
         {Group::Initial, Group::Comb, Group::Rise, Group::Fall, Group::Port, Group::Const}) {
        for (size_t i = 0; i < kTracedNameCount; ++i) {
            const TracedName& t = kTracedNames[i];
            if (!t.ownsCode() || t.group != group) continue;
            layout.code[i] = next;
            next += t.elements * slotsOf(t.width);
            layout.codes += t.elements;
        }
    }
    // Shared codes point to earlier rows, whose codes are final.
    for (size_t i = 0; i < kTracedNameCount; ++i) {
        const TracedName& t = kTracedNames[i];
        if (t.shared) layout.code[i] = layout.code[static_cast<size_t>(t.other)];
    }
    layout.slots = next - 1;
    return layout;
}

inline constexpr CodeLayout kCodes = layOutCodes();
static_assert(kCodes.codes == 122, "trace codes: one per net, memory element and constant");
static_assert(kCodes.slots == 187, "slots of the writer's old-value buffer");

constexpr uint32_t codeOf(Decl decl) { return kCodes.code[static_cast<size_t>(decl)]; }

//----------------------------------------------------------------------
// Samples

// Writes the values of one sample into the writer's buffer: every value (a full sample),
// or only those that differ from the ones last written, at one comparison each (a change
// sample). `Buffer` is the runtime's trace buffer of either writer.
template <class Buffer, bool Full>
class Sample {
public:
    static constexpr bool kFull = Full;

    Sample(Buffer* bufferp, uint32_t baseCode)
        : m_bufferp{bufferp}
        , m_basep{bufferp->oldp(baseCode)} {}

    // The value of a code of `Width` bits, in the member type of that width.
    template <unsigned Width, class T>
    VL_ATTR_ALWINLINE void value(uint32_t code, const T& v) {
        uint32_t* const oldp = m_basep + code;
        if constexpr (Width == 1) {
            Full ? m_bufferp->fullBit(oldp, v) : m_bufferp->chgBit(oldp, v);
        } else if constexpr (Width <= 8) {
            Full ? m_bufferp->fullCData(oldp, v, Width) : m_bufferp->chgCData(oldp, v, Width);
        } else if constexpr (Width <= 16) {
            Full ? m_bufferp->fullSData(oldp, v, Width) : m_bufferp->chgSData(oldp, v, Width);
        } else if constexpr (Width <= 32) {
            Full ? m_bufferp->fullIData(oldp, v, Width) : m_bufferp->chgIData(oldp, v, Width);
        } else if constexpr (Width <= 64) {
            Full ? m_bufferp->fullQData(oldp, v, Width) : m_bufferp->chgQData(oldp, v, Width);
        } else {
            Full ? m_bufferp->fullWData(oldp, v.data(), Width)
                 : m_bufferp->chgWData(oldp, v.data(), Width);
        }
    }

private:
    Buffer* const m_bufferp;
    uint32_t* const m_basep;
};

// A row's value, if the row has a code of its own in group G.
template <Decl decl, Group G, class Sample, class T>
VL_ATTR_ALWINLINE void sampleRow(Sample& s, const T& v) {
    constexpr unsigned width = traced(decl).width;
    if constexpr (traced(decl).group == G && traced(decl).ownsCode()) {
        s.template value<width>(codeOf(decl), v);
    }
}

// A memory's elements: all in a full sample, else those written since the last sample.
template <Decl decl, Group G, class Sample, class T, size_t N>
VL_ATTR_ALWINLINE void sampleArray(Sample& s, const T (&memory)[N], uint32_t written) {
    constexpr unsigned width = traced(decl).width;
    static_assert(traced(decl).elements == N, "one code per element");
    if constexpr (traced(decl).group != G) return;
    if constexpr (Sample::kFull) written = (uint64_t{1} << N) - 1;
    for (; written; written &= written - 1) {
        const unsigned i = __builtin_ctz(written);
        s.template value<width>(codeOf(decl) + i * slotsOf(width), memory[i]);
    }
}

// A constant's value: its bits as one 64-bit word, or three 32-bit words of zeros.
template <Decl decl, Group G, class Sample>
VL_ATTR_ALWINLINE void sampleConstant(Sample& s) {
    constexpr unsigned width = traced(decl).width;
    constexpr uint64_t value = traced(decl).value;
    if constexpr (G == Group::Const && traced(decl).ownsCode()) {
        if constexpr (width > 64) {
            static_assert(value == 0, "wide constants are zeros");
            static const VlWide<3> zeros{};
            s.template value<width>(codeOf(decl), zeros);
        } else {
            s.template value<width>(codeOf(decl), static_cast<Storage<width>>(value));
        }
    }
}

}  // namespace twe

#define TWE_TRACE_SAMPLE_PORT(inst, name, ...)                                                     \
    twe::sampleRow<twe::Decl::inst##_##name, G>(s, m.name);
#define TWE_TRACE_SAMPLE_NET(inst, name, ...)                                                      \
    twe::sampleRow<twe::Decl::inst##_##name, G>(s, TWE_PATH_##inst(m).name);
#define TWE_TRACE_SAMPLE_WIRE(inst, name, width, shape, line, column, place, feeds, group, value)  \
    twe::sampleRow<twe::Decl::inst##_##name, G>(s, value);
#define TWE_TRACE_SAMPLE_CONSTANT(inst, name, ...)                                                 \
    twe::sampleConstant<twe::Decl::inst##_##name, G>(s);
#define TWE_TRACE_SAMPLE_ARRAY(inst, name, width, elements, group)                                 \
    twe::sampleArray<twe::Decl::inst##_##name, G>(s, TWE_PATH_##inst(m).name,                      \
                                                  TWE_PATH_##inst(m).__Vwritten_##name);
#define TWE_TRACE_SAMPLE_LOOPVAR(inst, id, member, tracename, start)                               \
    twe::sampleRow<twe::Decl::inst##_##id, G>(s, TWE_PATH_##inst(m).member);

namespace twe {

// Every code of group G, in code order.
template <Group G, class Sample>
VL_ATTR_ALWINLINE void sampleGroup(const VTWE& m, Sample& s) {
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_TRACE_SAMPLE_PORT, TWE_TRACE_SAMPLE_NET, TWE_TRACE_SAMPLE_WIRE,
                    TWE_SKIP, TWE_TRACE_SAMPLE_CONSTANT, TWE_TRACE_SAMPLE_CONSTANT,
                    TWE_TRACE_SAMPLE_ARRAY, TWE_TRACE_SAMPLE_LOOPVAR)
}

// The groups of one sample, in code order: in a full sample every group and the
// constants; in a change sample the groups the scheduler marked as possibly changed,
// and the ports.
template <class Sample>
VL_ATTR_ALWINLINE void sampleGroups(const VTWE& m, Sample& s) {
    constexpr bool full = Sample::kFull;
    if (full || VL_UNLIKELY(m.trace_activity[0])) sampleGroup<Group::Initial>(m, s);
    if (full || VL_UNLIKELY(m.trace_activity[1])) sampleGroup<Group::Comb>(m, s);
    if (full || VL_UNLIKELY(m.trace_activity[2])) sampleGroup<Group::Rise>(m, s);
    if (full || VL_UNLIKELY(m.trace_activity[3])) sampleGroup<Group::Fall>(m, s);
    sampleGroup<Group::Port>(m, s);
    if constexpr (full) sampleGroup<Group::Const>(m, s);
}

}  // namespace twe

#endif  // TWE_TRACE_VALUES_H_
