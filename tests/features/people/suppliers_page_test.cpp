/*
 * Drives the suppliers page inside a PeopleHost against the stateful service, and checks the text
 * its tables display and the requests it sent. A test puts suppliers or returns into the service
 * first, then calls open(), then pressTab() to change lists; both helpers wait for the busy bar to
 * go before a model is read. Rows are compared by their whole display text, so a check tells that
 * a word stands in the row, not in which column. Requests are counted from the log the fake cloud
 * keeps, which is how a repeated read is told from a list that merely stayed on screen.
 */
#include <gtest/gtest.h>

#include "features/loyalty/every_look.h"

#include <QAbstractButton>

#include <algorithm>
#include <cstring>
#include <QComboBox>
#include <QProgressBar>

#include "features/auth/auth_controller.h"
#include "features/people/people_fixture.h"
#include "features/people/people_host.h"
#include "features/people/suppliers_page.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/screen_images.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

// The id ends in the last character of number: "SR-1" gives an id ending in 1, "SR-2" one ending
// in 2. The number must not be empty, and two rows need different last characters to have
// different ids. Notes are Json so that a test can pass null as well as text.
Json returnRow(const std::string& branchId, const char* number, Json notes) {
    return {{"id", std::string("b0000000-0000-4000-8000-00000000000") + number[std::strlen(number) - 1]},
            {"return_number", number},
            {"branch_id", branchId},
            {"branch_name", "Downtown"},
            {"supplier_name", "Delta Pharma"},
            {"created_at", "2026-03-05T09:07:00Z"},
            {"notes", notes},
            {"total_cost", "1234.5000"},
            {"lines", Json::array({Json{{"product_name", "Panadol"}, {"base_unit_quantity", "12.500000"},
                                        {"unit_cost", "10.0000"}, {"from_bucket", "AVAILABLE"}},
                                   Json{{"product_name", "Brufen"}, {"base_unit_quantity", "1500"},
                                        {"unit_cost", "0.1000"}, {"from_bucket", "QUARANTINE"}}})}};
}

class SuppliersPageTest : public PeopleFixture {
protected:
    // Each call makes a new host that replaces the one before. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void open() {
        host_ = std::make_unique<PeopleHost>(*controller_, true, scheduler_);
        showAt(*host_, 1200, 800);
        ASSERT_TRUE(waitUntil([this] { return page() != nullptr && !busyShown(); }));
        settle();
    }
    SuppliersPage* page() const { return host_->findChild<SuppliersPage*>(); }
    // No bar at all counts as busy, so a page not drawn yet is never taken for one that finished
    // loading. Among several bars, one visible is enough.
    bool busyShown() const {
        const QList<QProgressBar*> bars = host_->findChildren<QProgressBar*>(QStringLiteral("page-busy-bar"));
        return bars.isEmpty() || std::any_of(bars.begin(), bars.end(), [](QProgressBar* bar) { return bar->isVisible(); });
    }
    // The one shown: pages drawn before go after the event that replaced them.
    TvRowsTable* list(const QString& key) const {
        for (TvRowsTable* table : host_->findChildren<TvRowsTable*>(key)) {
            if (table->isVisible()) return table;
        }
        // Null while the tab holding this list is not open. Tests dereference the result at once,
        // so they press the tab first.
        return nullptr;
    }
    void pressTab(const QString& key) {
        settle();
        bool pressed = false;
        for (QAbstractButton* tab : host_->findChildren<QAbstractButton*>(key)) {
            if (tab->isVisible()) {
                tab->click();
                pressed = true;
                // One call is one press, which the read counts rely on.
                break;
            }
        }
        ASSERT_TRUE(pressed) << key.toStdString();
        settle();
        ASSERT_TRUE(waitUntil([this] { return !busyShown(); }));
        settle();
    }
    // Matched by path without the query, so reads with and without a branch_id are counted
    // together.
    std::size_t returnReads() const { return sent("GET", "/api/v1/inventory/supplier-returns").size(); }

    // Declared in the order they depend on each other: the scheduler takes the clock and the host
    // takes the scheduler. Members are destroyed in reverse, so the host goes first.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<PeopleHost> host_;
};

