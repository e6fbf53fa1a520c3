/*
 * Shows rows of cells in a list view that is as tall as its rows and leaves scrolling to the page
 * around it. The model keeps the rows and can have their cells made on first use; the delegate
 * works out columns, heights and places, and draws through a few reused widgets; the table joins
 * them with a header, feedback and taps. Rows of differing heights start from an estimate and are
 * measured as they come into sight, after which the view is laid out again and the table's height
 * refitted. Measured sizes and drawn pictures sit in one store shared by the tables. Painting and
 * hit testing use the same placing, so a part is hit where it is drawn.
 */
#include "ui/controls/tv_rows_table.h"

#include <QCache>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <bit>
#include <cmath>
#include <cstdint>

#include "ui/controls/fitted_text.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int kCellSpacing = 16;
constexpr int kHeaderMinimum = 40;
constexpr int kSelectionMark = 3;
constexpr int kFocusRing = 2;
// A limit on entries in the shared heights and needs; a table of them that has passed it is
// emptied whole before the next entry goes in.
constexpr qsizetype kHeightsKept = 20000;
// Kilobytes of drawn parts kept, for every table together: the rows of a few screens.
constexpr qsizetype kImagesKeptKb = 24 * 1024;

// Cell heights and drawn parts by signature, shared by every table: a page
// that builds its table anew on each redraw finds its cells measured and
// drawn already. A change of look empties both, whether or not a table is
// alive to hear it.
struct SharedCells {
    QHash<QString, int> heights;
    // The cache owns its images and drops those least recently used once their summed cost passes
    // the limit.
    QCache<QString, QImage> images{kImagesKeptKb};
    // By text size and number of lines: their height.
    QHash<std::pair<quint64, int>, int> lineHeights;
    // By text size and weight: the advance of each character met.
    QHash<std::pair<quint64, int>, QHash<char16_t, qreal>> advances;
    // By drawing signature: the width a part needs to show whole.
    QHash<QString, int> needs;

    void forget() {
        heights.clear();
        images.clear();
        lineHeights.clear();
        advances.clear();
        needs.clear();
    }
};

SharedCells& sharedCells() {
    static SharedCells cells;
    // Made once, on the first use of the store. It is not tied to a table, so it goes on working
    // after the tables that used the store are gone.
    [[maybe_unused]] static const QMetaObject::Connection forgetting =
        QObject::connect(&ToveraLook::instance(), &ToveraLook::changed, [] { cells.forget(); });
    return cells;
}

// An icon's text is the name of its glyph, so it is kept out of what is read aloud or copied as
// text.
QString partText(const TvCellPart& part) {
    return part.kind == TvCellPart::Kind::icon ? QString() : part.text;
}

// A number in a measuring signature, as its bits, without formatting it.
void appendNumber(QString& signature, std::uint64_t bits) {
    // Four UTF-16 units, highest first, whatever the value: 5 becomes 0, 0, 0, 5 and -1 becomes
    // four times 0xffff. The fixed length means neighbouring numbers cannot run into each other.
    for (int shift = 48; shift >= 0; shift -= 16) signature += QChar(static_cast<char16_t>((bits >> shift) & 0xffff));
}

void appendNumber(QString& signature, int number) { appendNumber(signature, static_cast<std::uint64_t>(number)); }

// The bits of the number take part, so two sizes share a signature only when they are exactly the
// same value.
void appendNumber(QString& signature, qreal number) { appendNumber(signature, std::bit_cast<std::uint64_t>(number)); }

void appendColour(QString& signature, const QColor& colour) { appendNumber(signature, static_cast<std::uint64_t>(colour.rgba64())); }

// Everything a part's drawing reads, with its colours as the palette in force resolves them; the fonts
// follow the look, on whose change the drawn parts are forgotten.
QString drawnSignature(const TvCellPart& part, QSize size, Qt::LayoutDirection direction, qreal ratio) {
    // The part's key and tool tip are left out because they do not change the picture: buttons of
    // many rows with the same label and style share one image.
    QString signature;
    signature.reserve(64 + part.text.size());
    const ToveraColors& colours = ToveraColors::of();
    const TvButtonStyle& button = part.button;
    const TvButtonStates states{.disabled = !part.enabled};
    for (const int number : {static_cast<int>(part.kind), size.width(), size.height(), static_cast<int>(direction),
                             part.maxLines, part.direction ? static_cast<int>(*part.direction) : -1,
                             static_cast<int>(part.alignment), static_cast<int>(part.style.weight), static_cast<int>(part.tone),
                             part.iconSize, static_cast<int>(part.enabled), static_cast<int>(button.kind),
                             static_cast<int>(button.transparent), static_cast<int>(button.bordered), button.minimumWidth,
                             button.minimumHeight, button.maximumWidth.value_or(-1), static_cast<int>(button.paddedTapTarget),
                             button.paddingStart, button.paddingEnd, static_cast<int>(button.fontWeight), button.radius,
                             button.maxLines, static_cast<int>(part.text.size())})
        appendNumber(signature, number);
    for (const qreal number : {ratio, part.style.size, button.fontSize}) appendNumber(signature, number);
    appendColour(signature, part.style.color.resolve(colours));
    appendColour(signature, button.backgroundFor(states, colours));
    appendColour(signature, button.foregroundFor(states, colours));
    // The text goes last and its length is among the numbers before it, so no character of it can
    // be taken for a number.
    signature += part.text;
    return signature;
}

// Goes cell by cell, line by line, part by part. The first match in part() and the order of texts
// in textOf() and data() follow from this.
void forEachPart(const TvRowData& row, const auto& visit) {
    for (const TvRowCell& cell : row.cells)
        for (const TvCellLine& line : cell.lines)
            for (const TvCellPart& part : line.parts) visit(cell, part);
}

// The header's fill behind its labels.
class RowsHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ToveraColors::of().softNeutral); }
};

}  // namespace

TvCellPart TvCellPart::textOf(const QString& text, const TvTextStyle& style, int maxLines) {
    TvCellPart part;
    part.text = text;
    part.style = style;
    part.maxLines = maxLines;
    return part;
}

TvCellPart TvCellPart::fittedOf(const QString& text, const TvTextStyle& style, std::optional<Qt::LayoutDirection> direction) {
    TvCellPart part = textOf(text, style);
    part.kind = Kind::fitted;
    part.direction = direction;
    return part;
}

TvCellPart TvCellPart::chipOf(const QString& label, TvTone tone) {
    TvCellPart part;
    part.kind = Kind::chip;
    part.text = label;
    part.tone = tone;
    return part;
}

TvCellPart TvCellPart::buttonOf(const QString& key, const QString& label, const TvButtonStyle& style, bool enabled) {
    TvCellPart part;
    part.kind = Kind::button;
    part.key = key;
    part.text = label;
    part.button = style;
    part.enabled = enabled;
    return part;
}

// The glyph's name travels in text and its colour in the style, the two fields from which stamp()
// sets the icon.
TvCellPart TvCellPart::iconOf(const QString& glyph, int size, TvColor color) {
    TvCellPart part;
    part.kind = Kind::icon;
    part.text = glyph;
    part.iconSize = size;
    part.style.color = color;
    return part;
}

TvRowCell tvTwoLineCell(const QString& title, const QString& detail) {
    TvRowCell cell{.lines = {{.parts = {TvCellPart::textOf(title, {.size = 15, .weight = QFont::DemiBold}, 2)}}}};
    // An empty detail adds no line at all, so the title is centred alone in the row instead of
    // sitting above an empty line.
    if (!detail.isEmpty()) cell.lines.push_back({.parts = {TvCellPart::textOf(detail, {.size = 13, .color = &ToveraColors::mutedText}, 2)}});
    return cell;
}

int TvRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Key and selection are read from the row as stored. The texts and the enabled buttons need the
// cells, so asking for those makes the row when it has not been made yet.
QVariant TvRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TvRowData& keyed = rows_.at(static_cast<std::size_t>(index.row()));
    if (role == kKeyRole) return keyed.key;
    if (role == kSelectedRole) return keyed.selected;
    // Turned away before row() is called, so a role answered with nothing does not cost the making
    // of a row's cells.
    if (role != kEnabledButtonsRole && role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const TvRowData& shown = row(index.row());
    if (role == kEnabledButtonsRole) {
        QStringList keys;
        forEachPart(shown, [&](const TvRowCell&, const TvCellPart& part) {
            if (part.kind == TvCellPart::Kind::button && part.enabled) keys << part.key;
        });
        return keys;
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList texts;
        forEachPart(shown, [&](const TvRowCell&, const TvCellPart& part) {
            if (const QString text = partText(part); !text.isEmpty()) texts << text;
        });
        return texts.join(QStringLiteral(", "));
    }
    return {};
}

void TvRowsModel::setRows(std::vector<TvRowData> rows) { setRows(std::move(rows), nullptr); }

void TvRowsModel::setRows(std::vector<TvRowData> rows, TvRowCells cells) {
    // The same keys in the same order count as the same rows with new content: the view then gets
    // dataChanged and keeps its current row. A key added, removed or moved makes it a reset.
    const bool sameKeys = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const TvRowData& a, const TvRowData& b) { return a.key == b.key; });
    const auto keep = [&] {
        // Without a maker the rows came with their cells and all count as made; with one, none do.
        // Both arguments are read here before the lines below move them away.
        made_.assign(rows.size(), !cells);
        rows_ = std::move(rows);
        cells_ = std::move(cells);
    };
    if (!sameKeys) {
        // The old rows must still be in place when the reset is announced, so the swap happens
        // between the two calls.
        beginResetModel();
        keep();
        endResetModel();
        return;
    }
    keep();
    // With no rows there is no first or last index to name, so replacing nothing by nothing sends
    // no signal.
    if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
}

// Fills a row's cells the first time they are wanted and keeps them until setRows is called again.
// A row is unmade only if setRows was given a maker, so cells_ can be called here. The reference
// holds no longer than the current rows.
TvRowData& TvRowsModel::made(std::size_t index) const {
    TvRowData& kept = rows_.at(index);
    if (!made_[index]) {
        kept.cells = cells_(static_cast<int>(index));
        made_[index] = true;
    }
    return kept;
}

const TvRowData& TvRowsModel::row(int index) const { return made(static_cast<std::size_t>(index)); }

// Makes every row, because the buttons can be found only in the cells. The new state is written
// into the kept cells and lasts until the rows are next set; keys not in the map, and buttons
// already in the wanted state, are left as they are.
void TvRowsModel::setButtonsEnabled(const QHash<QString, bool>& enabledByKey) {
    std::optional<int> first;
    int last = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        for (TvRowCell& cell : made(i).cells)
            for (TvCellLine& line : cell.lines)
                for (TvCellPart& part : line.parts) {
                    if (part.kind != TvCellPart::Kind::button) continue;
                    const auto wanted = enabledByKey.constFind(part.key);
                    if (wanted == enabledByKey.constEnd() || *wanted == part.enabled) continue;
                    part.enabled = *wanted;
                    if (!first) first = static_cast<int>(i);
                    last = static_cast<int>(i);
                }
    }
    // One signal spans from the first to the last changed row: changes in rows 2 and 7 report 2 to
    // 7. The role must be this one alone, as the delegate and the table take exactly that list to
    // mean that no size has changed.
    if (first) emit dataChanged(index(*first), index(last), {kEnabledButtonsRole});
}

std::optional<int> TvRowsModel::rowKeyed(const QString& key) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key == key) return static_cast<int>(i);
    }
    return std::nullopt;
}

// The first part with the key, or null. It points into the model's own row, so it must not be kept
// across setRows.
const TvCellPart* TvRowsModel::part(int index, const QString& key) const {
    const TvCellPart* found = nullptr;
    forEachPart(row(index), [&](const TvRowCell&, const TvCellPart& part) {
        if (found == nullptr && part.key == key) found = &part;
    });
    return found;
}

// A cell's key gathers all the texts of that cell, a part's key just its own; each goes on a line
// of its own.
QString TvRowsModel::textOf(int index, const QString& key) const {
    QStringList texts;
    forEachPart(row(index), [&](const TvRowCell& cell, const TvCellPart& part) {
        if ((cell.key == key || part.key == key) && !partText(part).isEmpty()) texts << part.text;
    });
    return texts.join(QLatin1Char('\n'));
}

// Owns one widget of each kind of part, children of a single hidden holder. They are set up anew
// for each part that is measured or drawn, so a table needs no widgets per row. The connections
// made here come before those of the view and the table, so the delegate has dropped stale heights
// by the time the others ask for new ones.
TvRowsDelegate::TvRowsDelegate(const TvRowsModel& model, std::vector<TvColumn> columns, int rowHeight, bool uniform,
                               QObject* parent)
    : QAbstractItemDelegate(parent), model_(model), columns_(std::move(columns)), rowHeight_(rowHeight), uniform_(uniform),
      stamps_(std::make_unique<QWidget>()), text_(new TextView(QString(), {}, stamps_.get())),
      fitted_(new FittedText(QString(), {}, stamps_.get())), chip_(new StatusChip(QString(), TvTone::neutral, false, stamps_.get())),
      button_(new TvButton(tvButton(TvButtonKind::primary), QString(), stamps_.get())),
      icon_(new IconGlyph(QStringLiteral("info"), 14, &ToveraColors::text, IconGlyph::Form::outlined, stamps_.get())) {
    // Laid out and drawn, never on screen: a hidden widget would not lay out its children.
    stamps_->setAttribute(Qt::WA_DontShowOnScreen);
    stamps_->setAttribute(Qt::WA_TranslucentBackground);
    // The holder counts as a shown window, and must not keep the application running after its
    // last real window is closed.
    stamps_->setAttribute(Qt::WA_QuitOnClose, false);
    stamps_->resize(1, 1);
    stamps_->show();
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        needs_.reset();
        forgetRowHeights();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // Enabling a button changes its colours and not its size, so the measured heights
                // stay.
                if (roles == QList<int>{TvRowsModel::kEnabledButtonsRole}) return;
                // Other needs move every column, so every row.
                const std::optional<std::vector<int>> before = std::move(needs_);
                // Moving from an optional leaves it engaged around an emptied vector, so without
                // the reset columnNeeds() would hand that vector back instead of counting again.
                needs_.reset();
                if (before && *before != columnNeeds()) {
                    forgetRowHeights();
                } else {
                    forgetRowHeights(first.row(), last.row());
                }
            });
}

TvRowsDelegate::~TvRowsDelegate() = default;

void TvRowsDelegate::setColumns(std::vector<TvColumn> columns) {
    columns_ = std::move(columns);
    needs_.reset();
    forgetRowHeights();
}

void TvRowsDelegate::forgetHeights() {
    // Also here: a table told of the change before the shared cells were forgotten measures and draws anew all the same.
    sharedCells().forget();
    needs_.reset();
    forgetRowHeights();
}

