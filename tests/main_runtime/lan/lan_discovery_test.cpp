#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "main_runtime/lan/lan_discovery.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"

namespace tovera::test {
namespace {

using namespace std::chrono;

const QHostAddress kLoopback(QHostAddress::LocalHost);

std::optional<FoundMain> parsed(const std::string& bytes) { return readMainAnnouncement(bytes, "10.0.0.7"); }

TEST(MainFinderParseTest, TakesOnlyWellFormedAnnouncements) {
    EXPECT_EQ(parsed(R"({"tovera_main":1,"port":47470,"name":"Tovera Pharmacy · Downtown"})"),
              (FoundMain{"10.0.0.7", "Tovera Pharmacy · Downtown", 47470}));
    for (const std::string& bytes :
         {std::string(R"({"tovera_main":2,"port":47470,"name":"x"})"), std::string(R"({"tovera_main":1,"port":0,"name":"x"})"),
          std::string(R"({"tovera_main":1,"port":65536,"name":"x"})"),
          std::string(R"({"tovera_main":1,"port":"47470","name":"x"})"),
          std::string(R"({"tovera_main":1,"port":47470,"name":5})"), std::string(R"({"tovera_main":1,"port":47470})"),
          std::string(R"({"tovera_main":1.0,"port":47470,"name":"x"})"), std::string("{\"tovera_main\":1,\"name\":\"\xff\"}"),
          std::string("[1]"), std::string("not json")}) {
        EXPECT_FALSE(parsed(bytes)) << bytes;
    }
    EXPECT_EQ(parsed(R"({"tovera_main":1,"port":1,"name":")" + std::string(81, 'n') + "\"}")->name, std::string(80, 'n'));
}

TEST(AnnouncementTargetsTest, SendsToEachSubnetsOwnBroadcastAndTheLimitedOne) {
    const auto entry = [](const char* ip, const char* mask, const char* broadcast) {
        QNetworkAddressEntry made;
        made.setIp(QHostAddress(QString::fromLatin1(ip)));
        made.setNetmask(QHostAddress(QString::fromLatin1(mask)));
        made.setBroadcast(QHostAddress(QString::fromLatin1(broadcast)));
        return made;
    };
    const std::vector<QHostAddress> targets = announcementTargets(
        {entry("10.1.2.3", "255.255.0.0", "10.1.255.255"), entry("127.0.0.1", "255.0.0.0", "127.255.255.255"),
         entry("192.168.5.9", "255.255.255.0", "192.168.5.255"), entry("10.1.9.9", "255.255.0.0", "10.1.255.255")});
    EXPECT_EQ(targets, (std::vector<QHostAddress>{QHostAddress(QStringLiteral("255.255.255.255")),
                                                  QHostAddress(QStringLiteral("10.1.255.255")),
                                                  QHostAddress(QStringLiteral("192.168.5.255"))}));
}

class MainFinderTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    ManualScheduler scheduler_{*clock_};
    MainFinder finder_{clock_, scheduler_, 0, kLoopback};

    static FoundMain main(int number, const std::string& name = "Main") {
        return FoundMain{"10.0.0." + std::to_string(number), name, 47470};
    }
};

TEST_F(MainFinderTest, KeepsOneEntryPerAddressAndPortTwoPerSenderAndAtMostSixteen) {
    EXPECT_TRUE(finder_.heard(main(1)));
    EXPECT_FALSE(finder_.heard(main(1)));
    EXPECT_TRUE(finder_.heard(FoundMain{"10.0.0.1", "Main", 47480}));
    EXPECT_TRUE(finder_.heard(main(2)));
    EXPECT_TRUE(finder_.heard(main(1, "Renamed")));
    EXPECT_EQ(finder_.found()[0], main(1, "Renamed"));
    EXPECT_EQ(finder_.found().size(), 3u);
    // A sender announcing port after port keeps two of them.
    for (int port = 1; port <= 40; ++port) {
        EXPECT_EQ(finder_.heard(FoundMain{"10.0.0.2", "Main", 50000 + port}), port == 1) << port;
    }
    EXPECT_EQ(finder_.found().size(), 4u);

    for (int number = 3; number <= 14; ++number) {
        clock_->advance(milliseconds(100));
        finder_.heard(main(number));
    }
    ASSERT_EQ(finder_.found().size(), 16u);
    // A full list takes no newcomer: every Main heard stays while it announces.
    const std::vector<FoundMain> full = finder_.found();
    EXPECT_FALSE(finder_.heard(main(15)));
    EXPECT_EQ(finder_.found(), full);
    // One falls silent and is forgotten: the newcomer gets its room.
    for (int second = 0; second < 10; ++second) {
        clock_->advance(seconds(1));
        for (const FoundMain& listed : full) {
            if (listed != main(3)) finder_.heard(listed);
        }
    }
    EXPECT_TRUE(finder_.heard(main(15)));
    EXPECT_EQ(finder_.found().back(), main(15));
    EXPECT_EQ(finder_.found().size(), 16u);
}

TEST_F(MainFinderTest, HearsAnAnnouncerAndDropsItTenToTwelveSecondsAfterItFellSilent) {
    ASSERT_TRUE(finder_.start());
    std::vector<std::vector<FoundMain>> changes;
    finder_.setChanges([&](const std::vector<FoundMain>& found) { changes.push_back(found); });
    AnnouncerNetwork network{.bindAddress = kLoopback,
                             .targetPort = finder_.localPort(),
                             .targets = [] { return std::vector<QHostAddress>{kLoopback}; }};
    MainAnnouncer announcer(47470, "Tovera Pharmacy", scheduler_, network);
    announcer.start();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes[0], (std::vector<FoundMain>{{"127.0.0.1", "Tovera Pharmacy", 47470}}));
    EXPECT_EQ(mainAnnouncement(47470, "Tovera Pharmacy"), R"({"tovera_main":1,"port":47470,"name":"Tovera Pharmacy"})");

    announcer.stop();
    scheduler_.advance(seconds(9));
    EXPECT_EQ(changes.size(), 1u);
    scheduler_.advance(seconds(3));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].empty());
}

TEST(MainAnnouncerTest, SendsAtOnceAndEveryTwoSeconds) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(kLoopback, 0));
    MainAnnouncer announcer(47470, "", scheduler,
                            {.bindAddress = kLoopback,
                             .targetPort = listener.localPort(),
                             .targets = [] { return std::vector<QHostAddress>{kLoopback}; }});
    announcer.start();
    announcer.start();
    scheduler.advance(seconds(2));
    std::vector<std::string> heard;
    ASSERT_TRUE(waitUntil([&] {
        while (listener.hasPendingDatagrams()) heard.push_back(listener.receiveDatagram().data().toStdString());
        return heard.size() >= 2;
    }));
    EXPECT_EQ(heard[0], R"({"tovera_main":1,"port":47470,"name":""})");
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace tovera::test
