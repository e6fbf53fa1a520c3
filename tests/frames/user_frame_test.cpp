/*
 * Runs the user and warehouse frames against a fake account and checks which entries they offer,
 * what a change notification may rebuild, and what the section pages say. A test sets fields on
 * the fake, builds a frame through the fixture, then changes fields and calls notify() to make the
 * frame look again. Routes and sign-outs come back through callbacks that the fixture records.
 * Widgets are found by object name, so those names are part of what is tested. Many checks need
 * settle() first, while a few deliberately run before it to catch what happens inside the
 * notification itself.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "frames/nav_item.h"
#include "frames/section_pages.h"
#include "frames/user_frame.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/preferences_fixture.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

// Goes through OwnerBranch::fromJson, so the keys here must be the ones it reads. Pharmacy and
// code are the same for every branch; tests tell branches apart by id and name, and by the type
// and status that decide whether the warehouse picker lists them.
OwnerBranch branch(const std::string& id, const std::string& name, const std::string& type,
                   const std::string& status = "ACTIVE") {
    return OwnerBranch::fromJson({{"id", id},
                                  {"pharmacyId", "22222222-2222-4222-8222-22222222222a"},
                                  {"code", "B1"},
                                  {"name", name},
                                  {"locationType", type},
                                  {"status", status}});
}

// Answers each question straight from a public field, so a test can put the account in any state
// without a server or a sign-in.
class FakeUser : public UserFrameSource {
public:
    bool signedIn() const override { return signedIn_; }
    QString userName() const override { return QStringLiteral("Amal"); }
    bool busy() const override { return busy_; }
    bool listed(UserSection section) const override { return listed_.count(section) != 0; }
    bool hasClient() const override { return hasClient_; }
    UserJournals journals() const override { return journals_; }
    const std::vector<OwnerBranch>& branches() const override { return branches_; }
    int inboxUnread() const override { return unread_; }
    // Only counts the call and leaves the unread number alone, so a refresh asked for by a frame
    // cannot disturb the count a test has set.
    void refreshInbox() override { ++refreshes_; }
    // Setting a field emits nothing. A frame already on screen hears of the new values when this
    // is called, so several fields can be changed first and arrive as one notification.
    void notify() { emit changed(); }

    bool signedIn_ = true;
    bool busy_ = false;
    std::set<UserSection> listed_;
    bool hasClient_ = true;
    UserJournals journals_;
    std::vector<OwnerBranch> branches_;
    int unread_ = 0;
    int refreshes_ = 0;
};

class UserFrameTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
        for (const UserSectionInfo& info : userSections()) {
            // Accounting is left out of the default list; it is also the section that stays
            // disabled below even with a client and every journal.
            if (info.section != UserSection::accounting) user_.listed_.insert(info.section);
        }
    }
    // The frame was given a reference to the preferences, so it has to go first, and both go
    // before the base fixture cleans up.
    void TearDown() override {
        frame_.reset();
        preferences_.reset();
        test::PreferencesTest::TearDown();
    }

    // Shows the frame at the given width and 800 high with the page already presented, then keeps
    // it in frame_. The page is renamed to "page" even when the caller supplies it, so
    // find("page") works in every test. A second call in the same test replaces the earlier frame,
    // and pointers into that one are dead afterwards.
    template <typename Frame>
    Frame& show(std::unique_ptr<Frame> frame, const QString& section, int width, QWidget* page = nullptr) {
        if (page == nullptr) page = new QLabel(QStringLiteral("page"));
        page->setObjectName(QStringLiteral("page"));
        frame->present(section, page);
        showAt(*frame, width, 800);
        settle();
        // Taken before the move, because frame_ holds a plain QWidget and the caller needs the
        // frame's own type, for example to call setSubpage.
        Frame& shown = *frame;
        frame_ = std::move(frame);
        return shown;
    }
    UserFrame& user(UserSection section, int width = 1280, QWidget* page = nullptr) {
        return show(std::make_unique<UserFrame>(user_, *preferences_, [this](const QString& r) { routes_ << r; },
                                                [this] { ++signOuts_; }),
                    userSectionInfo(section).name, width, page);
    }
    WarehouseFrame& warehouse(int width = 1280, QWidget* page = nullptr) {
        return show(std::make_unique<WarehouseFrame>(user_, chosen_, *preferences_,
                                                     [this](const QString& r) { routes_ << r; }, [this] { ++signOuts_; }),
                    QStringLiteral("stock"), width, page);
    }
    // Searches all descendants of the current frame. The result is null when the name is missing
    // and also when the widget is not a T, so a wrong type looks like an absent widget.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return frame_->findChild<T*>(key);
    }
    // Needs a frame that has a sidebar, as the lookup is used without a null check. The keys stay
    // in the order findChildren gives, so comparing the list checks order as well as content.
    QStringList entryKeys() const {
        QStringList keys;
        for (const NavItem* item : find(QStringLiteral("frame-sidebar"))->findChildren<NavItem*>()) keys << item->objectName();
        return keys;
    }

    // user_, chosen_ and preferences_ are handed to the frames by reference, so they are declared
    // before frame_ and outlive it.
    FakeUser user_;
    ChosenWarehouse chosen_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<QWidget> frame_;
    QStringList routes_;
    int signOuts_ = 0;
};

TEST_F(UserFrameTest, ListsExactlyTheSectionsShownInTableOrderEnabledByWhatTheControllerHolds) {
    // Written out of order on purpose of the check below: a set sorts its values anyway, so the
    // order seen in the sidebar owes nothing to this line.
    user_.listed_ = {UserSection::userAccounts, UserSection::reports, UserSection::transfers, UserSection::customers,
                     UserSection::inbox};
    user_.unread_ = 120;
    user(UserSection::reports);
    EXPECT_EQ(entryKeys(), (QStringList{"human-nav-transfers", "human-nav-customers", "human-nav-reports",
                                        "human-nav-inbox", "human-nav-user-accounts"}));
    EXPECT_FALSE(find<NavItem>("human-nav-transfers")->isEnabled()) << "no transfers journal";
    EXPECT_TRUE(find<NavItem>("human-nav-customers")->isEnabled());
    EXPECT_TRUE(find<NavItem>("human-nav-reports")->isChecked());
    EXPECT_GT(user_.refreshes_, 0);
    // Gathers every text inside the entry, not just the count, which is why the check asks whether
    // "99+" is among them. The 120 unread set above is past what the badge spells out.
    const QStringList badges = [&] {
        QStringList texts;
        for (const TextView* text : find("human-nav-inbox")->findChildren<TextView*>()) texts << text->text();
        return texts;
    }();
    EXPECT_TRUE(badges.contains("99+")) << badges.join(',').toStdString();
    EXPECT_EQ(find<TextView>("frame-title")->text(), "User account / Reports");
    find<NavItem>("human-nav-customers")->click();
    EXPECT_EQ(routes_, QStringList{"/human/customers"});

    struct Case {
        UserSection section;
        bool withClient;
        bool withJournals;
    };
    // Customers follows the client, recall follows the journals and is refused with a client
    // alone, overview and configuration need neither, and accounting is refused even with both.
    for (const Case& c : {Case{UserSection::customers, false, false}, Case{UserSection::overview, false, false},
                          Case{UserSection::accounting, true, true}, Case{UserSection::recall, true, true},
                          Case{UserSection::recall, true, false}, Case{UserSection::configuration, false, false}}) {
        const UserJournals journals = c.withJournals ? UserJournals{true, true, true, true, true} : UserJournals{};
        const bool expected = c.section == UserSection::accounting ? false
                              : c.section == UserSection::customers ? c.withClient
                              : c.section == UserSection::recall    ? c.withJournals
                                                                    : true;
        EXPECT_EQ(userSectionEnabled(c.section, c.withClient, journals), expected)
            << userSectionInfo(c.section).name.toStdString();
    }
}

TEST_F(UserFrameTest, ANotificationRebuildsTheShellOnlyWhenItsEntriesOrTextsChanged) {
    user(UserSection::overview);
    // A QPointer turns null when its widget is deleted. A raw pointer could match a new sidebar
    // that happened to be allocated at the old address, and a rebuild would then pass as none.
    const QPointer<QWidget> sidebar = find("frame-sidebar");
    user_.busy_ = true;
    user_.notify();
    settle();
    EXPECT_TRUE(find("frame-busy-bar")->isVisible());
    EXPECT_EQ(find("frame-sidebar"), sidebar.data()) << "busy alone moves only the busy line";

    user_.busy_ = false;
    user_.listed_.erase(UserSection::reports);
    user_.notify();
    settle();
    // The arrangement it replaced goes now, as the app's own loop would let it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find("frame-busy-bar")->isVisible());
    EXPECT_NE(find("frame-sidebar"), nullptr);
    EXPECT_NE(find("frame-sidebar"), sidebar.data()) << "an entry fewer builds the shell again";
    // This relies on the deferred deletes having run: an old arrangement still waiting for
    // deletion could be found here with its reports entry.
    EXPECT_EQ(find("human-nav-reports"), nullptr);
}

// A new unread count shows on the inbox's badge where it stands, in the sidebar and in the phone's bar: the
// arrangement, the page and the field being typed in it stay as they were, shown, with their focus and text.
TEST_F(UserFrameTest, ANewUnreadCountChangesTheBadgeInPlaceUnderAFieldBeingTyped) {
    for (const int width : {1280, 480}) {
        SCOPED_TRACE(width);
        // The previous width ended with 7 unread, so the count is cleared before the new frame is
        // built.
        user_.unread_ = 0;
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        user(UserSection::overview, width, page);
        frame_->activateWindow();
        // hasFocus() is true only in an active window, so without this wait the focus checks below
        // would fail whatever the frame did.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Amo"));
        // The entry's parent stands for the whole arrangement, which works in the sidebar and in
        // the phone's bar alike.
        const QPointer<QWidget> arrangement = find("human-nav-inbox")->parentWidget();
        // Hidden counts are skipped, so no unread gives an empty list, and a second visible badge
        // would make the comparison fail.
        const auto badge = [this] {
            QStringList shown;
            for (QWidget* count : frame_->findChildren<QWidget*>("human-nav-inbox-count")) {
                if (count->isVisibleTo(frame_.get())) shown << count->findChild<TextView*>()->text();
            }
            return shown;
        };
        EXPECT_EQ(badge(), QStringList());

        // Goes from none to a small count, past the 99 limit, back to none, and then to a count
        // again, so the badge must also return after being hidden.
        for (const int unread : {3, 120, 0, 7}) {
            user_.unread_ = unread;
            user_.notify();
            // Asked before settle(), since a page hidden and shown again within that turn would
            // look untouched afterwards.
            EXPECT_TRUE(page->isVisible()) << "the page is hidden for a turn";
            settle();
            // Clears out anything a rebuild would have replaced, so that the arrangement pointer
            // below turns null if its widget was dropped.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(badge(), unread > 0 ? QStringList{NavCount::text(unread)} : QStringList()) << unread;
        }
        EXPECT_EQ(find("human-nav-inbox")->parentWidget(), arrangement.data()) << "the shell was built again";
        EXPECT_EQ(find("page"), page);
        EXPECT_TRUE(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("x"));
        EXPECT_EQ(field->text(), QStringLiteral("Amox"));
    }
}

TEST_F(UserFrameTest, ThePhoneBarHoldsOnlyTheListedOfItsFourAndSignOutClosesTheSheetFirst) {
    user_.listed_ = {UserSection::overview, UserSection::inbox, UserSection::reports};
    user(UserSection::overview, 480);
    EXPECT_NE(find("human-nav-overview"), nullptr);
    EXPECT_NE(find("human-nav-inbox"), nullptr);
    EXPECT_EQ(find("human-nav-transfers"), nullptr);
    find<QAbstractButton>("phone-nav-more")->click();
    settle();
    QWidget* sheet = find("phone-more");
    ASSERT_TRUE(sheet->isVisibleTo(frame_.get()));
    EXPECT_TRUE(test::saveScreenImage(frame_.get(), "user-frame", "phone-more"));
    auto* signOut = sheet->findChild<QAbstractButton*>("return-to-entry");
    ASSERT_NE(signOut, nullptr);
    signOut->click();
    // No settle() comes between the click and these two checks, so the sheet must close and the
    // callback must run within the click itself.
    EXPECT_FALSE(sheet->isVisibleTo(frame_.get()));
    EXPECT_EQ(signOuts_, 1);

    user_.listed_ = {UserSection::reports};
    user(UserSection::reports, 480);
    // Reports is listed and is the current section, yet it gets no cell of its own in the bar; the
    // More button is all that remains.
    const auto cells = find("phone-nav")->findChildren<QAbstractButton*>();
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0]->objectName(), "phone-nav-more");
}

TEST_F(UserFrameTest, ASubpageAddsItsNameToTheTitleAndSignedOutShowsThePageAlone) {
    UserFrame& frame = user(UserSection::transfers);
    frame.setSubpage(Words{"Request transfer", "طلب تحويل"});
    settle();
    EXPECT_EQ(find<TextView>("frame-title")->text(), "User account / Transfers / Request transfer");
    user_.signedIn_ = false;
    user_.notify();
    settle();
    // Signed out, the sidebar may be either gone or merely hidden; both pass, while the page must
    // still show.
    EXPECT_FALSE(find("frame-sidebar") && find("frame-sidebar")->isVisibleTo(frame_.get()));
    EXPECT_TRUE(find("page")->isVisibleTo(frame_.get()));
}

TEST_F(UserFrameTest, TheWarehousePickerListsOnlyActiveWarehousesWhenThereAreTwo) {
    const std::string a = "a0000001-0000-4000-8000-000000000001", b = "a0000002-0000-4000-8000-000000000002";
    // Three branches but one candidate: the shop has the wrong type and the old store is inactive.
    // One candidate brings no picker, and it is not chosen automatically either.
    user_.branches_ = {branch(a, "North store", "WAREHOUSE"), branch("a0000003-0000-4000-8000-000000000003", "Shop", "RETAIL"),
                       branch("a0000004-0000-4000-8000-000000000004", "Old store", "WAREHOUSE", "INACTIVE")};
    warehouse();
    EXPECT_EQ(find("warehouse-pick"), nullptr);
    EXPECT_FALSE(find<NavItem>("warehouse-nav-stock")->isEnabled()) << "none chosen yet";

    user_.branches_.push_back(branch(b, "South store", "WAREHOUSE"));
    user_.notify();
    settle();
    auto* pick = find<QComboBox>("warehouse-pick");
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(pick->count(), 2);
    EXPECT_EQ(pick->itemText(1), "South store");
    EXPECT_EQ(pick->currentIndex(), -1);
    EXPECT_EQ(pick->placeholderText(), "Choose a warehouse");
    // Changing the index in code does not emit activated, which QComboBox keeps for a user's
    // choice, so the signal is sent by hand. Index 1 is South store, the second active warehouse.
    emit pick->activated(1);
    settle();
    EXPECT_EQ(chosen_.id(), b);
    EXPECT_TRUE(find<NavItem>("warehouse-nav-receive")->isEnabled());
    // The picker is looked up again because pick may no longer be the one on screen after the
    // choice.
    EXPECT_EQ(find<QComboBox>("warehouse-pick")->currentText(), "South store");
    EXPECT_EQ(find<TextView>("frame-title")->text(), "Warehouse terminal / Starting stock");
}

// The account's news (an unread count, a busy turn) reach the warehouse frame too: its shell and the page with
// the field being typed in it stay where they stand, shown, with their focus, text and caret.
TEST_F(UserFrameTest, ANotificationLeavesTheWarehouseShellAndTheFieldBeingTypedWhereTheyStand) {
    const std::string a = "a0000001-0000-4000-8000-000000000001", b = "a0000002-0000-4000-8000-000000000002";
    user_.branches_ = {branch(a, "North store", "WAREHOUSE"), branch(b, "South store", "WAREHOUSE")};
    chosen_.choose(a);
    for (const int width : {1280, 480}) {
        SCOPED_TRACE(width);
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        warehouse(width, page);
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Amo"));
        // Leaves the caret after the "A". Setting the text again would move it to the end, so the
        // later "x" tells the cases apart: "Axmo" if untouched, "Amox" if the caret had moved.
        field->setCursorPosition(1);
        const QPointer<QWidget> arrangement = find("warehouse-nav-stock")->parentWidget();
        // The unread count is raised, not set, so it is a real change at the second width too,
        // where it starts from 1.
        for (const auto& change : std::vector<std::function<void()>>{[this] { ++user_.unread_; },
                                                                     [this] { user_.busy_ = true; },
                                                                     [this] { user_.busy_ = false; }}) {
            change();
            user_.notify();
            EXPECT_TRUE(page->isVisible()) << "the page is hidden for a turn";
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(find("warehouse-nav-stock")->parentWidget(), arrangement.data()) << "the shell was built again";
        EXPECT_TRUE(find<QAbstractButton>("warehouse-nav-stock")->isEnabled());
        // The picker is asked for only from 600 up; the 480 run makes no claim about it.
        if (width >= 600) EXPECT_NE(find("warehouse-pick"), nullptr);
        EXPECT_EQ(find("page"), page);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->cursorPosition(), 1);
        QTest::keyClicks(field, QStringLiteral("x"));
        EXPECT_EQ(field->text(), QStringLiteral("Axmo"));
    }
}

TEST_F(UserFrameTest, FramesAndSectionPagesInEveryLook) {
    const std::string a = "a0000001-0000-4000-8000-000000000001";
    user_.branches_ = {branch(a, "North store", "WAREHOUSE"), branch("a0000002-0000-4000-8000-000000000002", "South store", "WAREHOUSE")};
    user_.unread_ = 4;
    chosen_.choose(a);
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, form] : {std::pair{480, "phone"}, std::pair{1280, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                user(UserSection::inbox, width);
                test::expectButtonLabelsFit(*frame_);
                EXPECT_TRUE(test::saveScreenImage(frame_.get(), "user-frame", form));
                warehouse(width);
                test::expectButtonLabelsFit(*frame_);
                EXPECT_TRUE(test::saveScreenImage(frame_.get(), "warehouse-frame", form));
                // All three pages are created before the first pass, and each gets its owner only
                // when its turn comes. An early return from the body would leave the remaining
                // ones undeleted.
                for (const auto& [name, page] :
                     {std::pair<const char*, QWidget*>{"section-closed", new SectionClosedPage(UserSection::configuration)},
                      {"sections-unreadable", new SectionClosedPage(UserSection::overview, [] {})},
                      {"no-sections", new NoSectionsPage}}) {
                    std::unique_ptr<QWidget> shown(page);
                    showAt(*shown, width, 600);
                    settle();
                    test::expectTextsWhole(*shown);
                    EXPECT_TRUE(test::saveScreenImage(shown.get(), name, form));
                }
            }
        }
    }
}

TEST_F(UserFrameTest, TheSectionPagesSayWhyAndTheRetryRuns) {
    SectionClosedPage closed(UserSection::configuration);
    showAt(closed, 1280, 600);
    settle();
    ASSERT_NE(closed.findChild<TextView*>("section-closed"), nullptr);
    EXPECT_EQ(closed.findChild<TextView*>("section-closed")->text(), "Pharmacy configuration");
    EXPECT_EQ(closed.findChild<QAbstractButton*>("human-sections-retry"), nullptr);
    int retries = 0;
    // Passing a callback is what brings the retry button; the page above was built without one and
    // has none.
    SectionClosedPage unreadable(UserSection::overview, [&] { ++retries; });
    showAt(unreadable, 1280, 600);
    settle();
    auto* retry = unreadable.findChild<QAbstractButton*>("human-sections-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Try again");
    retry->click();
    EXPECT_EQ(retries, 1);
}

}  // namespace
}  // namespace tovera