void TvRowsDelegate::setCards(std::optional<TvRowCards> cards) {
    cards_ = cards;
    // Cards have no header to make room for.
    needs_.reset();
    forgetRowHeights();
}

void TvRowsDelegate::setHeaderNeeds(std::vector<int> needs) {
    if (needs == headerNeeds_) return;
    headerNeeds_ = std::move(needs);
    needs_.reset();
    forgetRowHeights();
}

// Stores the tint for the next paint and repaints nothing itself; TvRowsTable::tintChanged asks
// for the row's update.
void TvRowsDelegate::setTint(int row, const QColor& overlay) {
    tintedRow_ = row;
    tint_ = overlay;
}

// Forgets some rows and takes them out of the sum and count behind the estimate: with heights 48
// and 60 measured, forgetting the second leaves a sum of 48 over one row. An estimate already
// fixed stays, so rows out of sight do not move.
void TvRowsDelegate::forgetRowHeights(int first, int last) const {
    for (int row = std::max(0, first); row <= last && row < static_cast<int>(rowHeights_.size()); ++row) {
        int& known = rowHeights_[static_cast<std::size_t>(row)];
        if (known < 0) continue;
        measuredSum_ -= known;
        --measuredRows_;
        known = -1;
    }
}

// Also drops the estimate, so the next rows measured settle a new one.
void TvRowsDelegate::forgetRowHeights() const {
    rowHeights_.clear();
    measuredSum_ = 0;
    measuredRows_ = 0;
    estimate_ = -1;
}

// The width below which something in the cell would be cut. Buttons of 80 and 60 with a spacing of
// 8 need 148 side by side, but only 80 on a line allowed to wrap, where they can go below each
// other. The inset comes on top.
int TvRowsDelegate::cellNeed(const TvRowCell& cell) const {
    const auto partNeed = [this](const TvCellPart& part) {
        // Text asks for nothing because it can wrap or be cut short to whatever width it gets.
        if (part.kind == TvCellPart::Kind::text) return 0;
        if (part.kind == TvCellPart::Kind::icon) return part.iconSize;
        QHash<QString, int>& needs = sharedCells().needs;
        // The natural width depends on neither size, direction nor pixel ratio here, so fixed
        // values let all callers share one entry.
        const QString signature = drawnSignature(part, QSize(), Qt::LeftToRight, 1);
        if (const auto known = needs.constFind(signature); known != needs.constEnd()) return *known;
        if (needs.size() > kHeightsKept) needs.clear();
        return *needs.insert(signature, stamp(part, QSize(), Qt::LeftToRight)->sizeHint().width());
    };
    int need = 0;
    for (const TvCellLine& line : cell.lines) {
        // Side by side, the gaps between all the line's parts are kept.
        int lineNeed = line.wrap || line.parts.empty() ? 0 : static_cast<int>(line.parts.size() - 1) * line.spacing;
        for (const TvCellPart& part : line.parts)
            lineNeed = line.wrap ? std::max(lineNeed, partNeed(part)) : lineNeed + partNeed(part);
        need = std::max(need, lineNeed);
    }
    return need + cell.inset;
}

// The least width of each column, counted once and kept until needs_ is reset. Cells past the last
// column are passed over.
const std::vector<int>& TvRowsDelegate::columnNeeds() const {
    if (needs_) return *needs_;
    std::vector<int> needs(columns_.size(), 0);
    // With a maker, looking at the cells would make every row at once, so the columns then rest on
    // the header's needs alone.
    if (!model_.makesRowsAsNeeded()) {
        for (int row = 0; row < model_.rowCount(); ++row) {
            const std::vector<TvRowCell>& cells = model_.row(row).cells;
            for (std::size_t c = 0; c < cells.size() && c < needs.size(); ++c) needs[c] = std::max(needs[c], cellNeed(cells[c]));
        }
    }
    if (!cards_) {
        for (std::size_t c = 0; c < headerNeeds_.size() && c < needs.size(); ++c) needs[c] = std::max(needs[c], headerNeeds_[c]);
    }
    needs_ = std::move(needs);
    return *needs_;
}

// Gives each column's start and width, counted from the leading edge; callers mirror them. With
// width 432, flexes 2, 1, 1 and needs 0, 120, 0 the room is 432 - 32 - 32 = 368. The second
// column's share of 92 is short, so it takes 120 and leaves 248 for the others: 165 and 83. The
// places are (16, 165), (197, 120) and (333, 83), which ends at 416, one edge before 432.
std::vector<std::pair<int, int>> TvRowsDelegate::columnPlaces(int width) const {
    std::vector<std::pair<int, int>> placed;
    if (columns_.empty()) return placed;
    const int count = static_cast<int>(columns_.size());
    // A card's padding is its edge.
    const int edge = cards_ ? 0 : kCellSpacing;
    const int room = std::max(0, width - 2 * edge - (count - 1) * kCellSpacing);
    const std::vector<int>& needs = columnNeeds();
    // A flex of zero or less counts as one, which also keeps the sums below above zero.
    const auto flexOf = [this](std::size_t c) { return std::max(1, columns_[c].flex); };
    // Columns whose share falls short of their need take their need; the others share what is left.
    std::vector<bool> atNeed(columns_.size(), false);
    int left = room;
    int flexLeft = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) flexLeft += flexOf(c);
    // A column taking its need can shrink the shares of columns already passed, so the pass is
    // repeated until none falls short. Every repeat settles at least one more column, so it ends
    // after at most as many repeats as there are columns.
    for (bool again = true; again && flexLeft > 0;) {
        again = false;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // A column not yet settled still has its flex in flexLeft, so the division is never by
            // zero. The product is formed in 64 bits, as width times flex could pass the range of
            // int.
            if (atNeed[c] || static_cast<qint64>(std::max(0, left)) * flexOf(c) / flexLeft >= needs[c]) continue;
            atNeed[c] = true;
            left -= needs[c];
            flexLeft -= flexOf(c);
            again = true;
        }
    }
    // Needs that together exceed the room drive this below zero. Columns left without a need then
    // get a width of zero, and the row runs past its width instead of cutting buttons or figures.
    left = std::max(0, left);
    int x = edge;
    int given = 0;
    int flexSoFar = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        int slot = needs[c];
        if (!atNeed[c]) {
            flexSoFar += flexOf(c);
            // Shares rounded on the running sum, so the slots fill the room exactly.
            const int upTo = static_cast<int>(static_cast<qint64>(left) * flexSoFar / flexLeft);
            slot = upTo - given;
            given = upTo;
        }
        placed.emplace_back(x, slot);
        x += slot + kCellSpacing;
    }
    return placed;
}

