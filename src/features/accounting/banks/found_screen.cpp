/*
 * Loads the money matched on bank statements once and shows it as a single panel: stacked blocks
 * on a phone, a table elsewhere. The screen's constructor gives loaded() a read through
 * CloudSalesApi and a builder, and the builder wraps foundList in a PhoneSwitch, so both layouts
 * are made from the same records. The export button is created first because that switch also
 * tells it which layout is on. Amounts arrive as text and are formatted here, not calculated.
 */
#include "features/accounting/banks/found_screen.h"

#include <QBoxLayout>

#include <algorithm>
#include <set>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_sales_api.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/reports/export_button.h"
#include "protocol/accounting/bank_statements.h"
#include "protocol/core/business_days.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// The cell is given moneyDirection() explicitly instead of inheriting the direction of the page
// around it, so an amount is laid out by the money rule in Arabic too.
TextView* moneyCell(const QString& amount, qreal size = 14) {
    auto* cell = new TextView(amount, {.size = size});
    cell->setLayoutDirection(moneyDirection());
    cell->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return cell;
}

// Builds the whole panel anew for one layout. The fee is the record's own figure: the subtitle
// explains how it comes about, for example sales of 1,000 and a bank line of 985 make a fee of 15,
// but nothing is subtracted here.
QWidget* foundList(const AccountingScope& scope, const std::vector<FoundInStatement>& found, bool phone) {
    const QString title = say(u"%1 matched", u"%1 مطابقة").arg(found.size());
    const QString subtitle = say(u"Fee = sales − the bank line", u"الرسوم = المبيعات − سطر البنك");
    QWidget* child = nullptr;
    // Tested before the layout, so an empty list gives the same note on a phone and elsewhere, not
    // a table with headings and no rows.
    if (found.empty()) {
        child = noteLine(say(u"No card money matched on a bank statement yet.", u"لم تُطابق أموال بطاقات في كشف بنك بعد."), QStringLiteral("found-empty"));
    } else if (phone) {
        std::vector<QWidget*> blocks;
        for (const FoundInStatement& item : found) {
            const QString first = accounting::shortDay(text(item.bankDate)) + QStringLiteral(" · ") + text(item.methodName);
            // The phone block carries the fee and the banked amount but not the sales figure,
            // which has a column only in the table.
            const QString second = foundDays(item) + QStringLiteral(" · ") + say(u"fee", u"رسوم") + u' ' +
                                   accounting::money(scope, text(item.fee)) + QStringLiteral(" · ") + foundStatementLine(item);
            auto* block = new QWidget;
            // The table rows below use the same name for a match, so it can be found by one key in
            // either layout.
            block->setObjectName(QStringLiteral("found-") + text(item.matchId));
            auto* line = new QHBoxLayout(block);
            line->setContentsMargins(0, 12, 0, 12);
            line->addWidget(twoLines(first, second), 1);
            line->addWidget(moneyCell(accounting::money(scope, text(item.amount)), 15), 0, Qt::AlignTop);
            blocks.push_back(column({block, thinDivider()}, 0));
        }
        child = column(blocks, 0);
    } else {
        // The cells of a row are matched to the columns by position: a column added or moved below
        // needs the same change here.
        std::vector<TvTableRow> rows;
        for (const FoundInStatement& item : found) {
            auto* statementLine = new TextView(foundStatementLine(item), {.size = 13});
            statementLine->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            rows.push_back({.key = QStringLiteral("found-") + text(item.matchId),
                            .cells = {new TextView(accounting::shortDay(text(item.bankDate)), {.size = 14}),
                                      new TextView(text(item.methodName), {.size = 14}), new TextView(foundDays(item), {.size = 14}),
                                      moneyCell(accounting::money(scope, text(item.sales))), moneyCell(accounting::money(scope, text(item.fee))),
                                      moneyCell(accounting::money(scope, text(item.amount))), statementLine}});
        }
        // The columns marked true are the ones whose cells were aligned to the trailing edge
        // above; keep the two in step.
        child = new TvTable({{say(u"Bank date", u"تاريخ البنك"), 100},
                             {say(u"Method", u"الطريقة"), 120},
                             {say(u"Sales days", u"أيام المبيعات"), 140},
                             {say(u"Sales", u"المبيعات"), 130, true},
                             {say(u"Fee", u"الرسوم"), 110, true},
                             {say(u"Into the bank", u"إلى البنك"), 130, true},
                             {say(u"Statement line", u"سطر الكشف"), 240, true}},
                            std::move(rows));
    }
    // Only the filled table is flush with the panel; the phone blocks and the empty note are not.
    auto* panel = new TitledPanel({.title = title, .subtitle = subtitle, .child = child, .flush = !phone && !found.empty(), .phone = phone});
    panel->setObjectName(QStringLiteral("found-panel"));
    return panel;
}

}  // namespace

QString foundDays(const FoundInStatement& found) {
    // The set drops repeated days and sorts the rest as text, which is calendar order for dates
    // written year first. Days 05, 03 and 05 of one month become 03 and 05, shown as the range
    // from 03 to 05; a day missing in between does not show. A single day is passed as both ends.
    std::set<std::string> days;
    for (const TransitDayRef& day : found.days) days.insert(day.businessDate);
    if (days.empty()) return QStringLiteral("—");
    return dayRange(text(*days.begin()), text(*days.rbegin()));
}

QString foundStatementLine(const FoundInStatement& found) {
    QString line = text(found.accountName) + u' ' + dayRange(text(found.startsOn), text(found.endsOn));
    if (found.reference) line += QStringLiteral(" · ") + say(u"ref %1", u"مرجع %1").arg(text(*found.reference));
    return line;
}

FoundInStatementsScreen::FoundInStatementsScreen(const AccountingScope& scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("found-screen"));
    // Taken once when the screen is built, so the export keeps that day's date in its name while
    // the screen stays open.
    const QString fileName = QStringLiteral("Found in bank statements ") + QString::fromStdString(todayIso());
    auto* exporter = new accounting::ExportButton(scope, {.reportKey = QStringLiteral("found-in-statements"), .fileName = fileName});
    auto* gap = new QWidget;
    gap->setFixedHeight(16);
    const CloudSalesApi api = salesApiOf(scope);
    auto* body = accounting::loaded<std::vector<FoundInStatement>>(
        [api] { return api.found(); },
        [scope, exporter, fileName](const std::vector<FoundInStatement>& found, accounting::LoadedBody::Reload) -> QWidget* {
            // The callback keeps its own copy of the records, since the builder only lends them by
            // reference; a change of layout can then rebuild the list without another read.
            return new PhoneSwitch([scope, found, exporter, fileName](bool phone) {
                exporter->setRequest({}, fileName, phone);
                return foundList(scope, found, phone);
            });
        });
    auto* page = new AccountingPage(
        scope, {.title = say(u"Found in bank statements", u"الموجود في كشوف البنك"),
                .permissions = {"post"},
                .subtitle = say(u"Card, InstaPay and wallet money found on imported bank statements and matched to its sales days. Nothing here is typed by hand.",
                                u"أموال البطاقات وإنستاباي والمحافظ الموجودة في كشوف البنك المستوردة والمطابقة بأيام مبيعاتها. لا شيء هنا مكتوب يدويًا."),
                .titleKey = QStringLiteral("found-title"),
                .children = {exporter, gap, body}});
    holdPage(this, page);
}

}  // namespace tovera::banks
