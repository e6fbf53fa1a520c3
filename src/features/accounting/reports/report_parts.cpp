/*
 * Supplies the pieces that report pages share: query and file name helpers, layouts that follow
 * the window's width, the report table, the pager, and the displays for the books check and for
 * missing branch access. ReportTable draws one setup as a wide table or as phone cards, and sends
 * a tap back to the row found by its key. It, SideBySide and PhoneSwitch ask phoneLayout() on each
 * resize; the table and PhoneSwitch rebuild only when the answer changes. A width given to sized()
 * travels on the control as a property until ReportBody reads it.
 */
#include "features/accounting/reports/report_parts.h"

#include <QBoxLayout>

#include <algorithm>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/journal/journal_parts.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

TextView* noteView(const QString& text) { return noteText(text); }

void addNotes(QVBoxLayout* column, const std::vector<QString>& notes) {
    for (const QString& note : notes) {
        // The gap goes above each note, the first included; wide() takes it off its top margin to
        // allow for that.
        column->addSpacing(6);
        column->addWidget(noteView(note));
    }
}

// Two widgets of equal stretch that change between side by side and stacked. Only the layout's
// direction changes, so the widgets and whatever state they hold survive.
class SideBySide : public QWidget {
public:
    SideBySide(QWidget* first, QWidget* second, Qt::Alignment alignment)
        : layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(first, 1, alignment);
        layout_->addWidget(second, 1, alignment);
        // A first guess: until the widget is placed in a window, window() is the widget itself.
        // Later resize events correct it.
        arrange();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    void arrange() {
        const bool phone = phoneLayout(this);
        layout_->setDirection(phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        layout_->setSpacing(phone ? 16 : 24);
    }

    QBoxLayout* layout_;
};

// Keeps the builder and calls it again at each change between phone and wide, so what the builder
// captures must live as long as this widget.
class PhoneSwitch : public QWidget {
public:
    explicit PhoneSwitch(std::function<QWidget*(bool phone)> build) : build_(std::move(build)), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        // Starts wide, since there is no surrounding window to ask yet; a resize event in a
        // phone-wide window swaps the form.
        rebuild(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (const bool phone = phoneLayout(this); phone != phone_) rebuild(phone);
    }

private:
    void rebuild(bool phone) {
        // Recorded before build_ runs, so that a resize during the building compares with the new
        // form and does not start another.
        phone_ = phone;
        rebuildPage(layout_, held_, build_(phone));
    }

    std::function<QWidget*(bool phone)> build_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    bool phone_ = false;
};

// A figure shrinks to its column rather than lose its last digits.
TvCellPart moneyPart(const QString& text, QFont::Weight weight) {
    TvCellPart part = TvCellPart::fittedOf(text, {.size = 15, .weight = weight}, moneyDirection());
    part.alignment = Qt::AlignTrailing;
    return part;
}

TvCellPart notePart(const QString& text) {
    return TvCellPart::textOf(text, {.size = 13, .color = &ToveraColors::mutedText}, 0);
}

// The row must have a chip; the callers test for it first.
TvCellPart chipPart(const RRow& row) { return TvCellPart::chipOf(row.chip->first, row.chip->second); }

}  // namespace

// Measures the whole window and not the widget, so a narrow column in a wide window keeps the wide
// form and the parts of one page agree. A width of exactly 640 is wide.
bool phoneLayout(const QWidget* widget) { return widget->window()->width() < 640; }

AccountingQuery cleanQuery(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries) {
    AccountingQuery query;
    for (const auto& [key, value] : entries) {
        // Absent and empty are treated alike: a filter that is not set leaves no entry such as
        // "branch=" in the query.
        if (value && !value->empty()) query.emplace_back(key, *value);
    }
    return query;
}

QString queryKey(const AccountingQuery& query) {
    AccountingQuery sorted = query;
    // Sorting gives {b=2, a=1} and {a=1, b=2} the same key "a=1&b=2", so a mere change of order
    // does not count as a new query. The stable sort keeps entries with the same name in their
    // given order. The result serves for comparison and is not encoded for a URL.
    std::ranges::stable_sort(sorted, {}, &AccountingQuery::value_type::first);
    QStringList parts;
    for (const auto& [key, value] : sorted) parts << QString::fromStdString(key + "=" + value);
    return parts.join(u'&');
}

QString reportFileName(const QString& name, const QString& from, const std::optional<QString>& to) {
    // A single day is named once, as in "Margins 2025-03-15"; a range gives "Margins 2025-03-01 to
    // 2025-03-15".
    if (!to || *to == from) return name + u' ' + from;
    return name + u' ' + from + QStringLiteral(" to ") + *to;
}