// Sets up the shared widget of the part's kind and returns it. The next call for the same kind
// changes that widget again, so the result must be read or rendered at once. An invalid size means
// that only a measurement is wanted, and the widget keeps the size it had.
QWidget* TvRowsDelegate::stamp(const TvCellPart& part, QSize size, Qt::LayoutDirection direction) const {
    QWidget* chosen = nullptr;
    switch (part.kind) {
        case TvCellPart::Kind::text:
            text_->setTextStyle(part.style);
            text_->setMaxLines(part.maxLines);
            text_->setTextDirection(part.direction);
            text_->setAlignment(part.alignment);
            text_->setText(part.text);
            chosen = text_;
            break;
        case TvCellPart::Kind::fitted:
            fitted_->setTextStyle(part.style);
            fitted_->setTextDirection(part.direction);
            fitted_->setText(part.text);
            chosen = fitted_;
            break;
        case TvCellPart::Kind::chip:
            chip_->setTone(part.tone);
            chip_->setLabel(part.text);
            chosen = chip_;
            break;
        case TvCellPart::Kind::button:
            button_->setButtonStyle(part.button);
            button_->setText(part.text);
            button_->setEnabled(part.enabled);
            chosen = button_;
            break;
        case TvCellPart::Kind::icon:
            icon_->setName(part.text);
            icon_->setColor(part.style.color);
            icon_->setFixedSize(part.iconSize, part.iconSize);
            chosen = icon_;
            break;
    }
    if (chosen->layoutDirection() != direction) chosen->setLayoutDirection(direction);
    if (size.isValid()) {
        chosen->resize(size);
        // A layout otherwise waits for the event loop to place its children, and the widget would
        // be rendered with them where the last part left them.
        if (chosen->layout() != nullptr) chosen->layout()->activate();
    }
    return chosen;
}

// Looks the picture up by its signature and renders it only when it is missing. The reference
// points into the shared cache, where a later insert may evict it, so it is to be drawn before the
// next part is asked for.
const QImage& TvRowsDelegate::drawn(const TvCellPart& part, QSize size, Qt::LayoutDirection direction, qreal ratio) const {
    const QString signature = drawnSignature(part, size, direction, ratio);
    QCache<QString, QImage>& images = sharedCells().images;
    if (const QImage* known = images.object(signature)) return *known;
    // Made in device pixels: a part of 80 by 32 at ratio 2 gets 160 by 64 pixels, and at 4 bytes a
    // pixel that costs 40 of the cache's kilobytes.
    auto* image = new QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(ratio);
    image->fill(Qt::transparent);
    // Through an image: a widget rendered straight onto another widget's painter lands off its place.
    stamp(part, size, direction)->render(image, QPoint(), QRegion(), QWidget::DrawChildren);
    const qsizetype kilobytes = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
    const QImage& kept = *image;
    images.insert(signature, image, kilobytes);
    return kept;
}

// The size a part takes when offered this much room: its natural width or the room, whichever is
// less, and the height that goes with that width. A text 300 wide offered 120 is 120 wide and as
// high as its wrapped lines. A stretching part takes the whole room.
QSize TvRowsDelegate::measure(const TvCellPart& part, int room, Qt::LayoutDirection direction) const {
    QWidget* shown = stamp(part, QSize(), direction);
    if (part.kind == TvCellPart::Kind::icon) return {part.iconSize, part.iconSize};
    const QSize natural = shown->sizeHint();
    const int width = std::min(room, part.stretch ? room : natural.width());
    // Never under the widget's own minimum: drawn at its size, it would be cut.
    const int height =
        std::max(shown->minimumHeight(), shown->hasHeightForWidth() ? shown->heightForWidth(width) : natural.height());
    return {std::max(0, width), height};
}

