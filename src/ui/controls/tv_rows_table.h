#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/controls/tv_table.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"

class QListView;

namespace tovera {

class FittedText;
class IconGlyph;
class StatusChip;
class TapTint;
class TextView;

// One drawn piece of a table cell. A button's key is what a press on it reports.
struct TvCellPart {
    enum class Kind { text, fitted, chip, button, icon };

    Kind kind = Kind::text;
    // The text, the chip's or the button's label, or the icon's glyph name.
    QString text;
    TvTextStyle style{.size = 14};
    // A text's line limit; 0 wraps to as many as it needs.
    int maxLines = 1;
    // A text's own reading direction; none follows the page.
    std::optional<Qt::LayoutDirection> direction;
    // A text's alignment in its room: AlignLeading, AlignTrailing, or with AlignAbsolute.
    Qt::Alignment alignment = Qt::AlignLeading;
    // Takes the room its line leaves.
    bool stretch = false;
    TvTone tone = TvTone::neutral;
    TvButtonStyle button;
    bool enabled = true;
    int iconSize = 14;
    QString key;
    QString toolTip;

    static TvCellPart textOf(const QString& text, const TvTextStyle& style, int maxLines = 1);
    // One line shrunk as a whole to fit, never wrapped or cut (figures).
    static TvCellPart fittedOf(const QString& text, const TvTextStyle& style,
                               std::optional<Qt::LayoutDirection> direction = std::nullopt);
    static TvCellPart chipOf(const QString& label, TvTone tone);
    static TvCellPart buttonOf(const QString& key, const QString& label, const TvButtonStyle& style, bool enabled = true);
    static TvCellPart iconOf(const QString& glyph, int size, TvColor color);
};

// Parts side by side along the writing direction.
struct TvCellLine {
    std::vector<TvCellPart> parts;
    int spacing = 8;
    // Too wide for its slot, its parts go one a line.
    bool wrap = false;
};

// Lines stacked in a column's slot, centred in the row's height.
struct TvRowCell {
    std::vector<TvCellLine> lines;
    int spacing = 2;
    // The cell's element key, for finding its texts.
    QString key;
    // Lines packed towards the end edge, as figures are.
    bool trailing = false;
    // Room left empty at the start of the slot (a level of a tree).
    int inset = 0;
};

struct TvRowData {
    QString key;
    // One per column, in column order; fewer leave the last slots empty.
    std::vector<TvRowCell> cells;
    bool selected = false;
    // A tap anywhere outside its buttons reports the row.
    bool tappable = false;
};

// Rows drawn as rounded cards one under another, as narrow forms show them:
// the cells sit inside the padding, and a gap follows each card.
struct TvRowCards {
    QMargins padding{14, 12, 14, 8};
    int gap = 8;
    qreal radius = 12;
};

// The cards of a list on a phone, as ListItemCard draws them.
inline constexpr TvRowCards kTvListCards{.padding = {16, 12, 16, 12}, .gap = 8, .radius = 10};

// A title over a muted detail, each up to two lines, as TwoLine shows them.
TvRowCell tvTwoLineCell(const QString& title, const QString& detail);

// The cells of the row at a position, made when the row is first drawn or asked for.
using TvRowCells = std::function<std::vector<TvRowCell>(int row)>;

// The rows of a TvRowsTable. Rows read again under the same keys in the same
// order change in place; other keys reset the model.
class TvRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's key.
    static constexpr int kKeyRole = Qt::UserRole + 1;
    static constexpr int kSelectedRole = Qt::UserRole + 2;
    // The keys of the row's enabled buttons; changed alone, the rows keep their sizes.
    static constexpr int kEnabledButtonsRole = Qt::UserRole + 3;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's texts, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    void setRows(std::vector<TvRowData> rows);
    // Rows that hold their key and flags, whose cells `cells` makes for each as
    // it is first needed: a long list prepares only the rows it shows.
    void setRows(std::vector<TvRowData> rows, TvRowCells cells);
    // The buttons under these keys enabled or not, everything else as it is.
    void setButtonsEnabled(const QHash<QString, bool>& enabledByKey);
    const TvRowData& row(int index) const;
    // Whether the row is selected, its cells made or not.
    bool selected(int index) const { return rows_.at(static_cast<std::size_t>(index)).selected; }
    std::optional<int> rowKeyed(const QString& key) const;
    // The part of a row under this key, if any.
    const TvCellPart* part(int row, const QString& key) const;
    // The texts of the row's cell or part under this key, one a line; empty when none has it.
    QString textOf(int row, const QString& key) const;
    // Whether rows have their cells made as each is first needed.
    bool makesRowsAsNeeded() const { return static_cast<bool>(cells_); }

private:
    // The row with its cells made.
    TvRowData& made(std::size_t index) const;

