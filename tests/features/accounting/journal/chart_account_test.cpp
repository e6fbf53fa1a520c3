/*
 * Tests adding a sub-account to the chart of accounts, first as plain rules and then through the
 * dialog. The rules pick the next code, the accounts that may be a parent and the first reason
 * that stops the add. The dialog tests run the same rules through the widgets and count the
 * requests to the fake ledger, which tell a saved account from a cancelled one. The last test
 * saves the dialog as an image in each language.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/journal/chart_account_rules.h"
#include "features/accounting/journal/chart_books.h"
#include "features/accounting/journal/chart_controller.h"
#include "features/accounting/journal/chart_screen.h"
#include "protocol/accounting/ledger.h"
#include "support/fake_accounting_ledger.h"
#include "support/screen_images.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// Parent 1101 at level 3 with one level-4 child for each code given. Only the codes differ between
// children, which is all the code rule needs.
AccountNode parentWith(std::vector<std::string> childCodes) {
    Json children = Json::array();
    for (const std::string& code : childCodes) children.push_back(chartAccount("c-" + code, code, "Child", 4));
    return AccountNode::fromJson(chartAccount("p", "1101", "Cash", 3, "0", std::move(children)));
}

// Gaps are not filled: 001 and 007 give 008. Numbers are padded to three digits but may grow, so
// 999 gives 1000, and 0042 gives 043. Codes of another parent, with letters or with nothing after
// the dash are passed over. The 20-digit case is beyond a 64-bit integer, so the count must not go
// through one.
TEST(AddAccountRules, TheCodeShownIsOneAfterTheHighestNumberedChild) {
    const struct {
        std::vector<std::string> children;
        const char* code;
    } cases[] = {
        {{}, "1101-001"},
        {{"1101-001", "1101-007"}, "1101-008"},
        {{"1101-999"}, "1101-1000"},
        {{"1101-0042", "1102-900", "1101-A9", "1101-"}, "1101-043"},
        {{"1101-99999999999999999999"}, "1101-100000000000000000000"},
    };
    for (const auto& row : cases) EXPECT_EQ(nextCode(parentWith(row.children)), row.code) << row.code;
}

// Of the four level-3 accounts in the sample, 4102 is archived and left out, while the reserved
// 1101 and 4101 stay.
TEST(AddAccountRules, ParentsAreTheOpenLevelThreeAccountsInTreeOrder) {
    // Kept in a variable because the parents are pointers to account nodes, and the loop below
    // still reads codes through them.
    const std::vector<AccountNode> roots = AccountNode::listFromJson({{"items", sampleChart()}});
    std::vector<std::string> codes;
    for (const AccountNode* parent : accountParents(roots)) codes.push_back(parent->code);
    EXPECT_EQ(codes, (std::vector<std::string>{"1101", "1102", "4101"}));
    EXPECT_TRUE(accountParents(AccountNode::listFromJson({{"items", {chartAccount("x", "1", "Top", 1)}}})).empty());
}

// The order is parent, branch, branch already taken, names, cash flow line. A row with two gaps
// shows it: with neither a cash flow line nor an Arabic name, the names are reported first. Only
// the taken branch is blocking, as the others are just fields still to fill. Names of spaces count
// as empty.
TEST(AddAccountRules, TheFirstReasonThatAppliesBlocksTheAdd) {
    AccountNode parent = parentWith({});
    // This child is archived on purpose: it still holds branch b2, so a second account for that
    // branch is refused.
    parent.children.push_back(
        AccountNode::fromJson(chartAccount("old", "1101-004", "Cash Uptown", 4, "0", Json::array(), {{"branchId", "b2"}, {"archived", true}})));
    const std::optional<std::string> none;
    const std::optional<std::string> line("CUSTOMERS");
    const struct {
        NewAccountForm form;
        const char* reason;
        bool blocking;
    } cases[] = {
        {{nullptr, "b1", line, "Cash", "نقدية"}, "Choose the parent account.", false},
        {{&parent, none, line, "Cash", "نقدية"}, "Choose the branch this account is for.", false},
        {{&parent, "b2", line, "Cash", "نقدية"}, "1101 already has an account for this branch: 1101-004 Cash Uptown.", true},
        {{&parent, "b1", none, "Cash", "نقدية"}, "Choose the cash flow line.", false},
        {{&parent, "b1", none, "Cash", "  "}, "Type the name in English and in Arabic.", false},
        {{&parent, "b1", line, " ", "نقدية"}, "Type the name in English and in Arabic.", false},
        {{&parent, "b1", line, " Cash ", "نقدية"}, "", false},
    };
    for (const auto& row : cases) {
        const std::optional<NewAccountReason> reason = newAccountReason(row.form);
        // No reason at all is compared as an empty text, which is what the last, complete row
        // expects.
        EXPECT_EQ(reason ? reason->text : QString(), QString::fromUtf8(row.reason));
        EXPECT_EQ(reason && reason->blocking, row.blocking) << row.reason;
    }
    EXPECT_EQ(ToveraLanguage::tr(accountTypeWords("COGS")), u"Cost of sales");
    // An unknown type falls back to its own code instead of an empty label.
    EXPECT_EQ(ToveraLanguage::tr(accountTypeWords("MYSTERY")), u"MYSTERY");
    EXPECT_EQ(cashFlowLines().size(), 11u);
}

// Each test starts with the add dialog open over the sample chart, after the chart has read
// /accounts once. The request counts in the tests include that first read.
class AddAccountDialogTest : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        books_.setAccounts(sampleChart());
        accounting_.addFamily(books_);
        accounting_.setSettings({{"mode", "CUSTOM"}});
        signInOwner();
        open(QStringLiteral("/accounting/chart"));
        ASSERT_TRUE(waitFor(QStringLiteral("chart-add")));
        click(QStringLiteral("chart-add"));
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    }
    // Looked up again on each call, because the dialog closes and opens during the tests. Null
    // means that no dialog is there, and the waits rely on that.
    QDialog* dialog() const { return view_->window()->findChild<QDialog*>(QStringLiteral("account-dialog")); }
    // Finds a widget of the dialog by name. The dialog must be open, since its pointer is used
    // without a check.
    template <class T>
    T* in(const char* key) const {
        return dialog()->findChild<T*>(QString::fromLatin1(key));
    }
    // Setting the index from code does not emit `activated`, which Qt keeps for a choice made by
    // the user, so it is emitted here by hand.
    void pick(const char* key, int index) {
        auto* box = in<QComboBox>(key);
        box->setCurrentIndex(index);
        emit box->activated(index);
        settle();
    }
    // The reason as the user sees it: a hidden label counts as no reason, even if it still holds
    // an older text.
    QString why() const { return in<TextView>("account-why")->isVisibleTo(dialog()) ? in<TextView>("account-why")->text() : QString(); }
    bool addEnabled() const { return in<QAbstractButton>("account-add")->isEnabled(); }

    FakeAccountingLedger books_;
};

// Fills the dialog step by step and checks that the reason moves on each time and that the button
// is enabled only at the end. The assets tree starts with six accounts (1, 11, 1101, its two
// children and 1102), so seven after the reload means the new one has arrived.
TEST_F(AddAccountDialogTest, TheDialogChecksEachChoiceAndAddsTheAccountTheServiceSaves) {
    EXPECT_EQ(in<TextView>("account-subtitle")->text(), u"A sub-account for one branch");
    EXPECT_EQ(in<QLineEdit>("account-code")->text(), u"—");
    EXPECT_EQ(why(), u"Choose the parent account.");
    EXPECT_FALSE(addEnabled());
    EXPECT_EQ(in<QComboBox>("account-parent")->count(), 3);

    pick("account-parent", 0);
    EXPECT_EQ(in<TextView>("account-subtitle")->text(), u"Under 1101 Cash");
    // Children 001 and 002 exist, so 003 is next. The field wraps the code in left-to-right
    // isolates, and the expected text must do the same to match.
    EXPECT_EQ(in<QLineEdit>("account-code")->text(), ltrIsolate(QStringLiteral("1101-003")));
    EXPECT_EQ(in<QLineEdit>("account-type")->text(), u"Assets");
    EXPECT_EQ(why(), u"Choose the branch this account is for.");
    pick("account-branch", 0);
    EXPECT_EQ(why(), u"Type the name in English and in Arabic.");
    in<QLineEdit>("account-name")->setText(QStringLiteral("Cash Uptown"));
    in<QLineEdit>("account-name-ar")->setText(QStringLiteral("نقدية"));
    EXPECT_EQ(why(), u"Choose the cash flow line.");
    EXPECT_FALSE(addEnabled());
    pick("account-cash-flow", 0);
    EXPECT_EQ(why(), u"");
    ASSERT_TRUE(addEnabled());

    in<QAbstractButton>("account-add")->click();
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    // Three requests in order: the first read of the chart, the POST and the read after saving.
    // The POST is therefore at index 1.
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/accounts").size() == 3; }));
    const std::vector<RecordedRequest> requests = accounting_.requestsTo("/accounts");
    EXPECT_EQ(requests[1].method, "POST");
    const Json body = Json::parse(requests[1].body);
    EXPECT_EQ(body["parentCode"], "1101");
    EXPECT_EQ(body["name"], "Cash Uptown");
    EXPECT_EQ(body["nameAr"], "نقدية");
    EXPECT_EQ(body["cashFlowLine"], "CUSTOMERS");
    EXPECT_FALSE(body["branchId"].get<std::string>().empty());
    // The chart reads itself again and shows the new account under its parent once opened.
    ASSERT_TRUE(waitUntil([this] { return find<ChartScreen>(QStringLiteral("chart-screen"))->controller().roots()->front().all().size() == 7; }));
}

// The form is complete and could be sent, so the single request at the end shows that closing the
// dialog neither posts nor reloads.
TEST_F(AddAccountDialogTest, CancellingSendsNothingAndTheChartDoesNotReload) {
    pick("account-parent", 0);
    pick("account-branch", 0);
    in<QLineEdit>("account-name")->setText(QStringLiteral("Cash"));
    in<QLineEdit>("account-name-ar")->setText(QStringLiteral("نقدية"));
    pick("account-cash-flow", 1);
    EXPECT_TRUE(addEnabled());
    dialog()->reject();
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(accounting_.requestsTo("/accounts").size(), 1u);
}

class AddAccountImages : public AddAccountDialogTest {};

TEST_F(AddAccountImages, TheDialogInBothLanguages) {
    pick("account-parent", 0);
    for (const char* language : {"en", "ar"}) {
        ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), false);
        // The dialog from the previous look is closed and a new one opened, so its texts are built
        // in the language just applied.
        dialog()->reject();
        settle();
        ASSERT_TRUE(waitFor(QStringLiteral("chart-add")));
        click(QStringLiteral("chart-add"));
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
        // Index 1 is 1102, which has no children, so the picture shows a first code, 1102-001.
        pick("account-parent", 1);
        settle();
        expectTextsWhole(*dialog());
        EXPECT_TRUE(saveScreenImage(dialog(), QStringLiteral("accounting-add-account")));
    }
}

}  // namespace
}  // namespace tovera::test