// Splits the cell into the lines really shown. Two buttons of 80 and 60 with a spacing of 8 stay
// together in a room of 148 and go below each other in 147. The lines point at the cell's own
// parts, so the cell must outlive them.
std::vector<TvRowsDelegate::Line> TvRowsDelegate::linesOf(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const {
    std::vector<Line> lines;
    for (const TvCellLine& line : cell.lines) {
        Line whole{{}, line.spacing};
        int width = 0;
        for (const TvCellPart& part : line.parts) {
            whole.parts.push_back(&part);
            // Widths are measured just for lines that may wrap; for the others the sum stays 0, as
            // they are kept whole anyway.
            width += (width > 0 ? line.spacing : 0) + (line.wrap ? measure(part, room, direction).width() : 0);
        }
        if (!line.wrap || width <= room) {
            lines.push_back(std::move(whole));
            continue;
        }
        // Too wide for its slot: one part a line.
        for (const TvCellPart* part : whole.parts) lines.push_back({{part}, line.spacing});
    }
    return lines;
}

// Sizes come back in the order of the parts though they are measured by priority. In a room of 200
// with a spacing of 8, a button of 60 is measured first, and a text before it with a natural width
// of 180 gets the remaining 132.
std::vector<QSize> TvRowsDelegate::partSizes(const Line& line, int room, Qt::LayoutDirection direction) const {
    std::vector<QSize> sizes(line.parts.size());
    const int gaps = line.parts.empty() ? 0 : static_cast<int>(line.parts.size() - 1) * line.spacing;
    int left = room - gaps;
    // Buttons, chips, icons and figures first; texts, then what stretches, have the room they leave, in order.
    const auto measureWhere = [&](const auto& chosen) {
        for (std::size_t p = 0; p < line.parts.size(); ++p) {
            if (!chosen(*line.parts[p])) continue;
            // Once the earlier parts have used up the room, the rest get a width of zero, and
            // paint passes over a part whose rectangle is empty.
            sizes[p] = measure(*line.parts[p], std::max(0, left), direction);
            left -= sizes[p].width();
        }
    };
    measureWhere([](const TvCellPart& part) { return !part.stretch && part.kind != TvCellPart::Kind::text; });
    measureWhere([](const TvCellPart& part) { return !part.stretch && part.kind == TvCellPart::Kind::text; });
    measureWhere([](const TvCellPart& part) { return part.stretch; });
    return sizes;
}

// Tells the number of lines from the summed widths of the letters, or gives none when the sums
// leave doubt. In a room of 200 with two lines allowed, a Latin text of 160 surely fits, as 160 *
// 1.15 + 4 = 188, and gives 1. One of 600 is at least 510 wide, needs three lines or more and
// gives the limit, 2. One of 180 might need 211 or just 153, so it has to be measured.
std::optional<int> TvRowsDelegate::quickLines(const TvCellPart& part, int room) const {
    // Letters joined or kerned in a line may take a little more than apart, or less: Arabic letters
    // joined much less.
    constexpr qreal kSpare = 1.15;
    constexpr qreal kSpareWidth = 4;
    constexpr qreal kKernedAtLeast = 0.85;
    constexpr qreal kJoinedAtLeast = 0.25;
    if (room <= 0) return std::nullopt;
    QHash<char16_t, qreal>& advances =
        sharedCells().advances[{std::bit_cast<quint64>(part.style.size), static_cast<int>(part.style.weight)}];
    std::optional<QFontMetricsF> metrics;
    qreal most = 0;
    qreal least = 0;
    // What trailing spaces add: a line may hang them past its end.
    qreal hanging = 0;
    for (const QChar letter : part.text) {
        // A line break or other control character ends or shifts a line whatever the widths say,
        // and one half of a surrogate pair has no width of its own, so such texts are left to the
        // full measurement.
        if (letter.isSurrogate() || letter.category() == QChar::Other_Control || letter == QChar::LineSeparator ||
            letter == QChar::ParagraphSeparator)
            return std::nullopt;
        auto known = advances.constFind(letter.unicode());
        if (known == advances.constEnd()) {
            // Font metrics are set up at the first letter not met before; a text of known letters
            // does without them.
            if (!metrics) metrics.emplace(part.style.font());
            known = advances.insert(letter.unicode(), metrics->horizontalAdvance(letter));
        }
        most += *known;
        const qreal atLeast = *known * (letter.script() == QChar::Script_Arabic ? kJoinedAtLeast : kKernedAtLeast);
        least += atLeast;
        // Grows over a run of spaces and falls back to zero at the next other letter, so at the
        // end it holds just the trailing ones.
        hanging = letter.isSpace() ? hanging + atLeast : 0;
    }
    if (most * kSpare + kSpareWidth <= room) return 1;
    // Wrapped anywhere, no line is wider than the room: a text surely as wide as n rooms takes n lines or more.
    const int atLeastLines = static_cast<int>(std::ceil((least - hanging) / room));
    // Without a limit, shown by maxLines being 0, a least number of lines does not tell the actual
    // one, so this way out needs a limit to reach.
    if (part.maxLines > 0 && atLeastLines >= part.maxLines) return part.maxLines;
    return std::nullopt;
}

// Works only if every line of the cell holds exactly one text and the letters settle its number of
// lines; one doubtful line sends the whole cell to the full measurement. A cell without lines is 0
// high.
std::optional<int> TvRowsDelegate::quickHeight(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const {
    int height = 0;
    for (std::size_t i = 0; i < cell.lines.size(); ++i) {
        const TvCellLine& line = cell.lines[i];
        if (line.parts.size() != 1 || line.parts.front().kind != TvCellPart::Kind::text) return std::nullopt;
        const TvCellPart& part = line.parts.front();
        const std::optional<int> lines = quickLines(part, room);
        if (!lines) return std::nullopt;
        QHash<std::pair<quint64, int>, int>& heights = sharedCells().lineHeights;
        const std::pair<quint64, int> key{std::bit_cast<quint64>(part.style.size), *lines};
        auto known = heights.constFind(key);
        if (known == heights.constEnd()) {
            // Lines are as high whatever their letters and weight.
            QStringList sample(*lines, QStringLiteral("x"));
            const TvCellPart shown = TvCellPart::textOf(sample.join(u'\n'), {.size = part.style.size}, 0);
            // At least 100 wide, so that a narrow column cannot wrap the sample and store too
            // great a height for all later cells of this size.
            known = heights.insert(key, measure(shown, std::max(room, 100), direction).height());
        }
        height += *known + (i > 0 ? cell.spacing : 0);
    }
    return height;
}

// Tries three ways, cheapest first: the count of lines from the letters, a height remembered under
// the cell's signature, and last the layout by linesOf and partSizes that place() uses as well. A
// line is as high as its tallest part, and the cell's spacing goes between lines.
int TvRowsDelegate::cellHeight(const TvRowCell& cell, int room, Qt::LayoutDirection direction) const {
    // A cell of texts whose lines its letters' widths tell is as high as those lines: thousands of rows are measured
    // without shaping a word.
    if (const std::optional<int> quick = quickHeight(cell, room, direction)) return *quick;
    // Rows read again mostly show cells already measured: each is measured once per width and look.
    // Fixed-width numbers, then each text after its length, so no two cells share a signature.
    QString signature;
    signature.reserve(128);
    appendNumber(signature, room);
    signature += direction == Qt::RightToLeft ? u'r' : u'l';
    for (const TvCellLine& line : cell.lines) {
        signature += line.wrap ? u'w' : u'-';
        appendNumber(signature, static_cast<int>(line.parts.size()));
        for (const TvCellPart& part : line.parts) {
            for (const int number :
                 {static_cast<int>(part.kind), part.maxLines, static_cast<int>(part.style.weight), part.iconSize,
                  part.button.minimumHeight, part.button.minimumWidth, part.button.maximumWidth.value_or(-1),
                  part.button.paddingStart, part.button.paddingEnd, static_cast<int>(part.button.paddedTapTarget),
                  part.direction ? static_cast<int>(*part.direction) : -1, static_cast<int>(part.stretch),
                  static_cast<int>(part.text.size())})
                appendNumber(signature, number);
            appendNumber(signature, part.style.size);
            appendNumber(signature, part.button.fontSize);
            signature += part.text;
        }
    }
    QHash<QString, int>& heights = sharedCells().heights;
    if (const auto known = heights.constFind(signature); known != heights.constEnd()) return *known;
    const std::vector<Line> lines = linesOf(cell, room, direction);
    int height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int lineHeight = 0;
        for (const QSize& size : partSizes(lines[i], room, direction)) lineHeight = std::max(lineHeight, size.height());
        height += lineHeight + (i > 0 ? cell.spacing : 0);
    }
    if (heights.size() > kHeightsKept) heights.clear();
    heights.insert(signature, height);
    return height;
}

// The part of a row that holds its cells. A card's row includes the gap below it: with a padding
// of 12 all round and a gap of 8, a row of 400 by 100 leaves 376 by 68.
QRect TvRowsDelegate::content(const QRect& row) const {
    if (!cards_) return row;
    const QMargins& padding = cards_->padding;
    return row.adjusted(padding.left(), padding.top(), -padding.right(), -padding.bottom() - cards_->gap);
}

// The heights hold for one width and one direction. Being asked about another pair drops them all,
// so callers must agree on the width, or each call would throw away what the last one measured.
std::vector<int>& TvRowsDelegate::rowHeightsAt(int width, Qt::LayoutDirection direction) const {
    if (rowHeightsAt_ != std::pair(width, direction)) {
        rowHeightsAt_ = {width, direction};
        forgetRowHeights();
    }
    // Rows not yet known are added as -1, which stands for not measured.
    rowHeights_.resize(static_cast<std::size_t>(model_.rowCount()), -1);
    return rowHeights_;
}

// Answers without measuring: the measured height if there is one, else the estimate, else the
// plain row height. It is cheap enough to be asked for every row when the heights are summed.
int TvRowsDelegate::rowHeight(int row, int width, Qt::LayoutDirection direction) const {
    if (uniform_) return rowHeight_;
    if (const int known = rowHeightsAt(width, direction)[static_cast<std::size_t>(row)]; known >= 0) return known;
    // Rows out of sight are measured when they come into it.
    return estimate_ >= 0 ? estimate_ : rowHeight_;
}

// Measures a row once, making its cells if need be. True means that its height differs from what
// rowHeight gave until now, so the rows below have moved and the caller has to lay the view out
// again.
bool TvRowsDelegate::measureRow(int row, int width, Qt::LayoutDirection direction) const {
    if (uniform_ || rowHeightsAt(width, direction)[static_cast<std::size_t>(row)] >= 0) return false;
    // Asked before the new height is stored; afterwards rowHeight would return the measured one
    // and the two would agree.
    const int estimated = rowHeight(row, width, direction);
    const int measured = measuredHeight(model_.row(row), width, direction);
    rowHeights_[static_cast<std::size_t>(row)] = measured;
    measuredSum_ += measured;
    ++measuredRows_;
    return measured != estimated;
}

// Settles the height assumed for unmeasured rows as the rounded mean of those measured: 48 and 61
// give (109 + 1) / 2 = 55. It is set once and then holds until all heights are forgotten, so the
// page does not shift with each further row. True means that the unmeasured rows have changed
// height.
bool TvRowsDelegate::fixEstimate() const {
    if (estimate_ >= 0 || measuredRows_ == 0) return false;
    estimate_ = static_cast<int>((measuredSum_ + measuredRows_ / 2) / measuredRows_);
    return estimate_ != rowHeight_;
}

// The tallest cell with the space around it, and no less than the row height given. In cards with
// a padding of 12 above and below and a gap of 8, a cell of 90 makes a row of 122. The rooms are
// found as in place(), so what is measured here fits when it is drawn.
int TvRowsDelegate::measuredHeight(const TvRowData& row, int width, Qt::LayoutDirection direction) const {
    const int inner = cards_ ? width - cards_->padding.left() - cards_->padding.right() : width;
    const int around = cards_ ? cards_->padding.top() + cards_->padding.bottom() + cards_->gap : 2 * kTvCellMargin;
    const auto placed = columnPlaces(inner);
    int height = rowHeight_;
    for (std::size_t i = 0; i < row.cells.size() && i < placed.size(); ++i) {
        const int room = std::max(0, placed[i].second - row.cells[i].inset);
        height = std::max(height, cellHeight(row.cells[i], room, direction) + around);
    }
    return height;
}

// Turns a row into rectangles for its parts, in the coordinates of the row's own rectangle. paint,
// partRect and partAt all go through here, which keeps drawing and hit testing together. The
// result points into the row's cells and must not outlive them.
std::vector<TvPlacedPart> TvRowsDelegate::place(const TvRowData& row, const QRect& whole, Qt::LayoutDirection direction) const {
    const QRect rect = content(whole);
    std::vector<TvPlacedPart> placed;
    const auto columnSlots = columnPlaces(rect.width());
    for (std::size_t c = 0; c < row.cells.size() && c < columnSlots.size(); ++c) {
        const TvRowCell& cell = row.cells[c];
        const int slotX = columnSlots[c].first + cell.inset;
        const int room = std::max(0, columnSlots[c].second - cell.inset);
        // Numeric columns and trailing cells push their line to the end of the slot; a line too
        // wide for it starts at the slot's beginning instead.
        const bool packEnd = cell.trailing || columns_[c].numeric;
        // Each line's parts and height, then the lines centred in the row.
        const std::vector<Line> lines = linesOf(cell, room, direction);
        std::vector<std::vector<QSize>> sizes;
        std::vector<int> heights;
        int total = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            std::vector<QSize> lineSizes = partSizes(lines[l], room, direction);
            int height = 0;
            for (const QSize& size : lineSizes) height = std::max(height, size.height());
            sizes.push_back(std::move(lineSizes));
            heights.push_back(height);
            total += height + (l > 0 ? cell.spacing : 0);
        }
        int y = rect.top() + (rect.height() - total) / 2;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const Line& line = lines[l];
            int used = 0;
            for (const QSize& size : sizes[l]) used += size.width();
            used += line.parts.empty() ? 0 : static_cast<int>(line.parts.size() - 1) * line.spacing;
            int x = slotX + (packEnd ? std::max(0, room - used) : 0);
            for (std::size_t p = 0; p < line.parts.size(); ++p) {
                const QSize size = sizes[l][p];
                const QRect logical(rect.left() + x, y + (heights[l] - size.height()) / 2, size.width(), size.height());
                // Places are worked out as for left to right and mirrored here in one step: in a
                // row of 400 from 0, a part 80 wide at 16 lands at 304.
                placed.push_back({QStyle::visualRect(direction, rect, logical), line.parts[p]});
                x += size.width() + line.spacing;
            }
            y += heights[l] + cell.spacing;
        }
    }
    return placed;
}

