#pragma once

#include <QString>
#include <QStringList>

#include <QHash>

#include <cstdint>

namespace tovera {

// The identity of one row view, kept while the row stays in its list.
struct RowKey {
    QString label;          // the row's identifier
    std::uint64_t serial;   // unique for the life of the process

    friend bool operator==(const RowKey&, const RowKey&) = default;
};

// One stable key per row identifier, so that a rebuilt or
// reordered list keeps its row views and can scroll to a row and focus it.
class RowKeys {
public:
    // The id's key; made on first use and kept until `keep` drops it.
    RowKey operator[](const QString& id);
    // Forgets the keys of every row not among `ids`.
    void keep(const QStringList& ids);

    qsizetype size() const noexcept { return keys_.size(); }

private:
    QHash<QString, RowKey> keys_;
};

}  // namespace tovera
