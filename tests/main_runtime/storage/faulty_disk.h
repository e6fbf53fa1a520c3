#pragma once

#include <sqlite3.h>

namespace tovera::test {

// SQLite's default file system with a disk that fails on demand: while armed,
// every write answers that the disk is full, or every sync that it failed.
// It is the default VFS while it lives, so a storage opened meanwhile uses it;
// connections opened through it must be closed before it goes.
class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void failWrites(bool on);
    void failSyncs(bool on);
    // Writes and syncs refused since the disk was made.
    int refused() const;

private:
    sqlite3_vfs vfs_;
};

}  // namespace tovera::test
