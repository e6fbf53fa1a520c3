#pragma once

#include "protocol/core/exact_values.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

// An installed checkpoint: its manifest and the local instant of its installation.
struct InstalledCheckpoint {
    CheckpointManifest manifest;
    ProtocolInstant installedAt;
};

}  // namespace tovera
