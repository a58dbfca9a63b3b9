// The fixed scenario of twe_sim's testbench, for the RTL in an event-driven simulator:
// reset, an unlock by key, two translation requests for the same page answered by a
// scripted page-table memory after 20 ticks each, then lock and unlock with reset, which
// the design turns into the end of the simulation.
//
// One time unit is one tick, half a clock period. As in twe_sim, clk toggles every tick,
// the stimulus is applied at falling edges from the outputs the engine showed before the
// edge, and one log line per clock period, half a tick after the falling edge, shows the
// ports as they settled, in twe_sim's format.
//
//   iverilog -g2012 -o scenario tests/rtl/scenario_tb.sv rtl/TWE.sv rtl/RAS.sv && vvp scenario
//
// (This file comes first: its time unit applies to the design files that follow.)
`timescale 1ps/100fs

module scenario_tb;
	// Schedule, in ticks
	localparam int reset_time = 5;	// res_n low on falling edges up to here
	localparam int unlock_time = 10;	// unlock window after reset, up to here
	localparam int start_time = 12;	// request and memory handling from here
	localparam int max_time = 200;	// end-of-test inputs from here
	localparam int request_time_1 = 20;
	localparam int request_time_2 = 150;
	localparam int mem_delay = 20;	// from seeing a memory read to answering it
	localparam int levels = 4;
	localparam int finish_delay = 10;	// from seeing the result to withdrawing

	localparam logic [15:0] unlock_key = 16'h6D29;
	localparam logic [47:0] pte_root = 48'hfffffffff000;
	localparam logic [47:0] request_addr_1 = 48'h123456789aff;
	localparam logic [47:0] request_addr_2 = 48'h123456789a00;	// the same 4 KiB page

	// The page-table entry that memory returns for each level, in turn.
	function automatic logic [39:0] memory_answer(int level);
		case (level)
			0: return 40'ha000000000;
			1: return 40'hb111111111;
			2: return 40'hc222222222;
			default: return 40'hd333333333;
		endcase
	endfunction

	// The engine's ports
	logic clk, res_n, lock, unlock, virt_addr_in_vld, data_from_memory_vld;
	logic [15:0] key;
	logic [47:0] virt_addr_in, pte_root_addr;
	logic [39:0] data_from_memory;
	logic [1:0] mode;
	logic locked, phys_addr_out_vld, data_to_memory_vld, active;
	logic [47:0] phys_addr_out, data_to_memory;

	TWE dut (
		.clk, .res_n, .lock, .unlock, .key, .virt_addr_in, .virt_addr_in_vld,
		.data_from_memory, .data_from_memory_vld, .mode, .pte_root_addr, .locked,
		.phys_addr_out, .phys_addr_out_vld, .data_to_memory, .data_to_memory_vld,
		.twe_active(active)
	);

	// Testbench state
	int main_time = 0;
	bit twe_active = 0;	// a request is outstanding (not the port of the same name)
	bit twe_finished = 0;
	int twe_finished_time = 0;
	int level = 0;	// page-table level of the next memory answer
	bit mem_access_active = 0;
	int mem_access_start = 0;

	task automatic start_request(logic [47:0] addr);
		virt_addr_in_vld = 1;
		pte_root_addr = pte_root;
		virt_addr_in = addr;
		twe_active = 1;
	endtask

	// Requests, the memory model and completion, while the testbench is in charge. The
	// outputs read here are those the engine settled to before this edge.
	task automatic handle_requests(int t);
		if (!twe_active) begin
			if (t == request_time_1) start_request(request_addr_1);
			if (!twe_active && t == request_time_2) start_request(request_addr_2);
		end else begin
			if (data_to_memory_vld && !mem_access_active) begin	// memory read seen
				mem_access_active = 1;
				mem_access_start = t;
			end
			if (mem_access_active && t == mem_access_start + mem_delay) begin	// answer it
				data_from_memory_vld = 1;
				data_from_memory = memory_answer(level);
				mem_access_active = 0;
			end
			// The answer is withdrawn; its entry stays on data_from_memory until the next.
			if (!mem_access_active && t == mem_access_start + mem_delay + 2) begin
				data_from_memory_vld = 0;
				level = (level + 1) % levels;
			end
			if (phys_addr_out_vld && active) begin	// result seen
				twe_finished = 1;
				twe_finished_time = t;
			end
			if (twe_finished && t == twe_finished_time + finish_delay) begin	// withdraw
				virt_addr_in = 0;
				virt_addr_in_vld = 0;
				data_from_memory_vld = 0;
				data_from_memory = 0;
				twe_finished = 0;
				twe_active = 0;
			end
		end
	endtask

	task automatic apply_stimulus(int t);
		if (t <= reset_time) begin
			res_n = 0;
			key = 0;
			unlock = 0;
		end else if (t <= unlock_time) begin
			res_n = 1;
			key = unlock_key;
			unlock = 1;
		end else begin
			res_n = 1;
			key = 0;
			unlock = 0;
		end
		if (t >= start_time && t <= max_time) handle_requests(t);
		if (t >= max_time) begin
			// lock and unlock with reset: the design ends the simulation at the next edge
			res_n = 0;
			lock = 1;
			unlock = 1;
		end
	endtask

	// printf's %Nx: hexadecimal without leading zeros, right-aligned in `width` columns.
	function automatic string hex(logic [63:0] value, int width);
		string text = $sformatf("%0h", value);
		while (text.len() < width) text = {" ", text};
		return text;
	endfunction

	function automatic string log_line();
		return $sformatf({"[%3d] clk=%0h res_n=%0h lock=%0h ( unlock=%0h key=%s ) PTE_ROOT=%s",
			" ( VA_in_vld=%0h VA_in=%s ) ( FROM_MEM_vld=%0h FROM_MEM=%s )",
			" => ( TO_MEM_vld=%0h TO_MEM=%s ) ( PA_vld=%0h PA=%s ) locked=%0h "},
			main_time, 1'b0, res_n, lock, unlock, hex(key, 4), hex(pte_root_addr, 12),
			virt_addr_in_vld, hex(virt_addr_in, 12), data_from_memory_vld,
			hex(data_from_memory, 12), data_to_memory_vld, hex(data_to_memory, 12),
			phys_addr_out_vld, hex(phys_addr_out, 12), locked);
	endfunction

	initial begin
		$timeformat(-12, 0, "", 0);	// %t prints the bare tick
		clk = 0;
		res_n = 1;
		lock = 0;
		unlock = 0;
		key = 0;
		virt_addr_in = 0;
		virt_addr_in_vld = 0;
		data_from_memory = 0;
		data_from_memory_vld = 0;
		mode = 0;
		pte_root_addr = 0;
		#1;
		forever begin
			main_time++;	// odd ticks: rising edges, nothing driven
			clk = 1;
			#1;
			main_time++;	// even ticks: falling edges, the stimulus
			clk = 0;
			apply_stimulus(main_time);
			#0.5;	// half a tick later the edge has settled: the log line
			$display("%s", log_line());
			#0.5;
		end
	end
endmodule
