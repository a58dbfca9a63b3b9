// TWE: page-table walk engine with a 16-entry translation cache and a key lock.
//
// A request (virt_addr_in with pte_root_addr, held with virt_addr_in_vld) is answered
// from the translation cache VA48_CAM, or by reading four levels of page-table entries
// through the memory port and writing the translation into the cache; the physical
// address is out for one cycle, then the engine waits for the request to drop. The
// engine starts locked: lock parks it, unlock with KEY releases it.
module TWE #(
	parameter int KEY_WIDTH = 16,
	parameter bit [KEY_WIDTH-1:0] KEY = 16'h6D29,	// unlocks the engine
	parameter int VAXX_MODE_WIDTH = 2, VA48_ADDR_WIDTH = 48, PA48_ADDR_WIDTH = 48,
	parameter int VA48_PTE_PAGE_BASE_ADDR_WIDTH = 36, VAXX_PTE_PAGE_STATUS_WIDTH = 4
) (
	input logic clk,
	input logic res_n,	// synchronous reset, active low
	input logic lock,
	input logic unlock,
	input logic [KEY_WIDTH-1:0] key,	// presented with unlock
	input logic [VA48_ADDR_WIDTH-1:0] virt_addr_in,
	input logic virt_addr_in_vld,	// request: held until the result has been taken
	input logic [VAXX_PTE_PAGE_STATUS_WIDTH+VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0] data_from_memory,	// valid: one cycle
	input logic data_from_memory_vld,	/* verilator lint_off UNUSEDSIGNAL */
	input logic [VAXX_MODE_WIDTH-1:0] mode,	/* verilator lint_on UNUSEDSIGNAL */	// read by no logic
	input logic [VA48_ADDR_WIDTH-1:0] pte_root_addr,	// the root (level-0) page table
	output logic locked,
	output logic [PA48_ADDR_WIDTH-1:0] phys_addr_out,
	output logic phys_addr_out_vld,	// one cycle per translation
	output logic [PA48_ADDR_WIDTH-1:0] data_to_memory,	// address of the entry to read
	output logic data_to_memory_vld,	// read request
	output logic twe_active	// working on a request
);

	// A page-table entry: bits 35:0 hold the next table's or the page's base, shifted right
	// by 12; bits 39:36 are carried but never examined (no valid or permission check).
	localparam int VA48_PTE_ENTRY_WIDTH = VAXX_PTE_PAGE_STATUS_WIDTH + VA48_PTE_PAGE_BASE_ADDR_WIDTH;
	localparam int VA48_PTE_PAGE_OFFSET_WIDTH = 12;	// 4 KiB pages
	localparam int VA48_INDEX_WIDTH = VA48_PTE_PAGE_OFFSET_WIDTH;
	localparam int PA48_INDEX_WIDTH = VA48_PTE_PAGE_OFFSET_WIDTH;	// offset bits shared by VA and PA
	localparam int VA48_PTE_OFFSET_SIZE = 9;	// index bits per table level

	// Virtual-address bits that index each level's table.
	localparam int VA48_PTE_LEVEL0_HIGH = 47, VA48_PTE_LEVEL0_LOW = 39;
	localparam int VA48_PTE_LEVEL1_HIGH = 38, VA48_PTE_LEVEL1_LOW = 30;
	localparam int VA48_PTE_LEVEL2_HIGH = 29, VA48_PTE_LEVEL2_LOW = 21;
	localparam int VA48_PTE_LEVEL3_HIGH = 20, VA48_PTE_LEVEL3_LOW = 12;

	// Translation-cache entries: the tag virt_addr_in[47:12] in bits 71:36, the base below.
	localparam int VA48_CAM_NUM_OF_ENTRIES = 16;
	localparam int VA48_CAM_TAG_WIDTH = VA48_ADDR_WIDTH - VA48_INDEX_WIDTH;
	localparam int VA48_CAM_ENTRY_WIDTH = VA48_CAM_TAG_WIDTH + VA48_PTE_PAGE_BASE_ADDR_WIDTH;

	typedef logic [VA48_ADDR_WIDTH-1:0] va_t;
	typedef logic [VA48_PTE_ENTRY_WIDTH-1:0] pte_t;
	typedef logic [VA48_CAM_ENTRY_WIDTH-1:0] cam_entry_t;

	// Defaults of the controller's outputs and cache requests.
	localparam cam_entry_t VA48_ZERO_PTE = '0;
	localparam logic [PA48_ADDR_WIDTH-1:0] ZERO_DATA_TO_MEMORY = '0;
	localparam logic [PA48_ADDR_WIDTH-1:0] ZERO_PHYS_ADDR_OUT = '0;
	localparam cam_entry_t ZERO_CAM_ENTRY = '0;

	// The stack controller's key. TWE presents it, so the stack always accepts an unlock.
	localparam bit [31:0] RAS_KEY = 32'h5A3C0F96;

	// Controller states. ST_LOCKED is the start and the reset state; only an unlock with
	// KEY leaves it, and only a lock command in ST_IDLE enters it.
	typedef enum logic [2:0] {
		ST_IDLE    = 3'd0,	// waits for a request or a lock command
		ST_WALK_L0 = 3'd1,	// looks the page up in the cache; reads the level-0 entry
		ST_WALK_L1 = 3'd2,	// reads the level-1 entry
		ST_WALK_L2 = 3'd3,	// reads the level-2 entry
		ST_WALK_L3 = 3'd4,	// reads the level-3 entry
		ST_FILL    = 3'd5,	// walk complete: delivers the address, writes the cache
		ST_DONE    = 3'd6,	// result delivered: waits for the request to drop
		ST_LOCKED  = 3'd7
	} state_t;

	// Address arithmetic. These take whole addresses and entries and use some fields.
	/* verilator lint_off UNUSEDSIGNAL */
	// The level-0 entry's address. The nine index bits replace the low nine bits of the
	// root address as they are, at bit 0: unlike the other levels, this index is not
	// scaled by the 8-byte entry size.
	function automatic logic [PA48_ADDR_WIDTH-1:0] root_entry_address(va_t root, va_t va);
		return {root[VA48_ADDR_WIDTH-1:VA48_PTE_OFFSET_SIZE], va[VA48_PTE_LEVEL0_HIGH:VA48_PTE_LEVEL0_LOW]};
	endfunction

	// The entry of a level-1 to level-3 table: the table's base from the entry read one
	// level up, and the level's index scaled by the entry size.
	function automatic logic [PA48_ADDR_WIDTH-1:0] entry_address(pte_t pte, logic [VA48_PTE_OFFSET_SIZE-1:0] index);
		return {pte[VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0], index, 3'b000};
	endfunction

	// A physical address: the page base (from a level-3 entry, or from a cache entry), and
	// the request's page offset.
	function automatic logic [PA48_ADDR_WIDTH-1:0] page_address(logic [VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0] base, va_t va);
		return {base, va[PA48_INDEX_WIDTH-1:0]};
	endfunction
	/* verilator lint_on UNUSEDSIGNAL */

	state_t STATE, NEXT_STATE;

	// The cache's answer to a lookup: some entry's tag equals the key's tag. The entry
	// itself, the lowest-index match, comes back on VA48_CAM_rd_data, declared with the
	// cache's other nets below.
	wire VA48_CAM_hit;

	// The lockable return-address stack (RAS.sv). Its key and request inputs are tied to
	// constants: the key is its own, so it always accepts an unlock, and it is never asked
	// to push or pop.
	//
	// Nothing in this module reads the stack's outputs: they reach the waveform and the
	// toggle coverage, where an engineer sees the stack follow the lock. Unused too: the
	// tag half of data_from_tlb, the cache entry as the lookup took it.
	/* verilator lint_off UNUSEDSIGNAL */
	wire [31:0]   ras_key_int = RAS_KEY;
	wire ras_in_addr_val_int = 1'b0;
	wire [47:0]   ras_in_addr_int = '0;
	wire ras_rd_int = 1'b0;
	wire ras_out_addr_val_int;
	wire [47:0]   ras_out_addr_int;
	wire ras_locked_int;
	wire ras_write_active_int;
	wire ras_empty_int;
	wire ras_full_int;

	RAS #(.KEY(RAS_KEY)) RAS16X48_K32 (
		.clk(clk), .res_n(res_n), .lock(lock), .unlock(unlock), .key(ras_key_int),
		.in_addr_val(ras_in_addr_val_int), .in_addr(ras_in_addr_int), .rd(ras_rd_int),
		.out_addr_val(ras_out_addr_val_int), .out_addr(ras_out_addr_int),
		.locked(ras_locked_int), .ras_write_active(ras_write_active_int),
		.empty(ras_empty_int), .full(ras_full_int)
	);
	reg  [VA48_CAM_ENTRY_WIDTH-1:0] data_from_tlb;	/* verilator lint_on UNUSEDSIGNAL */

	// Conditions of the controller: one-bit wires, not states.
	//   DO_IDLE      no request to serve (while locked: no unlock)
	//   DO_LOCK      a lock command: lock without unlock
	//   DO_UNLOCK    an unlock command with the right key; reset plays no part
	//   IS_KEY_MATCH key equals KEY;  IS_LOCKED: STATE is ST_LOCKED
	//   IS_TLB_HIT   a request that the cache answers
	//   NEXT_LEVEL   memory answers the outstanding read, and the cache does not answer
	//                instead; formed inside the controller's block (see there)
	//   START_TWE    a request, out of reset
	wire DO_IDLE;
	wire DO_LOCK = lock & ~unlock;
	wire DO_UNLOCK;
	wire IS_KEY_MATCH = key == KEY;
	wire IS_LOCKED = STATE == ST_LOCKED;
	wire IS_TLB_HIT;
	reg  NEXT_LEVEL;
	wire START_TWE = res_n & virt_addr_in_vld;
	assign DO_IDLE = ~(res_n & (IS_LOCKED ? unlock : virt_addr_in_vld));
	assign DO_UNLOCK = unlock & ~lock & IS_KEY_MATCH;
	assign IS_TLB_HIT = START_TWE & VA48_CAM_hit;

	initial begin
		STATE = ST_LOCKED;
		VA48_CAM_wr = 1'b0;
		VA48_CAM_rd = 1'b0;
		// Announced at tick 1, the first evaluation, also where initial blocks run at 0:
