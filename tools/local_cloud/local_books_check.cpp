// The owner's books followed through the window: the attention list to the month's lock, a manual cash entry to
// the drawer's ledger and the cash flow, and last year's result, which Periods offers to close, on its sales and
// costs in the trial balance of the year's first days until the owner closes the year there.
#include <QComboBox>
#include <QDate>
#include <QRegularExpression>

#include <algorithm>

#include "features/accounting/reports/report_filters.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/rows_table_parts.h"
#include "support/window_driver.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/tovera_language.h"

namespace tovera::local {
namespace {

// The owner dismisses the attention item with a reason: the list, the home and Periods agree that nothing stops the
// lock of the month at stake, whose Lock button is then on (its bank statement was finished before).
std::optional<QString> dismissToTheLock(LocalCloud& cloud, test::WindowDriver& window) {
    ToveraApp& app = cloud.app();
    app.router().go(QStringLiteral("/accounting/attention"));
    const QString dismiss = QStringLiteral("attention-dismiss-att-1");
    if (!window.click(dismiss) || !window.typeInto(QStringLiteral("attention-dismiss-reason"), QStringLiteral("Checked with the branch")) ||
        !window.click(QStringLiteral("attention-dismiss-confirm")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("attention-empty")); })) {
        return QStringLiteral("the attention item could not be dismissed");
    }
    // The month at stake is the earliest one open: the books' first.
    const QDate start = cloud.backOffice().accountingStart();
    const QString month = QDate(start.year(), start.month(), 1).toString(Qt::ISODate);
    app.router().go(QStringLiteral("/accounting/settings/periods"));
    const QString lock = QStringLiteral("period-lock-") + month;
    if (!test::waitUntil([&] { return window.shown(lock) && window.visible(lock)->isEnabled(); })) {
        return QStringLiteral("Periods does not let %1 be locked once its last attention item is dismissed").arg(month);
    }
    return std::nullopt;
}

// Retained earnings in the chart on `day`: what the years closed before it earned.
BigInteger retainedOn(const LocalCloud& cloud, const QString& day) {
    for (const Json& group : cloud.backOffice().books().chart(day.toStdString())) {
        for (const Json& account : group.value("children", Json::array())) {
            if (account.value("code", "") == "3201") return amountUnits(account.value("balance", "0"));
        }
    }
    return 0;
}

// The amount a text shows, sign, currency and grouping left out.
BigInteger shownUnits(QString text) {
    static const QRegularExpression notFigure(QStringLiteral("[^0-9.]"));
    text.remove(notFigure);
    return text.isEmpty() ? BigInteger(-1) : amountUnits(text.toStdString());
}

// The opening column of the trial balance of the year to date, by account code, as the window draws it: sign and
// grouping left out. None when the code has no row.
class YearToDate {
public:
    YearToDate(LocalCloud& cloud, test::WindowDriver& window) : cloud_(cloud), window_(window) {}

    QString yearStart() const { return today().left(4) + QStringLiteral("-01-01"); }

    // Shows the trial balance from the year's first day to today, drawn to its total row.
    std::optional<QString> show() {
        ToveraApp& app = cloud_.app();
        app.router().go(QStringLiteral("/accounting/reports/trial-balance"));
        QComboBox* period = nullptr;
        const QString label = accounting::ReportPeriod{yearStart(), today()}.label();
        if (!test::waitUntil([&] {
                period = window_.visible<QComboBox>(QStringLiteral("report-period"));
                return period != nullptr && period->findText(label) >= 0;
            })) {
            return QStringLiteral("the trial balance offers no period from %1 to %2").arg(yearStart(), today());
        }
        const int at = period->findText(label);
        period->setCurrentIndex(at);
        emit period->activated(at);
        if (!test::waitUntil([&] { return test::tableDrawingRow(*app.window(), QStringLiteral("trial-total")) != nullptr; })) {
            return QStringLiteral("the trial balance from %1 was not drawn").arg(yearStart());
        }
        return std::nullopt;
    }
    std::optional<BigInteger> opening(const QString& code) const {
        const QStringList cells = test::drawnRowTexts(*cloud_.app().window(), QStringLiteral("trial-row-") + code);
        if (cells.size() < 2) return std::nullopt;
        return shownUnits(cells.at(1));
    }

private:
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    LocalCloud& cloud_;
    test::WindowDriver& window_;
};

