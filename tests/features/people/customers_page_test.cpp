/*
 * Drives the customers page with mouse clicks and key strokes against a fake cloud, then checks
 * the page, the requests that went out and the records the service now holds. The fixture seeds
 * three customers, opens the page over the shared people controller and finds table rows and their
 * parts by keys built from customer ids. Searches are delayed through a manual scheduler, so the
 * typing pause ends only when a test advances it. Dialogs and answers arrive through the event
 * loop, which is why the helpers poll before a test looks at a result. Request counts include
 * those of opening the page, so tests compare against a count or index taken after it.
 */
#include <gtest/gtest.h>

#include "features/loyalty/every_look.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/credit/customer_form_dialog.h"
#include "features/loyalty/customer_points_page.h"
#include "features/people/customers_page.h"
#include "features/people/people_fixture.h"
#include "features/people/people_host.h"
#include "protocol/core/failure_log.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/screen_images.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

using Page = CustomersPage;

// Pairs a customer's members with the five texts its row shows. The later rows cover absent and
// null members: no status reads "Inactive", no loyalty_active reads "On" and no phone reads "No
// phone".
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
    // The limit shows only when on_account is true and a limit is there: 900.0000 with the account
    // off gives a dash, and so does a null limit with it on. Trailing zeros go, so "12.5000" reads
    // "12.5%". The last row sends its discount value as the number 5 instead of a string, and that
    // reads "None".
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
    // The words follow the language set at the moment of the call, so the same members now read in
    // Arabic, with the amount still written 2,500.00.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_EQ(Page::discountWords(Json{{"discount_kind", nullptr}}), QStringLiteral("بدون"));
    EXPECT_EQ(Page::accountWords(rows.at(0).members), QStringLiteral("الحد 2,500.00"));
    // The look is one instance for the whole program, so English is put back for whatever runs
    // next in this process.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

// Adds to the people fixture a page on manual time, three known customers and ways to press a
// row's parts. Tests rely on there being exactly three at the start, for example when they wait
// for a fourth.
class CustomersPageTest : public PeopleFixture {
protected:
    void SetUp() override {
        PeopleFixture::SetUp();
        // The three differ in what their discount switch does: Sara has a discount that is not
        // said to be on, Omar has one that is on with his points off, and Plain has none to
        // switch.
        sara_ = service().addCustomer({{"name", "Sara"}, {"phone_normalized", "01001234567"},
                                       {"discount_kind", "PERCENT"}, {"discount_value", "10.0000"}});
        omar_ = service().addCustomer({{"name", "Omar"}, {"loyalty_active", false}, {"discount_kind", "FIXED"},
                                       {"discount_value", "20.0000"}, {"discount_active", true}});
        plain_ = service().addCustomer({{"name", "Plain"}});
    }
    // Builds a new page over the same people controller, so a second call replaces the page but
    // keeps the controller's state. It needs a signed-in user, because the sign-in response is
    // dereferenced. The flag decides whether the customer form offers buying on account.
    void open(bool creditOpen = true) {
        page_ = std::make_unique<Page>(*people_, CloudCustomerPoints(client_, *controller_->response()), creditOpen,
                                       scheduler_);
        showAt(*page_, 1200, 800);
        settled();
        settle();
    }
    TvRowsTable& table() const { return *page_->table(); }
    // Takes the whole key of the part, id included, unlike press(), which adds the id itself.
    // False stands for a disabled part, but also for a row or part that is not in the table.
    bool partEnabled(const std::string& row, const QString& part) const {
        const TvRowsModel& model = table().model();
        const std::optional<int> index = model.rowKeyed(QStringLiteral("customer-row-") + QString::fromStdString(row));
        return index && model.part(*index, part) != nullptr && model.part(*index, part)->enabled;
    }
    // The part is a prefix ending in a dash, such as "customer-delete-", and the row's id
    // completes it. The parts have no widget of their own to click here, so the click goes to the
    // viewport at the middle of the part's rectangle. A failed assertion leaves this helper only,
    // and the test itself goes on.
    void press(const std::string& row, const QString& part) {
        const QString key = QStringLiteral("customer-row-") + QString::fromStdString(row);
        const std::optional<QRect> at = table().partRect(key, part + QString::fromStdString(row));
        ASSERT_TRUE(at.has_value()) << part.toStdString();
        QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, at->center());
    }
    // The confirmation now open.
    static TvConfirmDialog* confirmation() {
        // Stays null when none appears before the wait runs out, so callers assert the result
        // before they use it.
        TvConfirmDialog* found = nullptr;
        waitUntil([&found] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<TvConfirmDialog*>(top); dialog != nullptr && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        return found;
    }
    // The customer form now open over the page.
    static TvFormDialog* customerForm() {
        TvFormDialog* found = nullptr;
        // The assignment inside the condition keeps the dialog that ended the wait. It is null if
        // none opened in time.
        waitUntil([&found] { return (found = openDialog<TvFormDialog>(QStringLiteral("customer-form-dialog"))) != nullptr; });
        return found;
    }
    // The methods and paths of the requests after the first `from`.
    std::vector<std::string> calls(std::size_t from) const {
        // Lists requests in the order they were recorded, without their queries, so a read of the
        // list shows as its plain path whatever was searched. An index at the end gives an empty
        // list.
        std::vector<std::string> out;
        for (std::size_t i = from; i < cloud_.requests().size(); ++i)
            out.push_back(cloud_.request(i).method + " " + cloud_.request(i).path());
        return out;
    }
    // Counts the changes sent for any customer since the fixture began, so the tests expect
    // running totals: 1 after the first change, 2 after the second.
    std::size_t patches() const {
        std::size_t count = 0;
        for (const RecordedRequest& request : cloud_.requests()) count += request.method == "PATCH" ? 1 : 0;
        return count;
    }

    // The order matters: the scheduler is built on the clock, and the page is declared after both
    // so that it is destroyed before the scheduler it was given.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<Page> page_;
    std::string sara_;
    std::string omar_;
    std::string plain_;
};

TEST_F(CustomersPageTest, TheSearchGoesOutTrimmed400MillisecondsAfterTheLastKeyOrAtOnceOnEnter) {
    open();
    // Opening the page reads the list once with an empty search. This is the first of the three
    // reads counted at the end.
    EXPECT_EQ(sent("GET"), std::vector<std::string>{"/api/v1/pos/customers?q=&limit=100&offset=0"});
    auto* search = page_->findChild<QLineEdit*>(QStringLiteral("customers-search"));
    QTest::keyClicks(search, QStringLiteral("  sa"));
    scheduler_.advance(std::chrono::milliseconds(300));
    // Even a lone space restarts the pause. Sending is then due 400 ms after this key, which is
    // 700 ms after the first letters, so 399 ms more must still send nothing.
    QTest::keyClicks(search, QStringLiteral(" "));
    scheduler_.advance(std::chrono::milliseconds(399));
    EXPECT_EQ(sent("GET").size(), 1u);
    scheduler_.advance(std::chrono::milliseconds(1));
    settled();
    EXPECT_EQ(sent("GET").back(), "/api/v1/pos/customers?q=sa&limit=100&offset=0");
    // Of Sara, Omar and Plain, only Sara contains "sa".
    EXPECT_EQ(table().model().rowCount(), 1);

    // Only the query is trimmed, not the field: it still holds its trailing space, so typing "x"
    // makes "sa x" and not "sax".
    QTest::keyClicks(search, QStringLiteral("x"));
    QTest::keyClick(search, Qt::Key_Return);
    settled();
    EXPECT_EQ(sent("GET").back(), "/api/v1/pos/customers?q=sa%20x&limit=100&offset=0");
    // The pause of the typing ended with Enter.
    scheduler_.advance(std::chrono::seconds(1));
    // The three reads are the opening one, the one after the pause and the one for Enter. A pause
    // left running by the "x" would have made a fourth.
    EXPECT_EQ(sent("GET").size(), 3u);
    // The field must outlive the reloads as the same widget, or a user would lose the cursor and
    // the text while typing.
    EXPECT_EQ(search, page_->findChild<QLineEdit*>(QStringLiteral("customers-search")));
}

TEST_F(CustomersPageTest, TheDiscountSwitchAsksOnlyWhenItTurnsPointsOff) {
    open();
    // Plain has no discount, so there is nothing to turn on and the switch is disabled.
    EXPECT_FALSE(partEnabled(plain_, QStringLiteral("customer-discount-") + QString::fromStdString(plain_)));

    press(sara_, QStringLiteral("customer-discount-"));
    TvConfirmDialog* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    // Declining must leave the customer as it was, so no change may have gone out.
    asked->reject();
    settle();
    EXPECT_EQ(patches(), 0u);

    press(sara_, QStringLiteral("customer-discount-"));
    asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("customer-discount-confirm"))->click();
    ASSERT_TRUE(waitUntil([this] { return patches() == 1; }));
    settled();
    // One request carries both effects: the discount goes on and the points go off.
    EXPECT_EQ(service().customer(sara_)->at("discount_active"), true);
    EXPECT_EQ(service().customer(sara_)->at("loyalty_active"), false);

    // Turning a discount off asks nothing.
    press(omar_, QStringLiteral("customer-discount-"));
    // Nobody answers a dialog here, so the second change could not arrive if the switch had asked
    // first.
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
    // All three seeded names contain an "a", so the list keeps three rows. The query is what shows
    // later that the search survived the visit to the points.
    QTest::keyClicks(search, QStringLiteral("a"));
    QTest::keyClick(search, Qt::Key_Return);
    settled();
    const std::optional<QRect> row = table().rowRect(QStringLiteral("customer-row-") + QString::fromStdString(sara_));
    ASSERT_TRUE(row.has_value());
    // Clicks 20 pixels from the row's left edge at half its height, on the row itself and not on
    // one of its parts, which have actions of their own.
    QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, row->topLeft() + QPoint(20, row->height() / 2));
    auto* points = page_->findChild<CustomerPointsPage*>(QStringLiteral("customer-points-") + QString::fromStdString(sara_));
    ASSERT_NE(points, nullptr);
    // The points are read from the service after the page shows, so the back button is pressed
    // once their worth is there.
    ASSERT_TRUE(waitUntil([points] { return points->findChild<QWidget*>(QStringLiteral("customer-points-worth")) != nullptr; }));
    points->findChild<QAbstractButton*>(QStringLiteral("customer-points-back"))->click();
    settle();
    EXPECT_EQ(page_->pointsOf(), std::nullopt);
    EXPECT_EQ(people_->customerQuery(), "a");
    EXPECT_EQ(table().model().rowCount(), 3);
    EXPECT_TRUE(table().isVisible());
}

TEST_F(CustomersPageTest, ACustomerWithOrdersIsNotDeletedAndThePageSaysWhy) {
    // The second argument gives the customer orders, which makes the service refuse the deletion.
    const std::string ordered = service().addCustomer({{"name", "Ordered"}}, true);
    open();
    press(ordered, QStringLiteral("customer-delete-"));
    TvConfirmDialog* asked = confirmation();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("customer-delete-confirm"))->click();
    // The customer added last is at the back of the service's list, so this waits for the deletion
    // of that very customer. A request seen here may not be answered yet, hence the further waits
    // before the page is checked.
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

// Keeps the failure log's entries while it lives.
class KeptLog final : public FailureLogSink {
public:
    KeptLog() = default;
    void write(const FailureLogEntry& entry) noexcept override { entries.push_back(entry); }
    // Entries are copied, so a test can read them after the sink was taken out and the reported
    // failures are gone.
    std::vector<FailureLogEntry> entries;
};

