#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tovera {

class TapFeedback;
class TextView;

// The room a table's body row leaves above and below its cells.
inline constexpr int kTvCellMargin = 4;

struct TvColumn {
    QString label;
    // Relative width, positive.
    int flex = 1;
    // End-aligned.
    bool numeric = false;
};

struct TvTableRow {
    // The row's key; empty for none.
    QString key;
    // One per column, in column order; fewer leave the last slots empty.
    std::vector<QWidget*> cells;
    bool selected = false;
    // None: the row is not a tap target.
    std::function<void()> onTap;
};

// One body row of a TvTable.
class TvTableRowView : public QWidget {
    Q_OBJECT
public:
    TvTableRowView(const std::vector<TvColumn>& columns, TvTableRow row, int rowHeight, QWidget* parent = nullptr);

    bool selected() const noexcept { return selected_; }
    void setSelected(bool selected);
    bool tappable() const;
    // A tappable or selected row is one element for assistive technology.
    bool grouped() const { return selected_ || tappable(); }
    void tap();
    // The texts of the cells, in column order.
    QString spokenText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QWidget*> cells_;
    std::function<void()> onTap_;
    TapFeedback* feedback_;
    bool selected_;
};

// A table of columns with relative widths: a header row, then the body rows
// in order, each at least `rowHeight` high and as high as its tallest cell
// needs with kTvCellMargin above and below it.
class TvTable : public QWidget {
    Q_OBJECT
public:
    TvTable(std::vector<TvColumn> columns, std::vector<TvTableRow> rows, int rowHeight = 56,
            QWidget* parent = nullptr);

    // New header labels (a language change); the rows stay.
    void setColumnLabels(const QStringList& labels);
    // Replaces the body rows; the previous rows and their cells are deleted.
    // Each column is never narrower than its cells need: a figure of an
    // end-aligned column on one line, any other cell its least width, and
    // the width its header label shows whole at.
    void setRows(std::vector<TvTableRow> rows);

    QWidget* header() const noexcept { return header_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    TvTableRowView* rowAt(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

private:
    // The header's and every row's slots held at the width their column's widest cell or header label needs.
    void holdColumnWidths();

    std::vector<TvColumn> columns_;
    int rowHeight_;
    QVBoxLayout* layout_;
    QWidget* header_;
    std::vector<TextView*> headerLabels_;
    std::vector<TvTableRowView*> rows_;
};

}  // namespace tovera
