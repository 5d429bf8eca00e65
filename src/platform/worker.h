#ifndef VUNDA_PLATFORM_WORKER_H_
#define VUNDA_PLATFORM_WORKER_H_

// The thread that writes a run's output behind its conversion. Starting it
// may fail, and the run then writes on its own thread, which only takes
// longer; nothing here fails in any other way.

#include <memory>

#include "linefile/worker_port.h"

namespace vunda {

// A Worker on a thread of its own, started with the first job and taking
// none of the signals meant for the process: breaks and interrupts still
// reach the run's own thread. Where no thread can be started, each job
// runs at once on the caller's.
std::unique_ptr<Worker> MakeWorker();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WORKER_H_
