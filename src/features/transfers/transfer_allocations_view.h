#pragma once

#include <QAbstractItemDelegate>
#include <QListView>

#include <optional>

#include "ui/kept_rows_model.h"

namespace tovera {

// An allocation of the open transfer: its quantity, expiry and cost, then what
// was received, released and remains.
struct TransferAllocationRow {
    QString setAside;
    QString progress;

    friend bool operator==(const TransferAllocationRow&, const TransferAllocationRow&) = default;
};

// Allocations are rows by their place: the same count changes only the rows whose words changed.
struct SameAllocationPlace {
    bool operator()(const TransferAllocationRow&, const TransferAllocationRow&) const { return true; }
};

// What was set aside at the source for the open transfer, one allocation a row.
class TransferAllocationsModel : public KeptRowsModel<TransferAllocationRow, SameAllocationPlace> {
    Q_OBJECT
public:
    using Row = TransferAllocationRow;

    using KeptRowsModel::KeptRowsModel;

    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;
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
