#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/assets/asset_preview.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "protocol/core/business_days.h"
#include "support/chosen_path.h"
#include "support/fake_accounting_assets.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"

namespace tovera::test {

// The accounting routes over the fake's asset books: a chart with the asset,
// accumulated, depreciation and opening accounts, a bank and a drawer of the
// first branch, two asset types (one archived), the books started on the
// first day of last year, and the preview's wait on a manual scheduler.
class AssetFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(assets_);
        device_.files = &files_;
        assets::usePreviewScheduler(&scheduler_);
        assets_.setToday(today_);
        booksStart_ = std::to_string(std::stoi(today_.substr(0, 4)) - 1) + "-01-01";
        accounting_.setSettings({{"mode", "SIMPLE"}, {"accountingStartDate", booksStart_}});
        assets_.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"nameAr", "ثلاجات"}, {"method", "STRAIGHT_LINE"},
                           {"setBy", "LIFE"}, {"lifeMonths", 60}, {"charges", "MONTHS"},
                           {"assetAccount", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}},
                           {"hint", "Fridges last about five years."}},
                          {{"id", "type-old"}, {"name", "Old shelves"}, {"nameAr", "أرفف قديمة"}, {"method", "DECLINING"},
                           {"setBy", "RATE"}, {"ratePercent", "20.0000"}, {"charges", "YEARS"}, {"archived", true}}});
        assets_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}, {"nameAr", "البنك الأهلي"}},
                                  {{"id", "drawer-1"}, {"kind", "CASH"}, {"name", "Front drawer"},
                                   {"branchId", humans_.branches().front().id}}});
        CrumbLabels::instance().forget();
    }

    void TearDown() override {
        assets::usePreviewScheduler(nullptr);
        AccountingFixture::TearDown();
    }

    std::string firstBranch() const { return humans_.branches().front().id; }

    // A purchase paid from the bank six months ago, 1,200 over 12 months:
    // its charges up to today have posted.
    Json purchase(Json members = Json::object()) const {
        Json body = {{"name", "Display fridge"}, {"branchId", firstBranch()}, {"typeId", "type-fridge"}, {"origin", "PAID"},
                     {"purchaseDate", monthsAgo(6)}, {"cost", "1200.00"}, {"moneyAccountId", "bank-1"},
                     {"depreciationStart", monthsAgo(6)}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"}, {"lifeMonths", 12},
                     {"scrapValue", "0"}, {"charges", "MONTHS"}, {"assetAccountId", "acc-1210"},
                     {"expenseAccountId", "acc-7101"}, {"accumulatedAccountId", "acc-1290"}};
        for (auto& [key, value] : members.items()) body[key] = value;
        return body;
    }

    // The first day of the month `months` before today's.
    std::string monthsAgo(int months) const {
        int year = std::stoi(today_.substr(0, 4));
        int month = std::stoi(today_.substr(5, 2)) - months;
        while (month < 1) {
            month += 12;
            --year;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-01", year, month);
        return text;
    }

    // Moves the preview's wait on.
    void pause(int milliseconds) {
        scheduler_.advance(std::chrono::milliseconds(milliseconds));
        settle();
    }

    std::size_t previews() const { return accounting_.requestsTo("/fixed-assets/preview").size(); }

    FakeAccountingAssets assets_;
    ManualClock manualClock_;
    ManualScheduler scheduler_{manualClock_};
    ChosenPath files_;
    std::string today_ = todayIso();
    std::string booksStart_;
};

}  // namespace tovera::test
