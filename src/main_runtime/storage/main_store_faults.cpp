#include "main_runtime/storage/main_store_faults.h"

#include <sqlite3.h>

#include <charconv>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"

namespace tovera {
namespace {

// Wide enough for two 19-digit numbers, so every rewrite covers the one before.
constexpr int kRecordWidth = 48;

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) return std::nullopt;
    return value;
}

bool unreadablePage(const SqliteError& failure) {
    const int primary = failure.code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

bool diskFull(const SqliteError& failure) { return (failure.code() & 0xff) == SQLITE_FULL; }

QString savedWorkFile(const QString& file) { return file + QStringLiteral(".saved"); }

QString damagedMarkerFile(const QString& file) { return file + QStringLiteral(".damaged"); }

std::optional<SavedWork> readSavedWork(const QString& file) {
    QFile in(savedWorkFile(file));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::string text = in.read(kRecordWidth + 1).trimmed().toStdString();
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::optional<std::int64_t> sequence = number(std::string_view(text).substr(0, space));
    const std::optional<std::int64_t> unsent = number(std::string_view(text).substr(space + 1));
    if (!sequence || !unsent) return std::nullopt;
    return SavedWork{*sequence, *unsent};
}

std::optional<std::int64_t> lastSequenceOf(SqliteConnection& db) {
    auto row = db.prepare("SELECT last_sequence FROM main_metadata WHERE id=1");
    if (!row.step() || row.isNull(0)) return std::nullopt;
    return number(row.text(0));
}

std::optional<SavedWork> savedWorkOf(SqliteConnection& db) {
    const std::optional<std::int64_t> sequence = lastSequenceOf(db);
    if (!sequence) return std::nullopt;
    return SavedWork{*sequence, unsentStepsOf(db)};
}

std::int64_t unsentStepsOf(SqliteConnection& db) {
    // cloud_state follows the stored receipt; the first term lets the count read
    // the unapplied envelopes' index instead of the whole outbox.
    auto row = db.prepare("SELECT count(*) FROM local_outbox WHERE cloud_state<>'APPLIED' AND cloud_state='PENDING'");
    row.step();
    return row.int64(0);
}

std::int64_t unsentSalesOf(SqliteConnection& db) {
    auto count = db.prepare(
        "SELECT count(*) FROM local_outbox WHERE cloud_state<>'APPLIED' AND cloud_state='PENDING' AND CASE WHEN json_valid(CAST(envelope AS TEXT)) "
        "THEN json_extract(CAST(envelope AS TEXT),'$.operation_type') END='ORDER_CLOSURE'");
    count.step();
    return count.int64(0);
}

void requireSavedWork(const std::optional<SavedWork>& record, std::optional<std::int64_t> held) {
    const std::int64_t found = held.value_or(0);
    if (record && record->lastSequence > found) throw MainStoreDamaged(record->lastSequence - found);
}

void requireStoreNotGone(const std::optional<SavedWork>& record) {
    if (record && record->lastSequence > 0) throw MainStoreDamaged(record->lastSequence, true);
}

void requireIntactStore(SqliteConnection& db) {
    try {
        auto check = db.prepare("PRAGMA quick_check");
        const bool ok = check.step() && check.text(0) == "ok" && !check.step();
        if (!ok) throw MainStoreDamaged();
    } catch (const SqliteError& failure) {
        if (unreadablePage(failure)) throw MainStoreDamaged();
        throw;
    }
}

void SavedWorkRecord::note(const std::optional<SavedWork>& work) {
    if (!work || work == written_) return;
    try {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadWrite)) {
            throw StateError("Cannot open " + file_.fileName().toStdString());
        }
        QByteArray line = QByteArray::number(static_cast<qlonglong>(work->lastSequence)) + ' ' +
                          QByteArray::number(static_cast<qlonglong>(work->unsent));
        line = line.leftJustified(kRecordWidth - 1, ' ') + '\n';
        if (!file_.seek(0) || file_.write(line) != line.size() || !file_.flush()) {
            throw StateError("Cannot write " + file_.fileName().toStdString());
        }
        written_ = work;
    } catch (const std::exception& failure) {
        logFailure("saved_work_record", failure);
    }
}

}  // namespace tovera
