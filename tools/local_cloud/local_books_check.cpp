// The owner's books followed through the window: the attention list to the month's lock, and the trial balance of
// the year's first days to last year's result.
#include <QComboBox>
#include <QDate>
#include <QRegularExpression>

#include "features/accounting/reports/report_filters.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/rows_table_parts.h"
#include "support/window_driver.h"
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

// Retained earnings in the chart on `day`: what the years before it earned.
std::string retainedOn(const LocalCloud& cloud, const QString& day) {
    for (const Json& group : cloud.backOffice().books().chart(day.toStdString())) {
        for (const Json& account : group.value("children", Json::array())) {
            if (account.value("code", "") == "3201") return account.value("balance", "0");
        }
    }
    return "0";
}

// The trial balance of the year to date opens with last year's result on retained earnings, as the chart holds it,
// and sales at nothing.
std::optional<QString> yearStartTrialBalance(LocalCloud& cloud, test::WindowDriver& window) {
    ToveraApp& app = cloud.app();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yearStart = today.left(4) + QStringLiteral("-01-01");
    app.router().go(QStringLiteral("/accounting/reports/trial-balance"));
    QComboBox* period = nullptr;
    const QString label = accounting::ReportPeriod{yearStart, today}.label();
    if (!test::waitUntil([&] {
            period = window.visible<QComboBox>(QStringLiteral("report-period"));
            return period != nullptr && period->findText(label) >= 0;
        })) {
        return QStringLiteral("the trial balance offers no period from %1 to %2").arg(yearStart, today);
    }
    const int at = period->findText(label);
    period->setCurrentIndex(at);
    emit period->activated(at);
    // The amount a cell shows, sign and grouping left out.
    const auto shownUnits = [](QString cell) {
        static const QRegularExpression notFigure(QStringLiteral("[^0-9.]"));
        cell.remove(notFigure);
        return cell.isEmpty() ? BigInteger(-1) : amountUnits(cell.toStdString());
    };
    const std::string retained = retainedOn(cloud, today);
    const BigInteger retainedUnits = amountUnits(retained);
    const bool earnedBefore = retainedUnits != 0;
    const QString row = earnedBefore ? QStringLiteral("trial-row-3201") : QStringLiteral("trial-total");
    if (!test::waitUntil([&] { return test::tableDrawingRow(*app.window(), row) != nullptr; })) {
        return QStringLiteral("the trial balance from %1 did not show %2").arg(yearStart, row);
    }
    if (earnedBefore) {
        const QStringList cells = test::drawnRowTexts(*app.window(), row);
        if (cells.size() < 2 || shownUnits(cells.at(1)) != (retainedUnits < 0 ? -retainedUnits : retainedUnits)) {
            return QStringLiteral("retained earnings open the year at %1, not the chart's %2")
                .arg(cells.value(1), QString::fromStdString(retained));
        }
    }
    const QStringList sales = test::drawnRowTexts(*app.window(), QStringLiteral("trial-row-4100"));
    if (sales.size() >= 2 && shownUnits(sales.at(1)) != 0) {
        return QStringLiteral("medicine sales open the year at %1").arg(sales.at(1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> checkBooks(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    test::WindowDriver window(cloud.app().window());
    if (!signInOwnerBesideMain(cloud, window)) return QStringLiteral("the owner could not sign in");
    if (const std::optional<QString> problem = dismissToTheLock(cloud, window)) return problem;
    if (reached) reached(QStringLiteral("lock"));
    if (const std::optional<QString> problem = yearStartTrialBalance(cloud, window)) return problem;
    if (reached) reached(QStringLiteral("year-start"));
    return std::nullopt;
}

}  // namespace tovera::local
