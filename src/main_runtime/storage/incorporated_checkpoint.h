#pragma once

#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

class MainStoreScope;
class StorageTransaction;

// The checkpoint that main_metadata names as installed, with the local
// sequence it incorporates.
struct IncorporatedCheckpoint {
    CheckpointManifest manifest;
    ProtocolInt64 incorporated;
};

// What each pass that folds evidence away says when the installed checkpoint does not hold.
struct InstalledCheckpointMessages {
    std::string_view noCheckpoint;
    std::string_view noInstallation;
    std::string_view boundaryDiffers;
};

// The installed checkpoint, once its manifest, scope, incorporated sequence,
// last local sequence and installation time all agree.
IncorporatedCheckpoint installedCheckpoint(const StorageTransaction& transaction, const MainStoreScope& scope,
                                        const InstalledCheckpointMessages& messages);

}  // namespace tovera
