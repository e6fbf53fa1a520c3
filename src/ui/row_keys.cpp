/*
 * Hands out row keys from a hash, numbered by an atomic counter shared by all RowKeys objects. An
 * id dropped by keep and asked for again gets a new serial, so its new key differs from the old.
 */
#include "ui/row_keys.h"

#include <QSet>

#include <atomic>

namespace tovera {
namespace {

std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

}  // namespace

RowKey RowKeys::operator[](const QString& id) {
    auto found = keys_.find(id);
    if (found == keys_.end()) found = keys_.insert(id, RowKey{id, nextSerial()});
    return *found;
}

void RowKeys::keep(const QStringList& ids) {
    const QSet<QString> shown(ids.begin(), ids.end());
    keys_.removeIf([&](const auto& entry) { return !shown.contains(entry.key()); });
}

}  // namespace tovera
