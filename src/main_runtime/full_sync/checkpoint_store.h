#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/checkpoint_schemas.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The Main's kept copy of the checkpoints it asked for: each capture request,
// manifest and page exactly as first received. A record is written once;
// another copy is compared with it and a difference is a
// CheckpointRecordConflict. Kept texts are decoded again whenever used.
class CheckpointStore {
public:
    // Page texts this long (UTF-16 code units) or longer are decoded off the event loop.
    static constexpr std::size_t kBackgroundThreshold = 262144;

    CheckpointStore(MainStorage& storage, CheckpointSchemas schemas);

    QCoro::Task<void> retainRequest(CheckpointContext context);
    QCoro::Task<std::optional<CheckpointContext>> retainedRequest(std::string checkpointId);
    QCoro::Task<void> stageManifest(CheckpointManifest manifest, CheckpointContext context);
    QCoro::Task<void> stagePage(std::string checkpointId, CheckpointPage page, CheckpointContext context);
    // The page kept for the descriptor, if any.
    QCoro::Task<std::optional<CheckpointPage>> stagedPage(CheckpointContext context,
                                                          CheckpointPageDescriptor descriptor);

private:
    // The staged manifest of the context's checkpoint, matched to the context.
    static CheckpointManifest manifest(SqliteConnection& db, const CheckpointContext& context);
    static QCoro::Task<CheckpointPage> decodePage(std::string text);
    void requireOwnScope(const CheckpointContext& context, const char* message) const;

    MainStorage& storage_;
    // Shared with the storage worker, which checks rows against it.
    std::shared_ptr<const CheckpointSchemas> schemas_;
};

}  // namespace tovera
