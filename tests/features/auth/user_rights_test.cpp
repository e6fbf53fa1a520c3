/*
 * Checks what a signed-in account may open, do in accounting and read as reports, and which
 * sections are listed for it. The tests sign accounts in through the fixture's controller against
 * a fake service and then question that controller. How the service answers about sections is set
 * before the sign-in that should meet that answer, and an account is signed out before the next
 * one signs in. The last test needs no session and checks the section table itself.
 */
#include "features/auth/user_rights.h"
#include "human_session_fixture.h"

namespace tovera::test {
namespace {

// Each account signs in once; the rights are then asked of the same session.
class UserRightsTest : public HumanSessionFixture {
protected:
    // The counter goes up in the first statement and is read again in the second, so both use the
    // same name. A test can call this repeatedly and gets "staff1", "staff2" and so on, never a
    // name already taken by an earlier call.
    void staff(std::vector<std::string> sections) {
        service_.addStaff("staff" + std::to_string(++staffCount_), "staff-password", std::move(sections));
        signIn("staff" + std::to_string(staffCount_), "staff-password");
    }
    int staffCount_ = 0;
};

// The three lists pair a code with the answer expected for it. A list left out of a case is empty,
// and nothing is asked of that kind.
struct RightCase {
    const char* name;
    std::vector<std::string> sections;  // of a staff account
    bool unreadable = false;
    std::vector<std::pair<std::string, bool>> opens;
    std::vector<std::pair<std::string, bool>> accounting;
    std::vector<std::pair<std::string, bool>> reports;
};

// Report codes narrow the reports section: "reports" alone opens every report asked about, while
// "reports" with "report_sales" opens sales and refuses profitability. Accounting works the other
// way, where "accounting" alone gives just the view and a permission has to be added to it. Codes
// are matched by case, so "Reports" is refused where "reports" is opened.
TEST_F(UserRightsTest, StaffRightsFollowTheirSections) {
    const std::vector<RightCase> cases = {
        {.name = "empty sections open nothing, not even the overview",
         .sections = {},
         .opens = {{"overview", false}, {"reports", false}},
         .accounting = {{"view", false}},
         .reports = {{"report_sales", false}}},
        {.name = "unreadable sections open nothing",
         .sections = {"overview", "reports", "accounting"},
         .unreadable = true,
         .opens = {{"overview", false}, {"configuration", false}, {"reports", false}},
         .accounting = {{"view", false}, {"post", false}},
         .reports = {{"report_sales", false}}},
        {.name = "reports with one report code opens only that report",
         .sections = {"overview", "reports", "report_sales"},
         .opens = {{"overview", true}, {"reports", true}, {"Reports", false}, {"transfers", false}},
         .reports = {{"report_sales", true}, {"report_profitability", false}}},
        {.name = "reports alone opens every report",
         .sections = {"reports"},
         .reports = {{"report_sales", true}, {"report_loyalty", true}}},
        {.name = "a report code without reports opens none",
         .sections = {"report_sales"},
         .opens = {{"report_sales", true}, {"reports", false}},
         .reports = {{"report_sales", false}}},
        {.name = "accounting alone lets the account view, nothing more",
         .sections = {"accounting"},
         .accounting = {{"view", true}, {"post", false}, {"close", false}}},
        {.name = "an accounting permission without accounting grants nothing",
         .sections = {"accounting_post"},
         .accounting = {{"view", false}, {"post", false}}},
        {.name = "accounting with a permission grants it",
         .sections = {"accounting", "accounting_post"},
         .accounting = {{"view", true}, {"post", true}, {"approve", false}}},
    };
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, so the "not found" answer of one case does not last into the next.
        service_.answerSections(c.unreadable ? FakeHumanService::SectionsAnswer::notFound
                                             : FakeHumanService::SectionsAnswer::given);
        staff(c.sections);
        // opens() looks at the code alone. An account holding just "report_sales" opens that code,
        // yet canReport() refuses the same report because "reports" is missing.
        for (const auto& [code, want] : c.opens) EXPECT_EQ(controller_->opens(code), want) << code;
        for (const auto& [permission, want] : c.accounting) {
            EXPECT_EQ(controller_->canAccounting(permission), want) << permission;
        }
        for (const auto& [code, want] : c.reports) EXPECT_EQ(controller_->canReport(code), want) << code;
        runTask(controller_->logout());
    }
}

// The first round runs before anyone signs in and the second as the owner, so the same questions
// must turn from all refused to all granted. Even "no_such_code" is granted to the owner, whose
// rights don't depend on a code being known.
TEST_F(UserRightsTest, NobodySignedInHasNoRightAndTheOwnerHasEvery) {
    for (const bool owner : {false, true}) {
        if (owner) signInOwner();
        for (const std::string code : {"overview", "configuration", "no_such_code"}) {
            EXPECT_EQ(controller_->opens(code), owner) << code;
            EXPECT_EQ(controller_->canAccounting(code), owner) << code;
            EXPECT_EQ(controller_->canReport(code), owner) << code;
        }
        for (const UserSectionInfo& info : userSections()) {
            // Accounting is not listed even for the owner, although canAccounting() has just
            // granted it.
            const bool listed = owner && info.section != UserSection::accounting;
            EXPECT_EQ(shownTo(info.section, *controller_), listed) << info.name.toStdString();
        }
    }
    // The owner is unaffected by sections that could not be read.
    runTask(controller_->logout());
    // Must come before the sign-in, so that the owner's session begins with sections that cannot
    // be read.
    service_.answerSections(FakeHumanService::SectionsAnswer::malformed);
    signInOwner();
    EXPECT_TRUE(controller_->opens("configuration"));
    EXPECT_FALSE(controller_->sectionsUnreadable());
}

TEST_F(UserRightsTest, StaffSeeTheSectionsTheyOpenInOrderAndNeverUserAccounts) {
    staff({"reports", "transfers", "accounting", "inbox"});
    std::vector<UserSection> listed;
    for (const UserSectionInfo& info : userSections()) {
        if (shownTo(info.section, *controller_)) listed.push_back(info.section);
    }
    // The sections were given as reports, transfers, accounting and inbox, but they come out in
    // the table's order. Accounting is missing although the account holds it, and the exact
    // comparison also rules out user accounts.
    EXPECT_EQ(listed, (std::vector{UserSection::transfers, UserSection::reports, UserSection::inbox}));
    EXPECT_EQ(firstOpenSection(*controller_), UserSection::transfers);
    runTask(controller_->logout());
    staff({"overview"});
    // An account with nothing but the overview has no first section, so a caller has to handle the
    // empty result.
    EXPECT_EQ(firstOpenSection(*controller_), std::nullopt);
}

TEST(UserSectionTable, CodesRoutesAndKeys) {
    ASSERT_EQ(userSections().size(), 21u);
    const std::vector<std::pair<UserSection, const char*>> derived = {
        {UserSection::storagePlaces, "storage_places"}, {UserSection::callCenter, "call_center"},
        {UserSection::countReview, "count_review"},     {UserSection::paymentMethods, "payment_methods"},
        {UserSection::changeLotPrices, "change_lot_prices"}, {UserSection::lotDiscounts, "lot_discounts"},
        {UserSection::creditInsurance, "credit_insurance"},  {UserSection::payouts, "payouts"}};
    // The codes are the section names in lower case with underscores between the words, as
    // "storagePlaces" gives "storage_places".
    for (const auto& [section, code] : derived) EXPECT_EQ(userSectionInfo(section).code, code);
    // With no code, this section cannot be granted through a staff account's list of codes.
    EXPECT_FALSE(userSectionInfo(UserSection::userAccounts).code);
    for (const UserSectionInfo& info : userSections()) {
        // Looking a section up by its own name must lead back to it, which fails if two sections
        // share a name.
        EXPECT_EQ(userSectionNamed(info.name), info.section);
        EXPECT_TRUE(info.key.startsWith("human-nav-"));
    }
    // A route can't be worked out from the code: this one ends in "credit" while the code is
    // "credit_insurance", and accounting's route has no "/human" in front.
    EXPECT_EQ(userSectionInfo(UserSection::creditInsurance).route, "/human/credit");
    EXPECT_EQ(userSectionInfo(UserSection::accounting).route, "/accounting");
}

}  // namespace
}  // namespace tovera::test
