#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

#include "main_runtime/storage/main_database_cipher.h"

namespace tovera {

// The files beside a Main store file that belong to it, by what is added to its
// name: its journals, the record of what was saved in it and the marker of its refusal.
const QStringList& storeCompanionSuffixes();

// Where stores are set aside beside `file`: unreadable ones, and those of an earlier session.
QString unreadableFolder(const QString& file);
QString releasedFolder(const QString& file);

// Moves the store file with each of its companions that exists to `copy`, which takes the same suffixes.
void moveStoreFiles(const QString& file, const QString& copy);
// Sets the store `file` aside as `copy`: its secure-store entries (the key and the
// copy of its record) are copied first, so a failing secure store leaves every
// file in place, then the files move, then the entries of `file` are forgotten.
QCoro::Task<void> moveStoreAside(QString file, QString copy, MainDatabaseKeys keys);

// The highest last local sequence that any store set aside beside `file`
// recorded, in its record or its secure-store copy; none when no kept store
// recorded one. A new store starts after it, so no sequence is handed out twice.
QCoro::Task<std::optional<std::int64_t>> keptStoresSequence(QString file, MainDatabaseKeys keys);

}  // namespace tovera
