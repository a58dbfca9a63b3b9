// Every named thing of the four module instances, one row each, in the order the design
// declares it: nets with their storage, toggle counters and trace codes, parameters,
// memories, loop variables, and the line and branch coverage points between them.
//
// Everything else is derived from these rows: the members that hold the values
// (VTWE.h), their power-up values (VTWE__1__Slow.cpp), the registration of the 1,276
// coverage points and their counters (coverage_points.h), the toggle shadows and the
// sampling (toggle_coverage.h), and the waveform's declarations, codes and samples
// (trace/). The rows are X-macros: each list takes one macro per kind of row.
//
// Row kinds (inst: TWE, CAM, RAS or STACK; shape: Scalar or Ranged, that is declared
// with a bit range and counted as name[n]):
//   POINT(inst, line, column, kind, linescov)  a line (block, case) or branch (if, else)
//       coverage point; enum twe::Cov::<inst>_<line>_<kind>
//   PORT(inst, name, width, shape, line, column, place, feeds)  a port of the top module,
//       a member of VTWE, traced at the top and inside TWE with the port group
//   NET(inst, name, width, shape, line, column, place, feeds, group)  a net held in a
//       member of the instance's state, with a counter per bit
//   WIRE(inst, name, width, shape, line, column, place, feeds, group, value)  a net the
//       model keeps no member for; `value` computes it from the model `m`
//   ALIAS(inst, name, width, shape, line, column, parent)  a port of a sub-instance
//       wired to the net `parent` (a twe::Net): counted on its counters, traced on its code
//   TIED(inst, name, width, shape, line, column, constant)  a net tied to a constant; all
//       tied nets share one counter, and are traced as constants
//   PARAM(inst, name, width, constant)  a parameter, traced only
//   ARRAY(inst, name, width, elements, group)  a memory, traced element by element
//   LOOPVAR(inst, id, member, tracename, start)  a loop variable of an initial block,
//       traced; its power-up value is Random bits or Zero
//
// place: where the evaluation compares the net with its toggle shadow —
//   Clock (each pass), Inputs (each pass, before the clocked logic: what the testbench
//   and the feedback nets set), Rise (the rising-edge registers), Fall (the falling-edge
//   registers), Comb (each pass, after the combinational blocks), RasComb (the same, for
//   the stack controller's outputs), Settle (the settle passes of the first step:
//   constants). InputWires, RiseWires and FallWires hold the nets computed from the nets
//   of Inputs, Rise or Fall alone: they are compared just after those, and only when one
//   of those changed.
// feeds: the groups of combinational outputs whose next comparison a change of the net
//   makes due — Walk (the walk controller's and the cache's, Place::Comb), Both (also the
//   stack controller's, Place::RasComb: for what its block reads) or None. Of the
//   combinational outputs only the cache's read data feeds any: the lookup step reads it
//   in the next pass. The clock feeds none: only the edge detection reads it.
// group: when a waveform sample visits the net — Initial (after initial or settle), Comb
//   (after any pass), Rise, Fall (after that clock edge), Port (every sample), Const (the
//   full sample only). Trace codes are handed out group by group in this order and, within
//   a group, in row order; a code takes one 32-bit slot per 32 bits of value.
// constant: fresh(value) takes a new code; same(decl) shows the code of an earlier
//   PARAM or TIED row (a parameter passed down, or a constant with the same source).
//
// Not a public header: the lists are expanded by the model, its tools and its tests.

#ifndef TWE_DESIGN_NETS_H_
#define TWE_DESIGN_NETS_H_

// clang-format off

//======================================================================
// TWE: the walk controller (TWE.sv)

