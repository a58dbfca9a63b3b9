// RAS: a lockable return-address stack. A two-state controller puts a lock in front of
// the stack memory STACK (below): while locked it hides the stack (out_addr, empty and
// full read 0); unlock with lock low and the right key shows the stack's top entry and
// flags at once and unlocks at the next rising edge; lock with unlock low hides them at
// once and locks at the next rising edge. It starts locked, and reset locks it.
module RAS #(
	parameter int RAS_SIZE = 16,	// stack entries
	parameter int RAS_WIDTH = 48,	// width of an address
	parameter int KEY_WIDTH = 32,
	parameter bit [KEY_WIDTH-1:0] KEY = 32'h5A3C0F96	// the unlock key
) (
	input logic clk,
	input logic res_n,	// synchronous reset, active low
	input logic lock,
	input logic unlock,
	input logic [KEY_WIDTH-1:0] key,	// presented with unlock
	input logic in_addr_val,	/* verilator lint_off UNUSEDSIGNAL */
	input logic [RAS_WIDTH-1:0] in_addr,	/* verilator lint_on UNUSEDSIGNAL */	// unused: no write path
	input logic rd,	// read (pop) request
	output logic out_addr_val,
	output logic [RAS_WIDTH-1:0] out_addr,	// the top of the stack, while it is shown
	output logic locked,
	output logic ras_write_active,
	output logic empty,	// the stack's flags, while it is shown
	output logic full
);

	localparam logic [RAS_WIDTH-1:0] ZERO_ADDR = '0;

	// Controller states: RAS_LOCKED hides the stack, RAS_UNLOCKED shows it.
	typedef enum logic [0:0] {
		RAS_UNLOCKED = 1'b0,
		RAS_LOCKED   = 1'b1
	} state_t;

	// Stack requests. This controller pops the stack for a read while it is unlocked,
	// and shows the top entry meanwhile; it has no write path of its own (every action
	// below holds the stack's write inputs low), so a push request is not served. In
	// this design TWE ties both requests low, so neither condition is ever true.
	//
	// The state register, NEXT_STATE from the main combinational block below.
	//
	// In the unlocked state with unlock high neither of the unlocked state's actions
	// runs: every output of the main block keeps the value it was last given, and
	// NEXT_STATE too, so a lock raised first and an unlock raised before the edge still
	// lock the controller.
	state_t STATE, NEXT_STATE;

	// The stack memory and the nets that connect it. Its write inputs and the status flag
	// (which nothing reads) are driven by the main block's actions, which all hold them
	// low; its read enable by the stack-read-enable block.
	/* verilator lint_off UNUSEDSIGNAL */
	reg  RAS_STACK_status;	/* verilator lint_on UNUSEDSIGNAL */
	wire RAS_STACK_clk = clk;
	wire RAS_STACK_res_n = res_n;
	reg  RAS_STACK_wr;
	reg  [RAS_WIDTH-1:0] RAS_STACK_wr_data;
	reg  RAS_STACK_rd;
	wire [RAS_WIDTH-1:0] RAS_STACK_rd_data;
	wire RAS_STACK_empty;
	wire RAS_STACK_full;

	STACK #(.data_width(RAS_WIDTH), .num_of_entries(RAS_SIZE)) RAS_STACK (
		.clk(RAS_STACK_clk), .res_n(RAS_STACK_res_n),
		.rd(RAS_STACK_rd), .wr(RAS_STACK_wr), .wr_data(RAS_STACK_wr_data),
		.rd_data(RAS_STACK_rd_data), .empty(RAS_STACK_empty), .full(RAS_STACK_full)
	);

	// Conditions of the controller: one-bit wires, not states.
	//   DO_IDLE, DO_LOCK, DO_UNLOCK     neither command; lock; unlock with the right key.
	//                                   They exclude each other: lock with unlock is none.
	//   DO_READ_STACK, DO_WRITE_STACK   a read or a push request, with neither command
	//   IS_KEY_MATCH                    key equals KEY
	bit DO_IDLE;
	bit DO_LOCK;
	bit DO_READ_STACK;
	bit DO_UNLOCK;
	bit DO_WRITE_STACK;
	bit IS_KEY_MATCH;
	assign IS_KEY_MATCH = key == KEY;
	assign DO_IDLE = ~lock & ~unlock;
	assign DO_LOCK = lock & ~unlock;
	assign DO_UNLOCK = unlock & ~lock & IS_KEY_MATCH;
	assign DO_READ_STACK = rd & DO_IDLE;
	assign DO_WRITE_STACK = in_addr_val & DO_IDLE;
	initial begin
		STATE = RAS_LOCKED;
		RAS_STACK_wr = 1'b0;
		RAS_STACK_rd = 1'b0;
		RAS_STACK_wr_data = ZERO_ADDR;
		// Announced at tick 1, the first evaluation, also where initial blocks run at 0:
`ifndef VERILATOR #1; `endif
		if ($test$plusargs("trace")) begin
			$display("[%0t] Tracing to logs/vlt_dump.vcd...\n", $time);
			$dumpfile("logs/vlt_dump.vcd");
			$dumpvars;
		end
		$display("[%0t] Model running...\n", $time);
	end

	// The state register, which takes NEXT_STATE from the main combinational block below.
	// Reset takes precedence over every condition and locks the controller.
	//
	// A push request is not served: this controller has no write path into the stack.
	// It says so in simulation (TWE never makes one, so in this design it never does).
	//
	always @(posedge clk) begin : state_register
		if (res_n)
			STATE <= NEXT_STATE;
		else
			STATE <= RAS_LOCKED;

		// Report a push request, which is dropped.
		if (DO_WRITE_STACK) begin
			$display("[%0t] %%Warning: %m: push request ignored; this stack controller has no write path",
				$time);
		end
	end

	// The main combinational block: a parallel case on STATE, one action per condition.
	// Every action assigns all ten outputs: NEXT_STATE; the stack's write inputs and
	// status flag (no_stack_access); the stack's top and flags on out_addr, empty and full
	// while unlocking and while unlocked and idle, else 0; and locked, which is STATE. In
	// the unlocked state with unlock high no action runs, and the outputs keep their
	// values: the block holds them rather than defaulting them. The stack's read data
	// changes after this block has read it; the block is evaluated again then.
	/* verilator lint_off LATCH */	// outputs held while unlock is high in RAS_UNLOCKED