BigInteger magnitude(const BigInteger& units) { return units < 0 ? -units : units; }

// Last year's net profit in the books, from their first day to `lastYearEnd`.
BigInteger lastYearsProfit(const LocalCloud& cloud, const QString& lastYearEnd) {
    const std::string start = cloud.backOffice().accountingStart().toString(Qt::ISODate).toStdString();
    const Json statement = cloud.backOffice().books().incomeStatement({{"from", start}, {"to", lastYearEnd.toStdString()}});
    return amountUnits(statement["netProfit"].get<std::string>());
}

bool showsText(LocalCloud& cloud, const QString& shown) {
    const QList<TextView*> texts = cloud.app().window()->findChildren<TextView*>();
    return std::ranges::any_of(texts, [&](const TextView* text) { return text->isVisible() && text->text() == shown; });
}

QString closeTitle(const QString& year) { return QStringLiteral("Close the year ") + year; }

// Periods offers to close last year, whose profit so far the close would move to retained earnings; until then the
// trial balance of the year to date opens its sales with last year's, and retained earnings hold none of it, as the
// chart holds them.
std::optional<QString> unclosedYear(LocalCloud& cloud, test::WindowDriver& window, const QString& lastYearEnd) {
    const BigInteger profit = lastYearsProfit(cloud, lastYearEnd);
    cloud.app().router().go(QStringLiteral("/accounting/settings/periods"));
    const QString title = closeTitle(lastYearEnd.left(4));
    if (!test::waitUntil([&] {
            auto* shown = window.visible<TextView>(QStringLiteral("year-profit"));
            return shown != nullptr && shownUnits(shown->text()) == magnitude(profit) && showsText(cloud, title);
        })) {
        return QStringLiteral("Periods does not offer \"%1\" with last year's profit %2")
            .arg(title, QString::fromStdString(moneyText(profit)));
    }
    YearToDate trial(cloud, window);
    if (const std::optional<QString> problem = trial.show()) return problem;
    const BigInteger sold = cloud.backOffice().books().sales({}, lastYearEnd.toStdString());
    if (trial.opening(QStringLiteral("4100")).value_or(0) != sold) {
        return QStringLiteral("before the year's close medicine sales open the year at %1, not last year's %2")
            .arg(QString::fromStdString(moneyText(trial.opening(QStringLiteral("4100")).value_or(0))),
                 QString::fromStdString(moneyText(sold)));
    }
    if (trial.opening(QStringLiteral("3201")).value_or(0) != 0 || retainedOn(cloud, trial.yearStart()) != 0) {
        return QStringLiteral("retained earnings hold last year's result before the year is closed");
    }
    return std::nullopt;
}

