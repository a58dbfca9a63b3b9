// Coverage points of the TWE design: one table of facts that feeds registration
// (VTWE::_configure_coverage), the line/branch counting in the logic, and toggle sampling.
//
// Every point owns a 32-bit counter in VTWE__Syms::coverage_counts, except toggle points
// of port aliases (which count through the net they are wired to) and the nets the
// design ties to constants (which all share one counter). Counter indices are handed
// out in registration order and are computed here at compile time.

#ifndef TWE_COVERAGE_POINTS_H_
#define TWE_COVERAGE_POINTS_H_

#include <cstddef>
#include <cstdint>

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

enum class Cov : uint8_t {
    TWE_162_if,
    TWE_162_else,
    TWE_156_block,
    TWE_175_if,
    TWE_175_else,
    TWE_181_if,
    TWE_181_else,
    TWE_174_block,
    TWE_211_if,
    TWE_211_else,
    TWE_214_if,
    TWE_214_else,
    TWE_210_case,
    TWE_219_if,
    TWE_219_else,
    TWE_222_if,
    TWE_222_else,
    TWE_225_if,
    TWE_225_else,
    TWE_218_case,
    TWE_231_if,
    TWE_231_else,
    TWE_238_if,
    TWE_238_else,
    TWE_244_if,
    TWE_244_else,
    TWE_247_if,
    TWE_247_else,
    TWE_230_case,
    TWE_254_if,
    TWE_254_else,
    TWE_260_if,
    TWE_260_else,
    TWE_265_if,
    TWE_265_else,
    TWE_253_case,
    TWE_270_if,
    TWE_270_else,
    TWE_276_if,
    TWE_276_else,
    TWE_281_if,
    TWE_281_else,
    TWE_269_case,
    TWE_286_if,
    TWE_286_else,
    TWE_292_if,
    TWE_292_else,
    TWE_296_if,
    TWE_296_else,
    TWE_285_case,
    TWE_301_if,
    TWE_301_else,
    TWE_308_if,
    TWE_308_else,
    TWE_300_case,
    TWE_313_if,
    TWE_313_else,
    TWE_316_if,
    TWE_316_else,
    TWE_312_case,
    TWE_196_block,
    TWE_330_block,
    TWE_339_block,
    TWE_344_block,
    CAM_379_block,
    CAM_378_block,
    CAM_397_if,
    CAM_397_else,
    CAM_396_if,
    CAM_396_else,
    CAM_394_block,
    CAM_407_block,
    CAM_406_block,
    CAM_416_if,
    CAM_416_else,
    CAM_415_block,
    CAM_412_block,
    CAM_424_block,
    CAM_423_block,
    RAS_93_if,
    RAS_93_else,
    RAS_86_block,
    RAS_108_if,
    RAS_108_else,
    RAS_114_if,
    RAS_114_else,
    RAS_107_block,
    RAS_132_if,
    RAS_132_else,
    RAS_144_if,
    RAS_144_else,
    RAS_130_case,
    RAS_159_if,
    RAS_159_else,
    RAS_171_if,
    RAS_171_else,
    RAS_157_case,
    RAS_128_block,
    RAS_191_block,
    RAS_196_block,
    STACK_228_block,
    STACK_227_block,
    STACK_243_if,
    STACK_243_else,
    STACK_245_if,
    STACK_245_else,
    STACK_244_if,
    STACK_244_else,
    STACK_242_if,
    STACK_242_else,
    STACK_241_block,
};

struct LineBranchPoint {
    Instance instance;
    bool branch;  // page v_branch/ rather than v_line/
    uint16_t line;
    uint8_t column;
    const char* comment;
    const char* linescov;  // source lines the point stands for; may be empty
};