// Draws from the back forwards: the card or the row's fill, the selection mark, the tint, the
// border, the focus ring and last the parts as pictures. The tint thus colours the ground and
// leaves text and buttons clear.
void TvRowsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TvRowData& row = model_.row(index.row());
    const QRect rect = option.rect;
    const ToveraColors& colours = ToveraColors::of();
    const bool tinted = index.row() == tintedRow_ && tint_.alpha() > 0;
    if (cards_) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // Moved in by half a pixel so that the line of width 1 falls on whole pixels and stays
        // inside the row.
        card.addRoundedRect(QRectF(rect.adjusted(0, 0, 0, -cards_->gap)).adjusted(0.5, 0.5, -0.5, -0.5), cards_->radius,
                            cards_->radius);
        painter->fillPath(card, colours.surface);
        if (tinted) painter->fillPath(card, tint_);
        painter->strokePath(card, QPen(colours.line, 1));
        painter->restore();
    } else {
        if (row.selected) {
            painter->fillRect(rect, colours.softAccent);
            // QRect::right() is the last column inside, hence the + 1: for a row of 400 from 0 the
            // mark starts at 399 + 1 - 3 = 397.
            const int markX = option.direction == Qt::RightToLeft ? rect.right() + 1 - kSelectionMark : rect.left();
            painter->fillRect(QRect(markX, rect.top(), kSelectionMark, rect.height()), colours.brand);
        }
        if (tinted) painter->fillRect(rect, tint_);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colours.line);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The keyboard's current row.
        painter->save();
        painter->setPen(QPen(colours.brand, kFocusRing));
        const QRect ring = cards_ ? rect.adjusted(0, 0, 0, -cards_->gap) : rect;
        painter->drawRect(QRectF(ring).adjusted(kFocusRing / 2.0, kFocusRing / 2.0, -kFocusRing / 2.0, -kFocusRing / 2.0));
        painter->restore();
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    for (const TvPlacedPart& placed : place(row, rect, option.direction)) {
        if (placed.rect.isEmpty()) continue;
        painter->drawImage(placed.rect.topLeft(), drawn(*placed.part, placed.rect.size(), option.direction, ratio));
    }
}

// Uses the width the table has set and not the one in the option, so the heights asked for here
// are those measured by the table.
QSize TvRowsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {width_, rowHeight(index.row(), width_, option.direction)};
}

// The view never scrolls by itself: its scroll bars are off and fitHeight makes it as tall as its
// rows. It has no selection by pointer; the selection is copied in from the rows. Two event
// filters take over the rest: on the view for keys, on its viewport for painting and the pointer.
TvRowsTable::TvRowsTable(std::vector<TvColumn> columns, int rowHeight, bool uniform, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TvRowsModel>()),
      delegate_(new TvRowsDelegate(*model_, std::move(columns), rowHeight, uniform, this)), rowHeight_(rowHeight),
      uniform_(uniform), header_(new RowsHeader(this)), view_(new QListView(this)),
      tint_(new TapTint([this] { tintChanged(); }, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    view_->setModel(model_.get());
    view_->setItemDelegate(delegate_);
    view_->setUniformItemSizes(uniform_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setResizeMode(QListView::Adjust);
    view_->setFocusPolicy(Qt::TabFocus);
    view_->setMouseTracking(true);
    view_->viewport()->setAutoFillBackground(false);
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    layout->addWidget(view_);
    // Takes up any height beyond the header and the rows, so these stay together at the top.
    layout->addStretch(1);
    buildHeader();
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { revealCurrent(current); });
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        // Other rows: the feedback's row number no longer names the row it was on.
        tintedRow_ = -1;
        showFeedback(-1, -1, false);
        placeHeader();
        fitHeight();
    });
    connect(model_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Rows changed in place may need other heights; buttons enabled or not keep theirs.
                if (roles != QList<int>{TvRowsModel::kEnabledButtonsRole}) {
                    placeHeader();
                    if (!uniform_) view_->doItemsLayout();
                    fitHeight();
                }
                view_->viewport()->update();
            });
    // The order matters: old sizes are forgotten first, then the header's needs are taken in the
    // new fonts, then the header is placed on the new columns, and last the rows are laid out and
    // the height fitted.
    onLookChanged(this, [this] {
        tintChanged();
        delegate_->forgetHeights();
        holdHeaderLabels();
        placeHeader();
        header_->update();
        view_->doItemsLayout();
        fitHeight();
        view_->viewport()->update();
    });
}

TvRowsTable::~TvRowsTable() = default;