namespace {
constexpr char kSizedWidth[] = "reportSizedWidth";
}  // namespace

QWidget* sized(QWidget* control, int width) {
    // Stored and not applied: ReportBody fixes the width in its wide toolbar and lifts it on a
    // phone.
    control->setProperty(kSizedWidth, width);
    return control;
}

// A control without the property gives an invalid QVariant, whose toInt() is 0.
int sizedWidth(const QWidget* control) { return control->property(kSizedWidth).toInt(); }

// Compared in units and not as text, since zero can be written with different numbers of decimals.
bool isZero(const QString& amount) { return accounting::units(amount) == 0; }

QString pctText(const std::optional<QString>& percent) {
    return percent ? *percent + u'%' : QStringLiteral("—");
}

QWidget* sideBySide(QWidget* first, QWidget* second, Qt::Alignment alignment) {
    return new SideBySide(first, second, alignment);
}

QWidget* phoneSwitch(std::function<QWidget*(bool phone)> build) { return new PhoneSwitch(std::move(build)); }

QWidget* blockGap() {
    auto* gap = new QWidget;
    gap->setFixedHeight(24);
    return gap;
}

// Pages count from 1, and Previous is disabled there, so page 0 is not asked for. Both buttons
// capture toPage and page by value because they outlive this call. Their targets are fixed, so the
// caller has to build a new row for the new page.
QWidget* pagerRow(const QString& prefix, int page, bool more, std::function<void(int page)> toPage) {
    TvButton* previous = smallTextButton(prefix + QStringLiteral("-previous"), ToveraLanguage::tr(QStringLiteral("Previous"), QStringLiteral("السابق")),
                                         [toPage, page] { toPage(page - 1); });
    previous->setEnabled(page > 1);
    TvButton* next = smallTextButton(prefix + QStringLiteral("-next"), ToveraLanguage::tr(QStringLiteral("Next"), QStringLiteral("التالي")),
                                     [toPage, page] { toPage(page + 1); });
    next->setEnabled(more);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    line->addStretch(1);
    line->addWidget(previous);
    line->addWidget(next);
    return row;
}

QString slipMoney(const AccountingScope& scope, const QString& amount) { return accounting::money(scope, amount); }

ReportTable::ReportTable(Setup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // As in PhoneSwitch, wide is the starting form until a resize event brings the window's width.
    rebuild(false);
}

void ReportTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (const bool phone = phoneLayout(this); phone != phone_) rebuild(phone);
}

void ReportTable::rebuild(bool phone) {
    phone_ = phone;
    // Both forms are drawn from setup_, which neither of them changes, so switching back and forth
    // loses no content.
    rebuildPage(layout_, held_, phone ? cards() : wide());
}

TvRowsTable* ReportTable::rowsTable(std::vector<TvColumn> columns, std::vector<TvRowData> rows, int rowHeight,
                                    std::optional<TvRowCards> cards) {
    auto* table = new TvRowsTable(std::move(columns), rowHeight);
    if (cards) table->setCards(*cards);
    table->setRows(std::move(rows));
    connect(table, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        // Looked up by key at the moment of the tap, so rows that react to taps need distinct
        // keys: the first match wins. A row without onTap is passed over.
        const auto tapped = std::ranges::find(setup_.rows, key, &RRow::key);
        // A copy: what the tap leads to may replace this table.
        if (tapped != setup_.rows.end() && tapped->onTap) std::function<void()>(tapped->onTap)();
    });
    return table;
}

TvRowData ReportTable::wideRow(const RRow& row, std::size_t columnCount) const {
    const QFont::Weight weight = row.total || row.heading ? QFont::DemiBold : QFont::Normal;
    TvRowCell label{.inset = row.indent ? 16 : 0};
    label.lines.push_back({.parts = {TvCellPart::textOf(row.cells.empty() ? QString() : row.cells.front(),
                                                        row.heading ? TvTextStyle{.size = 15, .weight = QFont::Bold}
                                                                    : TvTextStyle{.size = 15, .weight = weight},
                                                        0)}});
    if (row.note) label.lines.push_back({.parts = {notePart(*row.note)}});
    TvRowData shown{.key = row.key, .cells = {std::move(label)}, .tappable = static_cast<bool>(row.onTap)};
    // A row with more cells than there are columns no longer lines up with them, so all its cells
    // after the label are set as figures.
    const bool overflowing = row.cells.size() > setup_.columns.size();
    for (std::size_t at = 1; at < row.cells.size(); ++at) {
        const bool numeric = overflowing || (at < setup_.columns.size() && setup_.columns[at].numeric);
        if (!numeric) {
            shown.cells.push_back({.lines = {{.parts = {TvCellPart::textOf(row.cells[at], {.size = 15, .weight = weight}, 0)}}}});
            continue;
        }
        // A figure holds one line: each of the cell's lines is one.
        TvRowCell figures;
        // "120.00\n35.00" becomes two lines in one cell, each fitted to the column on its own.
        for (const QString& line : row.cells[at].split(u'\n')) figures.lines.push_back({.parts = {moneyPart(line, weight)}});
        shown.cells.push_back(std::move(figures));
    }
    if (setup_.chipColumn) {
        // columnCount includes the chip's column. With 4 columns and the chip it is 5: a row of 2
        // cells is padded to 4, so that the chip lands in the fifth. Surplus cells are cut for the
        // same reason.
        shown.cells.resize(columnCount - 1);
        if (row.chip) shown.cells.push_back({.lines = {{.parts = {chipPart(row)}}}});
    }
    return shown;
}

