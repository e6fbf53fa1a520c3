/*
 * Drives the insights controller, its word helpers and the page built on them without a network. A
 * fake loader records each read and leaves it pending, so a test decides when it ends, in what
 * order, and whether with a report or a failure. The answers are hand-made JSON whose odd values
 * (a missing product name, an unreadable time, an unknown movement type) turn up again as the
 * exact texts expected on the page. A page or controller must have started its read before the
 * test can answer it by index, and the indexes keep counting for as long as the same holder is
 * used.
 */
#include <QAbstractButton>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <deque>

#include "features/auth/overview_insights.h"
#include "protocol/core/problem_details.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/preferences_fixture.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Days come oldest first here, while the page is expected to list the newest first, so the order
// on screen can't be just the order of the answer. Amounts are strings with differing numbers of
// decimals, to show that the page formats them itself.
Json week(const std::string& net, std::int64_t returns = 1) {
    return {{"branch_id", nullptr},
            {"from_date", "2024-04-25"},
            {"to_date", "2024-05-01"},
            {"sales",
             {{"orders_count", 1234}, {"gross_sales", "1250.5"}, {"returns_count", returns},
              {"returns_total", "40.00"}, {"net_sales", net}}},
            {"sales_by_day", Json::array({{{"business_date", "2024-04-30"}, {"orders_count", 1}, {"gross_sales", "0.0000"}, {"returns_total", "0"}},
                                          {{"business_date", "2024-05-01"}, {"orders_count", 7}, {"gross_sales", "750.50"}, {"returns_total", "0"}}})},
            {"inventory", Json::array({{{"movement_type", "SALE_OUT"}, {"transactions", 1}, {"base_quantity", "1250.500000"}},
                                       {{"movement_type", "SOMETHING_NEW"}, {"transactions", 4}, {"base_quantity", "12.000000"}}})},
            {"recent", Json::array({{{"movement_type", "RECALL_QUARANTINE"}, {"occurred_at", "not a time"}, {"product_name", "Panadol"}, {"products", 3}, {"base_quantity", "4"}},
                                    {{"movement_type", "SALE_OUT"}, {"occurred_at", "2024-05-01T10:15:00Z"}, {"product_name", nullptr}, {"products", 1}, {"base_quantity", "2"}}})}};
}

OwnerBranch branch(const std::string& id, const std::string& name) {
    return OwnerBranch::fromJson({{"id", id}, {"pharmacyId", "22222222-2222-4222-8222-22222222222a"}, {"code", "B"},
                                  {"name", name}, {"locationType", "RETAIL"}, {"status", "ACTIVE"}});
}

const std::string kFirst = "a0000001-0000-4000-8000-000000000001";
const std::string kSecond = "a0000002-0000-4000-8000-000000000002";

// Reads held until the test answers them, in any order.
struct HeldReads {
    struct Read {
        std::optional<std::string> branch;
        std::shared_ptr<QPromise<Json>> answer;
    };
    OverviewInsightsController::Loader loader() {
        // The read is recorded before the coroutine suspends, so a test can count and index it as
        // soon as the load has begun. After the wait, a body that is a plain number stands for a
        // failure: 403 is thrown as a problem with status 403 and no details, and any other body
        // is parsed as a report.
        return [this](std::optional<std::string> branch) -> QCoro::Task<OverviewReport> {
            auto answer = std::make_shared<QPromise<Json>>();
            answer->start();
            reads.push_back({branch, answer});
            QFuture<Json> future = answer->future();
            const Json body = co_await future;
            if (body.is_number()) throw ProblemFailure(ProblemDetails::fromJson(body.get<int>(), Json::object()));
            co_return OverviewReport::fromJson(body);
        };
    }
    // Every read still held ends, so no read outlives the test.
    void answerRest() {
        // Goes by index and asks for the size on each pass, because answer() runs pending events,
        // and a read started by them would grow the vector and invalidate iterators. Finished
        // reads are skipped, since a promise must not be finished twice.
        for (std::size_t i = 0; i < reads.size(); ++i) {
            if (!reads[i].answer->future().isFinished()) answer(i, 500);
        }
    }
    // Takes a report body or a bare status such as 500, which converts to a JSON number. The
    // waiting coroutine has to resume before this returns, as the tests check the result on the
    // next line. An index without a read throws from at().
    void answer(std::size_t index, Json body) {
        reads.at(index).answer->addResult(std::move(body));
        reads.at(index).answer->finish();
        test::settle();
        test::settle();
    }
    std::vector<Read> reads;
};

