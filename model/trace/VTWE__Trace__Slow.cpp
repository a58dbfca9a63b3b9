// Waveform control of the TWE model, the file its writer writes to, the declaration of
// every traced name, and the full sample, for the VCD and the FST writer.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_file.h"
#include "trace_values.h"
#include "verilated_fst_c.h"
#include "verilated_vcd_c.h"

namespace {

// Selects which declare call a name takes. In the table, Bus names are at most 32 bits wide, Quad
// names 40 or 48 bits, and Array names 72 bits.
enum class Decl : uint8_t { Bit, Bus, Quad, Array };

// One declared name. Names are instance paths below the model, levels separated by
// spaces. A memory is declared once per element, on consecutive codes `stride` apart.
struct TracedName {
    // At declaration this is prefixed with the model's name and a space (traceInit). Space is the
    // scope separator while names are declared, so "TWE VA48_CAM rd" is rd inside VA48_CAM inside
    // TWE.
    const char* name;
    // Offset from the writer's base code, which traceInitSub0 adds. A name takes one code per 32
    // bits of width: 48-bit quads step by two (136, then 138) and 72-bit arrays by three (171,
    // then 174). Two names with the same code are one value in the file.
    uint32_t code;
    // Chooses the writer's declaration call in declare(); Bus, Quad and Array also pass msb and
    // lsb.
    Decl decl;
    // Width minus one, since lsb is 0 in every row; for example 47 for a 48-bit address.
    int msb;
    int lsb;
    int elements;  // 1 for a plain signal
    // Code distance between consecutive memory elements, equal to the codes one element takes.
    // VA48_CAM MEMORY (72 bits, stride 3) has its 16 elements at 43, 46, … 88, filling codes up to
    // 90, so HEAD follows at 91. RAS_STACK MEMORY (48 bits, stride 2) runs 96 … 126, and its HEAD
    // is 128.
    uint32_t stride;
};

// In declaration order. Names that share a code show the same net.
const TracedName kTracedNames[] = {
    {"clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"lock", 133, Decl::Bit, 0, 0, 1, 0},
    {"unlock", 134, Decl::Bit, 0, 0, 1, 0},
    {"key", 135, Decl::Bus, 15, 0, 1, 0},
    {"virt_addr_in", 136, Decl::Quad, 47, 0, 1, 0},
    {"virt_addr_in_vld", 138, Decl::Bit, 0, 0, 1, 0},
    {"data_from_memory", 139, Decl::Quad, 39, 0, 1, 0},
    {"data_from_memory_vld", 141, Decl::Bit, 0, 0, 1, 0},
    {"mode", 142, Decl::Bus, 1, 0, 1, 0},
    {"pte_root_addr", 143, Decl::Quad, 47, 0, 1, 0},
    {"locked", 145, Decl::Bit, 0, 0, 1, 0},
    {"phys_addr_out", 146, Decl::Quad, 47, 0, 1, 0},
    {"phys_addr_out_vld", 148, Decl::Bit, 0, 0, 1, 0},
    {"data_to_memory", 149, Decl::Quad, 47, 0, 1, 0},
    {"data_to_memory_vld", 151, Decl::Bit, 0, 0, 1, 0},
    {"twe_active", 152, Decl::Bit, 0, 0, 1, 0},
    {"TWE clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"TWE res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"TWE lock", 133, Decl::Bit, 0, 0, 1, 0},
    {"TWE unlock", 134, Decl::Bit, 0, 0, 1, 0},
    {"TWE key", 135, Decl::Bus, 15, 0, 1, 0},
    {"TWE virt_addr_in", 136, Decl::Quad, 47, 0, 1, 0},
    {"TWE virt_addr_in_vld", 138, Decl::Bit, 0, 0, 1, 0},
    {"TWE data_from_memory", 139, Decl::Quad, 39, 0, 1, 0},
    {"TWE data_from_memory_vld", 141, Decl::Bit, 0, 0, 1, 0},
    {"TWE mode", 142, Decl::Bus, 1, 0, 1, 0},
    {"TWE pte_root_addr", 143, Decl::Quad, 47, 0, 1, 0},
    {"TWE locked", 145, Decl::Bit, 0, 0, 1, 0},
    {"TWE phys_addr_out", 146, Decl::Quad, 47, 0, 1, 0},
    {"TWE phys_addr_out_vld", 148, Decl::Bit, 0, 0, 1, 0},
    {"TWE data_to_memory", 149, Decl::Quad, 47, 0, 1, 0},
    {"TWE data_to_memory_vld", 151, Decl::Bit, 0, 0, 1, 0},
    {"TWE twe_active", 152, Decl::Bit, 0, 0, 1, 0},
    {"TWE KEY_WIDTH", 154, Decl::Bus, 31, 0, 1, 0},
    {"TWE KEY", 155, Decl::Bus, 15, 0, 1, 0},
    {"TWE VAXX_MODE_WIDTH", 156, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_ADDR_WIDTH", 157, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_INDEX_WIDTH", 158, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_ENTRY_WIDTH", 159, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_PAGE_BASE_ADDR_WIDTH", 160, Decl::Bus, 31, 0, 1, 0},
    {"TWE VAXX_PTE_PAGE_STATUS_WIDTH", 161, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_PAGE_OFFSET_WIDTH", 158, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_OFFSET_SIZE", 162, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL0_HIGH", 163, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL0_LOW", 164, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL1_HIGH", 165, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL1_LOW", 166, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL2_HIGH", 167, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL2_LOW", 168, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL3_HIGH", 169, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_PTE_LEVEL3_LOW", 158, Decl::Bus, 31, 0, 1, 0},
    {"TWE PA48_ADDR_WIDTH", 157, Decl::Bus, 31, 0, 1, 0},
    {"TWE PA48_INDEX_WIDTH", 158, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM_NUM_OF_ENTRIES", 154, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM_ENTRY_WIDTH", 170, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM_TAG_WIDTH", 160, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_ZERO_PTE", 171, Decl::Array, 71, 0, 1, 0},
    {"TWE ZERO_DATA_TO_MEMORY", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE ZERO_PHYS_ADDR_OUT", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE ZERO_CAM_ENTRY", 171, Decl::Array, 71, 0, 1, 0},
    {"TWE STATE", 41, Decl::Bus, 2, 0, 1, 0},
    {"TWE NEXT_STATE", 3, Decl::Bus, 2, 0, 1, 0},
    {"TWE VA48_CAM_hit", 4, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_key_int", 176, Decl::Bus, 31, 0, 1, 0},
    {"TWE ras_in_addr_val_int", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_in_addr_int", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE ras_rd_int", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_out_addr_val_int", 5, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_out_addr_int", 6, Decl::Quad, 47, 0, 1, 0},
    {"TWE ras_locked_int", 8, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_write_active_int", 9, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_empty_int", 10, Decl::Bit, 0, 0, 1, 0},
    {"TWE ras_full_int", 11, Decl::Bit, 0, 0, 1, 0},
    {"TWE data_from_tlb", 12, Decl::Array, 71, 0, 1, 0},
    {"TWE DO_IDLE", 15, Decl::Bit, 0, 0, 1, 0},
    {"TWE DO_LOCK", 16, Decl::Bit, 0, 0, 1, 0},
    {"TWE DO_UNLOCK", 17, Decl::Bit, 0, 0, 1, 0},
    {"TWE IS_KEY_MATCH", 153, Decl::Bit, 0, 0, 1, 0},
    {"TWE IS_LOCKED", 42, Decl::Bit, 0, 0, 1, 0},
    {"TWE IS_TLB_HIT", 18, Decl::Bit, 0, 0, 1, 0},
    {"TWE NEXT_LEVEL", 19, Decl::Bit, 0, 0, 1, 0},
    {"TWE START_TWE", 20, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM_rd", 21, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM_rd_data", 22, Decl::Array, 71, 0, 1, 0},
    {"TWE VA48_CAM_wr", 25, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM_wr_data", 26, Decl::Array, 71, 0, 1, 0},
    {"TWE VA48_CAM DATA_WIDTH", 178, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM NUM_ENTRIES", 179, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM TAG_WIDTH", 180, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM rd", 21, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM wr", 25, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM wr_data", 26, Decl::Array, 71, 0, 1, 0},
    {"TWE VA48_CAM rd_data", 22, Decl::Array, 71, 0, 1, 0},
    {"TWE VA48_CAM hit", 4, Decl::Bit, 0, 0, 1, 0},
    {"TWE VA48_CAM ADDR_WIDTH", 181, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM ENTRY_WIDTH", 182, Decl::Bus, 31, 0, 1, 0},
    {"TWE VA48_CAM ZERO_ADDR", 183, Decl::Bus, 3, 0, 1, 0},
    {"TWE VA48_CAM ZERO_DATA", 171, Decl::Array, 71, 0, 1, 0},
    {"TWE VA48_CAM MEMORY", 43, Decl::Array, 71, 0, 16, 3},
    {"TWE VA48_CAM HEAD", 91, Decl::Bus, 3, 0, 1, 0},
    {"TWE VA48_CAM HEAD_PLUS_1", 92, Decl::Bus, 3, 0, 1, 0},
    {"TWE VA48_CAM compare", 29, Decl::Bus, 15, 0, 1, 0},
    {"TWE VA48_CAM unnamedblk1 i", 1, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 lock", 133, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 unlock", 134, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 key", 176, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 in_addr_val", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 in_addr", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 rd", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 out_addr_val", 5, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 out_addr", 6, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 locked", 8, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 ras_write_active", 9, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 empty", 10, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 full", 11, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_SIZE", 154, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_WIDTH", 157, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 KEY_WIDTH", 184, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 KEY", 176, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 ZERO_ADDR", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 STATE", 93, Decl::Bus, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 NEXT_STATE", 30, Decl::Bus, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_status", 31, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_wr", 32, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_wr_data", 33, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_rd", 35, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_rd_data", 36, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_empty", 94, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK_full", 95, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 DO_IDLE", 38, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 DO_LOCK", 39, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 DO_READ_STACK", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 DO_UNLOCK", 40, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 DO_WRITE_STACK", 177, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 IS_KEY_MATCH", 185, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK data_width", 186, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK num_of_entries", 179, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK addr_width", 187, Decl::Bus, 31, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK clk", 131, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK res_n", 132, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK rd", 35, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK wr", 32, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK wr_data", 33, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK rd_data", 36, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK empty", 94, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK full", 95, Decl::Bit, 0, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK ZERO_ADDR", 183, Decl::Bus, 3, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK ZERO_DATA", 174, Decl::Quad, 47, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK MEMORY", 96, Decl::Quad, 47, 0, 16, 2},
    {"TWE RAS16X48_K32 RAS_STACK HEAD", 128, Decl::Bus, 3, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK HEAD_PLUS_1", 129, Decl::Bus, 3, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK HEAD_MINUS_1", 130, Decl::Bus, 3, 0, 1, 0},
    {"TWE RAS16X48_K32 RAS_STACK i", 2, Decl::Bus, 31, 0, 1, 0},
};

// Declares one name with the VCD writer. `array` and `index` are false and -1 for a plain signal,
// or true and the element number for a memory element (traceInitSub0).
void declare(VerilatedVcd* tracep, uint32_t code, const TracedName& t, bool array, int index) {
    switch (t.decl) {
    case Decl::Bit:
        tracep->declBit(code, t.name, array, index);
        break;
    case Decl::Bus:
        tracep->declBus(code, t.name, array, index, t.msb, t.lsb);
        break;
    case Decl::Quad:
        tracep->declQuad(code, t.name, array, index, t.msb, t.lsb);
        break;
    case Decl::Array:
        tracep->declArray(code, t.name, array, index, t.msb, t.lsb);
        break;
    }
}

// The FST writer takes a type and a direction besides; every name is a wire as in the VCD
// file, and no enumeration names its values.
void declare(VerilatedFst* tracep, uint32_t code, const TracedName& t, bool array, int index) {
    // Passed where the FST writer takes an enumeration id, so no value names are attached.
    constexpr int kNoEnum = -1;
    constexpr fstVarDir dir = FST_VD_IMPLICIT;
    constexpr fstVarType type = FST_VT_VCD_WIRE;
    switch (t.decl) {
    case Decl::Bit:
        tracep->declBit(code, t.name, kNoEnum, dir, type, array, index);
        break;
    case Decl::Bus:
        tracep->declBus(code, t.name, kNoEnum, dir, type, array, index, t.msb, t.lsb);
        break;
    case Decl::Quad:
        tracep->declQuad(code, t.name, kNoEnum, dir, type, array, index, t.msb, t.lsb);
        break;
    case Decl::Array:
        tracep->declArray(code, t.name, kNoEnum, dir, type, array, index, t.msb, t.lsb);
        break;
    }
}

// Every callback is registered with the model's syms as its user pointer (traceRegister, trace),
// so this cast recovers it.
VTWE__Syms* symsOf(void* userp) { return static_cast<VTWE__Syms*>(userp); }

// A waveform that lost writes ends the run as the runtime's $stop does: an error message,
// and both the error and the finish flag set, so that the testbench's loop ends.
void reportLostWaveform(const twe::TraceFile& file) {
    // Formatted like the runtime's own errors; __LINE__ is this line. The reason comes from the
    // error the file recorded, not from the current errno.
    VL_PRINTF("%%Error: VTWE__Trace__Slow.cpp:%d: Cannot write waveform file '%s': %s\n", __LINE__,
              file.name().c_str(), std::strerror(file.error()));
    // Marks the run as failed, so the exit status can report it.
    Verilated::threadContextp()->gotError(true);
    // Sets the finish flag the testbench's loop tests, so the run stops after the current step.
    Verilated::threadContextp()->gotFinish(true);
}

// Writes what the writer holds, closes the file and reports a file that lost writes.
void closeDumper(VTWE__Syms* syms) VL_REQUIRES(syms->dumper_mutex) {
    // Cleared first, so a later closeTrace sees no open dumper and does not close it a second
    // time.
    syms->dumping = false;
    // The writer is deleted before the file is checked, so that its last buffered writes have
    // reached the file and any failure among them is counted.
    delete syms->dumper;
    syms->dumper = nullptr;
    // failed() is checked only after the writer is gone, since that is the last moment more writes
    // can fail.
    if (VL_UNLIKELY(syms->dumper_file->failed())) reportLostWaveform(*syms->dumper_file);
    // The file outlives the writer, which was built holding a pointer to it (_traceDumpOpen); its
    // destructor closes the descriptor.
    delete syms->dumper_file;
    syms->dumper_file = nullptr;
}

}  // namespace

//======================================================================
// The writer's file

namespace twe {

// close() returns at once on a closed descriptor, so destroying a file that was already closed
// does nothing more.
TraceFile::~TraceFile() { close(); }

// The name and error are reset, so a reused TraceFile carries no error from an earlier file. On
// failure it returns false and ::open leaves the reason in errno.
bool TraceFile::open(const std::string& name) {
    m_name = name;
    m_error = 0;
    // O_TRUNC empties an existing file. O_NONBLOCK lets a write return EAGAIN, which write()
    // passes back to the writer. The 0666 mode is still reduced by the process umask.
    m_fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_LARGEFILE | O_NONBLOCK | O_CLOEXEC,
                  0666);
    return m_fd >= 0;
}

void TraceFile::close() {
    // Closing twice is harmless: the descriptor is -1 after the first close.
    if (m_fd < 0) return;
    // An error from close is kept only if no write error came first, so the first error is the one
    // reported.
    if (::close(m_fd) != 0 && !m_error) m_error = errno;
    m_fd = -1;
}

// Once an error is recorded, every later write reports all `len` bytes written. The writer then
// drops the rest of the waveform instead of retrying, and failed() makes the loss known.
ssize_t TraceFile::write(const char* bufp, ssize_t len) {
    if (VL_UNLIKELY(m_error)) return len;
    const ssize_t written = ::write(m_fd, bufp, len);
    // The writer retries after EAGAIN and EINTR itself.
    if (VL_LIKELY(written >= 0) || errno == EAGAIN || errno == EINTR) return written;
    // For example, a full disk records ENOSPC here, and this call too reports success.
    m_error = errno;
    // Reporting success keeps the writer from retrying a write that cannot succeed.
    return len;
}

}  // namespace twe

//======================================================================
// Control: the design's $dumpfile/$dumpvars, one sample per step, close

void VTWE::_traceDumpOpen() {
    // Guards dumper, dumper_file and dumping against other threads.
    const VerilatedLockGuard lock{syms->dumper_mutex};
    if (syms->dumper) return;  // both initial blocks ask; the first opens
    // The writer writes through this TraceFile, so every failed write is recorded in one place
    // that closeDumper checks.
    syms->dumper_file = new twe::TraceFile;
    syms->dumper = new VerilatedVcdC{syms->dumper_file};
    // The callbacks are registered before the file is opened, because opening is when the writer
    // declares the names through traceInit.
    trace(syms->dumper, 0, 0);
    const std::string filename = Verilated::threadContextp()->dumpfileCheck();
    // Cleared so that a nonzero errno after a failed open comes from that open. If it stays 0, the
    // message gives no reason.
    errno = 0;
    syms->dumper->open(filename.c_str());
    // The writer leaves a file it cannot create closed without a word; a run asked to
    // trace must not carry on as if it did.
    if (VL_UNLIKELY(!syms->dumper->isOpen())) {
        const std::string msg = "Cannot open waveform file '" + filename + "'"
                                + (errno ? std::string{": "} + std::strerror(errno) : "");
        // Fatal: the run ends here instead of simulating without the waveform it was asked to
        // write.
        VL_FATAL_MT("VTWE__Trace__Slow.cpp", __LINE__, "", msg.c_str());
    }
    // Set only after a successful open; closeTrace closes only while this is set.
    syms->dumping = true;
}

// Writes one sample at the current simulation time. If the file failed during it, the dumper is
// closed at once and the run is ended by reportLostWaveform.
void VTWE::_traceDump() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    syms->dumper->dump(vl_time_stamp64());
    if (VL_UNLIKELY(syms->dumper_file->failed())) closeDumper(syms);
}

// Closes on the design's request; locks like the other control methods before touching the dumper.
void VTWE::_traceDumpClose() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    closeDumper(syms);
}

// Does nothing once the dumper is closed, whether by an earlier close or by a failed write.
void VTWE::closeTrace() {
    if (syms->dumping) _traceDumpClose();
}

// Levels and options are not used: every signal is traced.
void VTWE::trace(VerilatedVcdC* tfp, int, int) {
    // The init callback declares every name when the writer opens its file; the full, change and
    // cleanup callbacks follow in traceRegister.
    tfp->spTrace()->addInitCb(&traceInit<VerilatedVcd>, syms);
    traceRegister(syms, tfp->spTrace());
}

// The FST writer gets the same callbacks as the VCD writer, instantiated for its own types.
void VTWE::trace(VerilatedFstC* tfp, int, int) {
    tfp->spTrace()->addInitCb(&traceInit<VerilatedFst>, syms);
    traceRegister(syms, tfp->spTrace());
}

// Registers the full, change and cleanup callbacks, all with the model's syms as their user
// pointer.
template <class T_Trace>
void VTWE::traceRegister(VTWE__Syms* symsp, T_Trace* tracep) {
    using Buffer = typename T_Trace::Buffer;  // VerilatedTraceBuffer<the writer's buffer>
    // The cast picks the instance of the template that takes this writer's buffer type.
    tracep->addFullCb(static_cast<void (*)(void*, Buffer*)>(&traceFullTop0), symsp);
    tracep->addChgCb(static_cast<void (*)(void*, Buffer*)>(&traceChgTop0), symsp);
    // The cleanup clears the activity flags after each sample, so the next change sample visits
    // only groups changed after this one.
    tracep->addCleanupCb(&traceCleanup<T_Trace>, symsp);
}

//======================================================================
// Declarations, when the writer opens its file

template <class T_Trace>
void VTWE::traceInit(void* userp, T_Trace* tracep, uint32_t code) {
    // Signals the model does not compute for tracing would show stale values.
    if (!Verilated::calcUnusedSigs()) {
        // calcUnusedSigs is off when traceEverOn was not called; the model then does not compute
        // the traced-only signals.
        VL_FATAL_MT("VTWE__Trace__Slow.cpp", 38, "VTWE__Trace__Slow.cpp",
                    "Turning on wave traces requires Verilated::traceEverOn(true) call before "
                    "time 0.");
    }
    VTWE__Syms* const symsp = symsOf(userp);
    // Kept for the full and change samples, which add it to the table's codes.
    symsp->base_code = code;
    // Every declared name starts with the model's name and a space, for example "TWE clk" becomes
    // "<model name> TWE clk".
    tracep->pushNamePrefix(std::string{symsp->name()} + ' ');
    // A space now separates scope levels, matching how the table's names are written.
    tracep->scopeEscape(' ');
    traceInitTop(userp, tracep);
    // The default separator and the name prefix are restored, so names declared afterwards are not
    // affected.
    tracep->scopeEscape('.');
    tracep->popNamePrefix();
}

template <class T_Trace>
void VTWE::traceInitTop(void* userp, T_Trace* tracep) {
    traceInitSub0(userp, tracep);
}

template <class T_Trace>
void VTWE::traceInitSub0(void* userp, T_Trace* tracep) {
    // A memory element's code is base + code + i × stride; for example VA48_CAM MEMORY element 15
    // is base + 43 + 45 = base + 88.
    const uint32_t base = symsOf(userp)->base_code;
    for (const TracedName& t : kTracedNames) {
        // A plain signal is declared once, not as an array, with index -1.
        if (t.elements == 1) {
            declare(tracep, base + t.code, t, false, -1);
            continue;
        }
        // Each element is declared under the same name as an array with its own index and codes.
        for (int i = 0; i < t.elements; ++i)
            declare(tracep, base + t.code + i * t.stride, t, true, i);
    }
}

//======================================================================
// Full sample: the first after opening, every code including the constants

template <class T_Buffer>
void VTWE::traceFullTop0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp) {
    // The first sample after opening; later samples come from traceChgTop0.
    traceFullSub0(userp, bufp);
}

template <class T_Buffer>
void VTWE::traceFullSub0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp) {
    VTWE__Syms* const symsp = symsOf(userp);
    const VTWE& m = *symsp->top_instance;
    // A full sample writes every group regardless of the activity flags the change sample checks,
    // so every code in the file gets a first value.
    twe::FullSample<T_Buffer> sample{bufp, symsp->base_code};
    twe::sampleInitialGroup(m, sample);
    twe::sampleCombinationalGroup(m, sample);
    twe::sampleRisingEdgeGroup(m, sample);
    twe::sampleFallingEdgeGroup(m, sample);
    twe::samplePortGroup(m, sample);
    // Only the full sample writes the constants: they never change, so the change sample never
    // writes them again.
    twe::sampleConstants(sample);
}
