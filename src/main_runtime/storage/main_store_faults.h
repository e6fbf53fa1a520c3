#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/core/failures.h"

namespace tovera {

class SqliteConnection;
class SqliteError;

// SQLite could not write for want of room on the disk.
bool diskFull(const SqliteError& failure);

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

// A store that fails its check, or holds fewer steps than this computer saved.
// The first refusal leaves every file as it is; the next open sets the store
// aside and starts a new one.
class MainStoreDamaged : public ToveraFailure {
public:
    explicit MainStoreDamaged(std::optional<std::int64_t> missingSteps = std::nullopt, bool gone = false)
        : ToveraFailure("Main store is damaged"), missingSteps_(missingSteps), gone_(gone) {}
    const char* typeName() const noexcept override { return "MainStoreDamaged"; }

    // Saved steps the store no longer holds, when that is what is wrong.
    const std::optional<std::int64_t>& missingSteps() const noexcept { return missingSteps_; }
    // The store's file itself is gone; only the record of what was saved is left.
    bool gone() const noexcept { return gone_; }

private:
    std::optional<std::int64_t> missingSteps_;
    bool gone_;
};

// What the last committed write left in a database: its last local sequence
// and its steps without a final answer from the service.
struct SavedWork {
    std::int64_t lastSequence = 0;
    std::int64_t unsent = 0;
    friend bool operator==(const SavedWork&, const SavedWork&) = default;
};

// The file beside the database that keeps SavedWork outside it, so that an
// open which finds less than was saved knows steps were lost.
QString savedWorkFile(const QString& file);
// The marker left by a refusal of a damaged store, so the next open sets it aside.
QString damagedMarkerFile(const QString& file);

// The record beside `file`; none when there is none or it cannot be read.
std::optional<SavedWork> readSavedWork(const QString& file);
// The database's last local sequence, and what it holds now; none before its
// sequence boundary is set.
std::optional<std::int64_t> lastSequenceOf(SqliteConnection& db);
std::optional<SavedWork> savedWorkOf(SqliteConnection& db);
// Outbox steps, and closed sales among them, without a final answer from the service.
std::int64_t unsentStepsOf(SqliteConnection& db);
std::int64_t unsentSalesOf(SqliteConnection& db);

// Fails with MainStoreDamaged when the record shows saved steps that `held`
// (the database's last sequence; none before its boundary) lacks.
void requireSavedWork(const std::optional<SavedWork>& record, std::optional<std::int64_t> held);
// The same for a database file that is not there at all.
void requireStoreNotGone(const std::optional<SavedWork>& record);

// Runs SQLite's quick check over the open database; fails with MainStoreDamaged
// on any finding or on a page that cannot be read.
void requireIntactStore(SqliteConnection& db);

// Keeps the record of one open database up to date after each commit. The file
// is rewritten in place, one short line, without a sync of its own: a power cut
// can leave it behind the database but never ahead of it.
class SavedWorkRecord {
public:
    explicit SavedWorkRecord(const QString& file) : file_(savedWorkFile(file)) {}

    // Writes when it differs from what was written last. A failure is logged,
    // never thrown: the commit it follows has happened.
    void note(const std::optional<SavedWork>& work);

private:
    QFile file_;
    std::optional<SavedWork> written_;
};

}  // namespace tovera