QWidget* ReportTable::wide() {
    std::vector<TvColumn> columns;
    for (std::size_t at = 0; at < setup_.columns.size(); ++at) {
        const RCol& column = setup_.columns[at];
        // The first column holds the label and is never numeric, whatever its setup says.
        columns.push_back({column.title, column.flex, at > 0 && column.numeric});
    }
    if (setup_.chipColumn) columns.push_back({QString(), 180, true});
    std::vector<TvRowData> rows;
    rows.reserve(setup_.rows.size());
    // Runs after the chip column was added, so that the size passed on counts it, and before
    // columns is moved into the table.
    for (const RRow& row : setup_.rows) rows.push_back(wideRow(row, columns.size()));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(rowsTable(std::move(columns), std::move(rows), 56, std::nullopt));
    if (setup_.rows.empty() && setup_.emptyText) {
        auto* empty = noteView(*setup_.emptyText);
        empty->setObjectName(QStringLiteral("report-table-empty"));
        auto* holder = new QWidget;
        auto* around = new QVBoxLayout(holder);
        around->setContentsMargins(24, 24, 24, 24);
        around->addWidget(empty);
        column->addWidget(holder);
    }
    if (!setup_.notes.empty()) {
        auto* notes = new QWidget;
        auto* noteColumn = new QVBoxLayout(notes);
        // addNotes() puts 6 above the first note, so a margin of 10 - 6 makes the whole gap 10.
        noteColumn->setContentsMargins(24, 10 - 6, 24, 20);
        noteColumn->setSpacing(0);
        addNotes(noteColumn, setup_.notes);
        column->addWidget(notes);
    }
    return new TitledPanel({.title = setup_.title, .subtitle = setup_.subtitle, .child = body, .flush = true});
}

QWidget* ReportTable::cards() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (setup_.title) {
        column->addWidget(new TextView(*setup_.title, {.size = 17, .weight = QFont::Bold}));
        // Shown only together with a title; a subtitle alone does not appear among the cards.
        if (setup_.subtitle) column->addWidget(noteView(*setup_.subtitle));
        column->addSpacing(10);
    }
    // The cards between two headings are one table.
    std::vector<TvRowData> run;
    const auto closeRun = [&] {
        // Nothing is pending before a leading heading or between two headings in a row, and no
        // empty table is added then.
        if (run.empty()) return;
        column->addWidget(rowsTable({{QString(), 5}, {QString(), 3, true}}, std::move(run), 64, kTvListCards));
        // A moved-from vector is valid, but its content is unspecified; clear() makes it ready for
        // the next run.
        run.clear();
    };
    for (const RRow& row : setup_.rows) {
        if (row.heading) {
            closeRun();
            column->addSpacing(8);
            // A heading row needs at least one cell, because front() is read without a test.
            column->addWidget(new TextView(row.cells.front(),
                                           {.size = 14, .weight = QFont::Bold, .color = &ToveraColors::mutedText}));
            column->addSpacing(6);
            continue;
        }
        // A row without a chip falls back to the plain card even when chips go below.
        run.push_back(setup_.chipBelow && row.chip ? chipBelowCard(row) : card(row));
    }
    // No heading follows the last run, so it is closed here.
    closeRun();
    if (setup_.rows.empty() && setup_.emptyText) {
        auto* empty = noteView(*setup_.emptyText);
        empty->setObjectName(QStringLiteral("report-table-empty"));
        auto* around = new QWidget;
        auto* aroundLayout = new QVBoxLayout(around);
        aroundLayout->setContentsMargins(16, 16, 16, 16);
        aroundLayout->addWidget(empty);
        column->addWidget(around);
    }
    addNotes(column, setup_.notes);
    return holder;
}