TEST_F(CustomersPageTest, AChangeReadsTheSavedAddressesFirstAndAddsTheNewOnesAfterIt) {
    service().addAddress(sara_, {{"street", "Tahrir"}, {"building_number", "12"}, {"region_city", "Dokki"}, {"governorate", "Giza"}});
    open();
    // Taken after the page has opened, so that the calls listed from here on belong to the edit
    // alone.
    const std::size_t before = cloud_.requests().size();
    press(sara_, QStringLiteral("customer-edit-"));
    TvFormDialog* form = customerForm();
    ASSERT_NE(form, nullptr);
    const std::string path = customerPath(sara_);
    // The form is already open at this point and the address read is the only new request: the
    // saved addresses come before the form does.
    EXPECT_EQ(calls(before), std::vector<std::string>{"GET " + path + "/addresses"});
    EXPECT_TRUE(keyed<CustomerForm>(*form, "customer-form")->state().savedAddressLines() ==
                std::vector<QString>{QStringLiteral("Tahrir, 12, Dokki, Giza")});
    // The stored "10.0000" is shown without its zeros. Saving the form untouched must give the
    // same four-decimal value back, which is checked below.
    EXPECT_EQ(keyed<QLineEdit>(*form, "customer-form-discount-value")->text(), "10");
    keyed<QCheckBox>(*form, "customer-form-on-account")->click();
    typeInto(keyed<QLineEdit>(*form, "customer-form-credit-limit"), "1500.5");
    QTest::mouseClick(keyed<TvButton>(*form, "customer-form-add-address"), Qt::LeftButton);
    for (const auto& [part, text] : std::vector<std::pair<const char*, const char*>>{
             {"governorate", "Cairo"}, {"city", "Maadi"}, {"street", "Road 9"}, {"building", "3"}})
        typeInto(keyed<QLineEdit>(*form, QStringLiteral("customer-address-0-%1").arg(part)), text);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // The new address is posted last, so a second address at the service means the change and the
    // reload went out before it.
    ASSERT_TRUE(waitUntil([this] { return service().addresses(sara_).size() == 2; }));
    settled();
    // Starts one later to skip the address read. The customer is changed first, the list is read
    // again, and only then is the new address added.
    EXPECT_EQ(calls(before + 1), (std::vector<std::string>{"PATCH " + path, "GET " + std::string(kCustomers), "POST " + path + "/addresses"}));
    const Json& saved = *service().customer(sara_);
    EXPECT_EQ(saved.at("on_account"), true);
    EXPECT_EQ(saved.at("credit_limit"), "1500.5000");
    EXPECT_EQ(saved.at("discount_value"), "10.0000");
    // No recipient was typed, so the new address takes the customer's name.
    EXPECT_EQ(service().addresses(sara_).back().at("recipient_name"), "Sara");
    EXPECT_EQ(service().addresses(sara_).back().at("street"), "Road 9");
}

TEST_F(CustomersPageTest, AnUnreadableAddressListIsLoggedAndTheFormOpensWithoutIt) {
    service().addAddress(sara_, {{"street", "Tahrir"}, {"building_number", "12"}, {"region_city", "Dokki"}, {"governorate", "Giza"}});
    // The usual handler is kept so that the replacement can pass on everything but address reads.
    // Without it the page could not even load its list.
    const FakeCloud::Handler served = cloud_.handler();
    cloud_.handleWith([served](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.method == "GET" && request.path().ends_with("/addresses")) return FakeAnswer::problem(503, "DOWN", "Down");
        return served(request);
    });
    const auto log = std::make_shared<KeptLog>();
    // Installing a sink returns the one before it, which is put back as soon as the form is open.
    // That happens ahead of the assertion, so a failed one cannot leave this test's log installed
    // for later tests.
    const auto before = installFailureLogSink(log);
    open();
    press(sara_, QStringLiteral("customer-edit-"));
    TvFormDialog* form = customerForm();
    installFailureLogSink(before);
    ASSERT_NE(form, nullptr);
    // The form opens with no saved addresses, and the failed read is found only in the log, on the
    // channel of the people screens.
    EXPECT_TRUE(keyed<CustomerForm>(*form, "customer-form")->state().savedAddressLines().empty());
    EXPECT_TRUE(std::any_of(log->entries.begin(), log->entries.end(),
                            [](const FailureLogEntry& entry) { return entry.channel == "tovera.people_screens"; }));
    form->reject();
    settle();
    EXPECT_EQ(patches(), 0u);
}