`ifndef VERILATOR #1; `endif
		if ($test$plusargs("trace")) begin
			$display("[%0t] Tracing to logs/vlt_dump.vcd...\n", $time);
			$dumpfile("logs/vlt_dump.vcd");
			$dumpvars;
		end
		$display("[%0t] Model running...\n", $time);
	end

	assign locked = IS_LOCKED;

	// The state register, and the command that ends the simulation: lock and unlock
	// together while in reset.
	always @(posedge clk) begin : state_register
		if (res_n)
			STATE <= NEXT_STATE;
		else
			STATE <= ST_LOCKED;

		// The end of the simulation, at the edge that also resets the engine.
		if (lock & unlock & ~res_n) begin
			$display("*-* All Finished *-*");
			$finish;
		end
	end
	// The controller's combinational block: every output and cache request from scratch,
	// defaults first, then the rules of the current state in source order; a later rule
	// overrides an earlier one. NEXT_STATE has no default: each state's rules assign it
	// on every path, which lint cannot see (waived).
	//
	// The block and the cache's lookup form a loop: the cache's hit decides NEXT_LEVEL and
	// IS_TLB_HIT here. NEXT_LEVEL is formed first in the block, from the hit the cache
	// reports to this evaluation: as a separate assign, a simulator may order it against
	// the block so that the loop does not settle at the first memory answer.
	/* verilator lint_off LATCH */
