#pragma once

#include <QString>

#include "protocol/core/failures.h"

namespace tovera {

// Another process holds the owner lock of this Main database file.
TOVERA_FAILURE_TYPE(OwnerLockHeld, ToveraFailure);

// An exclusive operating-system lock on a whole file, taken without waiting and
// held until the object is released or destroyed (closing the handle ends it).
// The file is opened for appending and created when missing; it is never written.
class OwnerLock {
public:
    // Fails with OwnerLockHeld when another handle holds the lock, and with
    // StorageFileError when the file cannot be opened.
    static OwnerLock acquire(const QString& file);

    OwnerLock() = default;
    OwnerLock(OwnerLock&& other) noexcept;
    OwnerLock& operator=(OwnerLock&& other) noexcept;
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;
    ~OwnerLock();

    bool held() const;
    // Closes the handle, which ends the lock. Harmless when not held.
    void release() noexcept;

private:
#ifdef _WIN32
    using Handle = void*;
    static inline Handle const noHandle = reinterpret_cast<Handle>(-1);
#else
    using Handle = int;
    static constexpr Handle noHandle = -1;
#endif
    explicit OwnerLock(Handle handle) : handle_(handle) {}

    Handle handle_ = noHandle;
};

}  // namespace tovera
