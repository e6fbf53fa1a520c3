#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// What a compaction pass reports: nothing beyond having committed.
struct JournalCompactionReport {};

// Folds away the stock-journal rows that the installed checkpoint provably
// holds: each leaves an immutable proof with the hash of what it was, and a
// pass that folded anything leaves one receipt.
class MainJournalCompactor {
public:
    explicit MainJournalCompactor(MainStorage& storage) : storage_(storage) {}

    // One writer job and one transaction; on failure nothing of the pass remains.
    QCoro::Task<JournalCompactionReport> compact() const;

private:
    MainStorage& storage_;
};

// Rebuilds and checks the proof of a compacted effect.
class CompactedEffectProof {
public:
    // The object a proof's hash covers; the delta is written with six decimals.
    static Json identity(const std::string& delta, const std::string& effectId, const std::string& lotId,
                         const std::string& operationId, const std::string& localSequence,
                         const std::optional<std::string>& hold = std::nullopt,
                         const std::optional<std::string>& quarantine = std::nullopt);
    // True when the proof of `effectId` describes exactly this effect without bucket deltas.
    static bool matches(SqliteConnection& db, const std::string& delta, const std::string& effectId,
                        const std::string& lotId, const std::string& operationId, const std::string& localSequence);
    static QCoro::Task<bool> matches(MainStorage& storage, std::string delta, std::string effectId, std::string lotId,
                                     std::string operationId, std::string localSequence);
};

}  // namespace tovera