always_comb begin : walk_controller
	// NEXT_LEVEL: memory answers the outstanding read. An answer that arrives while the
	// cache reports a hit is not taken: the lookup answers instead. Without a request no
	// answer is taken, so that answers arriving after a withdrawal are ignored. The rules
	// below read NEXT_LEVEL, so it comes first.
	NEXT_LEVEL = START_TWE & data_from_memory_vld & ~VA48_CAM_hit;
	data_to_memory = ZERO_DATA_TO_MEMORY;
	data_to_memory_vld = 1'b0;
	phys_addr_out = ZERO_PHYS_ADDR_OUT;
	phys_addr_out_vld = 1'b0;
	twe_active = 1'b0;
	cam_no_request();

	case (STATE)
ST_LOCKED: begin
	if (!DO_UNLOCK) begin
		NEXT_STATE = ST_LOCKED;
	end
	if (DO_UNLOCK) begin
		NEXT_STATE = ST_IDLE;
	end
end
ST_IDLE: begin
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
	if (DO_LOCK) begin
		NEXT_STATE = ST_LOCKED;
	end
	if (START_TWE) begin	// a request wins over a lock command
		NEXT_STATE = ST_WALK_L0;
		twe_active = 1'b1;
	end
end
ST_WALK_L0: begin
	if (!NEXT_LEVEL) begin	// look the page up; read the level-0 entry meanwhile
		cam_lookup(virt_addr_in, VA48_CAM_rd_data);
		NEXT_STATE = ST_WALK_L0;
		twe_active = 1'b1;
		data_to_memory = root_entry_address(pte_root_addr, virt_addr_in);
		data_to_memory_vld = 1'b1;
	end
	if (IS_TLB_HIT) begin	// answered by the cache, in the cycle of the lookup
		NEXT_STATE = ST_DONE;
		twe_active = 1'b1;
		phys_addr_out = page_address(data_from_tlb[VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0], virt_addr_in);
		phys_addr_out_vld = 1'b1;
	end
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
	if (NEXT_LEVEL) begin	// the next address, from the entry memory holds
		NEXT_STATE = ST_WALK_L1;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL1_HIGH:VA48_PTE_LEVEL1_LOW]);
	end