// The owner locks last December in Periods, where this year's January is listed too, and closes last year there:
// Periods then offers this year, and the trial balance of the year to date opens sales at nothing and retained
// earnings at last year's result, as the chart holds them.
std::optional<QString> closeLastYear(LocalCloud& cloud, test::WindowDriver& window, const QString& lastYearEnd) {
    cloud.app().router().go(QStringLiteral("/accounting/settings/periods"));
    const QString december = lastYearEnd.left(8) + QStringLiteral("01");
    if (!window.click(QStringLiteral("period-lock-") + december) || !window.click(QStringLiteral("lock-confirm")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("period-locked-") + december); })) {
        return QStringLiteral("Periods did not lock %1").arg(december);
    }
    const QString year = lastYearEnd.left(4);
    // The months shown locked were read with the year's panel.
    const QWidget* close = window.visible(QStringLiteral("year-close"));
    if (close == nullptr || !close->isEnabled()) return QStringLiteral("Periods offers no close of %1 once December is locked").arg(year);
    if (!window.click(QStringLiteral("year-close")) || !window.typeInto(QStringLiteral("year-confirm-text"), QStringLiteral("CLOSE ") + year) ||
        !window.click(QStringLiteral("year-confirm")) ||
        !test::waitUntil([&] { return showsText(cloud, closeTitle(QString::number(year.toInt() + 1))); })) {
        return QStringLiteral("Periods did not close the year %1 once December was locked").arg(year);
    }
    YearToDate trial(cloud, window);
    if (const std::optional<QString> problem = trial.show()) return problem;
    if (trial.opening(QStringLiteral("4100")).value_or(0) != 0) {
        return QStringLiteral("after the year's close medicine sales open the year at %1, not at nothing")
            .arg(QString::fromStdString(moneyText(*trial.opening(QStringLiteral("4100")))));
    }
    const BigInteger profit = magnitude(lastYearsProfit(cloud, lastYearEnd));
    if (trial.opening(QStringLiteral("3201")).value_or(0) != profit || magnitude(retainedOn(cloud, trial.yearStart())) != profit) {
        return QStringLiteral("after the year's close retained earnings do not hold last year's result %1")
            .arg(QString::fromStdString(moneyText(profit)));
    }
    return std::nullopt;
}

// The row of a shown table whose key starts with `prefix` and whose texts hold `text`; empty without one.
QStringList drawnRowWith(const QWidget& root, const QString& prefix, const QString& text) {
    for (TvRowsTable* table : root.findChildren<TvRowsTable*>()) {
        if (!table->isVisibleTo(&root)) continue;
        for (int row = 0; row < table->model().rowCount(); ++row) {
            const QString key = table->model().row(row).key;
            if (!key.startsWith(prefix)) continue;
            const QStringList texts = test::drawnRowTexts(root, key);
            if (texts.contains(text)) return texts;
        }
    }
    return {};
}

bool pickAccount(test::WindowDriver& window, const QString& key, const QString& code) {
    QComboBox* box = nullptr;
    if (!test::waitUntil([&] { return (box = window.visible<QComboBox>(key)) != nullptr; })) return false;
    for (int at = 0; at < box->count(); ++at) {
        if (!box->itemText(at).startsWith(code + u' ')) continue;
        box->setCurrentIndex(at);
        emit box->activated(at);
        return true;
    }
    return false;
}