inline constexpr LineBranchPoint kLineBranchPoints[] = {
    {Instance::TWE, true, 162, 3, "if", "162-165"},
    {Instance::TWE, true, 162, 4, "else", ""},
    {Instance::TWE, false, 156, 1, "block", "156-159,167"},
    {Instance::TWE, true, 175, 3, "if", "175-176"},
    {Instance::TWE, true, 175, 4, "else", "178"},
    {Instance::TWE, true, 181, 3, "if", "181-183"},
    {Instance::TWE, true, 181, 4, "else", ""},
    {Instance::TWE, false, 174, 1, "block", "174"},
    {Instance::TWE, true, 211, 2, "if", "211-212"},
    {Instance::TWE, true, 211, 3, "else", ""},
    {Instance::TWE, true, 214, 2, "if", "214-215"},
    {Instance::TWE, true, 214, 3, "else", ""},
    {Instance::TWE, false, 210, 10, "case", "210"},
    {Instance::TWE, true, 219, 2, "if", "219-220"},
    {Instance::TWE, true, 219, 3, "else", ""},
    {Instance::TWE, true, 222, 2, "if", "222-223"},
    {Instance::TWE, true, 222, 3, "else", ""},
    {Instance::TWE, true, 225, 2, "if", "225-227"},
    {Instance::TWE, true, 225, 3, "else", ""},
    {Instance::TWE, false, 218, 8, "case", "218"},
    {Instance::TWE, true, 231, 2, "if", "231-236"},
    {Instance::TWE, true, 231, 3, "else", ""},
    {Instance::TWE, true, 238, 2, "if", "238-242"},
    {Instance::TWE, true, 238, 3, "else", ""},
    {Instance::TWE, true, 244, 2, "if", "244-245"},
    {Instance::TWE, true, 244, 3, "else", ""},
    {Instance::TWE, true, 247, 2, "if", "247-250"},
    {Instance::TWE, true, 247, 3, "else", ""},
    {Instance::TWE, false, 230, 8, "case", "230"},
    {Instance::TWE, true, 254, 2, "if", "254-258"},
    {Instance::TWE, true, 254, 3, "else", ""},
    {Instance::TWE, true, 260, 2, "if", "260-263"},
    {Instance::TWE, true, 260, 3, "else", ""},
    {Instance::TWE, true, 265, 2, "if", "265-266"},
    {Instance::TWE, true, 265, 3, "else", ""},
    {Instance::TWE, false, 253, 8, "case", "253"},
    {Instance::TWE, true, 270, 2, "if", "270-274"},
    {Instance::TWE, true, 270, 3, "else", ""},
    {Instance::TWE, true, 276, 2, "if", "276-279"},
    {Instance::TWE, true, 276, 3, "else", ""},
    {Instance::TWE, true, 281, 2, "if", "281-282"},
    {Instance::TWE, true, 281, 3, "else", ""},
    {Instance::TWE, false, 269, 8, "case", "269"},
    {Instance::TWE, true, 286, 2, "if", "286-290"},
    {Instance::TWE, true, 286, 3, "else", ""},
    {Instance::TWE, true, 292, 2, "if", "292-294"},
    {Instance::TWE, true, 292, 3, "else", ""},
    {Instance::TWE, true, 296, 2, "if", "296-297"},
    {Instance::TWE, true, 296, 3, "else", ""},
    {Instance::TWE, false, 285, 8, "case", "285"},
    {Instance::TWE, true, 301, 2, "if", "301-306"},
    {Instance::TWE, true, 301, 3, "else", ""},
    {Instance::TWE, true, 308, 2, "if", "308-309"},
    {Instance::TWE, true, 308, 3, "else", ""},
    {Instance::TWE, false, 300, 13, "case", "300"},
    {Instance::TWE, true, 313, 2, "if", "313-314"},
    {Instance::TWE, true, 313, 3, "else", ""},
    {Instance::TWE, true, 316, 2, "if", "316-317"},
    {Instance::TWE, true, 316, 3, "else", ""},
    {Instance::TWE, false, 312, 8, "case", "312"},
    {Instance::TWE, false, 196, 1, "block", "196,201-207,209"},
    {Instance::TWE, false, 330, 47, "block", "330-333"},
    {Instance::TWE, false, 339, 25, "block", "339-341"},
    {Instance::TWE, false, 344, 25, "block", "344-348"},
    {Instance::CAM, false, 379, 5, "block", "379-380"},
    {Instance::CAM, false, 378, 1, "block", "378-379,382"},
    {Instance::CAM, true, 397, 5, "if", "397-399"},
    {Instance::CAM, true, 397, 6, "else", ""},
    {Instance::CAM, true, 396, 3, "if", "396"},
    {Instance::CAM, true, 396, 4, "else", "401-402"},
    {Instance::CAM, false, 394, 1, "block", "394"},
    {Instance::CAM, false, 407, 3, "block", "407-408"},
    {Instance::CAM, false, 406, 38, "block", "406-407"},
    {Instance::CAM, true, 416, 5, "if", "416-419"},
    {Instance::CAM, true, 416, 6, "else", ""},
    {Instance::CAM, false, 415, 3, "block", "415"},
    {Instance::CAM, false, 412, 37, "block", "412-415"},
    {Instance::CAM, false, 424, 3, "block", "424-425"},
    {Instance::CAM, false, 423, 37, "block", "423-424,426"},
    {Instance::RAS, true, 93, 3, "if", "93-96"},
    {Instance::RAS, true, 93, 4, "else", ""},
    {Instance::RAS, false, 86, 1, "block", "86-90,98"},
    {Instance::RAS, true, 108, 3, "if", "108-109"},
    {Instance::RAS, true, 108, 4, "else", "111"},
    {Instance::RAS, true, 114, 3, "if", "114-116"},
    {Instance::RAS, true, 114, 4, "else", ""},
    {Instance::RAS, false, 107, 1, "block", "107"},
    {Instance::RAS, true, 132, 2, "if", "132-133,135,137-142"},
    {Instance::RAS, true, 132, 3, "else", ""},
    {Instance::RAS, true, 144, 2, "if", "144-145,147,149-154"},
    {Instance::RAS, true, 144, 3, "else", ""},
    {Instance::RAS, false, 130, 10, "case", "130"},
    {Instance::RAS, true, 159, 2, "if", "159-160,162,164-169"},
    {Instance::RAS, true, 159, 3, "else", ""},
    {Instance::RAS, true, 171, 2, "if", "171-172,174,176-181"},
    {Instance::RAS, true, 171, 3, "else", ""},
    {Instance::RAS, false, 157, 12, "case", "157"},
    {Instance::RAS, false, 128, 1, "block", "128-129"},
    {Instance::RAS, false, 191, 36, "block", "191-193"},
    {Instance::RAS, false, 196, 20, "block", "196-199"},
    {Instance::STACK, false, 228, 5, "block", "228-229"},
    {Instance::STACK, false, 227, 1, "block", "227-228,231"},
    {Instance::STACK, true, 243, 5, "if", "243"},
    {Instance::STACK, true, 243, 6, "else", ""},
    {Instance::STACK, true, 245, 7, "if", "245-246"},
    {Instance::STACK, true, 245, 8, "else", "247-249"},
    {Instance::STACK, true, 244, 5, "if", "244"},
    {Instance::STACK, true, 244, 6, "else", ""},
    {Instance::STACK, true, 242, 3, "if", "242"},
    {Instance::STACK, true, 242, 4, "else", "252-254"},
    {Instance::STACK, false, 241, 1, "block", "241"},
};
inline constexpr size_t kLineBranchCount = sizeof(kLineBranchPoints) / sizeof(kLineBranchPoints[0]);