always_comb begin : lock_machine
	case (STATE) // synthesis parallel_case
RAS_LOCKED: begin
	// stay locked: the stack stays hidden
	if (!DO_UNLOCK) begin
		NEXT_STATE = RAS_LOCKED;

		no_stack_access();

		ras_write_active = 1'b0;
		out_addr_val = 1'b0;
		out_addr = ZERO_ADDR;
		empty = 1'b0;
		full = 1'b0;
		locked = STATE;
	end
	if (DO_UNLOCK) begin	// unlock: show the stack at once, unlock at the edge
		NEXT_STATE = RAS_UNLOCKED;

		no_stack_access();

		ras_write_active = 1'b0;
		out_addr_val = 1'b0;
		out_addr = RAS_STACK_rd_data;
		empty = RAS_STACK_empty;
		full = RAS_STACK_full;
		locked = STATE;
	end
end
RAS_UNLOCKED: begin
	// with unlock high neither action runs
	if (DO_IDLE) begin
		NEXT_STATE = RAS_UNLOCKED;

		no_stack_access();

		ras_write_active = 1'b0;
		out_addr_val = 1'b0;
		out_addr = RAS_STACK_rd_data;
		empty = RAS_STACK_empty;
		full = RAS_STACK_full;
		locked = STATE;
	end
	if (DO_LOCK) begin	// lock: hide the stack at once, lock at the edge
		NEXT_STATE = RAS_LOCKED;

		no_stack_access();

		ras_write_active = 1'b0;
		out_addr_val = 1'b0;
		out_addr = ZERO_ADDR;
		empty = 1'b0;
		full = 1'b0;
		locked = STATE;
	end
end
	endcase
end
	/* verilator lint_on LATCH */

	// The stack's read enable: a read request pops the stack only while the controller
	// is unlocked. The stack shows its top entry on its read data while the read is
	// enabled.
	always_comb begin : stack_read_enable
		RAS_STACK_rd = 1'b0;
		RAS_STACK_rd = DO_READ_STACK & (STATE == RAS_UNLOCKED);
	end

	task automatic no_stack_access;
		RAS_STACK_wr = 1'b0;
		RAS_STACK_wr_data = ZERO_ADDR;
		RAS_STACK_status = 1'b0;
	endtask
endmodule

// STACK: a last-in, first-out memory with a head pointer, changing on the falling edge
// of clk (reset too). HEAD is the top entry's index and the number of entries stored:
// entry 0 lies below the bottom and a push never writes it, so a stack of 16 holds 15.
// At a falling edge with res_n high:
//   rd  wr
//    1   0   pop, unless empty (the entry itself stays in MEMORY)
//    0   1   push to HEAD + 1, unless full (the value is dropped)
//    1   1   replace the top entry, even when empty or full
// rd_data shows the top entry while rd and res_n are high, else 0.
/* verilator lint_off DECLFILENAME */	// the stack controller's own memory, kept in its file
module STACK #(parameter int data_width = 48, num_of_entries = 16) (
	input logic clk, res_n, rd, wr,
	input logic [data_width-1:0] wr_data,	// pushed, or put in place of the top entry
	output wire [data_width-1:0] rd_data,
	output wire empty, full
);	/* verilator lint_on DECLFILENAME */
	localparam int addr_width = $clog2(num_of_entries);
	localparam logic [addr_width-1:0] ZERO_ADDR = '0;
	localparam logic [data_width-1:0] ZERO_DATA = '0;
	reg  [data_width-1:0] MEMORY [num_of_entries];
	reg  [addr_width - 1:0] HEAD, HEAD_PLUS_1, HEAD_MINUS_1;
	integer i;

	// Start-up: every entry 0, the stack empty.
	initial begin
		for (i = 0; i < num_of_entries; i = i + 1) begin
			MEMORY[i] = ZERO_DATA;
		end
		HEAD = ZERO_ADDR;
	end

	// Everything else follows HEAD.
	assign HEAD_PLUS_1 = HEAD + 1'b1;
	assign HEAD_MINUS_1 = HEAD - 1'b1;
	assign empty = HEAD == ZERO_ADDR;
	assign full = HEAD == addr_width'(num_of_entries - 1);
	assign rd_data = (rd & res_n) ? MEMORY[HEAD] : ZERO_DATA;

	always_ff @(negedge clk) begin : update
		if (res_n) begin
		  if (rd & ~wr & ~empty) HEAD <= HEAD_MINUS_1;	// pop: the entry itself stays
		  if (wr & (~full | rd)) begin
		    if (rd) begin	// read and write together: replace the top entry
		      MEMORY[HEAD] <= wr_data;
		    end else begin	// push
		      MEMORY[HEAD_PLUS_1] <= wr_data;
		      HEAD <= HEAD_PLUS_1;
		    end
		  end
		end else begin	// reset: empty, entry 0 cleared; entries 1 and up keep their values
		  HEAD <= ZERO_ADDR;
		  MEMORY[ZERO_ADDR] <= ZERO_DATA;
		end
	end
endmodule
