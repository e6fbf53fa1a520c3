#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/core/failures.h"

namespace tovera {

class SqliteConnection;
class SqliteError;

// SQLite could not write for want of room on the disk, in the file or in its shared-memory index.
bool diskFull(const SqliteError& failure);
// The disk did not confirm that what was written reached it.
bool syncFailed(const SqliteError& failure);

// Why a Main database file was moved out of the way.
enum class SetAsideCause {
    emptyFile,       // the file was there, cut to nothing
    keyMissing,      // its key is gone from secure storage
    earlierSession,  // an earlier session never released it
};

// A store that was set aside while it may still hold work the service lacks.
// Opening refuses once with it, so the user hears of it; the next open starts
// a new store in its place.
class MainStoreSetAside : public ToveraFailure {
public:
    MainStoreSetAside(SetAsideCause cause, QString folder, std::optional<std::int64_t> unsentSteps,
                      std::optional<std::int64_t> unsentSales = std::nullopt)
        : ToveraFailure("Main store was set aside"),
          cause_(cause),
          folder_(std::move(folder)),
          unsentSteps_(unsentSteps),
          unsentSales_(unsentSales) {}
    const char* typeName() const noexcept override { return "MainStoreSetAside"; }

    SetAsideCause cause() const noexcept { return cause_; }
    // Where the files lie now.
    const QString& folder() const noexcept { return folder_; }
    // Steps and sales never answered by the service; none where that cannot be known.
    const std::optional<std::int64_t>& unsentSteps() const noexcept { return unsentSteps_; }
    const std::optional<std::int64_t>& unsentSales() const noexcept { return unsentSales_; }

private:
    SetAsideCause cause_;
    QString folder_;
    std::optional<std::int64_t> unsentSteps_;
    std::optional<std::int64_t> unsentSales_;
};

// What is wrong with a store refused as damaged.
enum class StoreDamage {
    unreadable,     // a page fails its check or cannot be read
    stepsLost,      // intact, but it lacks the last steps this computer saved in it
    recordMissing,  // intact, but the record of what was saved in it is gone
    gone,           // the file itself is gone; only the record of what was saved is left
};

// A store that cannot be trusted as it is. The first refusal leaves every file
// as it is; the next open of the same damage acts: an unreadable or gone store
// is set aside and a new one started, an intact one is opened with what it holds.
class MainStoreDamaged : public ToveraFailure {
public:
    explicit MainStoreDamaged(StoreDamage damage = StoreDamage::unreadable,
                              std::optional<std::int64_t> missingSteps = std::nullopt,
                              std::optional<std::int64_t> keptThrough = std::nullopt,
                              std::optional<std::int64_t> unsentSteps = std::nullopt)
        : ToveraFailure("Main store is damaged"),
          damage_(damage),
          missingSteps_(missingSteps),
          keptThrough_(keptThrough),
          unsentSteps_(unsentSteps) {}
    const char* typeName() const noexcept override { return "MainStoreDamaged"; }

    StoreDamage damage() const noexcept { return damage_; }
    // Saved steps the store no longer holds, when that is what is wrong.
    const std::optional<std::int64_t>& missingSteps() const noexcept { return missingSteps_; }
    // The last local sequence the store still holds intact, where steps were lost.
    const std::optional<std::int64_t>& keptThrough() const noexcept { return keptThrough_; }
    // Steps not yet answered by the service as the record of what was saved last
    // counted them; none without a record.
    const std::optional<std::int64_t>& unsentSteps() const noexcept { return unsentSteps_; }
    bool gone() const noexcept { return damage_ == StoreDamage::gone; }

private:
    StoreDamage damage_;
    std::optional<std::int64_t> missingSteps_;
    std::optional<std::int64_t> keptThrough_;
    std::optional<std::int64_t> unsentSteps_;
};

// The marker left by a refusal of a damaged store, naming the damage, so the
// next open that finds the same damage acts on it.
QString damagedMarkerFile(const QString& file);
std::optional<StoreDamage> readDamagedMarker(const QString& file);
void writeDamagedMarker(const QString& file, StoreDamage damage);

// A failure of a read that means the store's file is damaged: a page that does
// not decrypt or fails its check, a file shorter than its pages, a read error.
bool unreadableStore(const SqliteError& failure);

// Outbox steps, and closed sales among them, without a final answer from the service.
std::int64_t unsentStepsOf(SqliteConnection& db);
std::int64_t unsentSalesOf(SqliteConnection& db);

// SQLite's quick check over every page; MainStoreDamaged on any finding or on a
// page that cannot be read. Its cost grows with the store: it runs only where
// the store may have been left damaged (not closed cleanly, or changed since).
void requireIntactStore(SqliteConnection& db);

}  // namespace tovera
