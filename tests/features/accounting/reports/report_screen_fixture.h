#pragma once

#include <QComboBox>
#include <QTest>

#include <string>
#include <vector>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/reports/reports_routes.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_reports.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {

// The report pages of the app against the seeded reports of the fake
// service, the owner signed in; the journal family keeps the chart.
class ReportScreenFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        sheets_.seed();
        accounting_.addFamily(journal_);
        reportScreens_ = accounting::builtReportScreens();
        device_.printSlip = [this](PrintedSlip slip) -> QCoro::Task<std::optional<bool>> {
            slips_.push_back(std::move(slip));
            co_return true;
        };
        signInOwner();
    }

    // Opens the report and waits for the control keyed `shown`.
    void openReport(const QString& key, const QString& shown) {
        open(QStringLiteral("/accounting/reports/") + key);
        ASSERT_TRUE(waitFor(shown)) << shown.toStdString();
    }
    // The chip keyed `key`, or the one inside the row keyed `key`.
    std::pair<QString, TvTone> chipOf(const QString& key) const {
        const auto* chip = find<StatusChip>(key);
        if (!chip && find(key)) chip = find(key)->findChild<StatusChip*>();
        if (chip) return {chip->label()->text(), chip->tone()};
        if (const TvCellPart* drawn = drawnChip(key)) return {drawn->text, drawn->tone};
        return {QStringLiteral("<no chip>"), TvTone::neutral};
    }
    // Prints the shown report and gives its slip.
    PrintedSlip printed(const QString& reportKey) {
        const std::size_t before = slips_.size();
        click(QStringLiteral("report-print-") + reportKey);
        if (HasFatalFailure()) return {};
        EXPECT_TRUE(waitUntil([&] { return slips_.size() > before; }));
        return slips_.empty() ? PrintedSlip{} : slips_.back();
    }
    // A combo box's choice by its label.
    void pick(const QString& key, const QString& label) {
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int at = box->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        emit box->activated(at);
        settle();
    }

    FakeAccountingJournal journal_;
    std::vector<PrintedSlip> slips_;
};

}  // namespace tovera::test
