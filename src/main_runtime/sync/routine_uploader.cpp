/*
 * Sends the outbox to the service one envelope at a time until it is empty, the limit is reached
 * or an answer stops it. Each pass takes a head, sends it, saves the receipt and gets the
 * following head from that save. Overlapping calls share one run through JoinedRun.
 */
#include "main_runtime/sync/routine_uploader.h"

#include <set>
#include <string>
#include <utility>

#include "protocol/core/failures.h"
#include "transport/main_cloud_client.h"

namespace tovera {

RoutineUploader::Upload RoutineUploader::uploadWith(MainCloudClient& client, MainLoginResponse login) {
    return [&client, login](OperationEnvelope envelope) { return client.upload(std::move(envelope), login); };
}

QCoro::Task<UploadProgress> RoutineUploader::drain(int limit) {
    // Checked before joining, so a bad limit fails even while another drain is running.
    if (limit < 1 || limit > 1000) throw ArgumentError("limit must lie in 1..1000");
    // The run works on copies, so it never reaches back into this object.
    JoinedRun<UploadProgress>::Start start = [store = store_, upload = upload_, limit] {
        return run(store, upload, limit);
    };
    QCoro::Task<UploadProgress> joined = running_.join(std::move(start));
    co_return co_await std::move(joined);
}

QCoro::Task<UploadProgress> RoutineUploader::run(SyncStore store, Upload upload, int limit) {
    int uploaded = 0;
    // An UNSUPPORTED_OPERATION rejection is sent again once per drain.
    std::set<std::string> resent;
    // No NextUpload means the head must be read; a NextUpload without a head means the outbox is
    // drained.
    std::optional<NextUpload> next;
    while (uploaded < limit) {
        if (!next) {
            std::optional<PendingUpload> read = co_await store.head();
            next = NextUpload{std::move(read)};
        }
        const std::optional<PendingUpload> head = std::move(next->head);
        next.reset();
        if (!head) co_return UploadProgress{.state = UploadState::empty, .uploaded = uploaded};
        const std::string& operationId = head->envelope.id();
        if (head->receipt && head->receipt->status() == "REJECTED") {
            // A stored rejection ends the drain unsent, unless it is of the unsupported kind and
            // this id is new to the drain. A stored receipt in another state falls through and the
            // envelope is sent again.
            if (!SyncStore::unsupported(head->receipt) || !resent.insert(operationId).second) {
                co_return UploadProgress{.state = UploadState::rejected, .uploaded = uploaded,
                                         .operationId = operationId, .errorCode = head->receipt->errorCode()};
            }
        }
        std::optional<BundleReceipt> answer;
        try {
            QCoro::Task<BundleReceipt> sending = upload(head->envelope);
            answer = co_await std::move(sending);
            // Saving shares the try with sending: if the third receipt cannot be saved, the drain
            // ends unknown with uploaded at 2.
            QCoro::Task<std::optional<NextUpload>> saving = store.saveReceipt(head->envelope, *answer);
            next = co_await std::move(saving);
        } catch (...) {
            co_return UploadProgress{.state = UploadState::unknown, .uploaded = uploaded, .operationId = operationId,
                                     .problem = std::current_exception()};
        }
        if (!answer->isApplied()) {
            const UploadState state =
                answer->status() == "REJECTED" ? UploadState::rejected : UploadState::awaitingResolution;
            co_return UploadProgress{.state = state, .uploaded = uploaded, .operationId = operationId,
                                     .errorCode = answer->errorCode()};
        }
        ++uploaded;
    }
    // With limit 2 and two APPLIED answers this is bounded even if the outbox is now empty, since
    // the next head is not examined.
    co_return UploadProgress{.state = UploadState::bounded, .uploaded = uploaded};
}

}  // namespace tovera
