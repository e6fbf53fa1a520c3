#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

namespace tovera {

// The lines of a count, one a row: the line's title, what is typed for it and
// the edit state of its entry. Rows read again in the same order change only
// the rows whose words changed; thousands of lines cost one model.
class CountLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "count-line-<line id>".
    static constexpr int kKeyRole = Qt::UserRole + 1;

    struct Row {
        std::string lineId;
        QString title;
        QString quantity;
        // None for a count without prices.
        std::optional<QString> price;
        // The edit state of the line's entry, none without one.
        std::optional<std::string> state;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    const Row& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }
    std::optional<int> rowOf(const std::string& lineId) const;
    void setRows(std::vector<Row> rows);
    // The typed texts of one line, as its fields change.
    void setTyped(const std::string& lineId, const QString& quantity, const std::optional<QString>& price);

private:
    void replace(int n, Row row);

    std::vector<Row> rows_;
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
