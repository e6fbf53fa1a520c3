#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/main/main_acquisition.h"
#include "main_runtime/sync/owner_queue.h"
#include "main_runtime/write/main_session_lease.h"
#include "protocol/core/new_id.h"

namespace tovera {

class MainAcquisitionStore;

// Keeps the one acquisition of this computer: made by the first login for an
// account and username, reused by every later one, advanced after a release.
// Changes run one at a time in call order; a failure does not stop the queue.
class MainAcquisitionRepository {
public:
    // `store` outlives this object.
    explicit MainAcquisitionRepository(MainAcquisitionStore& store, IdMaker newId = tovera::newId);

    // The stored acquisition when it is for this account and username, else a
    // new one; MainAcquisitionConflict for another scope, with nothing written.
    QCoro::Task<MainAcquisition> prepare(std::string accountNumber, std::string username);
    // Waits for the changes asked for before it, holding back none after it.
    QCoro::Task<std::optional<MainAcquisition>> retained();
    // The server released the session: the same acquisition with a new request identifier.
    QCoro::Task<MainAcquisition> afterServerRelease(MainAcquisition acquisition);
    // The runtime proved the release: the acquisition at the release's next request identifier.
    QCoro::Task<MainAcquisition> afterVerifiedRelease(VerifiedMainRelease release);
    // A login with a fresh acquisition was refused: forgets it if it is still the stored one.
    QCoro::Task<void> discardRefused(MainAcquisition acquisition);

private:
    QCoro::Task<std::optional<MainAcquisition>> stored();
    QCoro::Task<MainAcquisition> storedForRelease();
    QCoro::Task<MainAcquisition> kept(MainAcquisition acquisition);

    MainAcquisitionStore* store_;
    IdMaker newId_;
    OwnerQueue queue_;
};

}  // namespace tovera