void TvRowsTable::buildHeader() {
    for (TextView* label : headerLabels_) delete label;
    headerLabels_.clear();
    for (const TvColumn& column : delegate_->columns()) {
        auto* label = new TextView(column.label, {.size = 13, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText}, header_);
        label->setMaxLines(2);
        label->setAlignment(column.numeric ? Qt::AlignTrailing : Qt::AlignLeading);
        // A child added to a parent already on screen stays hidden until it is shown, as happens
        // when setColumns builds the header again.
        label->show();
        headerLabels_.push_back(label);
    }
    header_->setMinimumHeight(kHeaderMinimum);
    holdHeaderLabels();
}

// Passes the labels' least widths to the delegate, so a column is not made narrower than its
// heading needs.
void TvRowsTable::holdHeaderLabels() {
    std::vector<int> needs;
    for (const TextView* label : headerLabels_) needs.push_back(label->leastWholeWidth());
    delegate_->setHeaderNeeds(std::move(needs));
}

void TvRowsTable::setRows(std::vector<TvRowData> rows) { setRows(std::move(rows), nullptr); }

void TvRowsTable::setRows(std::vector<TvRowData> rows, TvRowCells cells) {
    model_->setRows(std::move(rows), std::move(cells));
    // Comes after the model has its rows, as a reset empties the view's selection.
    mirrorSelection();
}

void TvRowsTable::mirrorSelection() {
    QItemSelection selected;
    // The flag is the row's own, not its cells': rows not drawn yet stay unmade.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->selected(row)) selected.select(model_->index(row), model_->index(row));
    }
    view_->selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
}

// Brings the keyboard's row into sight in the nearest scroll area around the table; without one
// there is nothing to do. The row, and the rows that will stand above it, get their real heights
// first, since scrolling by estimates would miss the place.
void TvRowsTable::revealCurrent(const QModelIndex& current) {
    if (!current.isValid()) return;
    QScrollArea* page = nullptr;
    for (QWidget* above = parentWidget(); above != nullptr && page == nullptr; above = above->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(above);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(view_)) page = area;
    }
    if (page == nullptr) return;
    const int width = std::max(1, this->width());
    bool measured = delegate_->measureRow(current.row(), width, layoutDirection());
    const QRect seen = sight();
    if (!uniform_ && view_->visualRect(current).top() + delegate_->rowHeight(current.row(), width, layoutDirection()) > seen.bottom()) {
        // Scrolled down to, it ends the page in sight: the rows above it there are measured first, so it lands where they leave it.
        for (int row = current.row() - 1, above = delegate_->rowHeight(current.row(), width, layoutDirection()); row >= 0 && above < seen.height();
             --row) {
            measured = delegate_->measureRow(row, width, layoutDirection()) || measured;
            above += delegate_->rowHeight(row, width, layoutDirection());
        }
    }
    if (measured) {
        view_->doItemsLayout();
        fitHeight();
        // The page takes its new height before it is scrolled.
        for (QWidget* up = this; up != page->viewport(); up = up->parentWidget()) {
            if (up->layout() != nullptr) up->layout()->activate();
        }
        // Makes the scroll area give its content the new size at once. Left to the event loop,
        // that would come after the scrolling below, which would still be held to the old range.
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(page, &relayout);
    }
    const QRect rect = view_->visualRect(current);
    const QPoint top = view_->viewport()->mapTo(page->widget(), rect.topLeft());
    // Half its height on each side of its middle, rounded up so an odd height shows its last line.
    page->ensureVisible(top.x(), top.y() + rect.height() / 2, 0, (rect.height() + 1) / 2);
}

void TvRowsTable::setButtonsEnabled(const QHash<QString, bool>& enabledByKey) { model_->setButtonsEnabled(enabledByKey); }

// Labels beyond the columns are ignored, and columns without a new label keep theirs. New words
// may need wider columns, so the rows are laid out again too.
void TvRowsTable::setColumnLabels(const QStringList& labels) {
    for (std::size_t i = 0; i < headerLabels_.size() && i < static_cast<std::size_t>(labels.size()); ++i) {
        headerLabels_[i]->setText(labels[static_cast<qsizetype>(i)]);
    }
    holdHeaderLabels();
    placeHeader();
    view_->doItemsLayout();
    fitHeight();
}

void TvRowsTable::setColumns(std::vector<TvColumn> columns) {
    delegate_->setColumns(std::move(columns));
    buildHeader();
    // The table's size has not changed, so Qt sends no resize of its own; calling the handler
    // places the new labels on the new columns.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
    view_->doItemsLayout();
    fitHeight();
}

void TvRowsTable::setCards(TvRowCards cards) { showCards(cards); }

void TvRowsTable::clearCards() { showCards(std::nullopt); }

void TvRowsTable::showCards(std::optional<TvRowCards> cards) {
    cards_ = cards.has_value();
    header_->setVisible(!cards_);
    delegate_->setCards(cards);
    view_->doItemsLayout();
    fitHeight();
}

// Measured rows count with their own height and the others with the estimate: 10 rows measured at
// 620 together and 90 more at an estimate of 62 make 6200.
int TvRowsTable::rowsHeight(int width) const {
    const int count = model_->rowCount();
    if (count == 0) return 0;
    if (uniform_) return count * rowHeight_;
    int height = 0;
    for (int row = 0; row < count; ++row) height += delegate_->rowHeight(row, width, layoutDirection());
    return height;
}

void TvRowsTable::fitHeight() {
    // Rows of many heights are measured at the width the page gives the table, not at the one it has before.
    if (!uniform_ && !isVisible() && !testAttribute(Qt::WA_Resized)) return;
    if (measureRows(sight())) view_->doItemsLayout();
    const int height = rowsHeight(std::max(1, width()));
    // Skipped when the height already holds, so that fitting again does not set off another round
    // of layout.
    if (view_->height() != height || view_->minimumHeight() != height) view_->setFixedHeight(height);
    updateGeometry();
}

void TvRowsTable::fitHeightLater() const {
    if (fitPending_) return;
    fitPending_ = true;
    // Asked from a look-up, the height is still the table's to change.
    auto* table = const_cast<TvRowsTable*>(this);
    QMetaObject::invokeMethod(
        table,
        [table] {
            // Cleared before the work, so a request made while fitting queues another round. Many
            // requests before the call make one fitting, and Qt drops the call if the table is
            // gone by then.
            table->fitPending_ = false;
            table->fitHeight();
        },
        Qt::QueuedConnection);
}

// The part of the rows that can be seen, in the coordinates of the view's viewport. It starts as a
// very tall strip and is cut by each scroll area's viewport and by the window. Rows starting 500
// above the top of a page 600 high give 500 to 1099.
QRect TvRowsTable::sight() const {
    QWidget* viewport = view_->viewport();
    // Not cut by the table's own height, nor by what grows with it: that height is what is being found.
    QRect seen(0, -QWIDGETSIZE_MAX / 2, std::max(1, viewport->width()), QWIDGETSIZE_MAX);
    for (const QWidget* up = viewport->parentWidget(); up != nullptr; up = up->parentWidget()) {
        const auto* area = up->parentWidget() != nullptr ? qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) : nullptr;
        if (up->isWindow() || (area != nullptr && area->viewport() == up)) seen &= QRect(viewport->mapFrom(up, QPoint()), up->size());
        if (up->isWindow()) break;
    }
    return seen;
}

