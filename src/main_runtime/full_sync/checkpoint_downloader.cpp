/*
 * Takes one checkpoint from request to staged pages, awaiting each step before the next, with only
 * the page fetches running side by side. The store is asked for each page first, and what it lacks
 * goes to the workers.
 */
#include "main_runtime/full_sync/checkpoint_downloader.h"

#include <vector>

#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/page_workers.h"
#include "transport/main_cloud_client.h"

namespace tovera {

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<CheckpointManifest> CheckpointDownloader::captureAndStage(CheckpointContext context,
                                                                      bool catalogueReady) {
    co_await store_.retainRequest(context);
    CheckpointManifest manifest = co_await client_.captureCheckpoint(login_, context, catalogueReady);
    // The context is given away here, so the request and the capture must have used it before.
    QCoro::Task<CheckpointManifest> staging = stage(std::move(manifest), std::move(context));
    co_return co_await std::move(staging);
}

QCoro::Task<CheckpointManifest> CheckpointDownloader::stage(CheckpointManifest manifest, CheckpointContext context) {
    co_await store_.stageManifest(manifest, context);
    std::vector<CheckpointPageDescriptor> missing;
    for (const CheckpointPageDescriptor& descriptor : manifest.pages()) {
        const std::optional<CheckpointPage> staged = co_await store_.stagedPage(context, descriptor);
        if (!staged) missing.push_back(descriptor);
    }
    // The coroutines reach these captures through the lambda object, so it must outlive each of
    // them; this downloader must too.
    auto fetchAndStage = [this, context, checkpointId = manifest.checkpointId()](
                             CheckpointPageDescriptor descriptor) -> QCoro::Task<void> {
        CheckpointPage page = co_await client_.checkpointPage(login_, context, std::move(descriptor));
        co_await store_.stagePage(checkpointId, std::move(page), context);
    };
    QCoro::Task<void> workers = runPageWorkers(std::move(missing), kPageWorkers, std::move(fetchAndStage));
    co_await std::move(workers);
    // Reached only after the workers have finished without a failure.
    co_return manifest;
}

}  // namespace tovera
