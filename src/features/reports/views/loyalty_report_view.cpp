/*
 * Turns a loyalty report into four points tiles, a table of points by branch and a closing line on
 * how the open balance is counted. The constructor builds the widgets once with empty texts;
 * render() then fills them from report_, and runs again whenever onLookChanged calls back, so
 * translated words and colours are set there. For table rows, cellTexts() gives the column texts
 * and card() a compact form; both read a row without a branch id as the whole pharmacy.
 */
#include "features/reports/views/loyalty_report_view.h"

#include <QVBoxLayout>

#include "features/loyalty/loyalty_words.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "ui/controls/fitted_text.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString text(const std::string& value) { return QString::fromStdString(value); }
QString grouped(std::int64_t points) { return groupDigits(QString::number(points)); }
QString dash() { return QStringLiteral("—"); }

Words earnedWords() { return {QStringLiteral("Earned"), QStringLiteral("مكتسبة")}; }
Words spentWords() { return {QStringLiteral("Spent"), QStringLiteral("مستخدمة")}; }
Words expiredWords() { return {QStringLiteral("Expired"), QStringLiteral("منتهية")}; }
Words wholeWords() { return {QStringLiteral("Whole pharmacy"), QStringLiteral("الصيدلية كلها")}; }

// The order here must match cellTexts(), because cells are paired with headings by position only.
// Render() calls this again so that the headings follow the current language.
std::vector<TvColumn> columns() {
    return {{L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), 3, false},
            {L::tr(earnedWords()), 2, true},
            {L::tr(spentWords()), 2, true},
            {L::tr(QStringLiteral("Given back"), QStringLiteral("معادة")), 2, true},
            {L::tr(QStringLiteral("Taken back"), QStringLiteral("مسترجعة")), 2, true},
            {L::tr(expiredWords()), 2, true}};
}

// The first text is the row's name; the others are figures and pass true, in step with the numeric
// flag of their columns.
std::vector<TvRowCell> rowCells(const LoyaltyReportRow& row) {
    const std::vector<QString> texts = LoyaltyReportView::cellTexts(row);
    std::vector<TvRowCell> cells{cell(texts[0])};
    for (std::size_t i = 1; i < texts.size(); ++i) cells.push_back(cell(texts[i], true));
    return cells;
}

}  // namespace

PointsTile::PointsTile(const QString& key, QWidget* parent) : ToveraPanel(nullptr, EdgeInsets::all(20), 12, parent) {
    setObjectName(key);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, content);
    label_->setMaxLines(1);
    points_ = new FittedText(QString(), {.size = 26, .weight = QFont::Bold}, content);
    caption_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::mutedText}, content);
    column->addWidget(label_);
    column->addWidget(points_);
    column->addWidget(caption_);
    setChild(content);
}

// The style is set again with the text because its colour depends on the sign: -5 turns red, while
// 0 and above take the normal text colour, so a tile can go back from red.
void PointsTile::set(const QString& label, std::int64_t points, const QString& caption) {
    label_->setText(label);
    points_->setText(pointsWords(points));
    points_->setTextStyle({.size = 26, .weight = QFont::Bold, .color = points < 0 ? &ToveraColors::red : &ToveraColors::text});
    caption_->setText(caption);
}

