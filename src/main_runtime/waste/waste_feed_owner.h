#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class OperationEnvelope;
class WasteCommandManifest;

// Checks the cloud's echoes of Waste against the Main's own evidence: a Waste
// this Main applied (its application, acknowledgement, Waste, cancellation,
// movement and the lot and stock it touched) against the envelope, the stored
// result, the settlement documents and the lot as of the application's
// sequence; a Waste it never applied only while it cannot have touched the
// Main's stock. Each change that passes is projected.
class MainWasteFeedOwner {
public:
    explicit MainWasteFeedOwner(MainStorage& storage);

    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    // What the Main holds of the application an echo answers.
    struct Evidence {
        const OperationEnvelope& envelope;
        const Json& application;
        const Json& result;
        const WasteCommandManifest& manifest;
        std::optional<std::string> movement;
    };

    void unowned(const BranchChange& change, const FeedTransaction& transaction) const;
    void checkApplication(const BranchChange& change, const Evidence& evidence) const;
    void checkCommand(const BranchChange& change, const FeedTransaction& transaction, const Evidence& evidence) const;
    void checkWaste(const BranchChange& change, const Evidence& evidence) const;
    void checkCancellation(const BranchChange& change, const Evidence& evidence) const;
    void checkMovement(const BranchChange& change, const FeedTransaction& transaction, const Evidence& evidence) const;
    // False when the installed replica already holds this row version or a newer one.
    bool stockEcho(const BranchChange& change, const FeedTransaction& transaction, const Evidence& evidence) const;

    MainStorage& storage_;
    MainStoreScope scope_;
};

}  // namespace tovera