TEST(OverviewInsightsController, StartsOnTheStaffsFirstBranchAndTheLatestReadWins) {
    HeldReads held;
    const std::vector<OwnerBranch> branches = {branch(kFirst, "Downtown"), branch(kSecond, "Harbour")};
    // An owner starts with no branch, meaning all of them, and so does staff with an empty list.
    // Building these controllers reads nothing, which the count of two reads below depends on.
    EXPECT_FALSE(OverviewInsightsController(held.loader(), branches, true).branchId());
    EXPECT_FALSE(OverviewInsightsController(held.loader(), {}, false).branchId());
    OverviewInsightsController controller(held.loader(), branches, false);
    EXPECT_EQ(controller.branchId(), kFirst);
    controller.load();
    controller.choose(kSecond);
    controller.choose(kSecond);
    ASSERT_EQ(held.reads.size(), 2u) << "choosing the branch already chosen reads nothing";
    EXPECT_EQ(held.reads[1].branch, kSecond);
    // The newer read is answered first. Loading ends with it although read 0 is still pending, and
    // the late 100.00 must then not replace 200.00.
    held.answer(1, week("200.00"));
    EXPECT_FALSE(controller.loading());
    held.answer(0, week("100.00"));
    EXPECT_EQ(controller.report()->netSales(), "200.00") << "the overtaken read changes nothing";
}

TEST(OverviewInsightsController, AFailedReadKeepsTheLastReportAndSaysWhy) {
    HeldReads held;
    OverviewInsightsController controller(held.loader(), {branch(kFirst, "Downtown")}, false);
    controller.load();
    held.answer(0, week("100.00"));
    // Status 403 has its own words, and 500 gets the general notice. Both rounds use the same
    // controller, so the report of 100.00 has to survive two failures in a row.
    for (const auto& [status, words] : {std::pair{403, "Insights for the whole pharmacy need pharmacy-wide report access."},
                                        std::pair{500, "The insights could not be read. Check the connection and refresh."}}) {
        controller.load();
        EXPECT_FALSE(controller.problem()) << "a new read clears the notice at once";
        // The last index is the read just started: 1 in the first round, 2 in the second.
        held.answer(held.reads.size() - 1, status);
        ASSERT_TRUE(controller.problem());
        EXPECT_EQ(controller.problem()->en, words);
        EXPECT_EQ(controller.report()->netSales(), "100.00");
    }
}

