#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "ui/controls/tv_rows_table.h"

namespace tovera {

// What a row shows as a card on narrow layouts; an empty note is none.
struct ReportCard {
    QString title;
    QString detail;
    QString figure;
    QString note;
};

// A table cell: 15 px (weight 600 when `strong`), at most two lines; left to
// right when `ltr` (numbers and money), else in the page's direction.
TvRowCell cell(const QString& text, bool ltr = false, bool strong = false);
// A product's cell: its name in 15 px weight 600 over a muted 13 px detail, two lines each.
TvRowCell titleCell(const QString& title, const QString& detail);

// The rows of a report table: how many there are, the cells of row i (one
// per column, asked only for the rows shown wide) and its card (narrow).
struct ReportRows {
    int count = 0;
    std::function<std::vector<TvRowCell>(int)> cells;
    std::function<ReportCard(int)> card;
};

// A report's rows: a kept TvRowsTable from 720 px wide, a column of cards
// below; at most `rowLimit` rows, keyed "report-row-<i>", tappable when
// `onTap` is given (a button in a row does what the row does). Without rows,
// "Nothing in this period.".
class ReportTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    ReportTable(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap = {},
                QWidget* parent = nullptr);

    // Shows these rows (new data, a filter, a language change); a wide table keeps its view.
    void setRows(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap = {});

    bool wide() const noexcept { return wide_; }
    // The data table while wide with rows, else null.
    TvRowsTable* table() const noexcept { return content_ != nullptr && content_ == table_ ? table_ : nullptr; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fillTable(int shown);
    void tapped(const QString& rowKey);
    QWidget* emptyText() const;
    QWidget* cards(int shown) const;

    std::vector<TvColumn> columns_;
    ReportRows rows_;
    int rowLimit_;
    std::function<void(int)> onTap_;
    bool wide_;
    bool waiting_ = false;
    QWidget* content_ = nullptr;
    TvRowsTable* table_ = nullptr;
    // The columns the kept table shows.
    std::vector<TvColumn> tableColumns_;
};

}  // namespace tovera
