/*
 * Shows the inbox screen over the fake service and checks its titles, filters, detail pane, read
 * marks, unread badge and pictures. A test fills the inbox, calls open() and then works the screen
 * through press() and choose(), which wait for the redraw before anything is read back. Widgets
 * are looked up by object name and only visible ones count. The clock stands at one fixed day,
 * which the expiry wording depends on.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "features/inbox/inbox_host.h"
#include "features/inbox/inbox_screen.h"
#include "features/inbox/inbox_unread_watch.h"
#include "features/inbox/inbox_words.h"
#include "inbox_fixture.h"
#include "support/event_loop_wait.h"
#include "support/fixed_local_clock.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using namespace std::chrono;

// The fixed day of the page's clock and the days around it.
constexpr char kToday[] = "2026-03-05";
constexpr char kYesterday[] = "2026-03-04";

// The look is one shared instance, so a language set here outlives the test; TearDown puts English
// and the light look back.
void inLanguage(bool arabic) {
    ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), false);
}

// Every text the widget shows, in order.
QStringList textsIn(const QWidget* root) {
    // Hidden widgets are left out, among them those a redraw has replaced but not yet deleted. The
    // root must not be null.
    QStringList texts;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root->window())) continue;
        if (const auto* view = qobject_cast<const TextView*>(widget)) texts << view->text();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
    }
    return texts;
}

// The total is given apart from the rows, so a test can claim more lots than it lists.
Json nearExpiry(int total, Json lots) {
    return {{"type", "INVENTORY_NEAR_EXPIRY"},
            {"severity", "WARNING"},
            {"payload", {{"total", total}, {"branch_name", "Heliopolis"}, {"lots", std::move(lots)}}}};
}

// Without a batch the key is left out altogether, not sent as null.
Json lot(std::optional<std::string> batch, std::string expiry) {
    Json row{{"product_name", "Panadol 500"}, {"effective_expiry_date", std::move(expiry)}, {"available_quantity", "12.000"}};
    if (batch) row["batch_number"] = *batch;
    return row;
}

class InboxScreenTest : public InboxFixture {
protected:
    void SetUp() override {
        inLanguage(false);
        InboxFixture::SetUp();
    }
    void TearDown() override { inLanguage(false); }

    void open(int width = 1280) {
        // Replaces the screen of an earlier open(), so every call starts with a newly built one.
        screen = std::make_unique<InboxScreen>(*controller, today);
        showAt(*screen, width, 900);
        // Showing the screen starts a load; its end is awaited so that tests find the list filled.
        ASSERT_TRUE(waitUntil([this] { return !controller->busy(); }));
        settle();
    }
    // The one shown under the key: what a redraw replaced lingers hidden until deleted.
    template <class T = QWidget>
    T* find(const QString& key) const {
        for (T* widget : screen->findChildren<T*>(key)) {
            if (widget->isVisibleTo(screen.get())) return widget;
        }
        // Tests also use null as the answer that nothing visible has this name.
        return nullptr;
    }
    int cardsShown() const {
        int cards = 0;
        for (const QWidget* widget : screen->findChildren<QWidget*>()) {
            if (widget->objectName().startsWith(QStringLiteral("inbox-item-")) && widget->isVisibleTo(screen.get())) ++cards;
        }
        return cards;
    }
    // The order matters: the action starts only after the click's event, so busy() could still be
    // false if it were asked straight away. A failed ASSERT here leaves press() only, not the test
    // that called it.
    void press(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        shownAfterAction();
        ASSERT_TRUE(waitUntil([this] { return !controller->busy(); }));
        settle();
    }
    // A press acts after its event, and what the action drew shows after that.
    static void shownAfterAction() {
        settle();
        settle();
    }
    // A card is found as a plain widget, which has no click(), so a real mouse event is sent to
    // it.
    void choose(const std::string& id) {
        auto* card = find(QStringLiteral("inbox-item-") + QString::fromStdString(id));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton);
        shownAfterAction();
    }
    // Needs the detail pane to be on screen, since textsIn() reads the root it is given.
    QStringList detail() const { return textsIn(find(QStringLiteral("inbox-detail"))); }

    FixedLocalClock today{local_days{2026y / March / 5} + hours{10}};
    std::unique_ptr<InboxScreen> screen;
};

TEST_F(InboxScreenTest, NearExpiryTitlesCountTheirLotsInBothLanguages) {
    struct Case {
        int total;
        const char* english;
        const char* arabic;
    };
    // Arabic counts in four ways here: one and two are words without a digit, 7 takes the plural
    // noun and 12 the singular. The digits stand between U+2066 and U+2069, which isolate them
    // from the right-to-left text around them.
    const Case cases[] = {
        {1, "1 lot expires within 2 months", "دفعة واحدة تنتهي خلال شهرين"},
        {2, "2 lots expire within 2 months", "دفعتان تنتهي خلال شهرين"},
        {7, "7 lots expire within 2 months", "\u20667\u2069 دفعات تنتهي خلال شهرين"},
        {12, "12 lots expire within 2 months", "\u206612\u2069 دفعة تنتهي خلال شهرين"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.total);
        // No rows are sent, so the number in the title can come from the total alone.
        inbox().add(nearExpiry(one.total, Json::array()));
    }
    inbox().add({{"type", "INVENTORY_EXPIRY"}});
    inbox().add({{"title", "Count sealed"}});
    runTask(controller->refresh());
    // The same loaded items are titled in both languages without a new load.
    for (const bool arabic : {false, true}) {
        inLanguage(arabic);
        std::vector<QString> titles;
        for (const HumanNotification& notification : controller->items()) titles.push_back(notificationTitle(notification));
        std::vector<QString> expected{QStringLiteral("Count sealed"),
                                      arabic ? QStringLiteral("شطب مخزون منتهي الصلاحية")
                                             : QStringLiteral("Expired stock written off")};
        // The list is newest first, so the cases come back in reverse, after the two notifications
        // added later.
        for (auto one = std::rbegin(cases); one != std::rend(cases); ++one) {
            expected.push_back(QString::fromUtf8(arabic ? one->arabic : one->english));
        }
        EXPECT_EQ(titles, expected);
    }
}

TEST_F(InboxScreenTest, ASeverityOnlyNarrowsTheListWhileAllAndUnreadOnlyReload) {
    const std::string warning = inbox().add({{"severity", "WARNING"}, {"title", "Stock low"}});
    inbox().add({{"severity", "CRITICAL"}, {"title", "Recall issued"}});
    inbox().add({{"severity", "INFO"}, {"read_state", "READ"}, {"read_at", "2026-03-05T09:40:00Z"}});
    open();
    EXPECT_TRUE(textsIn(find(QStringLiteral("inbox-list-panel"))).contains(QStringLiteral("2 unread")));
    // The base for the counts below: a severity must leave it as it is, and All must add exactly
    // one.
    const std::size_t reads = inboxReads();

    press(QStringLiteral("inbox-filter-warning"));
    EXPECT_EQ(inboxReads(), reads) << "a severity sends nothing";
    const QStringList list = textsIn(find(QStringLiteral("inbox-list-panel")));
    // The unread count follows the narrowed list, while the loaded count below stays at 2.
    EXPECT_TRUE(list.contains(QStringLiteral("1 unread")));
    EXPECT_EQ(list.filter(QStringLiteral("Loaded notifications: 2 · ")).size(), 1) << "every loaded one, with the time";
    EXPECT_NE(find(QStringLiteral("inbox-item-") + QString::fromStdString(warning)), nullptr);
    EXPECT_EQ(cardsShown(), 1);

    press(QStringLiteral("inbox-filter-all"));
    EXPECT_EQ(inboxReads(), reads + 1);
    // All loads the read notification too and drops the severity; with the warning filter still
    // on, one card would show.
    EXPECT_EQ(cardsShown(), 3);
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("inbox-filter-warning"))->isChecked());
}

TEST_F(InboxScreenTest, NearExpiryLotsShowTheirBatchExpiryAndDaysLeftAndWhatIsNotListed) {
    // Eleven rows are sent, but the plain string is not a lot, so ten can be listed. The total
    // says 12, hence "And 2 lots more": 12 - 10 = 2.
    Json lots = Json::array({lot(std::nullopt, kYesterday), lot("B-7", kToday), "not a lot"});
    for (int i = 0; i < 8; ++i) lots.push_back(lot("B-" + std::to_string(i), "2026-04-30"));
    inbox().add(nearExpiry(12, lots));
    open();
    const QStringList shown = detail();
    EXPECT_TRUE(shown.contains(QStringLiteral("Heliopolis · Sell them first. On its expiry date a lot stops selling and is "
                                              "written off by itself.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("No batch · expires 4 Mar 2026 · 12 units")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Batch B-7 · expires 5 Mar 2026 · 12 units")));
    // Yesterday's lot is expired and the one dated today is not yet, so the two rows check both
    // sides of that border.
    EXPECT_TRUE(shown.contains(QStringLiteral("Expired")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Today")));
    EXPECT_TRUE(shown.contains(QStringLiteral("And 2 lots more."))) << shown.join('|').toStdString();

    // The open screen must redraw itself in the new language; its remainder of two then uses the
    // Arabic dual.
    inLanguage(true);
    settle();
    EXPECT_TRUE(detail().contains(QStringLiteral("ودفعتان أخرى.")));
}

TEST_F(InboxScreenTest, TheDetailShowsAboutOnlyForAKnownRelatedThingAndTheMarkOnlyWhenItCanBeSent) {
    const std::string expired = inbox().add({{"type", "INVENTORY_EXPIRY"},
                                             {"related_entity_type", "EXPIRY_WRITE_OFF"},
                                             {"related_entity_id", "w-1"},
                                             {"payload", {{"product_name", "Brufen"}, {"quantity", 3}}}});
    // This one has a related id, yet a branch gets no About row; the recall below has a type but
    // no id.
    const std::string branchless = inbox().add({{"related_entity_type", "BRANCH"}, {"related_entity_id", "b-1"}});
    const std::string unrelated = inbox().add({{"related_entity_type", "RECALL"}, {"body", "Recall body"}});
    const std::string read = inbox().add({{"read_state", "READ"}, {"read_at", "2026-03-05T09:40:00Z"}});
    // Unread-only has to be off before the screen loads, or the read notification chosen below
    // would not be in the list.
    controller->select(50, false);
    open();

    choose(expired);
    EXPECT_TRUE(detail().contains(QStringLiteral("Brufen: 3 units written off")));
    EXPECT_TRUE(detail().contains(QStringLiteral("Expiry write-off")));
    choose(branchless);
    EXPECT_FALSE(detail().contains(QStringLiteral("About")));
    choose(unrelated);
    EXPECT_FALSE(detail().contains(QStringLiteral("About"))) << "no related id";
    EXPECT_TRUE(detail().contains(QStringLiteral("Recall body")));

    choose(read);
    // No button at all for a read notification, unlike the doubtful mark below, whose button stays
    // but is disabled.
    EXPECT_EQ(find(QStringLiteral("notification-read-") + QString::fromStdString(read)), nullptr);
    choose(unrelated);
    // The service applies the mark and closes without answering, so the screen cannot know the
    // outcome.
    service_.deliverNext("/api/v1/notifications/" + unrelated + "/read", FakeAnswer::Delivery::closeAfterRequest);
    press(QStringLiteral("notification-read-") + QString::fromStdString(unrelated));
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("notification-read-") + QString::fromStdString(unrelated))->isEnabled());
    EXPECT_TRUE(textsIn(screen.get())
                    .contains(QStringLiteral("It is not confirmed that the message was marked as read. Check again "
                                             "before retrying.")));
    // The check finds the mark applied, so the doubt ends and the button goes.
    press(QStringLiteral("inbox-recover-reads"));
    EXPECT_TRUE(controller->unconfirmedReads().empty());
    EXPECT_EQ(find(QStringLiteral("notification-read-") + QString::fromStdString(unrelated)), nullptr);
}

TEST_F(InboxScreenTest, TheBadgeFollowsEveryOperationThatEnds) {
    inbox().setUnread(2);
    // Tests and host reach the same watch through the same session controller, so a read started
    // by the page shows up in this count.
    InboxUnreadWatch& badge = InboxUnreadWatch::of(*controller_, clock);
    runTask(badge.refresh());
    EXPECT_EQ(badge.count(), 2);
    // Added after the badge was read, so a count of 3 can only come from another read.
    inbox().add();
    HumanInboxHost host(*controller_, clock, today);
    showAt(host, 1280, 900);
    ASSERT_TRUE(waitUntil([&] { return host.page() != nullptr && !host.findChildren<QAbstractButton*>().isEmpty(); }));
    // The manual clock never moves here, so the watch's two-minute pause has not passed; the read
    // at the load's end must be a forced one.
    ASSERT_TRUE(waitUntil([&] { return badge.count() == 3; })) << "the load's end read the badge again";
    const std::size_t reads = inboxReads();
    auto* refresh = host.findChild<QAbstractButton*>(QStringLiteral("inbox-refresh"));
    ASSERT_TRUE(waitUntil([&] { return refresh->isEnabled(); }));
    refresh->click();
    // One click makes two requests to the list path: with reads at n, the page's load makes n + 1
    // and the badge n + 2.
    ASSERT_TRUE(waitUntil([&] { return inboxReads() == reads + 2; })) << "the page's load and the forced badge read";
}

TEST_F(InboxScreenTest, NarrowAndWideInEveryLook) {
    inbox().add({{"severity", "CRITICAL"}, {"title", "Recall issued for batch 2231"}, {"related_entity_type", "RECALL"},
                 {"related_entity_id", "r-1"}, {"body", "Take the batch off the shelves."}});
    inbox().add(nearExpiry(3, Json::array({lot("B-7", "2026-04-02"), lot(std::nullopt, "2026-04-30")})));
    // One width on each side of the 900 that names the picture narrow or wide. With two languages
    // and two looks that makes eight screens.
    for (const int width : {1280, 760}) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                // Set before open(), so each screen is built in the look it is pictured in.
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                open(width);
                EXPECT_TRUE(saveScreenImage(screen.get(), QStringLiteral("inbox"), width < 900 ? "narrow" : "wide"));
                expectTextsUncut(*screen);
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
