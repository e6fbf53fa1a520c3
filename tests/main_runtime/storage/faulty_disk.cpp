/*
 * Puts a layer over SQLite's default VFS that can refuse writes and syncs on demand. The
 * constructor registers a changed copy of that VFS as the default, and its open gives SQLite a
 * file whose method table passes calls on to the real file behind it. On the way, write and sync
 * look at two switches and count what they refuse. Switches, counter and the pointer to the VFS
 * below are shared by the whole process, which is why a second disk cannot exist beside the first.
 */
#include "main_runtime/storage/faulty_disk.h"

#include <atomic>
#include <stdexcept>

namespace tovera::test {
namespace {

// Atomic, so a test can arm a failure while another thread is inside SQLite.
std::atomic<bool> writesFail{false};
std::atomic<bool> syncsFail{false};
std::atomic<int> refusals{0};
sqlite3_vfs* below = nullptr;

// The file as SQLite sees it, with the file of the VFS below right behind it.
struct FaultyFile {
    // Must stay the first member: SQLite hands back a pointer to it, and real() casts that pointer
    // to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file)->real; }

int close(sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); }
int read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), into, amount, offset);
}
int write(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
    if (writesFail) {
        // The file below is not touched, so it keeps the bytes it had.
        ++refusals;
        return SQLITE_FULL;
    }
    return real(file)->pMethods->xWrite(real(file), from, amount, offset);
}
int truncate(sqlite3_file* file, sqlite3_int64 size) { return real(file)->pMethods->xTruncate(real(file), size); }
int sync(sqlite3_file* file, int flags) {
    if (syncsFail) {
        // Earlier writes have already reached the file below; what fails is the promise that they
        // are durable.
        ++refusals;
        return SQLITE_IOERR_FSYNC;
    }
    return real(file)->pMethods->xSync(real(file), flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); }
int lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int unlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int checkReserved(sqlite3_file* file, int* out) { return real(file)->pMethods->xCheckReservedLock(real(file), out); }
int fileControl(sqlite3_file* file, int op, void* arg) { return real(file)->pMethods->xFileControl(real(file), op, arg); }
int sectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int deviceCharacteristics(sqlite3_file* file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int shmLock(sqlite3_file* file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void shmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
int shmUnmap(sqlite3_file* file, int remove) { return real(file)->pMethods->xShmUnmap(real(file), remove); }
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

// The entries follow the field order of sqlite3_io_methods. Version 3 tells SQLite that the
// shared-memory methods and fetch and unfetch are there to be called.
const sqlite3_io_methods methods = {3,       close,     read,       write,      truncate,    sync,
                                    fileSize, lock,     unlock,     checkReserved, fileControl, sectorSize,
                                    deviceCharacteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch, unfetch};

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* faulty = reinterpret_cast<FaultyFile*>(file);
    // The real file starts at the first byte after the FaultyFile, in the room that szOsFile
    // reserves.
    faulty->real = reinterpret_cast<sqlite3_file*>(faulty + 1);
    const int rc = below->xOpen(below, name, faulty->real, flags, outFlags);
    // SQLite calls xClose after a failed open too if pMethods is set, so this mirrors whether the
    // file below has anything to close.
    faulty->base.pMethods = faulty->real->pMethods != nullptr ? &methods : nullptr;
    return rc;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    // A set pointer below doubles as the mark that a disk is alive.
    if (below != nullptr) throw std::logic_error("One faulty disk at a time");
    sqlite3_initialize();
    // Looked up before vfs_ is registered; afterwards the default would be vfs_ itself, and open
    // would call itself without end.
    below = sqlite3_vfs_find(nullptr);
    // The rest of the file system (names, deletes, access, randomness) is the default's own.
    vfs_ = *below;
    vfs_.pNext = nullptr;
    vfs_.zName = "tovera-faulty-disk";
    // SQLite allocates this many bytes for a file, so it must cover both parts.
    vfs_.szOsFile = static_cast<int>(sizeof(FaultyFile)) + below->szOsFile;
    vfs_.xOpen = open;
    // The switches outlive a disk, so a new one clears what the last left armed.
    writesFail = false;
    syncsFail = false;
    refusals = 0;
    sqlite3_vfs_register(&vfs_, 1);
}

FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering again with 1 makes the former default the default once more.
    sqlite3_vfs_register(below, 1);
    below = nullptr;
}

void FaultyDisk::failWrites(bool on) { writesFail = on; }

void FaultyDisk::failSyncs(bool on) { syncsFail = on; }

int FaultyDisk::refused() const { return refusals; }

}  // namespace tovera::test