// Gives real heights to the rows that touch the area, and tells whether any row moved. A pass
// repeats only after a row was measured to another height or the estimate was set, and each of
// these happens once, so it comes to an end.
bool TvRowsTable::measureRows(const QRect& area) {
    if (uniform_ || area.isEmpty()) return false;
    const int width = std::max(1, this->width());
    const Qt::LayoutDirection direction = layoutDirection();
    bool moved = false;
    // Measured rows move those after them: again until every row there is measured where it is.
    for (bool again = true; again;) {
        again = false;
        int top = 0;
        for (int row = 0; row < model_->rowCount() && top <= area.bottom(); ++row) {
            if (top + delegate_->rowHeight(row, width, direction) > area.top() && delegate_->measureRow(row, width, direction))
                again = true;
            // Asked again after measuring, so the next row's top follows from the real height.
            top += delegate_->rowHeight(row, width, direction);
        }
        if (delegate_->fixEstimate()) again = true;
        moved = moved || again;
    }
    return moved;
}

// Lays the view out at once, since the caller reads the row's rectangle next, and leaves the
// table's own height to a queued call.
void TvRowsTable::measureAsked(int row) const {
    if (!delegate_->measureRow(row, std::max(1, width()), layoutDirection())) return;
    view_->doItemsLayout();
    fitHeightLater();
}

void TvRowsTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    delegate_->setWidth(width());
    // Follows setWidth, so the header and the rows are placed for the same width.
    placeHeader();
    if (!uniform_) fitHeight();
}

// Goes over the labels twice, as the common height must be known before any can be centred. Labels
// of 17 and 34 make a header of 34 + 16 = 50, with the taller starting at 8 and the shorter at 16.
// The places come from the same columnPlaces as the cells, so headings stand over their columns.
void TvRowsTable::placeHeader() {
    const auto placed = delegate_->columnPlaces(width());
    int headerHeight = kHeaderMinimum;
    for (std::size_t i = 0; i < headerLabels_.size() && i < placed.size(); ++i) {
        headerHeight = std::max(headerHeight, headerLabels_[i]->heightForWidth(placed[i].second) + 16);
    }
    header_->setFixedHeight(headerHeight);
    for (std::size_t i = 0; i < headerLabels_.size() && i < placed.size(); ++i) {
        const int labelHeight = headerLabels_[i]->heightForWidth(placed[i].second);
        const QRect logical(placed[i].first, (headerHeight - labelHeight) / 2, placed[i].second, labelHeight);
        headerLabels_[i]->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width(), headerHeight), logical));
    }
}

std::optional<QRect> TvRowsTable::rowRect(const QString& rowKey) const {
    const std::optional<int> row = model_->rowKeyed(rowKey);
    if (!row) return std::nullopt;
    measureAsked(*row);
    return view_->visualRect(model_->index(*row));
}

std::optional<QRect> TvRowsTable::partRect(const QString& rowKey, const QString& partKey) const {
    const std::optional<int> row = model_->rowKeyed(rowKey);
    if (!row) return std::nullopt;
    measureAsked(*row);
    const QRect rect = view_->visualRect(model_->index(*row));
    for (const TvPlacedPart& placed : delegate_->place(model_->row(*row), rect, layoutDirection())) {
        if (placed.part->key == partKey) return placed.rect;
    }
    return std::nullopt;
}

// Sets the row in either case, -1 when no row is there. A null result with a row set means that
// the point lies beside the parts.
const TvCellPart* TvRowsTable::partAt(const QPoint& at, int* row) const {
    const QModelIndex index = view_->indexAt(at);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid()) return nullptr;
    for (const TvPlacedPart& placed : delegate_->place(model_->row(index.row()), view_->visualRect(index), layoutDirection())) {
        if (placed.rect.contains(at)) return placed.part;
    }
    return nullptr;
}

// A press counts before a hover. Going from row 3 to row 5 clears the one and tints the other
// without easing; leaving the table keeps row 5 as the tinted row, so that its tint can fade
// there.
void TvRowsTable::showFeedback(int hovered, int pressed, bool animated) {
    hoveredRow_ = hovered;
    pressedRow_ = pressed;
    const int shown = pressed >= 0 ? pressed : hovered;
    // Onto another row at once; only the row it stays on eases.
    const bool moved = shown >= 0 && shown != tintedRow_;
    if (moved) {
        updateRow(tintedRow_);
        tintedRow_ = shown;
    }
    tint_->set(tintedRow_ >= 0 && pressed == tintedRow_, tintedRow_ >= 0 && hovered == tintedRow_, animated && !moved);
    if (moved) tintChanged();
}

void TvRowsTable::tintChanged() {
    delegate_->setTint(tintedRow_, tint_->overlay(ToveraColors::of().text));
    updateRow(tintedRow_);
}

// Checks the range because the number may be -1 or date from rows since replaced.
void TvRowsTable::updateRow(int row) {
    if (row >= 0 && row < model_->rowCount()) view_->viewport()->update(view_->visualRect(model_->index(row)));
}

// Handles keys sent to the view, and paint and pointer events sent to its viewport. Returning true
// keeps an event from the view, false lets it through.
bool TvRowsTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = view_->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) &&
            current.isValid() && model_->row(current.row()).tappable) {
            emit rowTapped(model_->row(current.row()).key);
            return true;
        }
    }
    if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Paint) {
        // Rows coming into sight are measured before they are drawn.
        if (measureRows(static_cast<QPaintEvent*>(event)->rect())) {
            view_->doItemsLayout();
            fitHeightLater();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        int row = -1;
        const TvCellPart* part = partAt(mouse->position().toPoint(), &row);
        // A button's press is the button's, not the row's.
        const bool onButton = part != nullptr && part->kind == TvCellPart::Kind::button;
        const bool onRow = row >= 0 && model_->row(row).tappable && !onButton;
        showFeedback(hoveredRow_, onRow ? row : -1, false);
        // The release acts; made current by the view, the row would first scroll the page to show it whole and
        // move what was pressed away from the pointer before the release.
        return onButton || onRow;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        showFeedback(hoveredRow_, -1, true);
        int row = -1;
        const TvCellPart* part = partAt(mouse->position().toPoint(), &row);
        if (row < 0) return false;
        // Copies: what the signal leads to may replace the rows.
        const QString rowKey = model_->row(row).key;
        if (part != nullptr && part->kind == TvCellPart::Kind::button) {
            if (part->enabled) emit partPressed(rowKey, QString(part->key));
            // A disabled button emits nothing, yet its release is used up here and does not count
            // as a tap on the row.
            return true;
        }
        if (model_->row(row).tappable) emit rowTapped(rowKey);
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        int row = -1;
        const TvCellPart* part = partAt(static_cast<QMouseEvent*>(event)->position().toPoint(), &row);
        const bool tappable = row >= 0 && model_->row(row).tappable;
        const bool pointing = (part != nullptr && part->kind == TvCellPart::Kind::button && part->enabled) || tappable;
        view_->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Rows that cannot be tapped show no hover, and the pressed row is passed along unchanged
        // so that moving does not end a press.
        showFeedback(tappable ? row : -1, pressedRow_, true);
        return false;
    }
    if (event->type() == QEvent::Leave) {
        showFeedback(-1, pressedRow_, true);
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const TvCellPart* part = partAt(help->pos(), &row);
        if (part != nullptr && !part->toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), part->toolTip, view_->viewport());
        } else {
            QToolTip::hideText();
        }
        // Used up even without a text, after hiding a tip that may still be showing from another
        // part.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovera
