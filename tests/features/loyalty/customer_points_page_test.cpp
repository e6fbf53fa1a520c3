/*
 * Drives the customer points page against a fake people service, from the wording of a balance's
 * worth to failed reads, the confirmation before a change and the saved images. The first test
 * calls the page's static functions directly; the others sign in, put a customer in the service,
 * open the page and wait for its read to end in a worth line or a problem. Widgets are found by
 * object name and count only while visible. The language and theme live in one shared ToveraLook,
 * so a test that changes them puts English and light back.
 */
#include <gtest/gtest.h>

#include "features/loyalty/every_look.h"

#include <QAbstractButton>
#include <QApplication>

#include "features/auth/human_session_fixture.h"
#include "features/loyalty/customer_points_page.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_people.h"
#include "support/screen_images.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Page = CustomerPointsPage;

// Starts from an active balance of 120 points with no dates or entries and lets the given members
// replace the defaults, so each case names only what matters to it.
CustomerLoyalty loyaltyOf(Json members) {
    Json loyalty{{"active", true},     {"balance", 120},          {"money_value", "120.0000"}, {"point_value", "1.0000"},
                 {"last_purchase_on", nullptr}, {"expires_on", nullptr}, {"entries", Json::array()}};
    for (auto& [key, value] : members.items()) loyalty[key] = value;
    return CustomerLoyalty::fromJson(loyalty);
}

TEST(CustomerPointsWordsTest, TheWorthLineSpeaksOfTheMonthsAfterTheLastPurchase) {
    struct Case {
        Json members;
        QString english;
        QString arabicEnd;
    };
    // Months are counted by calendar month, not by full months passed: 28 March to 10 September
    // gives 9 - 3 = 6, and October 2024 to September 2025 gives 11. A count of zero, or a missing
    // purchase date, drops the bracketed part. An expiry that is no real date, such as month 13,
    // is shown as it came. The two Arabic endings differ because Arabic uses another form of the
    // noun for 6 than for 11.
    const std::vector<Case> cases = {
        {{}, "Worth EGP 120.00", QString()},
        {{{"expires_on", "2025-09-10"}, {"last_purchase_on", "2025-03-28"}},
         "Worth EGP 120.00 · expires on 10 Sep 2025 (6 months after the last purchase)", QStringLiteral(" أشهر من آخر شراء)")},
        {{{"expires_on", "2025-09-10"}, {"last_purchase_on", "2024-10-02"}},
         "Worth EGP 120.00 · expires on 10 Sep 2025 (11 months after the last purchase)", QStringLiteral(" شهرًا من آخر شراء)")},
        {{{"expires_on", "2025-09-10"}, {"last_purchase_on", "2025-09-01"}}, "Worth EGP 120.00 · expires on 10 Sep 2025", QString()},
        {{{"expires_on", "2025-09-10"}}, "Worth EGP 120.00 · expires on 10 Sep 2025", QString()},
        {{{"expires_on", "2025-13-01"}, {"last_purchase_on", "2025-03-28"}}, "Worth EGP 120.00 · expires on 2025-13-01", QString()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.english.toStdString());
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(Page::worthLine(loyaltyOf(each.members)), each.english);
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        const QString arabic = Page::worthLine(loyaltyOf(each.members));
        EXPECT_TRUE(arabic.startsWith(QStringLiteral("قيمتها "))) << arabic.toStdString();
        // An empty ending means the case has no months to word, so only the opening is checked.
        if (!each.arabicEnd.isEmpty()) EXPECT_TRUE(arabic.endsWith(each.arabicEnd)) << arabic.toStdString();
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    // The time after the date is ignored, and four days across a month's end count as one month.
    EXPECT_EQ(Page::monthsBetween(QStringLiteral("2025-03-28T10:00:00Z"), QStringLiteral("2025-04-01")), 1);
    EXPECT_EQ(Page::monthsBetween(QStringLiteral("nonsense"), QStringLiteral("2025-04-01")), std::nullopt);
}

class CustomerPointsPageTest : public HumanSessionFixture {
protected:
    void SetUp() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        // Must come before open(), which dereferences controller_->response().
        signInOwner();
    }
    FakeHumanPeople& service() { return service_.people(); }
    void open(const std::string& id) {
        // An id the service does not hold still opens a page, with a minimal row in place of the
        // stored one.
        Json row = service().customer(id) != nullptr ? *service().customer(id) : Json{{"id", id}, {"name", "Nobody"}};
        open(row);
    }
    void open(Json row) {
        // The new page is built before the old one is destroyed, so a test can open a second page
        // in the same run.
        page_ = std::make_unique<Page>(CustomerPointsSetup{
            .customer = std::move(row),
            .points = CloudCustomerPoints(client_, *controller_->response()),
            .toggle = [this](bool on) -> QCoro::Task<bool> {
                // Only records the request and reports success. The service's data stays as it
                // was, so a test reads toggled_ to see what the page asked for.
                toggled_.push_back(on);
                co_return true;
            },
            .back = [] {}});
        showAt(*page_, 1280, 720);
    }
    // Returns the first visible widget with this object name. A hidden one counts as absent, so a
    // null result can mean either hidden or never built.
    template <typename W = QWidget>
    W* keyed(const QString& key) const {
        for (W* found : page_->findChildren<W*>(key)) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    QString text(const QString& key) const {
        TextView* view = keyed<TextView>(key);
        // The placeholder turns a missing view into a readable mismatch instead of a null
        // dereference.
        return view != nullptr ? view->text() : QStringLiteral("<none>");
    }
    void read() {
        // Either outcome ends the wait, so the test must check which one it got. A timeout here
        // returns from this helper only; the calling test goes on.
        ASSERT_TRUE(waitUntil([this] {
            settle();
            return keyed(QStringLiteral("customer-points-worth")) != nullptr ||
                   keyed(QStringLiteral("customer-points-problem")) != nullptr;
        }));
        settle();
    }
    // Call it only while the problem is on screen, since it looks inside that widget. The texts
    // are joined so that a check need not know which label holds the sentence.
    QString problemText() const {
        QStringList texts;
        for (TextView* view : keyed(QStringLiteral("customer-points-problem"))->findChildren<TextView*>()) texts << view->text();
        return texts.join(u'|');
    }

    std::unique_ptr<Page> page_;
    std::vector<bool> toggled_;
};

TEST_F(CustomerPointsPageTest, ABalanceBelowZeroShowsInRedWithItsReasonAndEntriesSayWhoAndWhere) {
    const std::string id = service().addCustomer({{"name", "Sara"}, {"phone_normalized", "01001234567"}});
    // The first entry has nothing to show for its number, branch and user, while the second has
    // both numbers and a branch but no user.
    service().setPoints(id, {{"active", true},
                             {"balance", -25},
                             {"money_value", "-25.0000"},
                             {"point_value", "1.0000"},
                             {"last_purchase_on", nullptr},
                             {"expires_on", nullptr},
                             {"entries",
                              {{{"kind", "SPEND"}, {"points", -40}, {"money_value", "-40.0000"}, {"return_number", nullptr},
                                {"order_number", nullptr}, {"branch_name", nullptr}, {"user_name", nullptr},
                                {"business_date", "2025-03-05"}, {"occurred_at", "2025-03-05T09:00:00Z"}},
                               {{"kind", "RETURN_EARN"}, {"points", 15}, {"money_value", "15.0000"}, {"return_number", "R-9"},
                                {"order_number", "A-17"}, {"branch_name", "Downtown"}, {"user_name", nullptr},
                                {"business_date", "2025-03-06"}, {"occurred_at", "2025-03-06T09:00:00Z"}}}}});
    open(id);
    read();
    // The sign is U+2212, the true minus, so a comparison with a plain hyphen would fail.
    EXPECT_EQ(text(QStringLiteral("customer-points-balance")), QStringLiteral("\u221225 points"));
    EXPECT_NE(keyed(QStringLiteral("customer-points-below-zero")), nullptr);
    auto* table = keyed<TvRowsTable>(QStringLiteral("customer-points-entries"));
    ASSERT_NE(table, nullptr);
    const QString first = table->model().data(table->model().index(0), Qt::DisplayRole).toString();
    const QString second = table->model().data(table->model().index(1), Qt::DisplayRole).toString();
    // Four null members give three dashes, because the return and order numbers share one place.
    // When both are present the return number wins, as the second entry shows.
    EXPECT_EQ(first.count(QStringLiteral("—")), 3) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("R-9")) && !second.contains(QStringLiteral("A-17"))) << second.toStdString();
    // A null user on an entry that has a branch is worded as Main rather than left as a dash.
    EXPECT_TRUE(second.contains(QStringLiteral("Main"))) << second.toStdString();
}

TEST_F(CustomerPointsPageTest, TheStateShowsBeforeTheReadAndTheWalkInCustomerCannotBeToggled) {
    const std::string id = service().addCustomer({{"name", "Walk-in"}, {"is_walk_in", true}});
    Json row = *service().customer(id);
    // Without this member the row says nothing about the points being on, and the chip is still
    // expected in the ok tone.
    row.erase("loyalty_active");
    open(row);
    auto* chip = page_->findChild<StatusChip*>(QStringLiteral("customer-points-state"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->tone(), TvTone::ok);
    // Checked before read() so that the page is seen while its answer is outstanding: the state
    // comes from the row, the balance from the service.
    EXPECT_EQ(text(QStringLiteral("customer-points-balance")), QStringLiteral("Reading…"));
    read();
    // Checked after the read, so the button is disabled because of the customer and not because
    // the page is still waiting.
    EXPECT_FALSE(keyed(QStringLiteral("customer-points-toggle"))->isEnabled());
}

TEST_F(CustomerPointsPageTest, AFailedReadSaysWhyAndOffersTryAgain) {
    const std::string id = service().addCustomer({{"name", "Sara"}});
    // Refuses one request only, which lets the retry below succeed without further setup.
    service_.refuseNext("/api/v1/pos/customers/" + id + "/loyalty", FakeAnswer::problem(403, "FORBIDDEN", "No"));
    open(id);
    read();
    EXPECT_TRUE(problemText().contains(QStringLiteral("This user account can't read customers' points."))) << problemText().toStdString();
    keyed<QAbstractButton>(QStringLiteral("customer-points-retry"))->click();
    // Waits for the problem to go as well as for the worth line. read() would not do here, since
    // the old problem could satisfy it at once.
    ASSERT_TRUE(waitUntil([this] {
        settle();
        return keyed(QStringLiteral("customer-points-problem")) == nullptr && keyed(QStringLiteral("customer-points-worth")) != nullptr;
    }));

    // No refusal is queued this time: the malformed id alone leads to the general sentence instead
    // of the one about permission.
    open(Json{{"id", "not-a-uuid"}, {"name", "Odd"}});
    read();
    EXPECT_TRUE(problemText().contains(QStringLiteral("The customer's points could not be read."))) << problemText().toStdString();
}

TEST_F(CustomerPointsPageTest, TurningPointsOnForACustomerWithADiscountAsksFirst) {
    const std::string id = service().addCustomer({{"name", "Omar"}, {"loyalty_active", false}, {"discount_active", true}});
    open(id);
    read();
    keyed<QAbstractButton>(QStringLiteral("customer-points-toggle"))->click();
    TvConfirmDialog* asked = nullptr;
    ASSERT_TRUE(waitUntil([&asked] {
        // The dialog is a window of its own, so it is looked for among the application's top-level
        // widgets and not with keyed(), which searches inside the page.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TvConfirmDialog*>(top); dialog != nullptr && dialog->isVisible()) asked = dialog;
        }
        return asked != nullptr;
    }));
    asked->reject();
    settle();
    // Rejecting the question must leave the toggle callback uncalled; a recorded value would mean
    // the page acted before the answer.
    EXPECT_TRUE(toggled_.empty());
}

TEST_F(CustomerPointsPageTest, ThePageLooksRightInEveryLanguageThemeAndWidth) {
    const std::string id = service().addCustomer({{"name", "Sara Adel"}, {"phone_normalized", "01001234567"}});
    // The figures agree with each other: 1250 points at 0.0500 are worth 62.5000, and the two
    // dates bring the six-month wording into the images.
    service().setPoints(id, {{"active", true}, {"balance", 1250}, {"money_value", "62.5000"}, {"point_value", "0.0500"},
                             {"last_purchase_on", "2025-03-28"}, {"expires_on", "2025-09-10"},
                             {"entries", {{{"kind", "EARN"}, {"points", 1250}, {"money_value", "62.5000"},
                                           {"order_number", "A-17"}, {"branch_name", "Downtown"}, {"user_name", "Amal"},
                                           {"business_date", "2025-03-28"}, {"occurred_at", "2025-03-28T09:00:00Z"}}}}});
    open(id);
    read();
    // Saves eight images: two languages, two themes, and widths of 420 and 1280. The last argument
    // turns off the check for cut texts, so only button labels must fit.
    saveEveryLook(*page_, QStringLiteral("customer-points"), 1280, 720, false);
}

}  // namespace
}  // namespace tovera::test