end
ST_WALK_L1: begin
	if (!NEXT_LEVEL) begin
		NEXT_STATE = ST_WALK_L1;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL1_HIGH:VA48_PTE_LEVEL1_LOW]);
		data_to_memory_vld = 1'b1;
	end
	if (NEXT_LEVEL) begin
		NEXT_STATE = ST_WALK_L2;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL2_HIGH:VA48_PTE_LEVEL2_LOW]);
	end
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
end
ST_WALK_L2: begin
	if (!NEXT_LEVEL) begin
		NEXT_STATE = ST_WALK_L2;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL2_HIGH:VA48_PTE_LEVEL2_LOW]);
		data_to_memory_vld = 1'b1;
	end
	if (NEXT_LEVEL) begin
		NEXT_STATE = ST_WALK_L3;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL3_HIGH:VA48_PTE_LEVEL3_LOW]);
	end
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
end
ST_WALK_L3: begin
	if (!NEXT_LEVEL) begin
		NEXT_STATE = ST_WALK_L3;
		twe_active = 1'b1;
		data_to_memory = entry_address(data_from_memory, virt_addr_in[VA48_PTE_LEVEL3_HIGH:VA48_PTE_LEVEL3_LOW]);
		data_to_memory_vld = 1'b1;
	end
	if (NEXT_LEVEL) begin	// the last entry: nothing more to read
		NEXT_STATE = ST_FILL;
		twe_active = 1'b1;
	end
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
end
ST_FILL: begin	// memory still holds the level-3 entry
	if (!DO_IDLE) begin
		cam_fill(virt_addr_in, data_from_memory);
		NEXT_STATE = ST_DONE;
		twe_active = 1'b1;
		phys_addr_out_vld = 1'b1;
		phys_addr_out = page_address(data_from_memory[VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0], virt_addr_in);
	end
	if (DO_IDLE) begin	// withdrawn: no result and no cache write
		NEXT_STATE = ST_IDLE;
	end
end
ST_DONE: begin
	if (!DO_IDLE) begin
		NEXT_STATE = ST_DONE;
	end
	if (DO_IDLE) begin
		NEXT_STATE = ST_IDLE;
	end
end
	endcase
end
	/* verilator lint_on LATCH */
	// The cache's request and key, driven through these three tasks only. Each takes what it
	// reads as an argument, whole (a simulator need not look into a task for the caller's
	// sensitivity). From here on the loop through the cache's lookup is waived.
	/* verilator lint_off UNOPTFLAT */ /* verilator lint_off UNUSEDSIGNAL */
	reg  VA48_CAM_rd;
	wire [VA48_CAM_ENTRY_WIDTH-1:0] VA48_CAM_rd_data;

	task automatic cam_lookup(va_t va, cam_entry_t found);	// key: the page number, zero below
		VA48_CAM_rd = 1'b1;
		VA48_CAM_wr_data = {va[VA48_ADDR_WIDTH-1:VA48_INDEX_WIDTH], VA48_PTE_PAGE_BASE_ADDR_WIDTH'(0)};
		data_from_tlb = found;
	endtask

	reg  VA48_CAM_wr;
	reg  [VA48_CAM_ENTRY_WIDTH-1:0] VA48_CAM_wr_data;

	task automatic cam_fill(va_t va, pte_t pte);	// the page number, and the page base
		VA48_CAM_wr = 1'b1;
		VA48_CAM_wr_data = {va[VA48_ADDR_WIDTH-1:VA48_INDEX_WIDTH], pte[VA48_PTE_PAGE_BASE_ADDR_WIDTH-1:0]};
	endtask

	task automatic cam_no_request;
		VA48_CAM_rd = 1'b0;
		VA48_CAM_wr = 1'b0;
		VA48_CAM_wr_data = ZERO_CAM_ENTRY;
		data_from_tlb = VA48_ZERO_PTE;
	endtask
	/* verilator lint_on UNUSEDSIGNAL */
	CAM #(.DATA_WIDTH(VA48_CAM_ENTRY_WIDTH), .NUM_ENTRIES(VA48_CAM_NUM_OF_ENTRIES),
		.TAG_WIDTH(VA48_CAM_TAG_WIDTH)) VA48_CAM (
		.clk(clk), .res_n(res_n), .rd(VA48_CAM_rd), .wr(VA48_CAM_wr),
		.wr_data(VA48_CAM_wr_data), .rd_data(VA48_CAM_rd_data), .hit(VA48_CAM_hit)
	);