#define TWE_TWE_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)        \
    PORT(TWE, clk, 1, Scalar, 14, 14, Clock, None)                                        \
    PORT(TWE, res_n, 1, Scalar, 15, 14, Inputs, Walk)                                     \
    PORT(TWE, lock, 1, Scalar, 16, 14, Inputs, Walk)                                      \
    PORT(TWE, unlock, 1, Scalar, 17, 14, Inputs, Walk)                                    \
    PORT(TWE, key, 16, Ranged, 18, 30, Inputs, Walk)                                      \
    PORT(TWE, virt_addr_in, 48, Ranged, 19, 36, Inputs, Walk)                             \
    PORT(TWE, virt_addr_in_vld, 1, Scalar, 20, 14, Inputs, Walk)                          \
    PORT(TWE, data_from_memory, 40, Ranged, 21, 77, Inputs, Walk)                         \
    PORT(TWE, data_from_memory_vld, 1, Scalar, 22, 14, Inputs, Walk)                      \
    PORT(TWE, mode, 2, Ranged, 23, 36, Inputs, Walk)                                      \
    PORT(TWE, pte_root_addr, 48, Ranged, 24, 36, Inputs, Walk)                            \
    PORT(TWE, locked, 1, Scalar, 25, 15, RiseWires, Walk)                                 \
    PORT(TWE, phys_addr_out, 48, Ranged, 26, 37, Comb, None)                              \
    PORT(TWE, phys_addr_out_vld, 1, Scalar, 27, 15, Comb, None)                           \
    PORT(TWE, data_to_memory, 48, Ranged, 28, 37, Comb, None)                             \
    PORT(TWE, data_to_memory_vld, 1, Scalar, 29, 15, Comb, None)                          \
    PORT(TWE, twe_active, 1, Scalar, 30, 15, Comb, None)                                  \
    PARAM(TWE, KEY_WIDTH, 32, fresh(16))                                                  \
    PARAM(TWE, KEY, 16, fresh(0x6D29))                                                    \
    PARAM(TWE, VAXX_MODE_WIDTH, 32, fresh(2))                                             \
    PARAM(TWE, VA48_ADDR_WIDTH, 32, fresh(48))                                            \
    PARAM(TWE, VA48_INDEX_WIDTH, 32, fresh(12))                                           \
    PARAM(TWE, VA48_PTE_ENTRY_WIDTH, 32, fresh(40))                                       \
    PARAM(TWE, VA48_PTE_PAGE_BASE_ADDR_WIDTH, 32, fresh(36))                              \
    PARAM(TWE, VAXX_PTE_PAGE_STATUS_WIDTH, 32, fresh(4))                                  \
    PARAM(TWE, VA48_PTE_PAGE_OFFSET_WIDTH, 32, same(TWE_VA48_INDEX_WIDTH))                \
    PARAM(TWE, VA48_PTE_OFFSET_SIZE, 32, fresh(9))                                        \
    PARAM(TWE, VA48_PTE_LEVEL0_HIGH, 32, fresh(47))                                       \
    PARAM(TWE, VA48_PTE_LEVEL0_LOW, 32, fresh(39))                                        \
    PARAM(TWE, VA48_PTE_LEVEL1_HIGH, 32, fresh(38))                                       \
    PARAM(TWE, VA48_PTE_LEVEL1_LOW, 32, fresh(30))                                        \
    PARAM(TWE, VA48_PTE_LEVEL2_HIGH, 32, fresh(29))                                       \
    PARAM(TWE, VA48_PTE_LEVEL2_LOW, 32, fresh(21))                                        \
    PARAM(TWE, VA48_PTE_LEVEL3_HIGH, 32, fresh(20))                                       \
    PARAM(TWE, VA48_PTE_LEVEL3_LOW, 32, same(TWE_VA48_INDEX_WIDTH))                       \
    PARAM(TWE, PA48_ADDR_WIDTH, 32, same(TWE_VA48_ADDR_WIDTH))                            \
    PARAM(TWE, PA48_INDEX_WIDTH, 32, same(TWE_VA48_INDEX_WIDTH))                          \
    PARAM(TWE, VA48_CAM_NUM_OF_ENTRIES, 32, same(TWE_KEY_WIDTH))                          \
    PARAM(TWE, VA48_CAM_ENTRY_WIDTH, 32, fresh(72))                                       \
    PARAM(TWE, VA48_CAM_TAG_WIDTH, 32, same(TWE_VA48_PTE_PAGE_BASE_ADDR_WIDTH))           \
    PARAM(TWE, VA48_ZERO_PTE, 72, fresh(0))                                               \
    PARAM(TWE, ZERO_DATA_TO_MEMORY, 48, fresh(0))                                         \
    PARAM(TWE, ZERO_PHYS_ADDR_OUT, 48, same(TWE_ZERO_DATA_TO_MEMORY))                     \
    PARAM(TWE, ZERO_CAM_ENTRY, 72, same(TWE_VA48_ZERO_PTE))                               \
    NET(TWE, STATE, 3, Ranged, 100, 10, Rise, Walk, Rise)                                 \
    NET(TWE, NEXT_STATE, 3, Ranged, 100, 17, Comb, None, Comb)                            \
    NET(TWE, VA48_CAM_hit, 1, Scalar, 105, 7, Inputs, Walk, Comb)                         \
    TIED(TWE, ras_key_int, 32, Ranged, 115, 16, fresh(0x5A3C0F96))                        \
    TIED(TWE, ras_in_addr_val_int, 1, Scalar, 116, 7, fresh(0))                           \
    TIED(TWE, ras_in_addr_int, 48, Ranged, 117, 16, same(TWE_ZERO_DATA_TO_MEMORY))        \
    TIED(TWE, ras_rd_int, 1, Scalar, 118, 7, same(TWE_ras_in_addr_val_int))               \
    NET(TWE, ras_out_addr_val_int, 1, Scalar, 119, 7, RasComb, None, Comb)                \
    NET(TWE, ras_out_addr_int, 48, Ranged, 120, 16, RasComb, None, Comb)                  \
    NET(TWE, ras_locked_int, 1, Scalar, 121, 7, RasComb, None, Comb)                      \
    NET(TWE, ras_write_active_int, 1, Scalar, 122, 7, RasComb, None, Comb)                \
    NET(TWE, ras_empty_int, 1, Scalar, 123, 7, RasComb, None, Comb)                       \
    NET(TWE, ras_full_int, 1, Scalar, 124, 7, RasComb, None, Comb)                        \
    NET(TWE, data_from_tlb, 72, Ranged, 133, 34, Comb, None, Comb)                        \
    NET(TWE, DO_IDLE, 1, Scalar, 144, 7, Comb, None, Comb)                                \
    NET(TWE, DO_LOCK, 1, Scalar, 145, 7, InputWires, Walk, Comb)                          \
    NET(TWE, DO_UNLOCK, 1, Scalar, 146, 7, InputWires, Walk, Comb)                        \
    WIRE(TWE, IS_KEY_MATCH, 1, Scalar, 147, 7, InputWires, Walk, Port, CData{m.tweKeyMatches()}) \
    WIRE(TWE, IS_LOCKED, 1, Scalar, 148, 7, RiseWires, Walk, Rise, CData{m.tweIsLocked()}) \
    NET(TWE, IS_TLB_HIT, 1, Scalar, 149, 7, InputWires, Walk, Comb)                       \
    NET(TWE, NEXT_LEVEL, 1, Scalar, 150, 7, InputWires, Walk, Comb)                       \
    NET(TWE, START_TWE, 1, Scalar, 151, 7, InputWires, Walk, Comb)                        \
    POINT(TWE, 162, 3, if, "162-165")                                                     \
    POINT(TWE, 162, 4, else, "")                                                          \
    POINT(TWE, 156, 1, block, "156-159,167")                                              \
    POINT(TWE, 175, 3, if, "175-176")                                                     \
    POINT(TWE, 175, 4, else, "178")                                                       \
    POINT(TWE, 181, 3, if, "181-183")                                                     \
    POINT(TWE, 181, 4, else, "")                                                          \
    POINT(TWE, 174, 1, block, "174")                                                      \
    POINT(TWE, 211, 2, if, "211-212")                                                     \
    POINT(TWE, 211, 3, else, "")                                                          \
    POINT(TWE, 214, 2, if, "214-215")                                                     \
    POINT(TWE, 214, 3, else, "")                                                          \
    POINT(TWE, 210, 10, case, "210")                                                      \
    POINT(TWE, 219, 2, if, "219-220")                                                     \
    POINT(TWE, 219, 3, else, "")                                                          \
    POINT(TWE, 222, 2, if, "222-223")                                                     \
    POINT(TWE, 222, 3, else, "")                                                          \
    POINT(TWE, 225, 2, if, "225-227")                                                     \
    POINT(TWE, 225, 3, else, "")                                                          \
    POINT(TWE, 218, 8, case, "218")                                                       \
    POINT(TWE, 231, 2, if, "231-236")                                                     \
    POINT(TWE, 231, 3, else, "")                                                          \
    POINT(TWE, 238, 2, if, "238-242")                                                     \
    POINT(TWE, 238, 3, else, "")                                                          \
    POINT(TWE, 244, 2, if, "244-245")                                                     \
    POINT(TWE, 244, 3, else, "")                                                          \
    POINT(TWE, 247, 2, if, "247-250")                                                     \
    POINT(TWE, 247, 3, else, "")                                                          \
    POINT(TWE, 230, 8, case, "230")                                                       \
    POINT(TWE, 254, 2, if, "254-258")                                                     \
    POINT(TWE, 254, 3, else, "")                                                          \
    POINT(TWE, 260, 2, if, "260-263")                                                     \
    POINT(TWE, 260, 3, else, "")                                                          \
    POINT(TWE, 265, 2, if, "265-266")                                                     \
    POINT(TWE, 265, 3, else, "")                                                          \
    POINT(TWE, 253, 8, case, "253")                                                       \
    POINT(TWE, 270, 2, if, "270-274")                                                     \
    POINT(TWE, 270, 3, else, "")                                                          \
    POINT(TWE, 276, 2, if, "276-279")                                                     \
    POINT(TWE, 276, 3, else, "")                                                          \
    POINT(TWE, 281, 2, if, "281-282")                                                     \
    POINT(TWE, 281, 3, else, "")                                                          \
    POINT(TWE, 269, 8, case, "269")                                                       \
    POINT(TWE, 286, 2, if, "286-290")                                                     \
    POINT(TWE, 286, 3, else, "")                                                          \
    POINT(TWE, 292, 2, if, "292-294")                                                     \
    POINT(TWE, 292, 3, else, "")                                                          \
    POINT(TWE, 296, 2, if, "296-297")                                                     \
    POINT(TWE, 296, 3, else, "")                                                          \
    POINT(TWE, 285, 8, case, "285")                                                       \
    POINT(TWE, 301, 2, if, "301-306")                                                     \
    POINT(TWE, 301, 3, else, "")                                                          \
    POINT(TWE, 308, 2, if, "308-309")                                                     \
    POINT(TWE, 308, 3, else, "")                                                          \
    POINT(TWE, 300, 13, case, "300")                                                      \
    POINT(TWE, 313, 2, if, "313-314")                                                     \
    POINT(TWE, 313, 3, else, "")                                                          \
    POINT(TWE, 316, 2, if, "316-317")                                                     \
    POINT(TWE, 316, 3, else, "")                                                          \
    POINT(TWE, 312, 8, case, "312")                                                       \
    POINT(TWE, 196, 1, block, "196,201-207,209")                                          \
    NET(TWE, VA48_CAM_rd, 1, Scalar, 327, 7, Comb, None, Comb)                            \
    NET(TWE, VA48_CAM_rd_data, 72, Ranged, 328, 34, Comb, Walk, Comb)                     \
    POINT(TWE, 330, 47, block, "330-333")                                                 \
    NET(TWE, VA48_CAM_wr, 1, Scalar, 336, 7, Comb, None, Comb)                            \
    NET(TWE, VA48_CAM_wr_data, 72, Ranged, 337, 34, Comb, None, Comb)                     \
    POINT(TWE, 339, 25, block, "339-341")                                                 \
    POINT(TWE, 344, 25, block, "344-348")

