/*
 * Covers user account management from the form's logic up to the page on screen. The plain tests
 * feed accounts built from JSON to the draft, the wording helpers, the list model and the row
 * delegate. The fixture tests sign an owner in against a fake service, let show() build the page
 * and wait for its rows, open the dialog through a row's button, and then read the outcome from a
 * banner, the service's own record or the requests it recorded. Replies arrive through the event
 * loop, so a test waits for a widget or a state before it looks one up.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionViewItem>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/auth/account_dialog.h"
#include "features/auth/user_accounts_list.h"
#include "features/auth/user_accounts_screen.h"
#include "human_session_fixture.h"
#include "support/event_loop_wait.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {
namespace {

// Two calls that leave out the id describe the same account, and a test that wants a second
// account must pass another id. The username is "sara" whatever the arguments, for an owner too.
UserAccount account(std::vector<std::string> sections, bool owner = false, std::vector<std::string> branchIds = {},
                    std::string status = "ACTIVE", std::string id = "a0000009-0000-4000-8000-000000000009") {
    return UserAccount::fromJson({{"id", id}, {"username", "sara"}, {"displayName", "Sara"},
                                  {"status", status}, {"isOwner", owner}, {"sections", sections}, {"branchIds", branchIds}});
}

OwnerBranch branch(const std::string& id, const std::string& name) {
    return OwnerBranch::fromJson({{"id", id}, {"pharmacyId", FakeHumanService::kPharmacy}, {"code", "B"}, {"name", name},
                                  {"locationType", "RETAIL"}, {"status", "ACTIVE"}});
}

const std::string kFirst = "a0000001-0000-4000-8000-000000000001";
const std::string kSecond = "a0000002-0000-4000-8000-000000000002";

// The drafts in the table are for a new account, which begins with overview ticked. That is why
// most expected lists start with a code that no step ticks, and why the last case unticks it to
// get a list without it.
TEST(AccountDraft, TicksKeepReportsAndAccountingConsistent) {
    struct Step {
        std::string code;
        bool on;
    };
    struct Case {
        const char* name;
        std::vector<std::string> start;
        std::vector<Step> steps;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"a report ticks Reports and its last untick clears it", {}, {{"report_sales", true}}, {"overview", "reports", "report_sales"}},
        {"unticking the last report clears Reports", {}, {{"report_sales", true}, {"report_sales", false}}, {"overview"}},
        {"Reports ticks every report", {}, {{"reports", true}},
         {"overview", "reports", "report_sales", "report_profitability", "report_transfers", "report_receiving",
          "report_expiration", "report_lot_discounts", "report_loyalty"}},
        {"unticking Reports clears every report", {}, {{"reports", true}, {"reports", false}}, {"overview"}},
        {"a permission ticks Accounting, unticking it keeps Accounting", {},
         {{"accounting_approve", true}, {"accounting_approve", false}}, {"overview", "accounting"}},
        {"unticking Accounting clears the permissions", {}, {{"accounting_post", true}, {"accounting_close", true}, {"accounting", false}},
         {"overview"}},
        {"codes go in table order whatever the ticking order", {},
         {{"report_loyalty", true}, {"accounting_setup", true}, {"transfers", true}, {"overview", false}},
         {"transfers", "reports", "accounting", "accounting_setup", "report_loyalty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh draft for each case keeps ticks from carrying over to the next.
        AccountDraft draft(std::nullopt, {});
        for (const Step& step : c.steps) draft.tick(step.code, step.on);
        // These three values pass the length checks, the password with exactly ten characters, so
        // a missing form here points at the ticks.
        const std::optional<UserAccountForm> form = draft.save("Sara", "sara", "0123456789");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->sections, c.sent);
    }
    // An account with reports and no report codes opens every report; a code outside the tables goes.
    AccountDraft existing(account({"reports", "mystery_code"}), {});
    // An empty username and password are accepted because this draft was made from an existing
    // account.
    const std::optional<UserAccountForm> form = existing.save("Sara", "", "");
    ASSERT_TRUE(form);
    // Eight is "reports" plus the seven report codes. The unknown code is gone, and overview is
    // absent because an existing account starts from its own sections.
    EXPECT_EQ(form->sections.size(), 8u);
    EXPECT_EQ(form->sections.front(), "reports");
}

// A failing row breaks one rule, so its message tells which check stopped it. Name and username
// are counted after trimming: " S " is one letter and " sa " is two. The password is counted as
// typed: "   4567 9 " has three spaces, four digits, a space, a digit and a space, which makes ten
// and passes, while "012345678" has nine and fails.
TEST(AccountDraft, LengthChecksInOrder) {
    struct Case {
        bool isNew;
        QString name, username, password;
        const char* problem;  // none when it passes
    };
    const Case cases[] = {
        {true, " S ", "sara", "0123456789", "Type the person's name."},
        {true, "Sa", " sa ", "0123456789", "A username needs at least 3 letters."},
        {true, "Sa", "sar", "012345678", "A password needs at least 10 characters."},
        {true, "Sa", "sar", "   4567 9 ", nullptr},
        {false, "Sara", "", "", nullptr},
        {false, "Sara", "", "short", "A password needs at least 10 characters."},
    };
    for (const Case& c : cases) {
        // For an existing account an empty password passes, but one that is typed is held to the
        // same ten characters, as "short" shows.
        AccountDraft draft(c.isNew ? std::nullopt : std::optional(account({"overview"})), {});
        const std::optional<UserAccountForm> form = draft.save(c.name, c.username, c.password);
        EXPECT_EQ(form.has_value(), c.problem == nullptr) << c.name.toStdString() << "/" << c.password.toStdString();
        if (c.problem) { EXPECT_EQ(draft.problem()->en, c.problem); }
        // The count alone would not show whether the spaces were later dropped, so the password in
        // the form is compared with the typed text.
        if (form && c.isNew) { EXPECT_EQ(form->password, c.password.toStdString()) << "not trimmed"; }
    }
    // A new account takes every given branch; only given branches are sent, in their order.
    AccountDraft fresh(std::nullopt, {branch(kFirst, "A"), branch(kSecond, "B")});
    // This id is not one of the two branches the draft was given, so ticking it must add nothing
    // to the form. The two given branches go out without having been ticked.
    fresh.tickBranch("a0000003-0000-4000-8000-000000000003", true);
    EXPECT_EQ(fresh.save("Sara", "sara", "0123456789")->branchIds, (std::vector<std::string>{kFirst, kSecond}));
}

// Whatever the dialog lets the owner tick is kept when the account is read back and when its holder signs in.
TEST(AccountDraft, EverySectionTheDialogOffersIsKeptByTheAccountAndTheSignedInSections) {
    // The codes are gathered from the tables the draft works with, so a section or permission
    // added there is checked here without touching this test.
    std::vector<std::string> offered;
    // The code is optional in the table, and reading it here relies on tickableSections() leaving
    // out sections that have none, such as user accounts.
    for (const UserSectionInfo& info : tickableSections()) offered.push_back(info.code->toStdString());
    for (const std::vector<CodeTick>* ticks : {&reportTicks(), &accountingTicks()}) {
        for (const CodeTick& tick : *ticks) offered.push_back(tick.code);
    }
    // Whole lists are compared, so a code that is dropped, repeated or moved fails as well.
    EXPECT_EQ(account(offered).sections(), offered);
    EXPECT_EQ(MySections::fromJson({{"sections", offered}, {"branches", nullptr}}).sections(), offered);
}

TEST(UserAccountWords, SectionsBranchesAndNames) {
    // The owner flag decides before the list does: the same empty list reads "Every section" for
    // an owner and "No sections" for staff.
    EXPECT_EQ(accountSections(account({}, true)), "Every section");
    EXPECT_EQ(accountSections(account({})), "No sections");
    EXPECT_EQ(accountSections(account({"reports"})), "Reports");
    // Report codes are folded into brackets after "Reports", and with no report codes there are no
    // brackets. An accounting permission gets its own words even though "accounting" itself is not
    // in the list.
    EXPECT_EQ(accountSections(account({"overview", "reports", "report_sales", "report_profitability", "accounting_post"})),
              "Overview, Reports (Sales, Profitability), Record bills, payments, expenses and matches");
    const std::vector<OwnerBranch> branches = {branch(kFirst, "Downtown"), branch(kSecond, "Harbour")};
    EXPECT_EQ(accountBranches(account({}, true), branches), "Every branch");
    // The account names its branches second then first, yet the words come out in the order of the
    // branch list.
    EXPECT_EQ(accountBranches(account({}, false, {kSecond, kFirst}), branches), "Downtown, Harbour");
    // An id that matches no branch in the list is left out, and when that leaves nothing the words
    // are the same as for an account without branches.
    EXPECT_EQ(accountBranches(account({}, false, {"a0000003-0000-4000-8000-000000000003"}), branches), "No branch");
    EXPECT_EQ(sectionName("report_loyalty"), "Reports: Loyalty points");
}

TEST(UserAccountsModel, TheSameAccountsReadAgainChangeOnlyTheirChangedRows) {
    const std::string other = "a0000008-0000-4000-8000-000000000008";
    UserAccountsModel model;
    model.setAccounts({account({}, true, {}, "ACTIVE", other), account({"overview"})});
    // The spies are attached after the first fill, so the signals of that fill are not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // These are new objects with equal contents, so the model has to compare accounts by value to
    // stay silent.
    model.setAccounts({account({}, true, {}, "ACTIVE", other), account({"overview"})});
    EXPECT_EQ(changes.count(), 0);
    model.setAccounts({account({}, true, {}, "ACTIVE", other), account({"overview"}, false, {}, "DISABLED")});
    ASSERT_EQ(changes.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index. Both being
    // row 1 shows that the owner's unchanged row was not announced along with the changed one.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 1);
    EXPECT_TRUE(model.data(model.index(1), Qt::DisplayRole).toString().endsWith("Turned off"));
    // A reset makes a view drop its selection and its persistent indexes, so a mere change of
    // status must not cause one.
    EXPECT_EQ(resets.count(), 0);

    // Another account in its place is a new list.
    model.setAccounts({account({}, true, {}, "ACTIVE", other), account({"overview"}, false, {}, "ACTIVE", kFirst)});
    // Row 1 now has another id under the same username, so it is the id that tells whether a row
    // still holds the same account.
    EXPECT_EQ(resets.count(), 1);

    // Busy, no row's "Change" answers; the owner's never does.
    EXPECT_FALSE(model.data(model.index(0), UserAccountsModel::kEditableRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), UserAccountsModel::kEditableRole).toBool());
    model.setBusy(true);
    EXPECT_FALSE(model.data(model.index(1), UserAccountsModel::kEditableRole).toBool());
    // Both accounts carry the username "sara", so two rows match this key and the first of them is
    // returned. A key that matches no row gives an empty optional.
    EXPECT_EQ(model.rowKeyed("user-account-sara"), 0);
    EXPECT_EQ(model.rowKeyed("user-account-nobody"), std::nullopt);
}

// A staff member's sections show whole however many she opens: her row grows to hold them, and the row of one
// with few keeps its own height rather than stretching to hers.
TEST(UserAccountRows, EachRowIsAsHighAsItsOwnSectionsNeed) {
    UserAccountsModel model;
    UserAccountRowDelegate delegate(model, true);
    // Asks the delegate as a view 900 pixels wide would. The height of 1 in the option is a
    // filler, since the row's height is the answer being sought.
    const auto height = [&](int row) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 900, 1);
        option.direction = Qt::LeftToRight;
        return delegate.sizeHint(option, model.index(row)).height();
    };
    model.setAccounts({account({"overview", "reports"}, false, {}, "ACTIVE", kFirst)});
    // Measured while this row is alone in the list, so the later comparison shows whether a taller
    // neighbour changes it.
    const int few = height(0);
    model.setAccounts({account({"overview", "reports"}, false, {}, "ACTIVE", kFirst),
                       account({"overview", "customers", "credit_insurance", "call_center", "inbox", "change_lot_prices",
                                "lot_discounts", "payment_methods", "transfers", "reports", "report_sales"},
                               false, {}, "ACTIVE", kSecond)});
    EXPECT_GT(height(1), few) << "the sections are cut at the row's height";
    EXPECT_EQ(height(0), few) << "a row of few sections stretched to the tallest";
    // The total must be the sum of the separate heights. Taking the tallest row times the number
    // of rows would give more here, since the two heights differ.
    EXPECT_EQ(delegate.rowsHeight(900, Qt::LeftToRight), height(0) + height(1));
}

// Gives each test an owner who is signed in, one staff account "sara" with two sections and the
// first branch, and preferences of its own. The page is not built until a test calls show(), so a
// test can first set the look or build a page itself.
class UserAccountsTest : public HumanSessionFixture {
protected:
    void SetUp() override {
        // The preferences file lies in this test's temporary folder, so one test's choices don't
        // reach the next.
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")));
        followPreferences(*preferences_);
        service_.addStaff("sara", "sara-password", {"overview", "reports"}, {service_.branches()[0].id});
        signInOwner();
    }
    void TearDown() override {
        // The host was built on a reference to the controller, so it goes first, while the
        // controller still exists.
        host_.reset();
        // The request language and the look are shared by the whole process. Without putting them
        // back to English, a test that switched to Arabic would change the words later tests
        // compare.
        RequestLanguage::setCode("en");
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    // Calling this again replaces the page, which lets one test go through several widths. It
    // returns after the owner's row is listed, because the accounts are read asynchronously and
    // the rows are not there at once.
    void show(int width = 1280) {
        host_ = std::make_unique<UserAccountsHost>(*controller_);
        showAt(*host_, width, 800);
        ASSERT_TRUE(waitUntil([this] { return listed("user-account-owner"); }));
        settle();
    }
    // The list the page shows now; replaced ones wait hidden for deletion.
    UserAccountsList* list() const {
        for (UserAccountsList* list : host_->findChildren<UserAccountsList*>()) {
            if (list->isVisible()) return list;
        }
        return nullptr;
    }
    // False while no list is visible, so it can be polled from the moment the host exists.
    bool listed(const QString& key) const { return list() != nullptr && list()->rowKeyed(key).has_value(); }
    // The row's "Change" on screen; replaced lists keep theirs hidden until deleted.
    static QAbstractButton* changeIn(const QWidget& root, const QString& username) {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>(QStringLiteral("user-account-edit-") + username)) {
            if (button->isVisible()) return button;
        }
        return nullptr;
    }
    QAbstractButton* change(const QString& username) const { return changeIn(*host_, username); }
    // Gives null when nothing has that name and type, which the tests use both to wait for a
    // banner and to check that one is absent.
    template <typename T = QWidget>
    T* find(const QString& key) const { return host_->findChild<T*>(key); }
    // Searched from the host's window rather than from the host itself, and null until a dialog
    // has been opened.
    QDialog* dialog() const { return host_->window()->findChild<QDialog*>("user-account-dialog"); }
    // Walks the requests from the newest back, so earlier requests with the same method don't
    // matter. It returns a reference and so has nothing to give when none matches; the exception
    // then fails the test.
    const RecordedRequest& last(const std::string& method) const {
        for (auto r = cloud_.requests().rbegin(); r != cloud_.requests().rend(); ++r) {
            if (r->method == method) return *r;
        }
        throw std::runtime_error("no such request");
    }

    // Members are destroyed in reverse order, so the folder outlives the preferences kept in it.
    QTemporaryDir folder_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<UserAccountsHost> host_;
};

// The rows the view lays out are as high as the words need at the width they are shown at, in each form of the page.
TEST_F(UserAccountsTest, TheRowsShownAreAsHighAsTheirWordsNeedThere) {
    for (const int width : {1280, 900, 420}) {
        SCOPED_TRACE(width);
        show(width);
        auto* view = list()->findChild<QListView*>(QStringLiteral("user-accounts-view"));
        ASSERT_NE(view, nullptr);
        const auto* rows = qobject_cast<const UserAccountRowDelegate*>(view->itemDelegate());
        ASSERT_NE(rows, nullptr);
        QStyleOptionViewItem option;
        // The viewport's width is what remains for the rows after the view's frame and any scroll
        // bar. Measuring with the page's width could wrap the words differently from how they are
        // shown.
        option.rect = QRect(0, 0, view->viewport()->width(), 1);
        option.direction = view->layoutDirection();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            // One side is the height the view laid the row out with, the other is what the
            // delegate asks for now. They part if the view keeps heights worked out for another
            // width.
            EXPECT_EQ(view->visualRect(view->model()->index(row, 0)).height(),
                      rows->sizeHint(option, view->model()->index(row, 0)).height()) << row;
        }
    }
}

TEST_F(UserAccountsTest, TheOwnerRowHasNoChangeAndAChangeSendsOnlyWhatChanged) {
    show();
    EXPECT_EQ(change("owner"), nullptr);
    change("sara")->click();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // Saved without touching a field, so whatever the request carries is what the dialog sends
    // regardless of edits.
    dialog()->findChild<QAbstractButton*>("user-account-save")->click();
    ASSERT_TRUE(waitUntil([this] { return find("user-accounts-message") != nullptr; }));
    const Json body = Json::parse(last("PATCH").body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    // Status, name, username and password are absent because none was changed. The expected keys
    // are not in alphabetical order, so this also fixes the order in which they were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"sections", "overview", "branchIds"}));
    EXPECT_EQ(find<NoticeBanner>("user-accounts-message")->detail()->text(), "Saved.");

    change("sara")->click();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // The account starts active, so one click on the box turns it off.
    dialog()->findChild<QCheckBox*>("user-account-active")->click();
    dialog()->findChild<QAbstractButton*>("user-account-save")->click();
    ASSERT_TRUE(waitUntil([this] { return service_.account("sara")->status == "DISABLED"; }));
    // The page reads the accounts again after a change. Waiting for a GET to be the newest
    // request, with the message shown, means that this follow-up has begun.
    ASSERT_TRUE(waitUntil([this] { return cloud_.requests().back().method == "GET" && find("user-accounts-message"); }));
    EXPECT_EQ(Json::parse(last("PATCH").body)["status"], "DISABLED");
}

TEST_F(UserAccountsTest, ChangeSitsInItsRowIsOffWhileBusyAndOutlivesAReadOfTheSameAccounts) {
    for (const int width : {480, 1280}) {
        SCOPED_TRACE(width);
        // The page gets a controller that the test owns, so the test can start a second read
        // itself and look at the page while it runs.
        UserAccountsController accounts(std::make_unique<CloudUserAccountsBackend>(client_, controller_->response()));
        UserAccountsPage page(accounts, {});
        showAt(page, width, 800);
        ASSERT_TRUE(waitUntil([&accounts] { return accounts.loaded(); }));
        settle();
        EXPECT_EQ(changeIn(page, "owner"), nullptr);
        // The QPointer turns null if the button is deleted. The comparison after the second read
        // therefore fails if the list rebuilt its rows, even when a new button stands in the same
        // place.
        QPointer<QAbstractButton> sara = changeIn(page, "sara");
        ASSERT_NE(sara, nullptr);
        EXPECT_EQ(sara->text(), "Change");
        EXPECT_TRUE(sara->isEnabled());
        auto* view = page.findChild<QListView*>(QStringLiteral("user-accounts-view"));
        const QRect row = view->visualRect(view->model()->index(*page.findChild<UserAccountsList*>()->rowKeyed("user-account-sara"), 0));
        // visualRect() is in the viewport's coordinates and geometry() is relative to the button's
        // parent, so the check holds for a button that is a child of the viewport.
        EXPECT_TRUE(row.contains(sara->geometry()));
        EXPECT_GT(sara->geometry().center().x(), row.center().x()) << "at the row's end";
        EXPECT_LT(sara->width(), row.width() / 3);

        // The coroutine runs at once up to its first wait, so the controller is already busy when
        // load() returns. Keeping the task instead of awaiting it leaves time to see the buttons
        // disabled.
        QCoro::Task<bool> again = accounts.load();
        EXPECT_FALSE(sara->isEnabled());
        EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("user-account-new"))->isEnabled());
        EXPECT_TRUE(runTask(std::move(again)));
        EXPECT_EQ(changeIn(page, "sara"), sara.data());
        EXPECT_TRUE(sara->isEnabled());
    }
}

TEST_F(UserAccountsTest, ATakenUserNameAndAStaffCallerShowTheirWords) {
    show();
    find<QAbstractButton>("user-account-new")->click();
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QLineEdit*>("user-account-name")->setText("Sara two");
    // Differs from the existing "sara" in case alone, so the refusal also shows that usernames are
    // compared without regard to case.
    dialog()->findChild<QLineEdit*>("user-account-username")->setText("SARA");
    dialog()->findChild<QLineEdit*>("user-account-password")->setText("0123456789");
    dialog()->findChild<QAbstractButton*>("user-account-save")->click();
    ASSERT_TRUE(waitUntil([this] { return find("user-accounts-problem") != nullptr; }));
    EXPECT_EQ(find<NoticeBanner>("user-accounts-problem")->detail()->text(), "Another user account already has this username.");
    EXPECT_EQ(find("user-accounts-message"), nullptr);

    auto backend = std::make_unique<CloudUserAccountsBackend>(client_, controller_->response());
    runTask(controller_->logout());
    signIn("sara", "sara-password");
    // Built after the staff member has signed in, so that it takes the response of her session and
    // not the owner's.
    UserAccountsController staff(std::make_unique<CloudUserAccountsBackend>(client_, controller_->response()));
    EXPECT_FALSE(runTask(staff.load()));
    EXPECT_EQ(accountsProblemWords(staff.problem()), "Only the pharmacy owner manages user accounts.");
    // A refused read leaves the controller not loaded, which sets it apart from a read that found
    // no accounts.
    EXPECT_FALSE(staff.loaded());
}

TEST_F(UserAccountsTest, OneRunAtATime) {
    UserAccountsController accounts(std::make_unique<CloudUserAccountsBackend>(client_, controller_->response()));
    // Held without being awaited, which keeps the controller busy while the second call is made.
    QCoro::Task<bool> first = accounts.load();
    EXPECT_TRUE(accounts.busy());
    // The second call is turned away with false rather than queued, and it must not disturb the
    // first, which still ends with true and both accounts, the owner and "sara".
    EXPECT_FALSE(runTask(accounts.load()));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(accounts.accounts().size(), 2u);
}

TEST_F(UserAccountsTest, ANewSignInGetsAFreshPage) {
    show();
    // Kept for its address alone and not used to reach the page, which may be gone once the owner
    // has signed out.
    QWidget* page = find("user-accounts-page");
    runTask(controller_->logout());
    signInOwner();
    ASSERT_TRUE(waitUntil([this, page] { return find("user-accounts-page") != nullptr && find("user-accounts-page") != page; }));
    ASSERT_TRUE(waitUntil([this] { return listed("user-account-sara"); }));
}

// Two languages, two looks and two widths make eight rounds, and each saves one image of the page
// and one of the dialog. The look is set before show(), so the host is built under it.
TEST_F(UserAccountsTest, PageAndDialogInEveryLook) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                show(width);
                expectButtonLabelsFit(*host_);
                EXPECT_TRUE(saveScreenImage(host_.get(), "user-accounts", form));
                change("sara")->click();
                // The dialog must be visible as well as found, since an image of it is saved next.
                ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr && dialog()->isVisible(); }));
                settle();
                EXPECT_TRUE(saveScreenImage(dialog(), "user-account-dialog", form));
                // Closes the dialog without saving, so "sara" is the same account in the next
                // round.
                dialog()->reject();
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