    // Rows whose cells are not made yet hold none; made_ tells which are.
    mutable std::vector<TvRowData> rows_;
    mutable std::vector<bool> made_;
    TvRowCells cells_;
};

// Where a part of a row is drawn.
struct TvPlacedPart {
    QRect rect;
    const TvCellPart* part;
};

// Lays out and draws rows through one hidden widget of each part kind, so a
// row looks as the same texts, chips and buttons look as widgets.
class TvRowsDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    TvRowsDelegate(const TvRowsModel& model, std::vector<TvColumn> columns, int rowHeight, bool uniform,
                   QObject* parent = nullptr);
    ~TvRowsDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The parts of a row drawn in `rect`, mirrored for right to left.
    std::vector<TvPlacedPart> place(const TvRowData& row, const QRect& rect, Qt::LayoutDirection direction) const;
    // The model's row's height at `width` as measured: at least the row height, more where
    // its cells need it; until the row is measured, the measured rows' mean. Kept per row
    // until its rows, the width or the look change.
    int rowHeight(int row, int width, Qt::LayoutDirection direction) const;
    // Measures the row if it is not yet; true when that moved the rows after it.
    bool measureRow(int row, int width, Qt::LayoutDirection direction) const;
    // From now until the heights are forgotten, rows not measured are as high as the mean of those
    // measured; true when that changed their height.
    bool fixEstimate() const;
    // The start edges and widths of the column slots, left to right in logical order: each column its share
    // of the room by its flex, but never less than its parts need.
    std::vector<std::pair<int, int>> columnPlaces(int width) const;
    const std::vector<TvColumn>& columns() const noexcept { return columns_; }
    void setColumns(std::vector<TvColumn> columns);
    // The width rows are measured at: the view's.
    void setWidth(int width) { width_ = width; }
    // Texts are measured and drawn anew (another text size, language or theme).
    void forgetHeights();
    void setCards(std::optional<TvRowCards> cards);
    // The least width each column's header label shows whole at: while the header shows, no column is narrower.
    void setHeaderNeeds(std::vector<int> needs);
    // The tap feedback drawn over one row (-1: none).
    void setTint(int row, const QColor& overlay);
    // Where a row's cells go: the whole row, or inside its card.
    QRect content(const QRect& row) const;

