#pragma once

#include <QListView>
#include <QStringList>
#include <QTest>

#include <optional>

#include "ui/controls/tv_rows_table.h"

namespace tovera::test {

// Where the first row holding a part keyed `key` draws it; none when no row has it.
inline std::optional<QRect> partRectIn(const TvRowsTable& table, const QString& key) {
    for (int row = 0; row < table.model().rowCount(); ++row) {
        if (table.model().part(row, key) != nullptr) return table.partRect(table.model().row(row).key, key);
    }
    return std::nullopt;
}

// The texts the tables under `root` draw in their rows, row by row, part by part.
inline QStringList drawnTexts(const QWidget& root) {
    QStringList texts;
    for (const TvRowsTable* table : root.findChildren<TvRowsTable*>()) {
        for (int row = 0; row < table->model().rowCount(); ++row) {
            for (const TvRowCell& cell : table->model().row(row).cells)
                for (const TvCellLine& line : cell.lines)
                    for (const TvCellPart& part : line.parts)
                        if (part.kind != TvCellPart::Kind::icon) texts << part.text;
        }
    }
    return texts;
}

// Clicks the part keyed `key` where the table draws it, as a person does; false when no row has it.
inline bool clickPart(TvRowsTable& table, const QString& key) {
    const std::optional<QRect> rect = partRectIn(table, key);
    if (!rect || rect->isEmpty()) return false;
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, rect->center());
    return true;
}

// The table shown under `root` that draws the row keyed `key`; none when no shown table does.
inline TvRowsTable* tableDrawingRow(const QWidget& root, const QString& key) {
    if (key.isEmpty()) return nullptr;
    for (TvRowsTable* table : root.findChildren<TvRowsTable*>()) {
        if (table->isVisibleTo(&root) && table->model().rowKeyed(key)) return table;
    }
    return nullptr;
}

// The texts the row keyed `key` draws, part by part, in the first shown table that has it; empty without one.
inline QStringList drawnRowTexts(const QWidget& root, const QString& key) {
    QStringList texts;
    const TvRowsTable* table = tableDrawingRow(root, key);
    if (table == nullptr) return texts;
    for (const TvRowCell& cell : table->model().row(*table->model().rowKeyed(key)).cells)
        for (const TvCellLine& line : cell.lines)
            for (const TvCellPart& part : line.parts)
                if (part.kind != TvCellPart::Kind::icon) texts << part.text;
    return texts;
}

// The first part of this kind in the row keyed `key`; none without one.
inline const TvCellPart* drawnPartIn(const TvRowsTable& table, const QString& key, TvCellPart::Kind kind) {
    const std::optional<int> row = table.model().rowKeyed(key);
    if (!row) return nullptr;
    for (const TvRowCell& cell : table.model().row(*row).cells)
        for (const TvCellLine& line : cell.lines)
            for (const TvCellPart& part : line.parts)
                if (part.kind == kind) return &part;
    return nullptr;
}

// Clicks the row keyed `key` by its start edge, away from its parts, as a person taps a row; false without the row.
inline bool clickRow(TvRowsTable& table, const QString& key) {
    const std::optional<QRect> rect = table.rowRect(key);
    if (!rect) return false;
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, QPoint(rect->left() + 4, rect->center().y()));
    return true;
}

}  // namespace tovera::test
