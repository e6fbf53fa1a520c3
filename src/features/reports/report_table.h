#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "ui/controls/tv_table.h"

class QVBoxLayout;

namespace tovera {

// What a row shows as a card on narrow layouts; an empty note is none.
struct ReportCard {
    QString title;
    QString detail;
    QString figure;
    QString note;
};

// The rows of a report table: how many there are, the cells of row i (one
// per column, made only for the rows shown wide) and its card (narrow).
struct ReportRows {
    int count = 0;
    std::function<std::vector<QWidget*>(int)> cells;
    std::function<ReportCard(int)> card;
};

// A report's rows: a TvTable from 720 px wide, a column of cards below; at
// most `rowLimit` rows, keyed "report-row-<i>", tappable when `onTap` is
// given. Without rows, "Nothing in this period.".
class ReportTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    ReportTable(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap = {},
                QWidget* parent = nullptr);

    // Builds the shown rows again (new data, a filter, a language change).
    void setRows(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap = {});

    bool wide() const noexcept { return wide_; }
    // The data table while wide, else null.
    TvTable* table() const noexcept { return table_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* emptyText() const;
    QWidget* cards(int shown) const;

    std::vector<TvColumn> columns_;
    ReportRows rows_;
    int rowLimit_;
    std::function<void(int)> onTap_;
    bool wide_;
    bool waiting_ = false;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    TvTable* table_ = nullptr;
};

}  // namespace tovera
