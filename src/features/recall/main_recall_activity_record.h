#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/directives/recall_recovery_actions.h"
#include "protocol/core/exact_values.h"

namespace tovera {

class MainRecallDirectiveOwner;
class MainStorage;
class SaleCatalogueSnapshot;

// One recall directive the Main knows of, from its own evidence.
struct MainRecallActivityRecord {
    std::string id;
    // The delivery state last read from the service, or "NOT_REFRESHED" without a required-work item.
    std::string serverState;
    // The cloud receipt's status of the Main's application, or "NOT_RECEIVED".
    std::string syncState;
    // "APPLIED", "NO_STOCK_EFFECT", or none while not applied.
    std::optional<std::string> outcome;
    bool acknowledged = false;
    // A checkpoint installed after the acknowledgement holds the application.
    bool checkpointRecorded = false;
    // FAILURE and RETRY actions in attempt order.
    std::vector<RecallTechnicalEvidence> history;
    std::optional<std::string> product;
    std::optional<std::string> productAr;
    std::optional<std::string> batch;
    std::optional<std::string> reason;
    bool noBatchNumber = false;
    // When the cloud service asked for the recall (its directive's "requested_at"), or none when the evidence does not say.
    std::optional<ProtocolInstant> requestedAt;
};

// The names of a recalled batch from the catalogue.
struct RecallNames {
    std::optional<std::string> batch;
    bool none = false;
    std::optional<std::string> product;
    std::optional<std::string> productAr;
};

// The batch's row of the catalogue, matched ignoring case, and its product's
// names; the empty names without a catalogue, an id, a row, or when the
// lookup fails (logged).
RecallNames recallNames(const SaleCatalogueSnapshot* catalogue, const std::string& manufacturingBatchId);

// Every recall directive the Main knows of, by id: its required work, the
// boundary intents it froze, each one's checkpoint proof and technical
// history, all read in one read transaction. Any evidence that does not read
// fails the whole read.
QCoro::Task<std::vector<MainRecallActivityRecord>> readRecallActivity(MainStorage& storage,
                                                                      const MainRecallDirectiveOwner& directives,
                                                                      const MainRecallRecoveryActions& recovery);

}  // namespace tovera
