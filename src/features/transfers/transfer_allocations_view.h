#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QListView>

#include <optional>
#include <vector>

namespace tovera {

// What was set aside at the source for the open transfer, one allocation a
// row: its quantity, expiry and cost, then what was received, released and
// remains. The same words read again change nothing.
class TransferAllocationsModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString setAside;
        QString progress;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    const Row& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> rows_;
};

// Paints an allocation under the heading "Set aside at source", its lines
// wrapped to the row's width.
class TransferAllocationDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    int heightAt(const TransferAllocationsModel::Row& row, int width) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The allocations of the open transfer, as high as their rows up to about the
// window's height, scrolled past that.
class TransferAllocationsView : public QListView {
    Q_OBJECT
public:
    explicit TransferAllocationsView(TransferAllocationsModel& model, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    TransferAllocationsModel& model_;
    TransferAllocationDelegate* delegate_;
    // The rows' whole height at a width, until the rows or the look change.
    mutable std::optional<std::pair<int, int>> measured_;
};

}  // namespace tovera