LoyaltyReportView::LoyaltyReportView(LoyaltyReport report, QWidget* parent) : QWidget(parent), report_(std::move(report)) {
    // The order of the keys fixes the positions that render() fills: 0 earned, 1 spent, 2 expired,
    // 3 open balance.
    for (const char* key : {"loyalty-report-earned", "loyalty-report-spent", "loyalty-report-expired", "loyalty-report-open"}) {
        tiles_.push_back(new PointsTile(QString::fromLatin1(key)));
    }
    auto* tiles = new ReportTiles(std::vector<QWidget*>(tiles_.begin(), tiles_.end()), std::nullopt, this);
    table_ = new ReportTable(columns(), {}, kRowLimit);
    table_->setObjectName(QStringLiteral("loyalty-report-branches"));
    panel_ = new ReportPanel(QString(), QString(), {}, table_, false, this);
    basis_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, this);
    basis_->setObjectName(QStringLiteral("loyalty-report-basis"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(tiles);
    outer->addSpacing(24);
    outer->addWidget(panel_);
    outer->addSpacing(20);
    outer->addWidget(basis_);
    // Must stay after the widgets above are created, since render() writes through the tile,
    // panel, table and basis pointers.
    render();
    onLookChanged(this, [this] { render(); });
}

// A dash means that a figure does not belong to this kind of row, while "0" is a real count of
// none. Movements belong to branches and expiry to the whole pharmacy, so the two rules below
// mirror each other.
std::vector<QString> LoyaltyReportView::cellTexts(const LoyaltyReportRow& row) {
    const bool whole = !row.branchId().has_value();
    const LoyaltyFigures& figures = row.figures();
    // Only a zero is hidden on the whole-pharmacy row: 0 earned gives a dash there but "0" on a
    // branch row, and 120 earned is shown on both.
    auto movement = [&](std::int64_t points) { return whole && points == 0 ? dash() : grouped(points); };
    // Expiry works the other way round: 0 expired gives "0" for the whole pharmacy and a dash for
    // a branch, and a branch figure other than 0 still appears.
    return {whole ? L::tr(wholeWords()) : text(row.branchName()),
            movement(figures.earned()),
            movement(figures.spent()),
            movement(figures.returnedSpent()),
            movement(figures.returnedEarned()),
            !whole && figures.expired() == 0 ? dash() : grouped(figures.expired())};
}

// The whole-pharmacy card carries just its expired points in the detail and leaves the figure
// empty.
ReportCard LoyaltyReportView::card(const LoyaltyReportRow& row) {
    const LoyaltyFigures& figures = row.figures();
    if (!row.branchId()) {
        return {.title = L::tr(wholeWords()),
                .detail = L::tr(QStringLiteral("Expired "), QStringLiteral("منتهية ")) + grouped(figures.expired()),
                .figure = QString(),
                .note = QString()};
    }
    // On a branch card the points earned are the main figure, and the other three movements share
    // the detail line.
    const QString spent = QString::number(figures.spent());
    const QString givenBack = QString::number(figures.returnedSpent());
    const QString takenBack = QString::number(figures.returnedEarned());
    return {.title = text(row.branchName()),
            .detail = L::tr(QStringLiteral("Spent ") + spent + QStringLiteral(" · given back ") + givenBack +
                                QStringLiteral(" · taken back ") + takenBack,
                            QStringLiteral("مستخدمة ") + spent + QStringLiteral(" · معادة ") + givenBack +
                                QStringLiteral(" · مسترجعة ") + takenBack),
            .figure = signedPoints(figures.earned()),
            .note = QString()};
}

// Can run any number of times: it replaces texts and rows in the existing widgets and creates
// none.
void LoyaltyReportView::render() {
    const LoyaltyFigures& totals = report_.totals();
    tiles_[0]->set(L::tr(earnedWords()), totals.earned(), pointsMoney(text(totals.earnedValue())));
    tiles_[1]->set(L::tr(spentWords()), totals.spent(), pointsMoney(text(totals.spentValue())));
    tiles_[2]->set(L::tr(expiredWords()), totals.expired(), pointsMoney(text(totals.expiredValue())));
    // The date and the amount are formatted once and placed in both the English and the Arabic
    // sentence, from which L::tr picks.
    const QString asOf = chartLabel(text(report_.asOf()));
    const QString owed = pointsMoney(text(report_.openBalanceValue()));
    tiles_[3]->set(L::tr(QStringLiteral("Open balance on ") + asOf, QStringLiteral("الرصيد المفتوح في ") + asOf),
                   report_.openBalancePoints(),
                   L::tr(owed + QStringLiteral(" owed to customers"), owed + QStringLiteral(" مستحقة للعملاء")));

    panel_->setTitle(L::tr(QStringLiteral("By branch"), QStringLiteral("حسب الفرع")));
    panel_->setSubtitle(L::tr(QStringLiteral("Expiry is for the whole pharmacy: points belong to the customer."),
                              QStringLiteral("الانتهاء للصيدلية كلها: النقاط ملك العميل.")));
    const std::vector<LoyaltyReportRow>& rows = report_.rows();
    // The count is the full number of rows, and kRowLimit caps what is shown. The callbacks
    // capture this rather than the local reference, so they read report_ when they are called;
    // their index must stay below the count.
    table_->setRows(columns(),
                    ReportRows{.count = static_cast<int>(rows.size()),
                               .cells = [this](int i) { return rowCells(report_.rows()[std::size_t(i)]); },
                               .card = [this](int i) { return card(report_.rows()[std::size_t(i)]); }},
                    kRowLimit);
    const QString day = pointsDate(text(report_.asOf()));
    basis_->setText(L::tr(QStringLiteral("Open balance = customers' balances above 0 up to ") + day +
                              QStringLiteral(" × a point's value now."),
                          QStringLiteral("الرصيد المفتوح = أرصدة العملاء الموجبة حتى ") + day +
                              QStringLiteral(" × قيمة النقطة الحالية.")));
}

}  // namespace tovera
