/*
 * Checks the words the call center page shows: the sell-first advice, the problem messages, the
 * branch status chip and the time of a request. Where a test compares text in the current
 * language, it first sets that language on the shared ToveraLook instance, so the setting would
 * last beyond the test. The fixture's teardown puts English back for whatever runs next in the
 * same process.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "features/call_center/call_center_words.h"
#include "protocol/sales/call_center_refresh.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

const std::string kBranch = "33333333-3333-4333-8333-333333333333";

class CallCenterWordsTest : public ::testing::Test {
protected:
    void TearDown() override { show("en"); }
    static void show(const char* language) { ToveraLook::instance().apply(QLocale(QLatin1String(language)), false); }
};

TEST_F(CallCenterWordsTest, SellFirstNamesTheBatchAndItsExpiryWhenGiven) {
    struct Case {
        std::optional<std::string> number;
        std::optional<std::string> expiry;
        QString en;
        QString ar;
    };
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps a batch number or date
    // in its own order inside an Arabic sentence. They are invisible, so an expected text without
    // them looks the same on screen but does not compare equal.
    const QChar lri(0x2066);
    const QChar pdi(0x2069);
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, QStringLiteral("Sell the stock with no batch number first."),
         QStringLiteral("بِع المخزون الذي ليس له رقم تشغيلة أولاً.")},
        {std::nullopt, "2026-01-31", QStringLiteral("Sell the stock with no batch number first: it expires 2026-01-31."),
         QStringLiteral("بِع المخزون الذي ليس له رقم تشغيلة أولاً، ينتهي في ") + lri + "2026-01-31" + pdi + u'.'},
        {"B-7", std::nullopt, QStringLiteral("Sell batch B-7 first."),
         QStringLiteral("بِع التشغيلة ") + lri + "B-7" + pdi + QStringLiteral(" أولاً.")},
        {"B-7", "2026-01-31", QStringLiteral("Sell batch B-7 first: it expires 2026-01-31."),
         QStringLiteral("بِع التشغيلة ") + lri + "B-7" + pdi + QStringLiteral(" أولاً، تنتهي في ") + lri + "2026-01-31" + pdi +
             u'.'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en.toStdString());
        show("en");
        EXPECT_EQ(sellFirstText({c.number, c.expiry}), c.en);
        // The refusal code together with its batch must give the same sentence as the direct call,
        // so both ways to the advice stay in step.
        EXPECT_EQ(callCenterProblemText("SELL_FIRST", SellFirstBatch{c.number, c.expiry}), c.en);
        show("ar");
        EXPECT_EQ(sellFirstText({c.number, c.expiry}), c.ar);
    }
}

TEST_F(CallCenterWordsTest, EachProblemHasItsWordsAndAnUnknownOneTheFallback) {
    show("en");
    EXPECT_EQ(callCenterProblemText("MAIN_NOT_READY", std::nullopt),
              QStringLiteral("Main cannot take this right now. Check stock again, then retry."));
    EXPECT_EQ(callCenterProblemText("NOT_FINISHED", std::nullopt), QStringLiteral("That did not finish. Try again."));
    // A code without words of its own gets the same text as NOT_FINISHED instead of an empty
    // message or the raw code.
    EXPECT_EQ(callCenterProblemText("SOMETHING_NEW", std::nullopt), QStringLiteral("That did not finish. Try again."));
    show("ar");
    EXPECT_EQ(callCenterProblemText("QUANTITY_NEEDED", std::nullopt), QStringLiteral("أدخل كمية أكبر من صفر."));
}

TEST_F(CallCenterWordsTest, TheStatusChipSaysWhatTheMainCanDo) {
    const auto status = [](bool connected, bool available) {
        Json body = {{"branch_id", kBranch},
                     {"main_terminal_id", "d0000000-0000-4000-8000-0000000000c1"},
                     {"connected", connected},
                     {"available_for_orders", available},
                     {"operational_state", "READY"},
                     {"unavailable_reason", available ? Json() : Json("MAIN_OFFLINE")}};
        // The body is turned into text and decoded by the real type, so the words are tested on a
        // status that passed its decoding.
        return CallCenterBranchStatus(body.dump(), kBranch);
    };
    EXPECT_EQ(branchStatusWords(status(true, true)).tone, TvTone::ok);
    EXPECT_EQ(branchStatusWords(status(true, false)).words.en, QStringLiteral("Main is not taking orders now."));
    EXPECT_EQ(branchStatusWords(status(false, false)).tone, TvTone::error);
}

TEST_F(CallCenterWordsTest, ATimeIsShortTodayDatedOtherwiseAndADashWhenUnreadable) {
    show("en");
    // Built in local time and then converted to UTC, so the expected 09:07 holds in whatever time
    // zone the test runs. In a zone two hours ahead of UTC the stamp reads 07:07Z.
    const QDateTime local(QDate(2025, 3, 5), QTime(9, 7));
    const std::string stamp = local.toUTC().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(callCenterTime(stamp, QDate(2025, 3, 5)), QStringLiteral("09:07"));
    EXPECT_EQ(callCenterTime(stamp, QDate(2025, 3, 6)), QStringLiteral("5 Mar 2025 09:07"));
    EXPECT_EQ(callCenterTime("yesterday", QDate(2025, 3, 6)), QStringLiteral("—"));
}

}  // namespace
}  // namespace tovera::test
