/*
 * Checks when the branch's display document is fetched from the cloud, what becomes of the stored
 * copy, and when a changed switch is reported. Tests queue answers in the fake cloud, run a pass
 * or an ensure to its end, then count the requests and read the copy back from storage. The queue
 * must hold an answer for each fetch a test expects. Time moves only through clock_, so the limits
 * are met to the second.
 */
#include "main_runtime/runtime/main_display_refresh.h"

#include <gtest/gtest.h>

#include "main_runtime/data/main_display.h"
#include "main_runtime/sync/feed_fixture.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using std::chrono::seconds;
using test::FakeAnswer;
using test::runTask;

const std::string kOtherBranch = "00000000-0000-4000-8000-0000000000b2";

class MainDisplayRefreshTest : public test::SyncCloudFixture {
protected:
    void SetUp() override {
        SyncCloudFixture::SetUp();
        // `closed_` is read through the closure at call time, so a test can close the runtime
        // after the refresh has been built.
        refresh_ = std::make_unique<MainDisplayRefresh>(*storage_, login_, client_, clock_, [this] { return closed_; });
        QObject::connect(refresh_.get(), &MainDisplayRefresh::switchesChanged, [this] { ++changes_; });
    }

    // A main-display document of this branch with `extra` members after the required ones.
    static Json display(const Json& extra = Json::object()) {
        Json document{{"branch_id", test::SeededMainDatabase::scope().branchId()},
                      {"places", Json::array()},
                      {"products", Json::array()}};
        // Extra members are written last and so can replace a required one, as the foreign
        // branch_id does below.
        for (const auto& [key, value] : extra.items()) document[key] = value;
        return document;
    }
    void answerDisplay(const Json& document) { cloud_.answer(FakeAnswer::json(200, WireJson::javascript(document))); }
    // Both sides of a comparison go through the same JSON writer, so equal text means an equal
    // document; no stored copy gives nullopt.
    std::optional<std::string> storedText() {
        const std::optional<Json> stored = runTask(readMainDisplay(*storage_));
        return stored ? std::optional<std::string>(WireJson::javascript(*stored)) : std::nullopt;
    }

    std::unique_ptr<MainDisplayRefresh> refresh_;
    bool closed_ = false;
    int changes_ = 0;
};

TEST_F(MainDisplayRefreshTest, AnUnforcedPassFetchesAtMostEvery120SecondsAndAForcedOneAlways) {
    for (int i = 0; i < 3; ++i) answerDisplay(display());
    runTask(refresh_->pass());
    clock_.advance(seconds(119));
    runTask(refresh_->pass());
    EXPECT_EQ(cloud_.requests().size(), 1u) << "119 s after the last attempt";
    clock_.advance(seconds(1));
    runTask(refresh_->pass());
    EXPECT_EQ(cloud_.requests().size(), 2u) << "120 s after the last attempt";
    // Forced right after a fetch, with no time passed, so only the force can explain the third
    // request.
    runTask(refresh_->pass(true));
    EXPECT_EQ(cloud_.requests().size(), 3u);
    EXPECT_NE(cloud_.request(0).target.find("/main-display"), std::string::npos) << cloud_.request(0).target;
}

TEST_F(MainDisplayRefreshTest, AFailedFetchKeepsTheStoredCopyIsLoggedAndStillWaits) {
    const Json kept = display({{"payment_methods", Json::array({"CASH"})}});
    answerDisplay(kept);
    runTask(refresh_->pass());
    ASSERT_EQ(storedText(), WireJson::javascript(kept));

    // One refusal by status and one well-formed answer that names a branch other than the login's;
    // neither may replace the stored copy.
    const struct {
        const char* name;
        FakeAnswer answer;
    } failures[] = {
        {"service down", FakeAnswer::json(503, R"({"detail":"down"})")},
        {"another branch", FakeAnswer::json(200, WireJson::javascript(display({{"branch_id", kOtherBranch}})))},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        const FailureLogCapture log;
        cloud_.answer(failure.answer);
        // Forced because the clock has not moved since the first pass, so an unforced one would
        // not ask at all.
        runTask(refresh_->pass(true));
        EXPECT_EQ(storedText(), WireJson::javascript(kept));
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].channel, "tovera.main_runtime");
    }
    const std::size_t asked = cloud_.requests().size();
    clock_.advance(seconds(60));
    runTask(refresh_->pass());
    EXPECT_EQ(cloud_.requests().size(), asked) << "a failed attempt counts as an attempt";
    EXPECT_EQ(changes_, 0);
}

TEST_F(MainDisplayRefreshTest, OnlyAChangedMedicalSwitchIsToldAndNotOnceTheRuntimeIsClosed) {
    answerDisplay(display({{"alternatives_enabled", true}}));
    answerDisplay(display());
    answerDisplay(display());
    answerDisplay(display({{"interaction_warnings_enabled", "true"}}));
    answerDisplay(display({{"interaction_warnings_enabled", true}}));
    // Traced: true switches on (1), an absent member counts as off (2), absent again changes
    // nothing, the string "true" is not a boolean and still counts as off (2), and a real true
    // switches on (3).
    const int expected[] = {1, 2, 2, 2, 3};
    for (int expectedChanges : expected) {
        runTask(refresh_->pass(true));
        EXPECT_EQ(changes_, expectedChanges) << "after fetch " << cloud_.requests().size();
    }

    closed_ = true;
    // This turns the last switch off and would be a fourth change if the runtime were open.
    answerDisplay(display());
    runTask(refresh_->pass(true));
    EXPECT_EQ(changes_, 3);
    EXPECT_EQ(storedText(), WireJson::javascript(display())) << "a closed runtime still keeps the copy";
}

TEST_F(MainDisplayRefreshTest, EnsureFetchesOnlyWithoutPaymentMethodsAndAtMostEvery60Seconds) {
    answerDisplay(display());
    // An empty list counts as having payment methods: what matters is that the member is there,
    // not what it holds.
    answerDisplay(display({{"payment_methods", Json::array()}}));
    runTask(refresh_->pass());
    runTask(refresh_->ensure());
    EXPECT_EQ(cloud_.requests().size(), 2u) << "a copy without payment methods is fetched again at once";

    // A new object has no earlier ensure to wait for, so the missing request can only come from
    // the stored copy.
    refresh_ = std::make_unique<MainDisplayRefresh>(*storage_, login_, client_, clock_, [] { return false; });
    runTask(refresh_->ensure());
    EXPECT_EQ(cloud_.requests().size(), 2u) << "the stored copy has its payment methods";

    // Puts back a copy without payment methods. The ensure just before fetched nothing and left no
    // wait, so the next one asks at once, at the same clock time.
    putDocument("MAIN_BRANCH_DISPLAY", test::SeededMainDatabase::scope().branchId(), display());
    answerDisplay(display());
    runTask(refresh_->ensure());
    clock_.advance(seconds(30));
    runTask(refresh_->ensure());
    EXPECT_EQ(cloud_.requests().size(), 3u) << "30 s after an ensure";
    clock_.advance(seconds(30));
    answerDisplay(display());
    runTask(refresh_->ensure());
    EXPECT_EQ(cloud_.requests().size(), 4u) << "60 s after an ensure";
}

}  // namespace
}  // namespace tovera
