#pragma once

#include <QAbstractItemView>
#include <QStringList>
#include <QTest>

#include <optional>

namespace tovera::test {

// The keys of the rows of `view`, read from `role`, in row order.
inline QStringList rowKeysOf(const QAbstractItemView& view, int role) {
    QStringList keys;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; model && row < model->rowCount(); ++row) keys << model->index(row, 0).data(role).toString();
    return keys;
}

// The row of `view` whose `role` holds `key`; none when no row has it.
inline std::optional<QModelIndex> rowKeyed(const QAbstractItemView& view, int role, const QString& key) {
    const QAbstractItemModel* model = view.model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(role).toString() == key) return index;
    }
    return std::nullopt;
}

// Clicks the middle of the row keyed `key` as a user does, scrolled into view
// first; false when no row has the key or the view is not shown.
inline bool clickRow(QAbstractItemView& view, int role, const QString& key) {
    const std::optional<QModelIndex> index = rowKeyed(view, role, key);
    if (!index || !view.isVisible()) return false;
    view.scrollTo(*index);
    const QRect rect = view.visualRect(*index);
    if (!view.viewport()->rect().contains(rect.center())) return false;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

}  // namespace tovera::test
