#pragma once

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "main_runtime/counts/starting_stock.h"

class QListView;

namespace tovera {

class RowSlotDelegate;

// The starting-stock rows to import, one a row. The display role is the row's
// words, read out for assistive technology.
class StartingStockRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "starting-stock-row-<n>", counted from 1.
    static constexpr int kKeyRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const StartingStockInput& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }
    void setRows(std::vector<StartingStockInput> rows);
    std::optional<int> rowKeyed(const QString& key) const;

private:
    std::vector<StartingStockInput> rows_;
};

// A long list of rows that makes widgets only for the rows in view: thousands
// of rows cost what a screenful does. Each row is the widget `makeRow` gives,
// and every row is as high as the tallest made so far. Under an optional
// header, it is as high as its rows up to about the window's height and
// scrolls them past that.
class StartingStockRowsList : public QWidget {
    Q_OBJECT
public:
    using RowMaker = std::function<QWidget*(int row)>;

    StartingStockRowsList(StartingStockRowsModel& model, QWidget* header, RowMaker makeRow, int spacing,
                          QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A resized viewport shows other rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int headerHeight(int width) const;
    int rowsCap() const;
    // The rows' height at `width`, from the first row, until a row in view is made.
    void measure(int width) const;
    // Makes the widgets of the rows now in view and deletes the others.
    void syncRowWidgets();
    void dropRow(int row);
    void dropRowWidgets();
    // The row's widget at its full height; raises every row's height when it needs more.
    void fit(QWidget* widget);

    StartingStockRowsModel& model_;
    QWidget* header_;
    RowMaker makeRow_;
    int spacing_;
    RowSlotDelegate* delegate_;
    QListView* view_;
    std::set<int> made_;
};

}  // namespace tovera
