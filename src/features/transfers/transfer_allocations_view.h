#pragma once

#include <QAbstractItemDelegate>
#include <QListView>

#include <map>
#include <vector>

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
    // The height of a row at a width, measured once until the rows or the look change.
    int rowHeight(int row, int width) const;

private:
    // The rows' heights and their sum at one width.
    struct Measured {
        std::vector<int> rows;
        int total = 0;
    };
    const Measured& measuredAt(int width) const;

    TransferAllocationsModel& model_;
    TransferAllocationDelegate* delegate_;
    // By width: the layouts ask at several widths, and the view lays out every row on each resize.
    mutable std::map<int, Measured> measured_;
};

}  // namespace tovera