// Entries by hand need Custom mode: the owner switches the books to it, then puts 100.00 of her own into the drawer
// by hand. The entry posts once, stands on the drawer's ledger, and the cash flow shows it as the owner's money in,
// every movement on a line.
std::optional<QString> manualCashEntry(LocalCloud& cloud, test::WindowDriver& window) {
    ToveraApp& app = cloud.app();
    app.router().go(QStringLiteral("/accounting/settings/general"));
    if (!window.click(QStringLiteral("general-mode-custom")) || !window.click(QStringLiteral("general-save")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("general-saved")); })) {
        return QStringLiteral("the books could not be switched to Custom mode");
    }
    const QString narration = QStringLiteral("Owner's cash into the drawer");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const std::size_t before = cloud.backOffice().books().journalEntries().size();
    app.router().go(QStringLiteral("/accounting/journal/new"));
    if (!window.typeInto(QStringLiteral("manual-date"), today) || !window.typeInto(QStringLiteral("manual-narration"), narration) ||
        !pickAccount(window, QStringLiteral("manual-account-0"), QStringLiteral("1110")) ||
        !window.typeInto(QStringLiteral("manual-debit-0"), QStringLiteral("100")) ||
        !pickAccount(window, QStringLiteral("manual-account-1"), QStringLiteral("3101")) ||
        !window.typeInto(QStringLiteral("manual-credit-1"), QStringLiteral("100")) ||
        !test::waitUntil([&] { return window.visible(QStringLiteral("manual-post")) != nullptr && window.visible(QStringLiteral("manual-post"))->isEnabled(); })) {
        return QStringLiteral("the manual entry's form did not take debit Cash in drawer 100, credit Owner's capital 100");
    }
    if (!window.click(QStringLiteral("manual-post")) || !test::waitUntil([&] { return window.shown(QStringLiteral("entry-reverse")); })) {
        return QStringLiteral("the manual cash entry did not post");
    }
    const std::vector<Json> entries = cloud.backOffice().books().journalEntries();
    if (entries.size() != before + 1 || entries.back().value("sourceType", "") != "MANUAL") {
        return QStringLiteral("the manual cash entry posted %1 entries, not one").arg(entries.size() - before);
    }
    app.router().go(QStringLiteral("/accounting/chart/acc-1110/ledger"));
    QStringList line;
    if (!test::waitUntil([&] { return !(line = drawnRowWith(*app.window(), QStringLiteral("ledger-line-"), narration)).isEmpty(); }) ||
        !std::ranges::any_of(line, [](const QString& cell) { return shownUnits(cell) == amountUnits("100"); })) {
        return QStringLiteral("the drawer's ledger does not show the manual cash entry of 100.00");
    }
    app.router().go(QStringLiteral("/accounting/reports/cash-flow"));
    const BigInteger owner = [&] {
        const Json flow = cloud.backOffice().books().cashFlow({{"from", today.left(8).toStdString() + "01"}, {"to", today.toStdString()}});
        for (const Json& section : flow["sections"]) {
            for (const Json& shown : section["lines"]) {
                if (shown["key"] == "OWNER") return amountUnits(shown["amount"].get<std::string>());
            }
        }
        return BigInteger(0);
    }();
    if (owner < amountUnits("100")) return QStringLiteral("the books' cash flow does not hold the owner's 100.00");
    QStringList ownerLine;
    if (!test::waitUntil([&] {
            ownerLine = test::drawnRowTexts(*app.window(), QStringLiteral("cf-line-OWNER"));
            return !ownerLine.isEmpty() && window.shown(QStringLiteral("report-books-check"));
        })) {
        return QStringLiteral("the cash flow shows no line of the owner's money");
    }
    const QString check = window.visible<StatusChip>(QStringLiteral("report-books-check"))->label()->text();
    if (!check.endsWith(QStringLiteral("difference 0.00"))) return QStringLiteral("the cash flow reads \"%1\"").arg(check);
    if (!std::ranges::any_of(ownerLine, [&](const QString& cell) { return shownUnits(cell) == owner; })) {
        return QStringLiteral("the cash flow's owner line reads %1, not %2")
            .arg(ownerLine.join(u' '), QString::fromStdString(moneyText(owner)));
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> checkBooks(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    test::WindowDriver window(cloud.app().window());
    if (!signInOwnerBesideMain(cloud, window)) return QStringLiteral("the owner could not sign in");
    if (const std::optional<QString> problem = dismissToTheLock(cloud, window)) return problem;
    if (reached) reached(QStringLiteral("lock"));
    if (const std::optional<QString> problem = manualCashEntry(cloud, window)) return problem;
    if (reached) reached(QStringLiteral("manual-entry"));
    // Books begun in an earlier year have that year to close first.
    if (cloud.backOffice().accountingStart().year() < QDate::currentDate().year()) {
        const QString lastYearEnd = QDate(QDate::currentDate().year() - 1, 12, 31).toString(Qt::ISODate);
        if (const std::optional<QString> problem = unclosedYear(cloud, window, lastYearEnd)) return problem;
        if (reached) reached(QStringLiteral("year-start"));
        if (const std::optional<QString> problem = closeLastYear(cloud, window, lastYearEnd)) return problem;
        if (reached) reached(QStringLiteral("year-close"));
    }
    return std::nullopt;
}

}  // namespace tovera::local
