#ifndef VUNDA_PLATFORM_STOP_POSIX_H_
#define VUNDA_PLATFORM_STOP_POSIX_H_

// What the hold on an in-place run's input does when the process is
// stopped (Ctrl-Z) and goes on. A stopped process cannot answer a lease
// break, so every process that opens the input for writing would wait
// for the kernel's lease-break time (45 s): the lease is given up before
// the stop. After it, the lease is asked for again, and the input counts
// as changed unless that lease is granted and the input's size and change
// time are as they were. Both are async-signal-safe, for the stop
// signals' handler; they do nothing while no lease is held.

namespace vunda {

void LetGoOfLeaseForStop();
void TakeLeaseBackAfterStop();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_STOP_POSIX_H_
