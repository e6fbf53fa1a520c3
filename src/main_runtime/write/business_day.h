#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class SqliteConnection;

// The latest branch day control whose opening is proved: the day of every
// business command.
struct RecordedBusinessDay {
    BranchDayControl control;
};

// NEW_DAY may not start while the owner has not decided the first count.
class FirstCountAwaitsOwner : public StateError {
public:
    FirstCountAwaitsOwner() : StateError("NEW_DAY waits for the owner to decide the first Count") {}
    const char* typeName() const noexcept override { return "FirstCountAwaitsOwner"; }
};

// The Main's view of the branch's business day and the holder of its DAY and
// COUNT gates. Caches nothing: every read goes to the database. The functions
// taking a transaction run inside the caller's job; the others are their
// façades on the storage's queue.
class MainBusinessDay {
public:
    explicit MainBusinessDay(MainStorage& storage);

    std::optional<BranchDayControl> latestControl(SqliteConnection& db) const;
    std::optional<RecordedBusinessDay> recorded(SqliteConnection& db) const;
    // The recorded day covering `instant`; refused while a DAY or COUNT gate is held.
    RecordedBusinessDay execution(SqliteConnection& db, const ProtocolInstant& instant) const;
    std::optional<StockCountReadback> currentCount(SqliteConnection& db) const;
    bool hasCountIntent(SqliteConnection& db) const;
    bool clockNewDayDue(SqliteConnection& db, const std::string& businessDate) const;
    void requireCountSlot(SqliteConnection& db, const std::string& countType) const;
    // A FULL or CYCLE Count of the date, in whatever state: the branch takes one a business day.
    bool operationalCountOn(SqliteConnection& db, const std::string& businessDate) const;
    bool firstCountAwaitsOwner(SqliteConnection& db) const;
    void releaseSettledDayGate(SqliteConnection& db) const;

    QCoro::Task<std::optional<BranchDayControl>> latestControl() const;
    QCoro::Task<std::optional<RecordedBusinessDay>> recorded() const;
    QCoro::Task<std::optional<StockCountReadback>> currentCount() const;
    QCoro::Task<bool> hasCountIntent() const;
    QCoro::Task<bool> clockNewDayDue(std::string businessDate) const;
    QCoro::Task<void> requireCountSlot(std::string countType) const;
    QCoro::Task<bool> firstCountAwaitsOwner() const;
    QCoro::Task<void> releaseSettledDayGate() const;

    // Feed owners of "BRANCH_DAY_CONTROL/1", "BUSINESS_DAY_OPENING/1" and "STOCK_COUNT/1".
    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    void applyOpeningFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    void applyCountFeed(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    BranchDayControl decode(const Json& object) const;
    bool provedByOwnOpening(SqliteConnection& db, const BranchDayControl& latest) const;
    bool provedByCheckpoint(SqliteConnection& db, const BranchDayControl& latest) const;
    StockCountReadback readCount(const std::string& rawText) const;
    std::optional<StockCountReadback> countOf(SqliteConnection& db, const std::string& countId) const;
    // Runs `read` over this day's reads in a read job of the storage.
    template <typename Read>
    auto reading(Read read) const;

    MainStorage* storage_;
    MainStoreScope scope_;
};

}  // namespace tovera
