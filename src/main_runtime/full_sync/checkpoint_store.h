#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/full_sync/checkpoint_content.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/checkpoint_schemas.h"

namespace tovera {

class MainStorage;
class SqliteConnection;
class StorageTransaction;

// The Main's kept copy of the checkpoints it asked for: each capture request,
// manifest and page exactly as first received. A record is written once;
// another copy is compared with it and a difference is a
// CheckpointRecordConflict. Kept texts are decoded again whenever used.
// A fully staged checkpoint is installed as the Main's new baseline in one
// transaction, which drops the previous generation of replica rows; its
// staged pages are pruned after it.
class CheckpointStore {
public:
    // Replaces the branch's credit and loyalty snapshots with those the
    // manifest carries a block for, inside the installation's transaction.
    using SnapshotInstall = std::function<void(SqliteConnection& db, const std::string& branchId,
                                               const CheckpointManifest& manifest, const CheckpointContent& content)>;

    // Page texts this long (UTF-16 code units) or longer are decoded off the event loop.
    static constexpr std::size_t kBackgroundThreshold = 262144;

    // Staged pages removed per pruning transaction.
    static constexpr std::int64_t kPruneBatch = 500;
    // Rows per multi-row insert statement.
    static constexpr std::size_t kInsertChunk = 200;

    CheckpointStore(MainStorage& storage, CheckpointSchemas schemas, SnapshotInstall installSnapshots,
                    std::shared_ptr<const MainClock> clock = std::make_shared<SystemMainClock>());

    QCoro::Task<void> retainRequest(CheckpointContext context);
    QCoro::Task<std::optional<CheckpointContext>> retainedRequest(std::string checkpointId);
    QCoro::Task<void> stageManifest(CheckpointManifest manifest, CheckpointContext context);
    QCoro::Task<void> stagePage(std::string checkpointId, CheckpointPage page, CheckpointContext context);
    // The page kept for the descriptor, if any.
    QCoro::Task<std::optional<CheckpointPage>> stagedPage(CheckpointContext context,
                                                          CheckpointPageDescriptor descriptor);

    // Installs the fully staged checkpoint of the context in one transaction,
    // then compacts, sweeps and prunes; the active checkpoint again gives its
    // installation.
    QCoro::Task<InstalledCheckpoint> install(CheckpointContext context);
    QCoro::Task<std::optional<InstalledCheckpoint>> installed(std::string checkpointId);

private:
    // The installation steps inside the writer job; the instant was read before it.
    static InstalledCheckpoint installInTransaction(const StorageTransaction& transaction,
                                                    const CheckpointContext& context,
                                                    const CheckpointSchemas& schemas,
                                                    const SnapshotInstall& installSnapshots,
                                                    const MainStoreScope& scope, const ProtocolInstant& now);
    static std::optional<InstalledCheckpoint> installedIn(SqliteConnection& db, const std::string& checkpointId);
    // Writes the staged pages' rows as the checkpoint's replica rows in place
    // of the previous generation, reading the pages a window at a time in
    // page-number order; gives the credit and loyalty rows and the datasets
    // the content checks read.
    static CheckpointContent writeStagedRows(SqliteConnection& db, const CheckpointManifest& staged,
                                             const CheckpointSchemas& schemas, const MainStoreScope& scope);
    // `values` holds the rows one after another, `columns` values each.
    static void insertMany(SqliteConnection& db, std::string_view target, std::size_t columns,
                           const std::vector<std::string>& values);
    // Removes the staged pages of installed checkpoints in batches.
    QCoro::Task<void> pruneStagedPages();


    // The staged manifest of the context's checkpoint, matched to the context.
    static CheckpointManifest manifest(SqliteConnection& db, const CheckpointContext& context);
    static QCoro::Task<CheckpointPage> decodePage(std::string text);
    void requireOwnScope(const CheckpointContext& context, const char* message) const;

    MainStorage& storage_;
    // Shared with the storage worker, which checks rows against it.
    std::shared_ptr<const CheckpointSchemas> schemas_;
    SnapshotInstall installSnapshots_;
    std::shared_ptr<const MainClock> clock_;
};

}  // namespace tovera
