#pragma once

#include <QAbstractItemDelegate>

#include <optional>
#include <string>

#include "ui/kept_rows_model.h"

namespace tovera {

// A line of a count: its title, what is typed for it and the edit state of its entry.
struct CountLineRow {
    std::string lineId;
    QString title;
    QString quantity;
    // None for a count without prices.
    std::optional<QString> price;
    // The edit state of the line's entry, none without one.
    std::optional<std::string> state;

    friend bool operator==(const CountLineRow&, const CountLineRow&) = default;
};

struct SameCountLine {
    bool operator()(const CountLineRow& a, const CountLineRow& b) const { return a.lineId == b.lineId; }
};

// The lines of a count, one a row; thousands of lines cost one model.
class CountLinesModel : public KeptRowsModel<CountLineRow, SameCountLine> {
    Q_OBJECT
public:
    // "count-line-<line id>".
    static constexpr int kKeyRole = Qt::UserRole + 1;
    using Row = CountLineRow;

    using KeptRowsModel::KeptRowsModel;

    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    std::optional<int> rowOf(const std::string& lineId) const;
    // The typed texts of one line, as its fields change.
    void setTyped(const std::string& lineId, const QString& quantity, const std::optional<QString>& price);
};

// Paints a line's row: its title, then the typed quantity (and price), the
// chosen line on the soft accent, an uncertain entry marked at the start edge.
class CountLineDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    static int rowHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tovera
