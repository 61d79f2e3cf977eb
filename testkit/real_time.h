// The real clock for the tests and benchmarks that drive the built program
// in real time (a key keyed into a fifo at its times, a program's output
// read for a while): the monotonic clock the program keeps its own time on,
// and sleeps to a time on it.
#pragma once

#include <cstdint>

namespace beeplo::testkit {

// CLOCK_MONOTONIC, in nanoseconds.
std::int64_t monotonic_ns();
// The same in seconds.
double monotonic_seconds();
// Sleeps until `when` on that clock (an absolute sleep: a signal does not
// end it early, and nothing adds up over a train of them).
void sleep_until_ns(std::int64_t when);

}  // namespace beeplo::testkit