// The first cell is the main line, the last is the figure, and those between join the note in the
// detail line, each after its column title. Columns Product, Qty, Cost and Margin with cells
// "Soap", "12", "" and "30.00" give "Soap", below it "Qty 12", and "30.00" at the end.
TvRowData ReportTable::card(const RRow& row) const {
    QStringList detail;
    if (row.note) detail << *row.note;
    const bool overflowing = row.cells.size() > setup_.columns.size();
    // Written as at + 1 < size() because size() - 1 would wrap round to a huge number for a row
    // without cells.
    for (std::size_t at = 1; at + 1 < row.cells.size(); ++at) {
        if (row.cells[at].isEmpty()) continue;
        // An overflowing row gets no titles, as its cells do not match the columns by position;
        // trimmed() then removes the leading space.
        const QString title = overflowing || at >= setup_.columns.size() ? QString() : setup_.columns[at].title;
        detail << (title + u' ' + row.cells[at]).trimmed();
    }
    TvRowCell text = tvTwoLineCell(row.cells.empty() ? QString() : row.cells.front(), detail.join(QStringLiteral(" · ")));
    TvRowCell end{.spacing = 4};
    // With a single cell the last is also the first, which the label already shows.
    if (row.cells.size() >= 2 && !row.cells.back().isEmpty())
        end.lines.push_back({.parts = {moneyPart(row.cells.back(), row.total ? QFont::Bold : QFont::DemiBold)}});
    if (row.chip) end.lines.push_back({.parts = {chipPart(row)}});
    return {.key = row.key, .cells = {std::move(text), std::move(end)}, .tappable = static_cast<bool>(row.onTap)};
}

// Needs a chip and at least one cell. Cells between the first and the last are not shown in this
// form, and a row of one cell gets an empty figure.
TvRowData ReportTable::chipBelowCard(const RRow& row) const {
    TvRowCell text{.lines = {{.parts = {TvCellPart::textOf(row.cells.front(), {.size = 15, .weight = QFont::DemiBold}, 0)}}}, .spacing = 6};
    if (row.note) text.lines.push_back({.parts = {notePart(*row.note)}});
    text.lines.push_back({.parts = {chipPart(row)}});
    TvRowCell figure{.lines = {{.parts = {moneyPart(row.cells.size() > 1 ? row.cells.back() : QString(), QFont::Bold)}}}};
    return {.key = row.key, .cells = {std::move(text), std::move(figure)}, .tappable = static_cast<bool>(row.onTap)};
}

QWidget* booksCheck(const AccountingScope& scope, const QString& difference, const QString& basis,
                    const std::optional<QString>& label) {
    const bool zero = isZero(difference);
    // The label replaces the wording of a match only; a difference uses the fixed wording followed
    // by the amount. A match writes 0.00 as fixed text, whatever decimals the difference came
    // with.
    const QString text =
        zero ? label.value_or(ToveraLanguage::tr(QStringLiteral("Checked against the books"), QStringLiteral("مطابق للدفاتر"))) +
                   ToveraLanguage::tr(QStringLiteral(" · difference 0.00"), QStringLiteral(" · الفرق 0.00"))
             : ToveraLanguage::tr(QStringLiteral("Difference from the books "), QStringLiteral("الفرق عن الدفاتر ")) +
                   slipMoney(scope, difference);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(6);
    auto* chip = new StatusChip(text, zero ? TvTone::ok : TvTone::warn, true);
    chip->setObjectName(QStringLiteral("report-books-check"));
    column->addWidget(chip, 0, Qt::AlignLeading);
    column->addWidget(noteView(basis));
    return holder;
}

// ReportBody shows this panel when load() gives no value. The title is placed inside a sentence,
// so it must already be in the language in force.
AccountingStatePanel* everyBranchPanel(const QString& title) {
    return new AccountingStatePanel(
        {.key = QStringLiteral("report-every-branch"),
         .icon = QStringLiteral("info"),
         .title = ToveraLanguage::tr(title + QStringLiteral(" needs access to every branch"),
                                     title + QStringLiteral(" يحتاج إلى صلاحية على كل الفروع")),
         .text = ToveraLanguage::tr(
             QStringLiteral("Customers and insurance companies owe the whole pharmacy, whatever branch sold, so this "
                            "report covers every branch. Your user account works in some branches only. Ask the owner."),
             QStringLiteral("العملاء وشركات التأمين مدينون للصيدلية كلها أيًّا كان الفرع الذي باع، لذا يغطي هذا التقرير "
                            "كل الفروع. حساب المستخدم الخاص بك يعمل في بعض الفروع فقط. اسأل المالك.")),
         .tone = TvTone::info});
}

}  // namespace tovera::accounting