//----------------------------------------------------------------------
// Toggle-covered nets, named <instance>_<net>, in registration order

enum class Net : uint8_t {
    TWE_clk,
    TWE_res_n,
    TWE_lock,
    TWE_unlock,
    TWE_key,
    TWE_virt_addr_in,
    TWE_virt_addr_in_vld,
    TWE_data_from_memory,
    TWE_data_from_memory_vld,
    TWE_mode,
    TWE_pte_root_addr,
    TWE_locked,
    TWE_phys_addr_out,
    TWE_phys_addr_out_vld,
    TWE_data_to_memory,
    TWE_data_to_memory_vld,
    TWE_twe_active,
    TWE_STATE,
    TWE_NEXT_STATE,
    TWE_VA48_CAM_hit,
    TWE_ras_key_int,
    TWE_ras_in_addr_val_int,
    TWE_ras_in_addr_int,
    TWE_ras_rd_int,
    TWE_ras_out_addr_val_int,
    TWE_ras_out_addr_int,
    TWE_ras_locked_int,
    TWE_ras_write_active_int,
    TWE_ras_empty_int,
    TWE_ras_full_int,
    TWE_data_from_tlb,
    TWE_DO_IDLE,
    TWE_DO_LOCK,
    TWE_DO_UNLOCK,
    TWE_IS_KEY_MATCH,
    TWE_IS_LOCKED,
    TWE_IS_TLB_HIT,
    TWE_NEXT_LEVEL,
    TWE_START_TWE,
    TWE_VA48_CAM_rd,
    TWE_VA48_CAM_rd_data,
    TWE_VA48_CAM_wr,
    TWE_VA48_CAM_wr_data,
    CAM_clk,
    CAM_res_n,
    CAM_rd,
    CAM_wr,
    CAM_wr_data,
    CAM_rd_data,
    CAM_hit,
    CAM_HEAD,
    CAM_HEAD_PLUS_1,
    CAM_compare,
    RAS_clk,
    RAS_res_n,
    RAS_lock,
    RAS_unlock,
    RAS_key,
    RAS_in_addr_val,
    RAS_in_addr,
    RAS_rd,
    RAS_out_addr_val,
    RAS_out_addr,
    RAS_locked,
    RAS_ras_write_active,
    RAS_empty,
    RAS_full,
    RAS_STATE,
    RAS_NEXT_STATE,
    RAS_RAS_STACK_status,
    RAS_RAS_STACK_clk,
    RAS_RAS_STACK_res_n,
    RAS_RAS_STACK_wr,
    RAS_RAS_STACK_wr_data,
    RAS_RAS_STACK_rd,
    RAS_RAS_STACK_rd_data,
    RAS_RAS_STACK_empty,
    RAS_RAS_STACK_full,
    RAS_DO_IDLE,
    RAS_DO_LOCK,
    RAS_DO_READ_STACK,
    RAS_DO_UNLOCK,
    RAS_DO_WRITE_STACK,
    RAS_IS_KEY_MATCH,
    STACK_clk,
    STACK_res_n,
    STACK_rd,
    STACK_wr,
    STACK_wr_data,
    STACK_rd_data,
    STACK_empty,
    STACK_full,
    STACK_HEAD,
    STACK_HEAD_PLUS_1,
    STACK_HEAD_MINUS_1,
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

struct ToggleNet {
    Instance instance;
    const char* name;
    uint8_t width;
    bool ranged;  // declared with a range: one point per bit, named name[n]
    uint16_t line;
    uint8_t column;
    CounterSource counter;
};

inline constexpr ToggleNet kToggleNets[] = {
    {Instance::TWE, "clk", 1, false, 14, 14, kOwn},
    {Instance::TWE, "res_n", 1, false, 15, 14, kOwn},
    {Instance::TWE, "lock", 1, false, 16, 14, kOwn},
    {Instance::TWE, "unlock", 1, false, 17, 14, kOwn},
    {Instance::TWE, "key", 16, true, 18, 30, kOwn},
    {Instance::TWE, "virt_addr_in", 48, true, 19, 36, kOwn},
    {Instance::TWE, "virt_addr_in_vld", 1, false, 20, 14, kOwn},
    {Instance::TWE, "data_from_memory", 40, true, 21, 77, kOwn},
    {Instance::TWE, "data_from_memory_vld", 1, false, 22, 14, kOwn},
    {Instance::TWE, "mode", 2, true, 23, 36, kOwn},
    {Instance::TWE, "pte_root_addr", 48, true, 24, 36, kOwn},
    {Instance::TWE, "locked", 1, false, 25, 15, kOwn},
    {Instance::TWE, "phys_addr_out", 48, true, 26, 37, kOwn},
    {Instance::TWE, "phys_addr_out_vld", 1, false, 27, 15, kOwn},
    {Instance::TWE, "data_to_memory", 48, true, 28, 37, kOwn},
    {Instance::TWE, "data_to_memory_vld", 1, false, 29, 15, kOwn},
    {Instance::TWE, "twe_active", 1, false, 30, 15, kOwn},
    {Instance::TWE, "STATE", 3, true, 100, 10, kOwn},
    {Instance::TWE, "NEXT_STATE", 3, true, 100, 17, kOwn},
    {Instance::TWE, "VA48_CAM_hit", 1, false, 105, 7, kOwn},
    {Instance::TWE, "ras_key_int", 32, true, 115, 16, kTied},
    {Instance::TWE, "ras_in_addr_val_int", 1, false, 116, 7, kTied},
    {Instance::TWE, "ras_in_addr_int", 48, true, 117, 16, kTied},
    {Instance::TWE, "ras_rd_int", 1, false, 118, 7, kTied},
    {Instance::TWE, "ras_out_addr_val_int", 1, false, 119, 7, kOwn},
    {Instance::TWE, "ras_out_addr_int", 48, true, 120, 16, kOwn},
    {Instance::TWE, "ras_locked_int", 1, false, 121, 7, kOwn},
    {Instance::TWE, "ras_write_active_int", 1, false, 122, 7, kOwn},
    {Instance::TWE, "ras_empty_int", 1, false, 123, 7, kOwn},
    {Instance::TWE, "ras_full_int", 1, false, 124, 7, kOwn},
    {Instance::TWE, "data_from_tlb", 72, true, 133, 34, kOwn},
    {Instance::TWE, "DO_IDLE", 1, false, 144, 7, kOwn},
    {Instance::TWE, "DO_LOCK", 1, false, 145, 7, kOwn},
    {Instance::TWE, "DO_UNLOCK", 1, false, 146, 7, kOwn},
    {Instance::TWE, "IS_KEY_MATCH", 1, false, 147, 7, kOwn},
    {Instance::TWE, "IS_LOCKED", 1, false, 148, 7, kOwn},
    {Instance::TWE, "IS_TLB_HIT", 1, false, 149, 7, kOwn},
    {Instance::TWE, "NEXT_LEVEL", 1, false, 150, 7, kOwn},
    {Instance::TWE, "START_TWE", 1, false, 151, 7, kOwn},
    {Instance::TWE, "VA48_CAM_rd", 1, false, 327, 7, kOwn},
    {Instance::TWE, "VA48_CAM_rd_data", 72, true, 328, 34, kOwn},
    {Instance::TWE, "VA48_CAM_wr", 1, false, 336, 7, kOwn},
    {Instance::TWE, "VA48_CAM_wr_data", 72, true, 337, 34, kOwn},
    {Instance::CAM, "clk", 1, false, 363, 14, aliasOf(Net::TWE_clk)},
    {Instance::CAM, "res_n", 1, false, 363, 19, aliasOf(Net::TWE_res_n)},
    {Instance::CAM, "rd", 1, false, 363, 26, aliasOf(Net::TWE_VA48_CAM_rd)},
    {Instance::CAM, "wr", 1, false, 363, 30, aliasOf(Net::TWE_VA48_CAM_wr)},
    {Instance::CAM, "wr_data", 72, true, 364, 31, aliasOf(Net::TWE_VA48_CAM_wr_data)},
    {Instance::CAM, "rd_data", 72, true, 365, 31, aliasOf(Net::TWE_VA48_CAM_rd_data)},
    {Instance::CAM, "hit", 1, false, 366, 14, aliasOf(Net::TWE_VA48_CAM_hit)},
    {Instance::CAM, "HEAD", 4, true, 375, 24, kOwn},
    {Instance::CAM, "HEAD_PLUS_1", 4, true, 375, 30, kOwn},
    {Instance::CAM, "compare", 16, true, 376, 25, kOwn},
    {Instance::RAS, "clk", 1, false, 12, 14, aliasOf(Net::TWE_clk)},
    {Instance::RAS, "res_n", 1, false, 13, 14, aliasOf(Net::TWE_res_n)},
    {Instance::RAS, "lock", 1, false, 14, 14, aliasOf(Net::TWE_lock)},
    {Instance::RAS, "unlock", 1, false, 15, 14, aliasOf(Net::TWE_unlock)},
    {Instance::RAS, "key", 32, true, 16, 30, kTied},
    {Instance::RAS, "in_addr_val", 1, false, 17, 14, kTied},
    {Instance::RAS, "in_addr", 48, true, 18, 30, kTied},
    {Instance::RAS, "rd", 1, false, 19, 14, kTied},
    {Instance::RAS, "out_addr_val", 1, false, 20, 15, aliasOf(Net::TWE_ras_out_addr_val_int)},
    {Instance::RAS, "out_addr", 48, true, 21, 31, aliasOf(Net::TWE_ras_out_addr_int)},
    {Instance::RAS, "locked", 1, false, 22, 15, aliasOf(Net::TWE_ras_locked_int)},
    {Instance::RAS, "ras_write_active", 1, false, 23, 15, aliasOf(Net::TWE_ras_write_active_int)},
    {Instance::RAS, "empty", 1, false, 24, 15, aliasOf(Net::TWE_ras_empty_int)},
    {Instance::RAS, "full", 1, false, 25, 15, aliasOf(Net::TWE_ras_full_int)},
    {Instance::RAS, "STATE", 1, true, 47, 10, kOwn},
    {Instance::RAS, "NEXT_STATE", 1, true, 47, 17, kOwn},
    {Instance::RAS, "RAS_STACK_status", 1, false, 53, 7, kOwn},
    {Instance::RAS, "RAS_STACK_clk", 1, false, 54, 7, aliasOf(Net::TWE_clk)},
    {Instance::RAS, "RAS_STACK_res_n", 1, false, 55, 7, aliasOf(Net::TWE_res_n)},
    {Instance::RAS, "RAS_STACK_wr", 1, false, 56, 7, kOwn},
    {Instance::RAS, "RAS_STACK_wr_data", 48, true, 57, 23, kOwn},
    {Instance::RAS, "RAS_STACK_rd", 1, false, 58, 7, kOwn},
    {Instance::RAS, "RAS_STACK_rd_data", 48, true, 59, 23, kOwn},
    {Instance::RAS, "RAS_STACK_empty", 1, false, 60, 7, kOwn},
    {Instance::RAS, "RAS_STACK_full", 1, false, 61, 7, kOwn},
    {Instance::RAS, "DO_IDLE", 1, false, 74, 6, kOwn},
    {Instance::RAS, "DO_LOCK", 1, false, 75, 6, kOwn},
    {Instance::RAS, "DO_READ_STACK", 1, false, 76, 6, kTied},
    {Instance::RAS, "DO_UNLOCK", 1, false, 77, 6, kOwn},
    {Instance::RAS, "DO_WRITE_STACK", 1, false, 78, 6, kTied},
    {Instance::RAS, "IS_KEY_MATCH", 1, false, 79, 6, kOwn},
    {Instance::STACK, "clk", 1, false, 214, 14, aliasOf(Net::TWE_clk)},
    {Instance::STACK, "res_n", 1, false, 214, 19, aliasOf(Net::TWE_res_n)},
    {Instance::STACK, "rd", 1, false, 214, 26, aliasOf(Net::RAS_RAS_STACK_rd)},
    {Instance::STACK, "wr", 1, false, 214, 30, aliasOf(Net::RAS_RAS_STACK_wr)},
    {Instance::STACK, "wr_data", 48, true, 215, 31, aliasOf(Net::RAS_RAS_STACK_wr_data)},
    {Instance::STACK, "rd_data", 48, true, 216, 31, aliasOf(Net::RAS_RAS_STACK_rd_data)},
    {Instance::STACK, "empty", 1, false, 217, 14, aliasOf(Net::RAS_RAS_STACK_empty)},
    {Instance::STACK, "full", 1, false, 217, 21, aliasOf(Net::RAS_RAS_STACK_full)},
    {Instance::STACK, "HEAD", 4, true, 223, 26, kOwn},
    {Instance::STACK, "HEAD_PLUS_1", 4, true, 223, 32, kOwn},
    {Instance::STACK, "HEAD_MINUS_1", 4, true, 223, 45, kOwn},
};
inline constexpr size_t kToggleNetCount = sizeof(kToggleNets) / sizeof(kToggleNets[0]);

//----------------------------------------------------------------------
// Registration order: module by module, nets and line/branch points interleaved as the
// design declares them.

struct RegistrationSpan {
    bool nets;  // a range of Net, else a range of Cov
    uint8_t first;
    uint8_t last;  // inclusive
};

constexpr RegistrationSpan netSpan(Net first, Net last) {
    return {true, static_cast<uint8_t>(first), static_cast<uint8_t>(last)};
}
constexpr RegistrationSpan pointSpan(Cov first, Cov last) {
    return {false, static_cast<uint8_t>(first), static_cast<uint8_t>(last)};
}

inline constexpr RegistrationSpan kRegistrationOrder[] = {
    netSpan(Net::TWE_clk, Net::TWE_START_TWE),
    pointSpan(Cov::TWE_162_if, Cov::TWE_196_block),
    netSpan(Net::TWE_VA48_CAM_rd, Net::TWE_VA48_CAM_rd_data),
    pointSpan(Cov::TWE_330_block, Cov::TWE_330_block),
    netSpan(Net::TWE_VA48_CAM_wr, Net::TWE_VA48_CAM_wr_data),
    pointSpan(Cov::TWE_339_block, Cov::TWE_344_block),
    netSpan(Net::CAM_clk, Net::CAM_compare),
    pointSpan(Cov::CAM_379_block, Cov::CAM_423_block),
    netSpan(Net::RAS_clk, Net::RAS_IS_KEY_MATCH),
    pointSpan(Cov::RAS_93_if, Cov::RAS_196_block),
    netSpan(Net::STACK_clk, Net::STACK_HEAD_MINUS_1),
    pointSpan(Cov::STACK_228_block, Cov::STACK_241_block),
};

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
    for (const RegistrationSpan& span : kRegistrationOrder) {
        for (unsigned i = span.first; i <= span.last; ++i) {
            if (!span.nets) {
                layout.point[i] = next++;
                continue;
            }
            const ToggleNet& net = kToggleNets[i];
            layout.togglePoints += net.width;
            switch (net.counter.share) {
            case Share::Own:
                layout.netBase[i] = next;
                next += net.width;
                break;
            case Share::Alias:
                layout.netBase[i] = layout.netBase[static_cast<size_t>(net.counter.parent)];
                break;
            case Share::Tied:
                if (!tiedAssigned) {
                    layout.tied = next++;
                    tiedAssigned = true;
                }
                layout.netBase[i] = layout.tied;
                break;
            }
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
