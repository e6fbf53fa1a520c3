/*
 * Checks who may reach the credit screens by their routes. One test signs in three accounts in
 * turn in the same window and opens every listed screen with each: one that may see credit, one
 * without that section, and one whose sections could not be read. The other opens a claim while
 * signed out. SetUp seeds one customer and one claim, because two of the routes point to those
 * records.
 */
#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_service.h"
#include "support/fake_human_service.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The credit area's routes as accounts of different rights meet them in the window.
class CreditRoutesTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(credit_);
        accounting_.addFamily(insurance_);
        credit_.addCustomer("c-1", "Mona Adel", "01012345678", "2000", "100");
        insurance_.addClaim({{"id", "cl-1"}, {"number", "CL-1"}, {"status", "READY"}, {"month", "2025-05-01"}});
    }
    // Opens the route and polls until the key shows, dropping replaced pages each time so that a
    // widget of the former screen does not count. It returns false when the wait runs out, which
    // lets the caller go on to the next screen.
    bool shows(const QString& location, const QString& key) {
        go(location);
        return waitUntil([&] {
            dropReplacedPages();
            return shown(key);
        });
    }

    // Pairs a route with the key of a part that belongs to that screen, which serves both as proof
    // that it opened and, for a refused account, that it did not.
    struct Screen {
        const char* location;
        const char* shown;
    };
    const std::vector<Screen> screens_{{"/human/credit", "credit-accounts-search"},
                                       {"/human/credit/claims", "claims-status"},
                                       {"/human/credit/payments", "payments-record"},
                                       {"/human/credit/claims/cl-1", "claim-export"},
                                       {"/human/credit/customers/c-1", "statement-print"}};

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingCredit credit_;
    FakeAccountingCompanies insurance_;
};

TEST_F(CreditRoutesTest, EachRouteOpensItsScreenOnlyForAnAccountThatMaySeeCredit) {
    struct Account {
        const char* username;
        std::vector<std::string> sections;
        FakeHumanService::SectionsAnswer answer;
        const char* expected;  // the screen's own key, or the closed page's
    };
    const std::string branch = service_.branches().front().id;
    // A null expected key means the account gets each screen's own part. omar's sections leave
    // credit out, so he meets the closed page. sami does have the credit section, but the service
    // answers not found when asked for it, so the screens stay shut and a retry is offered.
    const std::vector<Account> accounts{
        {"owner", {}, FakeHumanService::SectionsAnswer::given, nullptr},
        {"omar", {"overview", "customers"}, FakeHumanService::SectionsAnswer::given, "section-closed"},
        {"sami", {"overview", "credit_insurance"}, FakeHumanService::SectionsAnswer::notFound, "human-sections-retry"}};
    for (const Account& account : accounts) {
        SCOPED_TRACE(account.username);
        const bool owner = std::string(account.username) == "owner";
        // The owner is already known to the fake service; the staff accounts are added here with a
        // password made from the name, omar-password for omar, which the sign-in below repeats.
        if (!owner) service_.addStaff(account.username, std::string(account.username) + "-password", account.sections, {branch});
        // Set before the sign-in, so that the sections asked for from then on get this account's
        // answer and not the one of the account before.
        service_.answerSections(account.answer);
        // All accounts share one window, so the previous one is signed out first; on the first
        // round nobody is signed in yet.
        if (human().signedIn()) runTask(human().logout());
        go(QStringLiteral("/human"));
        ASSERT_TRUE(waitUntil([this] { return shown("human-login-account"); }));
        signIn(QString::fromLatin1(account.username),
               owner ? QString::fromLatin1(FakeHumanService::kOwnerPassword) : QString::fromLatin1(account.username) + "-password");
        for (const Screen& screen : screens_) {
            SCOPED_TRACE(screen.location);
            const QString expected = QString::fromLatin1(account.expected ? account.expected : screen.shown);
            EXPECT_TRUE(shows(QString::fromLatin1(screen.location), expected));
            if (account.expected) {
                // Seeing the refusal is not enough: the screen's own part must be absent as well.
                EXPECT_FALSE(shown(QString::fromLatin1(screen.shown)));
            }
        }
    }
}

// The claim's route must not stay in place for someone signed out: the location itself changes to
// /human, and the claim's export button does not show.
TEST_F(CreditRoutesTest, ASignedOutUserLandsOnTheSignIn) {
    go(QStringLiteral("/human/credit/claims/cl-1"));
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == QStringLiteral("/human"); }));
    EXPECT_FALSE(shown("claim-export"));
}

}  // namespace
}  // namespace tovera::test
