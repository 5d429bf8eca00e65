#ifndef VUNDA_PLATFORM_WORKER_H_
#define VUNDA_PLATFORM_WORKER_H_

// The thread that writes a run's output behind its conversion. Starting it
// may fail, and the run then writes on its own thread, which only takes
// longer; nothing here fails in any other way.

#include <memory>

#include "linefile/worker_port.h"

namespace vunda {

// A Worker on a thread of its own, which takes none of the signals meant
// for the process: breaks and interrupts still reach the run's own thread.
// Null when no thread can be started.
std::unique_ptr<Worker> StartWorker();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WORKER_H_
