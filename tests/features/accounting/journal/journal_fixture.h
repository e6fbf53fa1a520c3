#pragma once

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_journal.h"
#include "support/screen_images.h"
#include "ui/display_formats.h"

namespace tovera::test {

// The accounting routes over the fake's journal books in Custom mode, the
// books started a year ago.
class JournalFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(journal_);
        setMode("CUSTOM");
    }
    void setMode(const std::string& mode) {
        accounting_.setSettings({{"mode", mode}, {"accountingStartDate", std::to_string(std::stoi(today_.substr(0, 4)) - 1) + "-01-01"}});
        journal_.setCustomMode(mode == "CUSTOM");
    }

    // A day of this month that is not after today.
    std::string thisMonth(int day = 1) const { return today_.substr(0, 8) + (day < 10 ? "0" : "") + std::to_string(day); }
    QString monthWords() const { return formatMonthYear(QString::fromStdString(thisMonth()), false); }

    // The query of the last journal read.
    std::string lastJournalQuery() const {
        const std::vector<RecordedRequest> reads = accounting_.requestsTo("/journal");
        if (reads.empty()) return {};
        const std::string& target = reads.back().target;
        return target.substr(target.find('?') + 1);
    }

    // A balanced manual entry of rent paid from the drawer, typed into the open form.
    void typeBalancedEntry(const QString& amount = QStringLiteral("250")) {
        type(QStringLiteral("manual-date"), QString::fromStdString(thisMonth()));
        type(QStringLiteral("manual-narration"), QStringLiteral("Rent for the month"));
        pick(QStringLiteral("manual-account-0"), choiceOf(QStringLiteral("manual-account-0"), QStringLiteral("5110 Rent")));
        type(QStringLiteral("manual-debit-0"), amount);
        pick(QStringLiteral("manual-account-1"), choiceOf(QStringLiteral("manual-account-1"), QStringLiteral("1110 Cash in drawer")));
        type(QStringLiteral("manual-credit-1"), amount);
    }

    FakeAccountingJournal journal_;
    std::string today_ = todayIso();
};

}  // namespace tovera::test
