/*
 * Gives one holder at a time ownership of a database through an operating-system lock on a file,
 * with one implementation for Windows and one for POSIX. acquire opens the file and tries the lock
 * once, and the returned object owns the handle. Moving passes the handle on and leaves noHandle
 * behind, so exactly one object closes it.
 */
#include "main_runtime/storage/owner_lock.h"

#include "main_runtime/storage/storage_files.h"

#include <QFile>

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tovera {

namespace {

const char* const heldElsewhere = "Main database is locked by another process";

}  // namespace

#ifdef _WIN32

OwnerLock OwnerLock::acquire(const QString& file) {
    const std::wstring name = file.toStdWString();
    HANDLE handle = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw StorageFileError("Cannot open lock file " + file.toStdString() + ": error " +
                               std::to_string(GetLastError()));
    }
    // A zero offset with the largest length in both halves makes the locked range cover the whole
    // file, even while it is empty.
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        // The error is read before CloseHandle, which may overwrite it.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) throw OwnerLockHeld(heldElsewhere);
        throw StorageFileError("Cannot lock " + file.toStdString() + ": error " + std::to_string(error));
    }
    return OwnerLock(handle);
}

void OwnerLock::release() noexcept {
    if (handle_ != noHandle) CloseHandle(std::exchange(handle_, noHandle));
}

#else

OwnerLock OwnerLock::acquire(const QString& file) {
    // A flock belongs to the open file description, so a descriptor inherited by a started program
    // would keep the lock alive after release; O_CLOEXEC prevents that.
    const int handle = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0) {
        throw StorageFileError("Cannot open lock file " + file.toStdString() + ": " + std::strerror(errno));
    }
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(handle);
        if (error == EWOULDBLOCK) throw OwnerLockHeld(heldElsewhere);
        throw StorageFileError("Cannot lock " + file.toStdString() + ": " + std::strerror(error));
    }
    return OwnerLock(handle);
}

void OwnerLock::release() noexcept {
    // The member is set to noHandle as the descriptor is taken out, so a second release or the
    // destructor does not close a number the system may have reused.
    if (handle_ != noHandle) ::close(std::exchange(handle_, noHandle));
}

#endif

OwnerLock::OwnerLock(OwnerLock&& other) noexcept : handle_(std::exchange(other.handle_, noHandle)) {}

OwnerLock& OwnerLock::operator=(OwnerLock&& other) noexcept {
    // Without this test, a self-move would release the lock it is meant to keep.
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, noHandle);
    }
    return *this;
}

OwnerLock::~OwnerLock() { release(); }

bool OwnerLock::held() const { return handle_ != noHandle; }

}  // namespace tovera
