// The runtime's time under SystemC: SystemC's time, or the local time of a wrapper that
// runs the model ahead of it.

#ifndef TWE_SC_MODEL_TIME_H_
#define TWE_SC_MODEL_TIME_H_

namespace twe_sc::detail {

// Called by each wrapper's constructor, before it constructs the model: links the
// runtime's time source, sc_time_stamp(), into every program that uses a wrapper, and
// gives the runtime an empty command line unless the program has given it one (the
// design's initial block asks it for +trace, and the runtime stops a run whose program
// never handed a command line over). A command line handed over later replaces it.
void prepareRuntime();

// While set, the runtime's time is `picoseconds` instead of SystemC's: the TLM wrapper
// evaluates the model at its own local time, ahead of the kernel's.
void setLocalTime(double picoseconds);
void clearLocalTime();

}  // namespace twe_sc::detail

#endif  // TWE_SC_MODEL_TIME_H_
