#pragma once

#include <time.h>

#include "main_runtime/storage/main_storage.h"
#include "support/run_task.h"

namespace tovera::bench {

// The CPU time the storage worker thread has used so far, read by a job on
// that thread: on a loaded machine the wall time of storage work varies, the
// worker's CPU time does not.
inline double workerCpuMs(MainStorage& storage) {
    return test::runTask(storage.read([](StorageTransaction&) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }));
}

}  // namespace tovera::bench