endmodule

// CAM: content-addressable memory searched by the top TAG_WIDTH bits of its entries and
// filled first in, first out. A lookup (rd without wr) answers in the same cycle with the
// lowest-index matching entry; a write (wr without rd) stores wr_data at the rising edge.
/* verilator lint_off DECLFILENAME */	// the walk engine's own cache, kept in its file
module CAM #(parameter int DATA_WIDTH = 72, NUM_ENTRIES = 16, TAG_WIDTH = 36) (
	input logic clk, res_n, rd, wr,
	input logic [DATA_WIDTH-1:0] wr_data,	// the entry to write; while looking up, the key
	output wire [DATA_WIDTH-1:0] rd_data,	// the entry found, else ZERO_DATA
	output reg  hit
);
	/* verilator lint_on DECLFILENAME */
	localparam int ADDR_WIDTH = $clog2(NUM_ENTRIES);
	localparam int ENTRY_WIDTH = DATA_WIDTH - TAG_WIDTH;	// the data below the tag
	localparam logic [ADDR_WIDTH-1:0] ZERO_ADDR = '0;
	localparam logic [DATA_WIDTH-1:0] ZERO_DATA = '0;
	reg  [DATA_WIDTH-1:0] MEMORY [NUM_ENTRIES];
	wire lookup = res_n & rd & ~wr;	// neither lookup nor write while both are requested
	reg  [ADDR_WIDTH-1:0] HEAD, HEAD_PLUS_1;	// the next entry to write, and the one after
	wire [NUM_ENTRIES-1:0] compare;	// bit i: entry i matches an enabled lookup

	initial begin
		for (int i = 0; i < NUM_ENTRIES; i++) begin
			MEMORY[i] = ZERO_DATA;
		end
		HEAD = ZERO_ADDR;
	end

	assign HEAD_PLUS_1 = HEAD + 1'b1;

	// Working values of the lookup: the tag matches, the scan's finds, the entry found.
	reg  [NUM_ENTRIES-1:0] tag_match;
	reg  [DATA_WIDTH-1:0] scan_entry, found;
	reg  scan_hit;

	// Writes and reset. Replacement is first in, first out: a write never checks whether
	// its tag is present. A write and a lookup never come together.
	always_ff @(posedge clk) begin : write_and_reset
		// Reset clears every entry (clear_entries, below).
		if (res_n) begin
		  if (wr & ~rd) begin
		    MEMORY[HEAD] <= wr_data;
		    HEAD <= HEAD_PLUS_1;
		  end
		end else begin
		  clear_entries();
		end
	end
	// Every entry's tag against the key's, in every evaluation.
	always_comb begin : compare_tags
		for (int i = 0; i < NUM_ENTRIES; i++)
		  tag_match[i] = MEMORY[i][DATA_WIDTH-1:ENTRY_WIDTH] == wr_data[DATA_WIDTH-1:ENTRY_WIDTH];
	end
	assign compare = lookup ? tag_match : '0;
	// The scan runs up from entry 0 and ends at the first match: the lowest index answers.
	always_comb begin : lookup_scan
		scan_hit = 1'b0;
		scan_entry = ZERO_DATA;
		for (int i = 0; i < NUM_ENTRIES; i++)
		  if (compare[i]) begin
		    scan_entry = MEMORY[i];
		    scan_hit = rd & ~wr;
		    i = NUM_ENTRIES;	// the first match ends the scan
		  end
		{hit, found} = {scan_hit, scan_entry};	// once: the controller sees no passing value
	end
	task automatic clear_entries;	// reset: every entry to ZERO_DATA, HEAD back to entry 0
		for (int i = 0; i < NUM_ENTRIES; i++)
			MEMORY[i] <= ZERO_DATA;
		HEAD <= ZERO_ADDR;
	endtask
	assign rd_data = lookup ? found : ZERO_DATA;
endmodule
/* verilator lint_on UNOPTFLAT */
