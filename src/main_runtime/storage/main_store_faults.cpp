/*
 * Sorts SQLite failures into kinds, keeps a damage marker beside the database file, and counts
 * outbox steps that have no final answer. requireIntactStore relies on unreadableStore to tell
 * damage from other failures, such as a busy database, which it passes on unchanged. The marker is
 * a small text file: writeDamagedMarker stores a name from kDamageNames and readDamagedMarker maps
 * it back.
 */
#include "main_runtime/storage/main_store_faults.h"

#include <QFile>

#include <sqlite3.h>

#include <array>
#include <string_view>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"

namespace tovera {
namespace {

struct DamageName {
    StoreDamage damage;
    std::string_view name;
};
// These names are the text kept in marker files; a marker whose name is not listed here reads back
// as unreadable.
constexpr std::array<DamageName, 4> kDamageNames{{{StoreDamage::unreadable, "unreadable"},
                                                  {StoreDamage::stepsLost, "steps-lost"},
                                                  {StoreDamage::recordMissing, "record-missing"},
                                                  {StoreDamage::gone, "gone"}}};

std::string_view nameOf(StoreDamage damage) {
    for (const DamageName& entry : kDamageNames) {
        if (entry.damage == damage) return entry.name;
    }
    return "unreadable";
}

}  // namespace

// SQLite keeps the primary code in the low byte of an extended one, so the mask catches every
// variant of SQLITE_FULL.
bool diskFull(const SqliteError& failure) {
    return (failure.code() & 0xff) == SQLITE_FULL || failure.code() == SQLITE_IOERR_SHMSIZE;
}

bool syncFailed(const SqliteError& failure) {
    return failure.code() == SQLITE_IOERR_FSYNC || failure.code() == SQLITE_IOERR_DIR_FSYNC;
}

// I/O errors are matched by their full extended code: the primary SQLITE_IOERR would also take in
// failed writes, syncs and locks.
bool unreadableStore(const SqliteError& failure) {
    const int primary = failure.code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || failure.code() == SQLITE_IOERR_SHORT_READ ||
           failure.code() == SQLITE_IOERR_READ || failure.code() == SQLITE_IOERR_CORRUPTFS;
}

QString damagedMarkerFile(const QString& file) { return file + QStringLiteral(".damaged"); }

std::optional<StoreDamage> readDamagedMarker(const QString& file) {
    QFile in(damagedMarkerFile(file));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = in.read(64).trimmed();
    for (const DamageName& entry : kDamageNames) {
        if (text == QByteArray(entry.name.data(), static_cast<qsizetype>(entry.name.size()))) return entry.damage;
    }
    // A marker of an older build named no damage: it was left for a store that failed its check.
    return StoreDamage::unreadable;
}

void writeDamagedMarker(const QString& file, StoreDamage damage) {
    storage_files::replaceWhole(damagedMarkerFile(file), std::string(nameOf(damage)), false);
}

std::int64_t unsentStepsOf(SqliteConnection& db) {
    // cloud_state follows the stored receipt; the first term lets the count read
    // the unapplied envelopes' index instead of the whole outbox.
    auto row = db.prepare("SELECT count(*) FROM local_outbox WHERE cloud_state<>'APPLIED' AND cloud_state='PENDING'");
    row.step();
    return row.int64(0);
}

std::int64_t unsentSalesOf(SqliteConnection& db) {
    // json_valid is tested first because json_extract raises an error on malformed JSON. Without
    // an ELSE the CASE gives NULL, so such an envelope is not counted.
    auto count = db.prepare(
        "SELECT count(*) FROM local_outbox WHERE cloud_state<>'APPLIED' AND cloud_state='PENDING' AND CASE WHEN json_valid(CAST(envelope AS TEXT)) "
        "THEN json_extract(CAST(envelope AS TEXT),'$.operation_type') END='ORDER_CLOSURE'");
    count.step();
    return count.int64(0);
}

void requireIntactStore(SqliteConnection& db) {
    try {
        auto check = db.prepare("PRAGMA quick_check");
        // An intact store gives one row, "ok"; findings come as other text, so the last step also
        // makes sure that no second row follows.
        const bool ok = check.step() && check.text(0) == "ok" && !check.step();
        if (!ok) throw MainStoreDamaged();
    } catch (const SqliteError& failure) {
        if (unreadableStore(failure)) throw MainStoreDamaged();
        throw;
    }
}

}  // namespace tovera