private:
    struct Line {
        std::vector<const TvCellPart*> parts;
        int spacing;
    };

    std::vector<Line> linesOf(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const;
    QSize measure(const TvCellPart& part, int room, Qt::LayoutDirection direction) const;
    // The sizes of a line's parts side by side in `room`, in the line's order.
    std::vector<QSize> partSizes(const Line& line, int room, Qt::LayoutDirection direction) const;
    QWidget* stamp(const TvCellPart& part, QSize size, Qt::LayoutDirection direction) const;
    // The part drawn at `size`, kept under what it shows: rows painted again mostly show parts drawn before.
    const QImage& drawn(const TvCellPart& part, QSize size, Qt::LayoutDirection direction, qreal ratio) const;
    // The lines the text part surely takes in `room`, told from its letters' widths without shaping it:
    // one when it surely fits, its line limit when it is surely as long; none when only shaping tells.
    std::optional<int> quickLines(const TvCellPart& part, int room) const;
    // The height of a cell whose every line is one text of lines told so; none for any other cell.
    std::optional<int> quickHeight(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const;
    int cellHeight(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const;
    // The width a cell's buttons, chips, icons and figures need side by side on each line (the widest
    // of them on a line that may wrap); texts wrap or end cut, and need none.
    int cellNeed(const TvRowCell& cell) const;
    // Each column's widest cell need over the rows, none for rows made as they are needed, not all at hand;
    // and the width its header label shows whole at while the header shows.
    const std::vector<int>& columnNeeds() const;
    int measuredHeight(const TvRowData& row, int width, Qt::LayoutDirection direction) const;
    // The kept heights, made to hold each model row at this width and direction.
    std::vector<int>& rowHeightsAt(int width, Qt::LayoutDirection direction) const;
    void forgetRowHeights(int first, int last) const;
    void forgetRowHeights() const;

    const TvRowsModel& model_;
    std::vector<TvColumn> columns_;
    int rowHeight_;
    bool uniform_;
    int width_ = 400;
    std::optional<TvRowCards> cards_;
    std::vector<int> headerNeeds_;
    int tintedRow_ = -1;
    QColor tint_;
    // Each model row's height at rowHeightsAt_ (-1 when not measured yet), and the sum of those measured.
    mutable std::vector<int> rowHeights_;
    mutable std::pair<int, Qt::LayoutDirection> rowHeightsAt_{-1, Qt::LeftToRight};
    mutable qint64 measuredSum_ = 0;
    mutable int measuredRows_ = 0;
    // Fixed once, so rows scrolled into sight never move those above them (-1: not yet).
    mutable int estimate_ = -1;
    // Kept until the rows, the columns or the look change.
    mutable std::optional<std::vector<int>> needs_;
    std::unique_ptr<QWidget> stamps_;
    TextView* text_;
    FittedText* fitted_;
    StatusChip* chip_;
    TvButton* button_;
    IconGlyph* icon_;
};

// A table of columns with relative widths drawn from a model: a header row,
// then the rows, each at least `rowHeight` high (exactly, with `uniform`). Its
// view is as high as all its rows at the table's width; only the rows in sight
// are measured and drawn, the others taken as high as the mean of those until
// they come into sight. A tappable row shows the tap feedback while hovered or pressed.
// From the keyboard, the arrows move the current row (outlined, and scrolled
// into sight) and Enter or Space taps it; assistive technology reads each row
// as one element named by its texts, selected as the row is.
class TvRowsTable : public QWidget {
    Q_OBJECT
public:
    TvRowsTable(std::vector<TvColumn> columns, int rowHeight = 56, bool uniform = false, QWidget* parent = nullptr);
    ~TvRowsTable() override;

    void setRows(std::vector<TvRowData> rows);
    // Rows whose cells are made as each is first drawn (TvRowsModel::setRows).
    void setRows(std::vector<TvRowData> rows, TvRowCells cells);
    // Only these buttons' enabled states change, so no row is measured again.
    void setButtonsEnabled(const QHash<QString, bool>& enabledByKey);
    // New header labels (a language change); the rows stay.
    void setColumnLabels(const QStringList& labels);
    // Other columns: header and rows follow.
    void setColumns(std::vector<TvColumn> columns);
    // The rows as cards, without the header.
    void setCards(TvRowCards cards);
    // Back to the header and the rows.
    void clearCards();
    bool showsCards() const noexcept { return cards_; }

    const TvRowsModel& model() const noexcept { return *model_; }
    QListView* view() const noexcept { return view_; }
    QWidget* header() const noexcept { return header_; }
    // Where a row, or a part of it, is drawn in the view's viewport.
    std::optional<QRect> rowRect(const QString& rowKey) const;
    std::optional<QRect> partRect(const QString& rowKey, const QString& partKey) const;

signals:
    void rowTapped(const QString& rowKey);
    // An enabled button part was pressed.
    void partPressed(const QString& rowKey, const QString& partKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader();
    // The delegate told the least widths the labels show whole at, which no column goes narrower than.
    void holdHeaderLabels();
    // The labels over the column slots at the table's width.
    void placeHeader();
    int rowsHeight(int width) const;
    void fitHeight();
    // Once the caller is done: never inside a paint or a look-up.
    void fitHeightLater() const;
    // A row whose place is asked for is measured, so the place told is where it is drawn.
    void measureAsked(int row) const;
    // What the window and the scrolling areas holding the table let show, in the view's viewport.
    QRect sight() const;
    // Measures every row reaching into `area` of the viewport; true when any was not measured yet.
    bool measureRows(const QRect& area);
    const TvCellPart* partAt(const QPoint& at, int* row) const;
    // The feedback follows the pressed row, else the hovered one (-1: none).
    void showFeedback(int hovered, int pressed, bool animated);
    void tintChanged();
    void updateRow(int row);
    void showCards(std::optional<TvRowCards> cards);
    // The selection model holds the selected rows, so assistive technology reads them as selected.
    void mirrorSelection();
    // The keyboard's current row scrolled into sight in the page that holds the table.
    void revealCurrent(const QModelIndex& current);

    std::unique_ptr<TvRowsModel> model_;
    TvRowsDelegate* delegate_;
    int rowHeight_;
    bool uniform_;
    QWidget* header_;
    std::vector<TextView*> headerLabels_;
    QListView* view_;
    TapTint* tint_;
    int tintedRow_ = -1;
    int hoveredRow_ = -1;
    int pressedRow_ = -1;
    bool cards_ = false;
    mutable bool fitPending_ = false;
};

}  // namespace tovera
