// A user account reads its inbox in the real window: the frame's badge counts
// the unread messages, drops once one is read, and is not asked again within
// its two minutes unless the inbox itself loads.
#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "support/fake_human_inbox.h"

namespace tovera::test {
namespace {

class InboxEndToEndTest : public HumanWindowTest {
protected:
    QString badge() const {
        QWidget* count = visible(QStringLiteral("human-nav-inbox-count"));
        auto* label = count == nullptr ? nullptr : count->findChild<TextView*>();
        return label == nullptr ? QString() : label->text();
    }
    // The badge asks for the newest 200 unread; the page for its own limit.
    std::size_t badgeReads() const {
        return std::count_if(cloud_.requests().begin(), cloud_.requests().end(), [](const RecordedRequest& r) {
            return r.path() == "/api/v1/notifications/" && queryValue(r, "limit") == "200";
        });
    }

    FakeHumanService service_{cloud_};
};

TEST_F(InboxEndToEndTest, ReadingAMessageDropsTheBadgeWithoutASecondCountWithinTwoMinutes) {
    const std::string count = service_.inbox().add({{"title", "Count sealed for review"}});
    service_.inbox().add({{"title", "Transfer waiting"}, {"severity", "WARNING"}});
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    ASSERT_TRUE(waitUntil([this] { return badge() == QStringLiteral("2"); }));

    click(QStringLiteral("human-nav-inbox"));
    const QString card = QStringLiteral("inbox-item-") + QString::fromStdString(count);
    ASSERT_TRUE(waitUntil([&] { return shown(card); }));
    click(card);
    const QString mark = QStringLiteral("notification-read-") + QString::fromStdString(count);
    ASSERT_TRUE(waitUntil([&] { return shown(mark); }));
    click(mark);
    ASSERT_TRUE(waitUntil([this] { return badge() == QStringLiteral("1"); }));
    EXPECT_EQ(service_.inbox().notification(count).at("read_state"), "READ");
    EXPECT_FALSE(shown(card)) << "the unread list no longer holds it";

    const std::size_t asked = badgeReads();
    go(QStringLiteral("/human"));
    ASSERT_TRUE(waitUntil([this] { return !human().busy() && !shown(QStringLiteral("inbox-refresh")) && !badge().isEmpty(); }));
    EXPECT_EQ(badgeReads(), asked) << "the frame's redraws within two minutes ask nothing";
    EXPECT_EQ(badge(), QStringLiteral("1"));
    // The inbox's own load ends by counting again, past the two minutes.
    go(QStringLiteral("/human/inbox"));
    EXPECT_TRUE(waitUntil([&] { return badgeReads() == asked + 1; }));
}

}  // namespace
}  // namespace tovera::test
