/*
 * Keeps account of how far a store's work was saved, outside the database itself, so that lost
 * steps can be noticed. SavedWorkRecord writes a checksummed one-line file beside the database,
 * marked open while the store is in use and stamped with the file's size and time on closing.
 * SavedWorkCopy keeps a shorter text, the store id and last sequence, in the keyring through an
 * asynchronous write. Both carry the store id, which lives in the database and ties a record to
 * its store. A failed write of either is logged and does not stop the caller.
 */
#include "main_runtime/storage/saved_work_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroSignal>

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr char kFormat[] = "tovera-saved";
constexpr char kVersion[] = "2";
// Far more than a whole record takes; what is longer is not one.
constexpr qint64 kLongest = 512;
constexpr char kStoreIdKey[] = "MAIN_STORE_ID";

// The whole text must be one number: "-5" gives -5, while "12x", an empty text or a value beyond
// 64 bits gives none.
std::optional<std::int64_t> signedNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> number(std::string_view text) {
    const std::optional<std::int64_t> value = signedNumber(text);
    return value && *value >= 0 ? value : std::nullopt;
}

std::string numberOrDash(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

// The record's own check: a text cut, extended or changed by anything but this program fails it.
std::string checkOf(const std::string& body) {
    return QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
        .toHex()
        .left(16)
        .toStdString();
}

// Writes nine fields parted by single spaces and a closing newline, such as "tovera-saved 2 abc 41
// 3 open - -" followed by the check. The store id must hold no space, or parseRecord would count
// too many fields. The dashes keep the field count the same for open and closed records.
std::string recordText(const SavedRecord& record) {
    std::string body = std::string(kFormat) + ' ' + kVersion + ' ' + record.storeId + ' ' +
                       numberOrDash(record.work.lastSequence) + ' ' + std::to_string(record.work.unsent);
    if (record.closed) {
        body += " closed " + std::to_string(record.closed->size) + ' ' + std::to_string(record.closed->modified);
    } else {
        body += " open - -";
    }
    return body + ' ' + checkOf(body) + '\n';
}

std::optional<SavedRecord> parseRecord(const std::string& text) {
    // The newline is written last, so a record cut short is refused here.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    const QStringList parts = QString::fromStdString(text.substr(0, text.size() - 1)).split(QLatin1Char(' '));
    if (parts.size() != 9 || parts[0] != QLatin1String(kFormat) || parts[1] != QLatin1String(kVersion)) {
        return std::nullopt;
    }
    // Drops the newline and the 17 characters of the check: one space and 16 hex digits. Nine
    // fields with this format and version take at least 22 characters, so the subtraction cannot
    // wrap around.
    const std::string body = text.substr(0, text.size() - 1 - 17);
    if (parts[8].toStdString() != checkOf(body)) return std::nullopt;
    SavedRecord record;
    record.storeId = parts[2].toStdString();
    // A dash means that no sequence was known, which is valid; any other text that is not a
    // non-negative number refuses the whole record.
    if (parts[3] != QLatin1String("-")) {
        record.work.lastSequence = number(parts[3].toStdString());
        if (!record.work.lastSequence) return std::nullopt;
    }
    const std::optional<std::int64_t> unsent = number(parts[4].toStdString());
    if (!unsent) return std::nullopt;
    record.work.unsent = *unsent;
    if (parts[5] == QLatin1String("closed")) {
        const std::optional<std::int64_t> size = number(parts[6].toStdString());
        // The file clock's epoch may lie after the file's time.
        const std::optional<std::int64_t> modified = signedNumber(parts[7].toStdString());
        if (!size || !modified) return std::nullopt;
        record.closed = ClosedStamp{*size, *modified};
    } else if (parts[5] != QLatin1String("open")) {
        return std::nullopt;
    }
    return record;
}

}  // namespace

QString savedRecordFile(const QString& file) { return file + QStringLiteral(".saved"); }

bool savedRecordFileExists(const QString& file) { return storage_files::exists(savedRecordFile(file)); }

std::optional<SavedRecord> readSavedRecord(const QString& file) {
    QFile in(savedRecordFile(file));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return parseRecord(in.read(kLongest).toStdString());
}

std::string savedCopyText(const std::string& storeId, std::int64_t lastSequence) {
    return storeId + ' ' + std::to_string(lastSequence);
}

// Reverses savedCopyText: "abc 41" gives store abc and sequence 41. A missing id, space or number
// gives none.
std::optional<SavedCopy> readSavedCopy(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::size_t space = text->find(' ');
    if (space == std::string::npos || space == 0) return std::nullopt;
    const std::optional<std::int64_t> sequence = number(std::string_view(*text).substr(space + 1));
    if (!sequence) return std::nullopt;
    return SavedCopy{text->substr(0, space), *sequence};
}

