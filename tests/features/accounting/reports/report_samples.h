/*
 * Gives tests a complete small report page with a fixed answer, so they can try the report frame
 * without a real report. Opening the address runs the factory from screens(), which notes the
 * workspace and the new body and builds the body from setup(). The answer then passes through
 * decode as a std::any to the body function, which draws the table and the books check. A test
 * changes the sample's fields before the page opens, because setup() reads them at that moment.
 * The factory holds a pointer to the sample, which must therefore outlive the screens and stay
 * where it is.
 */
#pragma once

#include <QPointer>
#include <QVBoxLayout>

#include <any>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_filters.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_routes.h"
#include "protocol/core/json.h"
#include "ui/tovera_language.h"

namespace tovera::test {

// A small report of sales by branch: {"rows": [[branch, sales, returns, net], ...], "difference": "0.0000"}.
inline Json salesByBranch() {
    // The amounts are ready-made texts, commas included, and go into the cells as they stand. An
    // empty text stands for a branch without returns.
    return {{"rows", Json::array({Json::array({"Cairo", "1,200.00", "", "300.00"}),
                                  Json::array({"Giza", "800.00", "50.00", "750.00"})})},
            {"difference", "0.0000"}};
}

// The balance sheet's address opens a ReportBody over that answer; `shown` follows the body.
struct SampleReport {
    bool coversEveryBranch = false;
    // The dates stand here and again in period: the query takes these, the subtitle and the period
    // picker take the others. A test that changes one changes both to keep them in step.
    AccountingQuery query = {{"from", "2025-05-01"}, {"to", "2025-05-20"}};
    // A QPointer turns null when the body is destroyed, so a test can ask whether the page is
    // gone.
    QPointer<accounting::ReportBody> shown;
    // Null until a page has been opened. Unlike shown, it is a plain pointer and does not clear
    // itself.
    AccountingWorkspace* workspace = nullptr;
    accounting::ReportPeriod period{QStringLiteral("2025-05-01"), QStringLiteral("2025-05-20")};

    accounting::ReportScreens screens() {
        return {{QStringLiteral("balance-sheet"),
                 [this](const AccountingScope& scope, const AccountingLinks&, std::optional<QString>) -> QWidget* {
                     workspace = &scope.workspace();
                     shown = new accounting::ReportBody(scope, setup(scope));
                     return shown.data();
                 }}};
    }

    accounting::ReportBody::Setup setup(const AccountingScope& scope) {
        using accounting::RCol;
        using accounting::RRow;
        // Designated initializers must follow the order in which Setup declares its members, so a
        // new entry goes in at its declared place.
        return {.reportKey = QStringLiteral("balance-sheet"),
                .title = ToveraLanguage::tr(QStringLiteral("Balance sheet"), QStringLiteral("الميزانية العمومية")),
                .subtitle = period.label(),
                .fileName = accounting::reportFileName(QStringLiteral("Balance sheet"), QStringLiteral("2025-05-20")),
                .pickers = {accounting::periodPick(scope, QStringLiteral("2025-05-20"), period, [](const auto&) {}),
                            accounting::branchPick(scope, std::nullopt, [](const auto&) {})},
                .query = query,
                .decode = [](const Json& answer) { return std::any(answer); },
                .body =
                    [scope](const std::any& value) -> QWidget* {
                        // The cast must name the type that decode stored, here Json; another type
                        // throws std::bad_any_cast. Casting to a reference avoids a copy of the
                        // answer.
                        const Json& answer = std::any_cast<const Json&>(value);
                        std::vector<RRow> rows;
                        // An answer without "rows" gives an empty array, and the table then shows
                        // the total row alone.
                        for (const Json& row : answer.value("rows", Json::array())) {
                            // The first cell names the branch and also makes the key, such as
                            // "sales-row-Cairo", so branch names must differ. Cells must be texts,
                            // because get throws on a number.
                            RRow shown{.key = QStringLiteral("sales-row-") + QString::fromStdString(row[0].get<std::string>())};
                            for (const Json& cell : row) shown.cells.push_back(QString::fromStdString(cell.get<std::string>()));
                            rows.push_back(std::move(shown));
                        }
                        // The total is fixed text and is not summed from the answer: 2,000.00
                        // stands for 1,200.00 + 800.00. New sample rows need a new total here.
                        rows.push_back({.cells = {QStringLiteral("Total"), QStringLiteral("2,000.00"), QStringLiteral("50.00"),
                                                  QStringLiteral("1,050.00")},
                                        .key = QStringLiteral("sales-total"),
                                        .total = true});
                        // The column starts without a parent and is handed to the caller. Adding
                        // the table and the check to its layout makes them its children, so they
                        // are deleted with it.
                        auto* column = new QWidget;
                        auto* layout = new QVBoxLayout(column);
                        layout->setContentsMargins(0, 0, 0, 0);
                        layout->addWidget(new accounting::ReportTable(
                            {.columns = {{ToveraLanguage::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), 3},
                                         {ToveraLanguage::tr(QStringLiteral("Sales"), QStringLiteral("المبيعات")), 2, true},
                                         {ToveraLanguage::tr(QStringLiteral("Returns"), QStringLiteral("المرتجعات")), 2, true},
                                         {ToveraLanguage::tr(QStringLiteral("Net"), QStringLiteral("الصافي")), 2, true}},
                             .rows = std::move(rows),
                             .title = ToveraLanguage::tr(QStringLiteral("Sales by branch"), QStringLiteral("المبيعات حسب الفرع")),
                             .notes = {ToveraLanguage::tr(QStringLiteral("Net is sales less returns."),
                                                          QStringLiteral("الصافي هو المبيعات ناقص المرتجعات."))}}));
                        layout->addWidget(accounting::booksCheck(scope, QString::fromStdString(answer.value("difference", "")),
                                                                 ToveraLanguage::tr(QStringLiteral("Checked against ledger account 4100."),
                                                                                    QStringLiteral("مطابق لحساب الأستاذ 4100."))));
                        return column;
                    },
                .slipRows =
                    [](const std::any&) {
                        // The slip ignores the answer and prints one fixed row. The no-break space
                        // keeps currency and amount together, and a test must compare with that
                        // same character.
                        return accounting::ReportBody::SlipRows{{QStringLiteral("Net"), QStringLiteral("EGP\u00A01,050.00")}};
                    },
                .coversEveryBranch = coversEveryBranch};
    }
};

}  // namespace tovera::test
