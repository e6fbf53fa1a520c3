#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

#include "main_runtime/storage/main_database_cipher.h"

namespace tovera {

class SqliteConnection;

// What the last committed write left in a database: its last local sequence
// (none before its sequence boundary is set) and its steps without a final
// answer from the service.
struct SavedWork {
    std::optional<std::int64_t> lastSequence;
    std::int64_t unsent = 0;
    friend bool operator==(const SavedWork&, const SavedWork&) = default;
};

// The size and modification time a store file had when it was last closed cleanly.
struct ClosedStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    friend bool operator==(const ClosedStamp&, const ClosedStamp&) = default;
};

// The record of what was saved in one store, kept outside it so that an open
// which finds less than was saved knows steps were lost. It names the store it
// describes: a record of another store is no evidence about this one.
struct SavedRecord {
    std::string storeId;
    SavedWork work;
    // Set while the store is closed cleanly; none while it is open, or after a crash.
    std::optional<ClosedStamp> closed;
    friend bool operator==(const SavedRecord&, const SavedRecord&) = default;
};

// The file beside a database that holds its SavedRecord.
QString savedRecordFile(const QString& file);
// The record beside `file`: none when there is no file, or when what is there
// is not a whole record of this program (a record is replaced whole, never
// rewritten in place, so nothing else is left by a crash).
std::optional<SavedRecord> readSavedRecord(const QString& file);
bool savedRecordFileExists(const QString& file);

// The text of a record as the secure store keeps its copy: the store and its
// last sequence. None for any other text.
std::string savedCopyText(const std::string& storeId, std::int64_t lastSequence);
struct SavedCopy {
    std::string storeId;
    std::int64_t lastSequence = 0;
};
std::optional<SavedCopy> readSavedCopy(const std::optional<std::string>& text);

// The stamp of `file` as it lies now; none when it cannot be read.
std::optional<ClosedStamp> closedStampOf(const QString& file);

// The identifier the store holds of itself, made at its first open; none in a
// store older than identifiers, until this open gives it one.
std::optional<std::string> storeIdOf(SqliteConnection& db);
// Gives the store an identifier unless it has one, and answers it.
std::string ensureStoreId(SqliteConnection& db);

// The database's last local sequence, and what it holds now.
std::optional<std::int64_t> lastSequenceOf(SqliteConnection& db);
SavedWork savedWorkOf(SqliteConnection& db);

// Keeps the record of one open store. Each change replaces the file whole; it
// is synced when the unsent count goes from none to some, so that a record
// that says nothing is unsent never outlives unsent work, and when the store
// opens or closes, so that a crash never passes for a clean close. Failures are
// logged, never thrown: the commit the record follows has happened.
class SavedWorkRecord {
public:
    SavedWorkRecord(const QString& file, std::string storeId);

    // Marks the store open with what it holds now.
    void opened(const SavedWork& work);
    // After a commit, on the worker.
    void note(const SavedWork& work);
    // After the connection has closed: the stamp of the file it left.
    void closed();

    const std::string& storeId() const noexcept { return record_.storeId; }

private:
    void write(bool sync);

    QString database_;
    QString file_;
    SavedRecord record_;
    bool written_ = false;
};

// The secure store's copy of the record, so that one lost file cannot take both:
// the last sequence each commit left, written on the application thread after
// the commit, the latest value only when commits come faster than writes.
class SavedWorkCopy : public QObject {
    Q_OBJECT

public:
    SavedWorkCopy(QString file, MainDatabaseKeys keys, std::string storeId)
        : file_(std::move(file)), keys_(keys), storeId_(std::move(storeId)) {}

    void note(std::int64_t lastSequence);
    // Completes when no write is under way and the latest sequence is written or failed.
    QCoro::Task<void> settle();

signals:
    void idle();

private:
    QCoro::Task<void> writeLatest();

    QString file_;
    MainDatabaseKeys keys_;
    std::string storeId_;
    std::optional<std::int64_t> written_;
    std::optional<std::int64_t> wanted_;
    bool writing_ = false;
};

}  // namespace tovera
