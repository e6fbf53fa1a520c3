/*
 * Keeps a report page's filter values, builds the pickers that change them and feeds both to one
 * ReportBody. Control runs in a circle: a pick stores its value in a member and calls picked(),
 * which unless overridden calls refilter(), and that asks the screen's filters() for new pickers
 * and a new query. start must come first, since it creates body_ and stores the functions that
 * drawn uses. The free functions at the end choose words by language and format names, days and
 * amounts.
 */
#include "features/accounting/reports/report_screen.h"

#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/common/money_text.h"
#include "protocol/core/business_days.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

// today_ is declared before period_ and asOf_, so it is set when they are initialised from it;
// keep that order in the class. filters() is virtual and can't reach the screen's override from
// here, which is why the body waits for start.
FilteredReport::FilteredReport(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      links_(std::move(links)),
      today_(QString::fromStdString(todayIso())),
      period_(ReportPeriod::monthToDate(today_)),
      branchId_(defaultBranch(scope)),
      asOf_(today_) {}

void FilteredReport::start(Frame frame, std::function<std::any(const Json&)> decode,
                           std::function<QWidget*(const std::any&)> body,
                           std::function<ReportBody::SlipRows(const std::any&)> slipRows) {
    // Copies for drawn, taken before the originals are moved into the body below.
    decode_ = decode;
    draw_ = body;
    // Calls the screen's override, so the values it reads must be set by now.
    ReportFilters first = filters();
    body_ = new ReportBody(scope_, {.reportKey = frame.reportKey,
                                    .title = frame.title,
                                    .subtitle = first.subtitle,
                                    .fileName = first.fileName,
                                    .pickers = std::move(first.pickers),
                                    .query = std::move(first.query),
                                    .decode = std::move(decode),
                                    .body = std::move(body),
                                    .slipRows = std::move(slipRows),
                                    .load = std::move(frame.load),
                                    .coversEveryBranch = frame.coversEveryBranch});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The body was made without a parent; adding it to this widget's layout gives it one, and with
    // that an owner.
    layout->addWidget(body_);
}

// Before start both functions are empty, and calling an empty std::function throws
// std::bad_function_call.
QWidget* FilteredReport::drawn(const Json& answer) const { return draw_(decode_(answer)); }

void FilteredReport::refilter() {
    ReportFilters next = filters();
    body_->setFilters(std::move(next.pickers), std::move(next.query), std::move(next.subtitle), std::move(next.fileName));
}

void FilteredReport::go(const QString& route) const {
    if (links_.navigate) links_.navigate(route);
}

QWidget* FilteredReport::periodPicker() {
    return sized(periodPick(scope_, today_, period_,
                            [this](const ReportPeriod& period) {
                                period_ = period;
                                // A new period replaces a chosen comparison but doesn't switch one
                                // on: an empty compare_ stays empty. This has to happen before
                                // picked(), so that filters() sees both values changed together.
                                if (compare_) compare_ = compareChoices(period).front();
                                picked();
                            }),
                 240);
}

QWidget* FilteredReport::comparePicker() {
    // The choices are based on period_ as it is now, so a picker made before a period pick is out
    // of date; calling this again from filters() renews it.
    return sized(comparePick(period_, compare_,
                             [this](const std::optional<ReportPeriod>& compare) {
                                 compare_ = compare;
                                 picked();
                             }),
                 240);
}

QWidget* FilteredReport::branchPicker() {
    return sized(branchPick(scope_, branchId_,
                            [this](const std::optional<std::string>& branch) {
                                branchId_ = branch;
                                picked();
                            }),
                 200);
}

QWidget* FilteredReport::asOfPicker() {
    return sized(asOfPick(scope_, today_, asOf_,
                          [this](const QString& day) {
                              asOf_ = day;
                              picked();
                          }),
                 240);
}

QWidget* FilteredReport::textPicker(QString& value, std::vector<std::pair<QString, QString>> choices, const QString& key,
                                    int width) {
    // The callback keeps a reference to `value` after this function returns, so a local variable
    // passed here would dangle.
    return sized(choicePick(value, std::move(choices),
                            [this, &value](const QString& chosen) {
                                value = chosen;
                                picked();
                            },
                            key),
                 width);
}

QString FilteredReport::branchWords() const { return branchName(scope_, branchId_); }

QString FilteredReport::cash(const std::string& amount) const { return money(scope_, text(amount)); }

QString FilteredReport::cashOrDash(const std::optional<std::string>& amount) const {
    // The dash stands for a missing amount; a zero is still an amount and goes through cash.
    return amount ? cash(*amount) : QStringLiteral("—");
}

QString text(const std::string& value) { return QString::fromStdString(value); }

QString reportWords(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

QString localName(const std::string& name, const std::optional<std::string>& nameAr) {
    // An empty Arabic name counts as missing: "Rent" with "" gives "Rent" on an Arabic page too.
    if (ToveraLanguage::isArabic() && nameAr && !nameAr->empty()) return text(*nameAr);
    return text(name);
}

QString basisWords(const std::string& english, const QString& arabic) {
    return ToveraLanguage::isArabic() ? arabic : text(english);
}

// The isolate keeps the day's own text direction from reordering the words around it.
QString arabicDay(const std::string& day) { return firstStrongIsolate(formatBusinessDate(text(day), true)); }

QString sentenceAmount(const std::string& amount) { return firstStrongIsolate(accountingAmount(text(amount))); }

QWidget* reportColumn(const std::vector<QWidget*>& blocks) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* block : blocks) {
        // Null blocks are skipped, so a caller can pass one for a part that doesn't apply. Spacing
        // is 0, so gaps have to come from blocks such as blockGap().
        if (block) layout->addWidget(block);
    }
    return column;
}

QString lineWords() { return ToveraLanguage::tr(QStringLiteral("Line"), QStringLiteral("البند")); }

}  // namespace tovera::accounting
