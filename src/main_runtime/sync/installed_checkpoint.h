#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

class SqliteConnection;

// An installed checkpoint: its manifest and the local instant of its installation.
struct InstalledCheckpoint {
    CheckpointManifest manifest;
    ProtocolInstant installedAt;
};

// The stored installation of a checkpoint with its staged manifest, or none.
std::optional<InstalledCheckpoint> checkpointInstallation(SqliteConnection& db, const std::string& checkpointId);
// The installation of the checkpoint in force, or none.
std::optional<InstalledCheckpoint> currentCheckpointInstallation(SqliteConnection& db);

}  // namespace tovera
