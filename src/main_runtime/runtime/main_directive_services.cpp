#include "main_runtime/runtime/main_services.h"

#include "main_runtime/directives/directive_checkpoint.h"
#include "main_runtime/write/write_failures.h"
#include "transport/main_cloud_client.h"

namespace tovera {

void MainServices::wireDirectiveFeeds(MainFeedRouteOwners& routes) {
    const MainRecallFeedOwner& owner = recallFeeds_.set(std::make_unique<MainRecallFeedOwner>(storage_));
    routes.recallFeeds = [&owner](const BranchChange& change, const FeedTransaction& transaction) {
        owner.apply(change, transaction);
    };
}

void MainServices::wireDirectives(DiscoveredFullSyncOwners::Owners& carried) {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    const std::string session = login_.session().id();
    MainRecallRecoveryActions& recovery = recallRecovery_.set(std::make_unique<MainRecallRecoveryActions>(
        storage_, session, environment_.newId, environment_.clock,
        MainRecallRecoveryActions::Calls{
            .read = [client, login](std::string id) { return client->recoverRetailDirective(login, std::move(id)); },
            .reports = [client, login](std::string id) { return client->retailDirectiveReports(login, std::move(id)); },
            .fail =
                [client, login](std::string id, DirectiveFailureRequest request) {
                    return client->reportDirectiveFailure(login, std::move(id), std::move(request));
                },
            .retry =
                [client, login](std::string id, DirectiveRetryRequest request) {
                    return client->retryRetailDirective(login, std::move(id), std::move(request));
                }}));
    MainRecallDirectiveOwner::Calls calls{
        .read = [client, login](std::string id) { return client->recoverRetailDirective(login, std::move(id)); },
        .reports = [client, login](std::string id) { return client->retailDirectiveReports(login, std::move(id)); },
        .recordBoundary =
            [client, login](DirectiveBoundaryRequest request, int retryCount) {
                return client->recordDirectiveBoundary(login, std::move(request), retryCount);
            },
        .authorizeDrain =
            [client, login](DirectiveDrainAuthorizationRequest request) {
                return client->authorizeRecallDrain(login, std::move(request));
            },
        .acknowledge =
            [client, login](std::string id, DirectiveAckRequest request, std::string outcome) {
                return client->acknowledgeRetailDirective(login, std::move(id), std::move(request), std::move(outcome));
            },
        .drainOutbox = [this] { return drainDirectiveOutbox(); },
        .freshCheckpoint = [this](FullSyncTechnicalPermit permit) {
            return initialBaselineCheckpoint(std::move(permit));
        }};
    MainRecallDirectiveOwner& owner = recallDirectives_.set(std::make_unique<MainRecallDirectiveOwner>(
        MainRecallDirectiveOwner::Services{.storage = storage_,
                                           .authority = *execution_,
                                           .days = *days_,
                                           .sessionId = session,
                                           .newId = environment_.newId,
                                           .clock = environment_.clock,
                                           .recovery = recovery,
                                           .calls = std::move(calls)}));
    carried.recallDirectives =
        &fullSyncRecallDirectives_.set(std::make_unique<MainRecallDirectives>(owner, *requiredWork_));
    carried.directiveCheckpoint = [this](FullSyncTechnicalPermit permit) {
        return proveDirectiveCheckpoint(std::move(permit));
    };
}

QCoro::Task<void> MainServices::drainDirectiveOutbox() { co_await drainOutbox("Original directive upload remains "); }

QCoro::Task<void> MainServices::drainOutbox(std::string remains) {
    for (int round = 0; round < kDirectiveDrains; ++round) {
        const UploadProgress progress = co_await uploader_->drain(RoutineSynchronizer::kUploadLimit);
        if (progress.state == UploadState::empty) co_return;
        if (progress.state != UploadState::bounded) throw StateError(remains + uploadStateName(progress.state));
    }
    throw StateError(remains + "bounded");
}

QCoro::Task<InstalledCheckpoint> MainServices::freshDirectiveCheckpoint(FullSyncTechnicalPermit permit) {
    if (links_.isClosed()) throw StateError("Runtime closed");
    if (permit.sessionId != login_.session().id()) throw BranchBusinessBlocked();
    const FeedApplier& applier = routine_->applier();
    DirectiveCheckpointPreparation preparation(
        storage_, DirectiveCheckpointPreparation::Steps{
                      .obtain = [this](FullSyncEntry entry) { return checkpointWork_->obtain(std::move(entry)); },
                      .incoming = [this](FullSyncRun run) { return fullSyncWork_->incoming(std::move(run)); },
                      .appliedRevision = [&applier] { return applier.appliedRevision(); },
                      .acknowledgedRevision = [&applier] { return applier.acknowledgedRevision(); }});
    co_return co_await preparation.fresh(std::move(permit));
}

QCoro::Task<InstalledCheckpoint> MainServices::initialBaselineCheckpoint(FullSyncTechnicalPermit permit) {
    const std::optional<FullSyncEntry> entry = co_await sync_->entry(permit.fullSyncRunId);
    if (!entry || entry->context.reason() != FullSyncReason::bootstrap) {
        throw StateError("Initial Recall baseline belongs to BOOTSTRAP");
    }
    co_return co_await freshDirectiveCheckpoint(std::move(permit));
}

QCoro::Task<void> MainServices::proveDirectiveCheckpoint(FullSyncTechnicalPermit permit) {
    const InstalledCheckpoint checkpoint = co_await freshDirectiveCheckpoint(std::move(permit));
    const bool shown = co_await recallDirectives_->incorporated(checkpoint);
    if (!shown) throw StateError("Post-Recall checkpoint lacks original application/root evidence");
}

}  // namespace tovera