TEST_F(SuppliersPageTest, ASupplierShowsItsLegalNameWithoutADisplayNameAndADashWithoutAPhone) {
    service().addSupplier("Delta Pharma LLC", std::nullopt, "Delta");
    service().addSupplier("Nile Drugs", "0223456789");
    open();
    const TvRowsModel& rows = list(QStringLiteral("suppliers-list"))->model();
    ASSERT_EQ(rows.rowCount(), 2);
    // Row 0 has a display name and no phone: "Delta" and a dash show, and "LLC", which only the
    // legal name has, must not. Row 1 has no display name, so its legal name shows.
    EXPECT_TRUE(rows.data(rows.index(0), Qt::DisplayRole).toString().contains(QStringLiteral("Delta")));
    EXPECT_TRUE(rows.data(rows.index(0), Qt::DisplayRole).toString().contains(QStringLiteral("—")));
    EXPECT_FALSE(rows.data(rows.index(0), Qt::DisplayRole).toString().contains(QStringLiteral("LLC")));
    EXPECT_TRUE(rows.data(rows.index(1), Qt::DisplayRole).toString().contains(QStringLiteral("Nile Drugs")));
}

TEST_F(SuppliersPageTest, ReturnsAreReadAgainOnEachPressWithTheChosenBranchAndAmountsInTheBranchCurrency) {
    const std::string downtown = service_.branches().front().id;
    const std::string uptown = service_.addBranch("Uptown");
    service().addSupplierReturn(returnRow(downtown, "SR-1", "   "));
    service().addSupplierReturn(returnRow(uptown, "SR-2", "Broken box"));
    // The session learns the new branch at its next sign-in.
    signInOwner();
    open();
    pressTab(QStringLiteral("suppliers-tab-returns"));
    const TvRowsModel* rows = &list(QStringLiteral("supplier-returns-list"))->model();
    ASSERT_EQ(rows->rowCount(), 2);
    const QString first = rows->data(rows->index(0), Qt::DisplayRole).toString();
    // Amounts lose their spare zeros and gain separators: "12.500000" shows as 12.5, "1500" as
    // 1,500 and "1234.5000" as EGP 1,234.50.
    EXPECT_TRUE(first.contains(QStringLiteral("Panadol · 12.5"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Brufen · 1,500 · quarantine"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("EGP 1,234.50"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Broken box")));
    EXPECT_TRUE(rows->data(rows->index(1), Qt::DisplayRole).toString().contains(QStringLiteral("Broken box")));

    auto* branch = host_->findChild<QComboBox*>(QStringLiteral("supplier-returns-branch"));
    // Two branches give three entries; index 2 is Uptown, as the branch_id of the last read
    // confirms.
    ASSERT_EQ(branch->count(), 3);
    branch->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit branch->activated(2);
    settle();
    // Quiet alone could be seen before the new read starts, so the count is waited for too.
    ASSERT_TRUE(waitUntil([this] { return returnReads() == 2 && !busyShown(); }));
    settle();
    EXPECT_EQ(list(QStringLiteral("supplier-returns-list"))->model().rowCount(), 1);

    // The tab is already open, yet the press reads again and keeps the branch: read 1 came from
    // the first press, 2 from the choice, 3 from this one.
    pressTab(QStringLiteral("suppliers-tab-returns"));
    EXPECT_EQ(returnReads(), 3u);
    EXPECT_EQ(sent("GET", "/api/v1/inventory/supplier-returns").back(),
              "/api/v1/inventory/supplier-returns?branch_id=" + uptown);
}

TEST_F(SuppliersPageTest, TheCurrencyIsTheFirstBranchCountrysOrEgp) {
    struct Case {
        std::optional<std::string> country;
        QString shown;
    };
    for (const Case& each : {Case{std::nullopt, QStringLiteral("EGP 1,234.50")}, Case{"SA", QStringLiteral("SAR 1,234.50")}}) {
        SCOPED_TRACE(each.shown.toStdString());
        // Set before the sign-in, when the session learns its branches. The first pass leaves the
        // country unset and expects EGP; the second sets SA and expects the same amount in SAR.
        if (each.country) service_.setBranchCountry(service_.branches().front().id, *each.country);
        signInOwner();
        service().addSupplierReturn(returnRow(service_.branches().front().id, "SR-1", nullptr));
        open();
        pressTab(QStringLiteral("suppliers-tab-returns"));
        const TvRowsModel& rows = list(QStringLiteral("supplier-returns-list"))->model();
        EXPECT_TRUE(rows.data(rows.index(0), Qt::DisplayRole).toString().contains(each.shown));
    }
}

TEST_F(SuppliersPageTest, ThePageLooksRightInEveryLanguageThemeAndWidth) {
    service().addSupplier("Delta Pharma LLC", std::nullopt, "Delta");
    service().addSupplier("Nile Drugs", "0223456789");
    service().addSupplierReturn(returnRow(service_.branches().front().id, "SR-1", "Broken box"));
    open();
    for (const char* tab : {"suppliers-tab-list", "suppliers-tab-returns"}) {
        pressTab(QLatin1String(tab));
        saveEveryLook(*host_, QLatin1String(tab), 1280, 720, false);
    }
}

}  // namespace
}  // namespace tovera::test