TEST(OverviewWords, BarUnitsAndMovementNames) {
    // A unit is a ten-thousandth, so 750.50 gives 7,505,000. Digits past the fourth decimal are
    // cut, not rounded: 1.234567 gives 12,345. Negative and empty texts give 0, as does a text
    // with no digit before the point, while "3." still counts as 3.
    const std::pair<const char*, std::int64_t> bars[] = {
        {"750.50", 7'505'000}, {"0.0000", 0}, {"12", 120'000}, {"1.234567", 12'345}, {"-5", 0}, {"", 0}, {".5", 0}, {"3.", 30'000}};
    for (const auto& [text, units] : bars) EXPECT_EQ(barUnits(text), units) << text;
    EXPECT_EQ(movementName("RECALL_TO_QUARANTINE").en, "Recall");
    EXPECT_EQ(movementName("RECALL_QUARANTINE").ar, "السحب");
    EXPECT_EQ(movementName("SOMETHING_NEW").en, "Other stock change");
    EXPECT_EQ(movementName("SALE_RETURN_WRITE_OFF").en, "Returned opened or damaged, written off");
}

class OverviewPageTest : public test::PreferencesTest {
protected:
    void SetUp() override {
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
    }
    void TearDown() override {
        // Pending reads end while the page still exists, and the page goes before the preferences
        // it was shown under. The base fixture is torn down last.
        held_.answerRest();
        page_.reset();
        preferences_.reset();
        test::PreferencesTest::TearDown();
    }
    // Builds a fresh page, which starts a read by itself, and drops the one before. Since held_ is
    // shared by all pages of a test, the new page's read is the last in the list, not index 0.
    OverviewInsights& show(bool owner, std::vector<OwnerBranch> branches, int width = 1280) {
        page_ = std::make_unique<OverviewInsights>(OverviewInsightsSetup{
            // The page's words in both languages, as the home screen gives them.
            .title = {QStringLiteral("Overview"), QStringLiteral("نظرة عامة")},
            .subtitle = {QStringLiteral("Amal · Owner"), QStringLiteral("\u2068Amal\u2069 · المالك")},
            .loader = held_.loader(), .branches = std::move(branches), .owner = owner});
        test::showAt(*page_, width, 900);
        test::settle();
        return *page_;
    }
    template <typename T = QWidget>
    T* find(const QString& key) const { return page_->findChild<T*>(key); }
    QStringList texts(QWidget* in) const {
        QStringList all;
        // isHidden() is true only for a text that is itself hidden, so one inside a hidden parent
        // is still listed.
        for (const TextView* text : in->findChildren<TextView*>()) if (!text->isHidden()) all << text->text();
        return all;
    }

    HeldReads held_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<OverviewInsights> page_;
};

TEST_F(OverviewPageTest, ShowsTheWeekFromTheAnswersTexts) {
    show(true, {branch(kFirst, "Downtown")});
    // Nothing has been answered yet, so these lines check the loading state, in which the branch
    // choice is locked.
    EXPECT_TRUE(texts(page_.get()).contains("Reading sales…"));
    EXPECT_EQ(find<QAbstractButton>("overview-refresh")->text(), "Refreshing…");
    EXPECT_FALSE(find<QAbstractButton>("overview-branch-all")->isEnabled());
    held_.answer(0, week("1210.5"));
    EXPECT_TRUE(find<ToggleButton>("overview-branch-all")->selected());
    EXPECT_FALSE(find<ToggleButton>("overview-branch-" + QString::fromStdString(kFirst))->selected());
    EXPECT_EQ(find<FittedText>("overview-net-sales")->text(), "EGP 1,210.50");
    EXPECT_EQ(find<FittedText>("overview-orders")->text(), "1,234");
    EXPECT_TRUE(texts(page_.get()).contains("1 customer returns"));
    // Newest day first.
    QWidget* newest = find("overview-day-2024-05-01");
    QWidget* older = find("overview-day-2024-04-30");
    ASSERT_TRUE(newest && older);
    // Both rows are mapped to the page, because y() alone is relative to each widget's own parent.
    EXPECT_LT(newest->mapTo(page_.get(), QPoint()).y(), older->mapTo(page_.get(), QPoint()).y());
    EXPECT_TRUE(texts(newest).contains("7 orders"));
    EXPECT_TRUE(texts(older).contains("1 order"));
    EXPECT_TRUE(texts(find("overview-kind-SALE_OUT")).contains("1 time"));
    EXPECT_TRUE(texts(find("overview-kind-SALE_OUT")).contains("1,250.5 units"));
    EXPECT_TRUE(texts(find("overview-kind-SOMETHING_NEW")).contains("12 units"));
    QStringList cards;
    // Each card's texts are joined with a bar, so one comparison covers both their words and their
    // order.
    for (const ListItemCard* card : page_->findChildren<ListItemCard*>()) cards << texts(const_cast<ListItemCard*>(card)).join('|');
    ASSERT_EQ(cards.size(), 2);
    // Three products become the named one "and 2 more", and a time that can't be parsed is shown
    // as it came. The next card has no product name and falls back to "Product"; its check stops
    // after the date, leaving the clock time open.
    EXPECT_TRUE(cards[0].startsWith("Panadol and 2 more|Recall · not a time · 4 units")) << cards[0].toStdString();
    EXPECT_TRUE(cards[1].startsWith("Product|Sold · 1 May 2024 ")) << cards[1].toStdString();
}

TEST_F(OverviewPageTest, StaffHaveNoAllBranchesToggleAndAnEmptyListHasNone) {
    show(false, {branch(kFirst, "Downtown"), branch(kSecond, "Harbour")});
    EXPECT_EQ(find("overview-branch-all"), nullptr);
    EXPECT_EQ(held_.reads[0].branch, kFirst);
    show(true, {});
    EXPECT_TRUE(page_->findChildren<ToggleButton*>().isEmpty());
    EXPECT_NE(find("overview-refresh"), nullptr);
}

TEST_F(OverviewPageTest, InEveryLook) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            // The look is set before the page is built, and each width gets a new page with its
            // own read: two languages, two themes and two widths make eight pages.
            ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
            for (const auto& [width, form] : {std::pair{480, "narrow"}, std::pair{1280, "wide"}}) {
                show(true, {branch(kFirst, "Downtown"), branch(kSecond, "Harbour")}, width);
                held_.answer(held_.reads.size() - 1, week("1210.5"));
                test::expectButtonLabelsFit(*page_);
                EXPECT_TRUE(test::saveScreenImage(page_.get(), "human-overview", form));
            }
        }
    }
}

}  // namespace
}  // namespace tovera