//======================================================================
// VA48_CAM: the translation cache (module CAM in TWE.sv)

#define TWE_CAM_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)        \
    PARAM(CAM, DATA_WIDTH, 32, fresh(72))                                                 \
    PARAM(CAM, NUM_ENTRIES, 32, fresh(16))                                                \
    PARAM(CAM, TAG_WIDTH, 32, fresh(36))                                                  \
    ALIAS(CAM, clk, 1, Scalar, 363, 14, TWE_clk)                                          \
    ALIAS(CAM, res_n, 1, Scalar, 363, 19, TWE_res_n)                                      \
    ALIAS(CAM, rd, 1, Scalar, 363, 26, TWE_VA48_CAM_rd)                                   \
    ALIAS(CAM, wr, 1, Scalar, 363, 30, TWE_VA48_CAM_wr)                                   \
    ALIAS(CAM, wr_data, 72, Ranged, 364, 31, TWE_VA48_CAM_wr_data)                        \
    ALIAS(CAM, rd_data, 72, Ranged, 365, 31, TWE_VA48_CAM_rd_data)                        \
    ALIAS(CAM, hit, 1, Scalar, 366, 14, TWE_VA48_CAM_hit)                                 \
    PARAM(CAM, ADDR_WIDTH, 32, fresh(4))                                                  \
    PARAM(CAM, ENTRY_WIDTH, 32, fresh(36))                                                \
    PARAM(CAM, ZERO_ADDR, 4, fresh(0))                                                    \
    PARAM(CAM, ZERO_DATA, 72, same(TWE_VA48_ZERO_PTE))                                    \
    ARRAY(CAM, MEMORY, 72, 16, Rise)                                                      \
    NET(CAM, HEAD, 4, Ranged, 375, 24, Rise, Walk, Rise)                                  \
    NET(CAM, HEAD_PLUS_1, 4, Ranged, 375, 30, RiseWires, Walk, Rise)                      \
    NET(CAM, compare, 16, Ranged, 376, 25, Comb, None, Comb)                              \
    LOOPVAR(CAM, unnamedblk1_i, unnamedblk1.i, "unnamedblk1 i", Zero)                     \
    POINT(CAM, 379, 5, block, "379-380")                                                  \
    POINT(CAM, 378, 1, block, "378-379,382")                                              \
    POINT(CAM, 397, 5, if, "397-399")                                                     \
    POINT(CAM, 397, 6, else, "")                                                          \
    POINT(CAM, 396, 3, if, "396")                                                         \
    POINT(CAM, 396, 4, else, "401-402")                                                   \
    POINT(CAM, 394, 1, block, "394")                                                      \
    POINT(CAM, 407, 3, block, "407-408")                                                  \
    POINT(CAM, 406, 38, block, "406-407")                                                 \
    POINT(CAM, 416, 5, if, "416-419")                                                     \
    POINT(CAM, 416, 6, else, "")                                                          \
    POINT(CAM, 415, 3, block, "415")                                                      \
    POINT(CAM, 412, 37, block, "412-415")                                                 \
    POINT(CAM, 424, 3, block, "424-425")                                                  \
    POINT(CAM, 423, 37, block, "423-424,426")