TEST_F(CustomersPageTest, ANewCustomerBuysOnAccountOnlyWhereTheUserSetsAccounts) {
    // Without the right to set accounts the field is absent, not merely disabled, while the
    // discount is still offered. A new customer has no active switch either.
    open(false);
    QTest::mouseClick(page_->findChild<QAbstractButton*>(QStringLiteral("customers-new")), Qt::LeftButton);
    TvFormDialog* closed = customerForm();
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(keyed(*closed, "customer-form-on-account"), nullptr);
    EXPECT_NE(keyed(*closed, "customer-form-discount-kind"), nullptr);
    EXPECT_EQ(keyed(*closed, "customer-form-active"), nullptr);
    closed->reject();
    settle();

    // Replaces the first page, so the button found next belongs to the one that offers accounts.
    open(true);
    QTest::mouseClick(page_->findChild<QAbstractButton*>(QStringLiteral("customers-new")), Qt::LeftButton);
    TvFormDialog* form = customerForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->submitButton()->text(), "Add customer");
    typeInto(keyed<QLineEdit>(*form, "customer-form-name"), "Hany");
    typeInto(keyed<QLineEdit>(*form, "customer-form-phone"), "010 1111 2222");
    keyed<QCheckBox>(*form, "customer-form-on-account")->click();
    typeInto(keyed<QLineEdit>(*form, "customer-form-credit-limit"), "2500");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // The three seeded customers and the new one make four.
    ASSERT_TRUE(waitUntil([this] { return service().customers().size() == 4; }));
    settled();
    const Json& hany = service().customers().back();
    // The phone is saved without the spaces it was typed with, and "2500" becomes a limit with
    // four decimals.
    EXPECT_EQ(hany.at("phone_normalized"), "01011112222");
    EXPECT_EQ(hany.at("on_account"), true);
    EXPECT_EQ(hany.at("credit_limit"), "2500.0000");
    EXPECT_EQ(hany.at("discount_active"), false);
}

TEST_F(CustomersPageTest, TheHostOpensTheAccountSectionOnlyForAUserWhoSetsAccounts) {
    struct Case {
        const char* user;
        std::vector<std::string> sections;
        bool account;
    };
    // An empty list of sections stands for the owner, who signs in without being added as staff.
    // Of the two staff users, only the one with credit_insurance is offered accounts.
    for (const Case& each : {Case{"clerk", {"customers"}, false}, Case{"lender", {"customers", "credit_insurance"}, true},
                             Case{"owner", {}, true}}) {
        SCOPED_TRACE(each.user);
        if (each.sections.empty()) {
            signInOwner();
        } else {
            service_.addStaff(each.user, "Secret-123", each.sections);
            signIn(each.user, "Secret-123");
        }
        // Built after the sign-in, because the host takes what the user may do from the
        // controller.
        PeopleHost host(*controller_, false, scheduler_);
        showAt(host, 1200, 800);
        ASSERT_TRUE(waitUntil([&host] { return host.findChild<CustomersPage*>() != nullptr; }));
        auto* add = host.findChild<QAbstractButton*>(QStringLiteral("customers-new"));
        // A disabled button ignores clicks, so pressing it too early would open no form and fail
        // the test for the wrong reason.
        ASSERT_TRUE(waitUntil([add] { return add->isEnabled(); }));
        QTest::mouseClick(add, Qt::LeftButton);
        TvFormDialog* form = customerForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(keyed(*form, "customer-form-on-account") != nullptr, each.account);
        // The form is closed before the host goes at the end of the round, so the next user's
        // search for an open form cannot find this one.
        form->reject();
        settle();
    }
}

}  // namespace
}  // namespace tovera::test
