/*
 * Moves a store file and its companions to a set-aside copy, and reads the kept copies back for
 * the highest sequence they recorded. Both the move and its companions' names rest on one suffix
 * list. The search expects each copy in its own subfolder of the unreadable or released folder,
 * under the store's original file name.
 */
#include "main_runtime/storage/store_set_aside.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/saved_work_record.h"
#include "main_runtime/storage/storage_files.h"
#include "protocol/core/failure_log.h"

namespace tovera {

const QStringList& storeCompanionSuffixes() {
    // The record and marker suffixes come from the functions that name those files, so the names
    // cannot drift apart. The `.next` entry matches the temporary name replaceWhole uses.
    static const QStringList suffixes = {
        QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm"), savedRecordFile(QString()),
        savedRecordFile(QString()) + QStringLiteral(".next"), damagedMarkerFile(QString())};
    return suffixes;
}

QString unreadableFolder(const QString& file) {
    return QFileInfo(file).absolutePath() + QStringLiteral("/unreadable");
}

QString releasedFolder(const QString& file) { return QFileInfo(file).absolutePath() + QStringLiteral("/released"); }

// The folder of `copy` must exist already. If a move throws, the files moved before it stay at
// `copy`; a repeated call with the same paths skips them and moves the rest.
void moveStoreFiles(const QString& file, const QString& copy) {
    if (storage_files::exists(file)) storage_files::moveTo(file, copy);
    for (const QString& suffix : storeCompanionSuffixes()) {
        if (storage_files::exists(file + suffix)) storage_files::moveTo(file + suffix, copy + suffix);
    }
}

// The parameters are taken by value because the coroutine still uses them after it suspends.
QCoro::Task<void> moveStoreAside(QString file, QString copy, MainDatabaseKeys keys) {
    QCoro::Task<void> copying = keys.copy(file, copy);
    co_await std::move(copying);
    moveStoreFiles(file, copy);
    // Reached only when every move succeeded, so a store left in place keeps its entries.
    QCoro::Task<void> forgetting = keys.forget(file);
    co_await std::move(forgetting);
}

QCoro::Task<std::optional<std::int64_t>> keptStoresSequence(QString file, MainDatabaseKeys keys) {
    const QString name = QFileInfo(file).fileName();
    std::optional<std::int64_t> highest;
    const auto consider = [&highest](const std::optional<std::int64_t>& sequence) {
        // An absent sequence changes nothing: 7, none, then 5 gives 7, and `highest` stays empty
        // if none is found.
        if (sequence) highest = std::max(highest.value_or(0), *sequence);
    };
    for (const QString& parent : {unreadableFolder(file), releasedFolder(file)}) {
        const QDir folder(parent);
        if (!folder.exists()) continue;
        for (const QString& stamp : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            // For example, `main.db` set aside under stamp S is looked for at
            // `released/S/main.db`.
            const QString copy = folder.filePath(stamp) + QLatin1Char('/') + name;
            if (const std::optional<SavedRecord> record = readSavedRecord(copy)) consider(record->work.lastSequence);
            try {
                QCoro::Task<std::optional<std::string>> reading = keys.readSaved(copy);
                if (const std::optional<SavedCopy> saved = readSavedCopy(co_await std::move(reading))) {
                    consider(saved->lastSequence);
                }
            } catch (...) {
                // The file's record still counts; a locked keyring is said where the key is read.
                logFailure("kept_stores_sequence", std::current_exception());
            }
        }
    }
    co_return highest;
}

}  // namespace tovera