//======================================================================
// RAS16X48_K32: the stack's lock controller (module RAS in RAS.sv)

#define TWE_RAS_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)        \
    ALIAS(RAS, clk, 1, Scalar, 12, 14, TWE_clk)                                           \
    ALIAS(RAS, res_n, 1, Scalar, 13, 14, TWE_res_n)                                       \
    ALIAS(RAS, lock, 1, Scalar, 14, 14, TWE_lock)                                         \
    ALIAS(RAS, unlock, 1, Scalar, 15, 14, TWE_unlock)                                     \
    TIED(RAS, key, 32, Ranged, 16, 30, same(TWE_ras_key_int))                             \
    TIED(RAS, in_addr_val, 1, Scalar, 17, 14, same(TWE_ras_in_addr_val_int))              \
    TIED(RAS, in_addr, 48, Ranged, 18, 30, same(TWE_ras_in_addr_int))                     \
    TIED(RAS, rd, 1, Scalar, 19, 14, same(TWE_ras_rd_int))                                \
    ALIAS(RAS, out_addr_val, 1, Scalar, 20, 15, TWE_ras_out_addr_val_int)                 \
    ALIAS(RAS, out_addr, 48, Ranged, 21, 31, TWE_ras_out_addr_int)                        \
    ALIAS(RAS, locked, 1, Scalar, 22, 15, TWE_ras_locked_int)                             \
    ALIAS(RAS, ras_write_active, 1, Scalar, 23, 15, TWE_ras_write_active_int)             \
    ALIAS(RAS, empty, 1, Scalar, 24, 15, TWE_ras_empty_int)                               \
    ALIAS(RAS, full, 1, Scalar, 25, 15, TWE_ras_full_int)                                 \
    PARAM(RAS, RAS_SIZE, 32, same(TWE_KEY_WIDTH))                                         \
    PARAM(RAS, RAS_WIDTH, 32, same(TWE_VA48_ADDR_WIDTH))                                  \
    PARAM(RAS, KEY_WIDTH, 32, fresh(32))                                                  \
    PARAM(RAS, KEY, 32, same(TWE_ras_key_int))                                            \
    PARAM(RAS, ZERO_ADDR, 48, same(TWE_ZERO_DATA_TO_MEMORY))                              \
    NET(RAS, STATE, 1, Ranged, 47, 10, Rise, Both, Rise)                                  \
    NET(RAS, NEXT_STATE, 1, Ranged, 47, 17, RasComb, None, Comb)                          \
    NET(RAS, RAS_STACK_status, 1, Scalar, 53, 7, RasComb, None, Comb)                     \
    ALIAS(RAS, RAS_STACK_clk, 1, Scalar, 54, 7, TWE_clk)                                  \
    ALIAS(RAS, RAS_STACK_res_n, 1, Scalar, 55, 7, TWE_res_n)                              \
    NET(RAS, RAS_STACK_wr, 1, Scalar, 56, 7, RasComb, None, Comb)                         \
    NET(RAS, RAS_STACK_wr_data, 48, Ranged, 57, 23, RasComb, None, Comb)                  \
    NET(RAS, RAS_STACK_rd, 1, Scalar, 58, 7, RasComb, None, Comb)                         \
    NET(RAS, RAS_STACK_rd_data, 48, Ranged, 59, 23, Inputs, Both, Comb)                   \
    NET(RAS, RAS_STACK_empty, 1, Scalar, 60, 7, FallWires, Both, Fall)                    \
    NET(RAS, RAS_STACK_full, 1, Scalar, 61, 7, FallWires, Both, Fall)                     \
    NET(RAS, DO_IDLE, 1, Scalar, 74, 6, InputWires, Both, Comb)                           \
    NET(RAS, DO_LOCK, 1, Scalar, 75, 6, InputWires, Both, Comb)                           \
    TIED(RAS, DO_READ_STACK, 1, Scalar, 76, 6, same(TWE_ras_in_addr_val_int))             \
    NET(RAS, DO_UNLOCK, 1, Scalar, 77, 6, InputWires, Both, Comb)                         \
    TIED(RAS, DO_WRITE_STACK, 1, Scalar, 78, 6, same(TWE_ras_in_addr_val_int))            \
    WIRE(RAS, IS_KEY_MATCH, 1, Scalar, 79, 6, Settle, None, Const, CData{1})              \
    POINT(RAS, 93, 3, if, "93-96")                                                        \
    POINT(RAS, 93, 4, else, "")                                                           \
    POINT(RAS, 86, 1, block, "86-90,98")                                                  \
    POINT(RAS, 108, 3, if, "108-109")                                                     \
    POINT(RAS, 108, 4, else, "111")                                                       \
    POINT(RAS, 114, 3, if, "114-116")                                                     \
    POINT(RAS, 114, 4, else, "")                                                          \
    POINT(RAS, 107, 1, block, "107")                                                      \
    POINT(RAS, 132, 2, if, "132-133,135,137-142")                                         \
    POINT(RAS, 132, 3, else, "")                                                          \
    POINT(RAS, 144, 2, if, "144-145,147,149-154")                                         \
    POINT(RAS, 144, 3, else, "")                                                          \
    POINT(RAS, 130, 10, case, "130")                                                      \
    POINT(RAS, 159, 2, if, "159-160,162,164-169")                                         \
    POINT(RAS, 159, 3, else, "")                                                          \
    POINT(RAS, 171, 2, if, "171-172,174,176-181")                                         \
    POINT(RAS, 171, 3, else, "")                                                          \
    POINT(RAS, 157, 12, case, "157")                                                      \
    POINT(RAS, 128, 1, block, "128-129")                                                  \
    POINT(RAS, 191, 36, block, "191-193")                                                 \
    POINT(RAS, 196, 20, block, "196-199")