// The error_code overloads turn a missing or inaccessible file into none instead of an exception.
// The time is a raw tick count of the library's file clock, fit for comparing with another such
// stamp but not for display.
std::optional<ClosedStamp> closedStampOf(const QString& file) {
    std::error_code error;
    const std::filesystem::path path(file.toStdU16String());
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return ClosedStamp{static_cast<std::int64_t>(size),
                       static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

std::optional<std::string> storeIdOf(SqliteConnection& db) {
    // Preparing a query on a missing table is an error in SQLite, so a database without its tables
    // yet is recognised here and yields none.
    auto table = db.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name='local_runtime_state'");
    if (!table.step()) return std::nullopt;
    auto row = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
    row.bindText(1, kStoreIdKey);
    if (!row.step()) return std::nullopt;
    return textOrNone(parseJsonTextOrDiscarded(row.text(0)), "store_id");
}

// Creates the id on first use; later calls find it through storeIdOf and return the same one.
std::string ensureStoreId(SqliteConnection& db) {
    if (std::optional<std::string> id = storeIdOf(db)) return *id;
    const std::string id = newId();
    db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?)")
        .bindText(1, kStoreIdKey)
        .bindText(2, WireJson::javascript(Json{{"store_id", id}}))
        .run();
    return id;
}

// None when the row is missing, its value is NULL, or it is not a non-negative whole number.
std::optional<std::int64_t> lastSequenceOf(SqliteConnection& db) {
    auto row = db.prepare("SELECT last_sequence FROM main_metadata WHERE id=1");
    if (!row.step() || row.isNull(0)) return std::nullopt;
    return number(row.text(0));
}

SavedWork savedWorkOf(SqliteConnection& db) { return SavedWork{lastSequenceOf(db), unsentStepsOf(db)}; }

// ---- SavedWorkRecord ----

SavedWorkRecord::SavedWorkRecord(const QString& file, std::string storeId)
    : database_(file), file_(savedRecordFile(file)) {
    record_.storeId = std::move(storeId);
}

void SavedWorkRecord::opened(const SavedWork& work) {
    record_.work = work;
    // Dropping the old stamp and syncing at once means that a session that ends without closed()
    // leaves a record that says open.
    record_.closed.reset();
    write(true);
}

void SavedWorkRecord::note(const SavedWork& work) {
    // An unchanged state is skipped only if the last write succeeded; after a failure the same
    // state is written again.
    if (written_ && work == record_.work) return;
    // Only the step from no unsent work to some is synced: going from 0 to 1 waits for the disk,
    // going from 1 to 2 does not, which keeps frequent notes cheap.
    const bool firstUnsent = record_.work.unsent == 0 && work.unsent > 0;
    record_.work = work;
    write(firstUnsent);
}

// The stamp is taken from the file as it is now, so call this after the database's last write. If
// the file cannot be examined, the record on disk stays open.
void SavedWorkRecord::closed() {
    const std::optional<ClosedStamp> stamp = closedStampOf(database_);
    if (!stamp) return;
    record_.closed = stamp;
    write(true);
}

void SavedWorkRecord::write(bool sync) {
    try {
        storage_files::replaceWhole(file_, recordText(record_), sync);
        written_ = true;
    } catch (const std::exception& failure) {
        // record_ already holds the new state although the file does not; this flag makes the next
        // note write it.
        written_ = false;
        logFailure("saved_work_record", failure);
    }
}

// ---- SavedWorkCopy ----

void SavedWorkCopy::note(std::int64_t lastSequence) {
    // -1 stands for nothing wanted yet; real sequences are not negative.
    if (lastSequence == wanted_.value_or(-1)) return;
    wanted_ = lastSequence;
    // While a write is running, storing the wanted value is enough: the loop in writeLatest picks
    // it up. The task runs on by itself after its handle is dropped here.
    if (!writing_) writeLatest();
}

QCoro::Task<void> SavedWorkCopy::writeLatest() {
    // The object may be destroyed while the coroutine waits, so self is tested after each
    // resumption before any member is touched.
    QPointer<SavedWorkCopy> self(this);
    writing_ = true;
    // Skips values overtaken in the meantime: if 6, 7 and 8 are noted while 5 is being written,
    // the next write is 8.
    while (wanted_ != written_) {
        const std::int64_t sequence = *wanted_;
        try {
            QCoro::Task<void> writing = keys_.writeSaved(file_, savedCopyText(storeId_, sequence));
            co_await std::move(writing);
            if (!self) co_return;
            written_ = sequence;
        } catch (...) {
            if (!self) co_return;
            // A locked or failing keyring: the record beside the store still holds it.
            logFailure("saved_work_copy", std::current_exception());
            // Leaving the loop avoids retrying a failing keyring without end; written_ stays
            // behind, and the next different sequence starts a new attempt.
            break;
        }
    }
    // Cleared before the signal, so a slot that calls note can start a new write. The signal is
    // sent after a failure too, which lets settle finish either way.
    writing_ = false;
    emit idle();
}

// Returns at once when no write is running; otherwise it waits until the loop has caught up or
// given up, not just for the current write.
QCoro::Task<void> SavedWorkCopy::settle() {
    if (writing_) co_await qCoro(this, &SavedWorkCopy::idle);
}

}  // namespace tovera
