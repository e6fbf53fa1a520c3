#include <gtest/gtest.h>

#include "features/loyalty/every_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "features/loyalty/customer_points_page.h"
#include "features/people/customers_page.h"
#include "features/people/people_fixture.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/screen_images.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

using Page = CustomersPage;

TEST(CustomerWordsTest, ARowReadsItsDiscountAccountPointsStatusAndPhone) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    struct Row {
        Json members;
        QString discount;
        QString account;
        QString points;
        QString status;
        QString phone;
    };
    const std::vector<Row> rows = {
        {{{"discount_kind", "PERCENT"}, {"discount_value", "12.5000"}, {"on_account", true}, {"credit_limit", "2500.0000"},
          {"loyalty_active", false}, {"status", "ACTIVE"}, {"phone_normalized", "01001234567"}},
         "12.5%", "Limit 2,500.00", "Off", "Active", "01001234567"},
        {{{"discount_kind", "PERCENT"}, {"discount_value", "10.0000"}, {"status", "BLOCKED"}, {"phone_normalized", nullptr}},
         "10%", "—", "On", "Inactive", "No phone"},
        {{{"discount_kind", "FIXED"}, {"discount_value", "100"}, {"on_account", false}, {"credit_limit", "900.0000"}},
         "100", "—", "On", "Inactive", "No phone"},
        {{{"discount_kind", nullptr}, {"discount_value", "5.0000"}, {"on_account", true}, {"credit_limit", nullptr}},
         "None", "—", "On", "Inactive", "No phone"},
        {{{"discount_kind", "FIXED"}, {"discount_value", 5}}, "None", "—", "On", "Inactive", "No phone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.members.dump());
        EXPECT_EQ(Page::discountWords(row.members), row.discount);
        EXPECT_EQ(Page::accountWords(row.members), row.account);
        EXPECT_EQ(Page::pointsState(row.members), row.points);
        EXPECT_EQ(Page::statusWords(row.members), row.status);
        EXPECT_EQ(Page::phoneWords(row.members), row.phone);
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(Page::discountWords(Json{{"discount_kind", nullptr}}), QStringLiteral("بدون"));
    EXPECT_EQ(Page::accountWords(rows.at(0).members), QStringLiteral("الحد 2,500.00"));
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

class CustomersPageTest : public PeopleFixture {
protected:
    void SetUp() override {
        PeopleFixture::SetUp();
        sara_ = service().addCustomer({{"name", "Sara"}, {"phone_normalized", "01001234567"},
                                       {"discount_kind", "PERCENT"}, {"discount_value", "10.0000"}});
        omar_ = service().addCustomer({{"name", "Omar"}, {"loyalty_active", false}, {"discount_kind", "FIXED"},
                                       {"discount_value", "20.0000"}, {"discount_active", true}});
        plain_ = service().addCustomer({{"name", "Plain"}});
    }
    void open() {
        page_ = std::make_unique<Page>(*people_, CloudCustomerPoints(client_, *controller_->response()), scheduler_);
        showAt(*page_, 1200, 800);
        settled();
        settle();
    }
    TvRowsTable& table() const { return *page_->table(); }
    bool partEnabled(const std::string& row, const QString& part) const {
        const TvRowsModel& model = table().model();
        const std::optional<int> index = model.rowKeyed(QStringLiteral("customer-row-") + QString::fromStdString(row));
        return index && model.part(*index, part) != nullptr && model.part(*index, part)->enabled;
    }
    void press(const std::string& row, const QString& part) {
        const QString key = QStringLiteral("customer-row-") + QString::fromStdString(row);
        const std::optional<QRect> at = table().partRect(key, part + QString::fromStdString(row));
        ASSERT_TRUE(at.has_value()) << part.toStdString();
        QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, at->center());
    }
    // The confirmation now open.
    static TvConfirmDialog* confirmation() {
        TvConfirmDialog* found = nullptr;
        waitUntil([&found] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<TvConfirmDialog*>(top); dialog != nullptr && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return found;
    }
    std::size_t patches() const {
        std::size_t count = 0;
        for (const RecordedRequest& request : cloud_.requests()) count += request.method == "PATCH" ? 1 : 0;
        return count;
    }

    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<Page> page_;
    std::string sara_;
    std::string omar_;
    std::string plain_;
};

TEST_F(CustomersPageTest, TheSearchGoesOutTrimmed400MillisecondsAfterTheLastKeyOrAtOnceOnEnter) {
    open();
    EXPECT_EQ(sent("GET"), std::vector<std::string>{"/api/v1/pos/customers?q=&limit=100&offset=0"});
    auto* search = page_->findChild<QLineEdit*>(QStringLiteral("customers-search"));
    QTest::keyClicks(search, QStringLiteral("  sa"));
    scheduler_.advance(std::chrono::milliseconds(300));
    QTest::keyClicks(search, QStringLiteral(" "));
    scheduler_.advance(std::chrono::milliseconds(399));
    EXPECT_EQ(sent("GET").size(), 1u);
    scheduler_.advance(std::chrono::milliseconds(1));
    settled();
    EXPECT_EQ(sent("GET").back(), "/api/v1/pos/customers?q=sa&limit=100&offset=0");
    EXPECT_EQ(table().model().rowCount(), 1);

    QTest::keyClicks(search, QStringLiteral("x"));
    QTest::keyClick(search, Qt::Key_Return);
    settled();
    EXPECT_EQ(sent("GET").back(), "/api/v1/pos/customers?q=sa%20x&limit=100&offset=0");
    // The pause of the typing ended with Enter.
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(sent("GET").size(), 3u);
    EXPECT_EQ(search, page_->findChild<QLineEdit*>(QStringLiteral("customers-search")));
}

TEST_F(CustomersPageTest, TheDiscountSwitchAsksOnlyWhenItTurnsPointsOff) {
    open();
    EXPECT_FALSE(partEnabled(plain_, QStringLiteral("customer-discount-") + QString::fromStdString(plain_)));

    press(sara_, QStringLiteral("customer-discount-"));
    TvConfirmDialog* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->reject();
    settle();
    EXPECT_EQ(patches(), 0u);

    press(sara_, QStringLiteral("customer-discount-"));
    asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("customer-discount-confirm"))->click();
    ASSERT_TRUE(waitUntil([this] { return patches() == 1; }));
    settled();
    EXPECT_EQ(service().customer(sara_)->at("discount_active"), true);
    EXPECT_EQ(service().customer(sara_)->at("loyalty_active"), false);

    // Turning a discount off asks nothing.
    press(omar_, QStringLiteral("customer-discount-"));
    ASSERT_TRUE(waitUntil([this] { return patches() == 2; }));
    settled();
    EXPECT_EQ(service().customer(omar_)->at("discount_active"), false);
}

// Points sent as null are on, as the points column shows them: turning the
// discount on still warns that it turns them off.
TEST_F(CustomersPageTest, TheDiscountSwitchAsksForACustomerWhosePointsCameAsNull) {
    const std::string nada = service().addCustomer({{"name", "Nada"}, {"loyalty_active", nullptr}, {"discount_kind", "PERCENT"},
                                                    {"discount_value", "5.0000"}});
    open();
    press(nada, QStringLiteral("customer-discount-"));
    TvConfirmDialog* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->reject();
    settle();
    EXPECT_EQ(patches(), 0u);
}

TEST_F(CustomersPageTest, ATappedCustomerShowsTheirPointsAndBackShowsTheSameList) {
    open();
    auto* search = page_->findChild<QLineEdit*>(QStringLiteral("customers-search"));
    QTest::keyClicks(search, QStringLiteral("a"));
    QTest::keyClick(search, Qt::Key_Return);
    settled();
    const std::optional<QRect> row = table().rowRect(QStringLiteral("customer-row-") + QString::fromStdString(sara_));
    ASSERT_TRUE(row.has_value());
    QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, row->topLeft() + QPoint(20, row->height() / 2));
    auto* points = page_->findChild<CustomerPointsPage*>(QStringLiteral("customer-points-") + QString::fromStdString(sara_));
    ASSERT_NE(points, nullptr);
    ASSERT_TRUE(waitUntil([points] { return points->findChild<QWidget*>(QStringLiteral("customer-points-worth")) != nullptr; }));
    points->findChild<QAbstractButton*>(QStringLiteral("customer-points-back"))->click();
    settle();
    EXPECT_EQ(page_->pointsOf(), std::nullopt);
    EXPECT_EQ(people_->customerQuery(), "a");
    EXPECT_EQ(table().model().rowCount(), 3);
    EXPECT_TRUE(table().isVisible());
}

TEST_F(CustomersPageTest, ACustomerWithOrdersIsNotDeletedAndThePageSaysWhy) {
    const std::string ordered = service().addCustomer({{"name", "Ordered"}}, true);
    open();
    press(ordered, QStringLiteral("customer-delete-"));
    TvConfirmDialog* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("customer-delete-confirm"))->click();
    ASSERT_TRUE(waitUntil([this] { return !sent("DELETE", customerPath(service().customers().back().at("id"))).empty(); }));
    settled();
    settle();
    auto* problem = page_->findChild<QWidget*>(QStringLiteral("customers-problem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(PeopleController::problemWords(people_->failure()), "A customer with orders cannot be deleted.");
    EXPECT_NE(service().customer(ordered), nullptr);
}

TEST_F(CustomersPageTest, ThePageLooksRightInEveryLanguageThemeAndWidth) {
    service().setBalance(sara_, "0.0000");
    open();
    saveEveryLook(*page_, QStringLiteral("customers-page"), 1280, 720);
}

}  // namespace
}  // namespace tovera::test