//======================================================================
// RAS_STACK: the stack memory (module STACK in RAS.sv)

#define TWE_STACK_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)      \
    PARAM(STACK, data_width, 32, fresh(48))                                               \
    PARAM(STACK, num_of_entries, 32, same(CAM_NUM_ENTRIES))                               \
    PARAM(STACK, addr_width, 32, fresh(4))                                                \
    ALIAS(STACK, clk, 1, Scalar, 214, 14, TWE_clk)                                        \
    ALIAS(STACK, res_n, 1, Scalar, 214, 19, TWE_res_n)                                    \
    ALIAS(STACK, rd, 1, Scalar, 214, 26, RAS_RAS_STACK_rd)                                \
    ALIAS(STACK, wr, 1, Scalar, 214, 30, RAS_RAS_STACK_wr)                                \
    ALIAS(STACK, wr_data, 48, Ranged, 215, 31, RAS_RAS_STACK_wr_data)                     \
    ALIAS(STACK, rd_data, 48, Ranged, 216, 31, RAS_RAS_STACK_rd_data)                     \
    ALIAS(STACK, empty, 1, Scalar, 217, 14, RAS_RAS_STACK_empty)                          \
    ALIAS(STACK, full, 1, Scalar, 217, 21, RAS_RAS_STACK_full)                            \
    PARAM(STACK, ZERO_ADDR, 4, same(CAM_ZERO_ADDR))                                       \
    PARAM(STACK, ZERO_DATA, 48, same(TWE_ZERO_DATA_TO_MEMORY))                            \
    ARRAY(STACK, MEMORY, 48, 16, Fall)                                                    \
    NET(STACK, HEAD, 4, Ranged, 223, 26, Fall, Walk, Fall)                                \
    NET(STACK, HEAD_PLUS_1, 4, Ranged, 223, 32, FallWires, Walk, Fall)                    \
    NET(STACK, HEAD_MINUS_1, 4, Ranged, 223, 45, FallWires, Walk, Fall)                   \
    LOOPVAR(STACK, i, i, "i", Random)                                                     \
    POINT(STACK, 228, 5, block, "228-229")                                                \
    POINT(STACK, 227, 1, block, "227-228,231")                                            \
    POINT(STACK, 243, 5, if, "243")                                                       \
    POINT(STACK, 243, 6, else, "")                                                        \
    POINT(STACK, 245, 7, if, "245-246")                                                   \
    POINT(STACK, 245, 8, else, "247-249")                                                 \
    POINT(STACK, 244, 5, if, "244")                                                       \
    POINT(STACK, 244, 6, else, "")                                                        \
    POINT(STACK, 242, 3, if, "242")                                                       \
    POINT(STACK, 242, 4, else, "252-254")                                                 \
    POINT(STACK, 241, 1, block, "241")

// All four instances, in registration order.
#define TWE_DESIGN_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)     \
    TWE_TWE_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)             \
    TWE_CAM_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)             \
    TWE_RAS_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)             \
    TWE_STACK_ROWS(POINT, PORT, NET, WIRE, ALIAS, TIED, PARAM, ARRAY, LOOPVAR)

// clang-format on

// Where each instance's members are, in the model `m`.
#define TWE_PATH_TWE(m) (m).TWE
#define TWE_PATH_CAM(m) (m).TWE.VA48_CAM
#define TWE_PATH_RAS(m) (m).TWE.RAS16X48_K32
#define TWE_PATH_STACK(m) (m).TWE.RAS16X48_K32.RAS_STACK

// Expands to nothing: for the row kinds an expansion does not use.
#define TWE_SKIP(...)

// The fields every table of named nets starts with (twe::Instance, twe::Shape).
#define TWE_NAME_FIELDS(inst, name, width, shape)                                                  \
    Instance::inst, #name, width, Shape::shape == Shape::Ranged

// The values of the parameters and tied nets, as twe::param::<inst>_<name>.
#include <cstdint>
namespace twe::param {
#define TWE_PARAM_fresh(value) value
#define TWE_PARAM_same(other) other
#define TWE_PARAM_VALUE(inst, name, width, ...)                                                    \
    inline constexpr uint64_t inst##_##name = TWE_PARAM_##__VA_ARGS__;
#define TWE_TIED_VALUE(inst, name, width, shape, line, column, constant)                           \
    TWE_PARAM_VALUE(inst, name, width, constant)
TWE_DESIGN_ROWS(TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_TIED_VALUE, TWE_PARAM_VALUE,
                TWE_SKIP, TWE_SKIP)
#undef TWE_PARAM_fresh
#undef TWE_PARAM_same
#undef TWE_PARAM_VALUE
#undef TWE_TIED_VALUE
}  // namespace twe::param

#endif  // TWE_DESIGN_NETS_H_
