/*
 * Drives a VersionedSettingPanel through first reads, saves, conflicts and its own destruction,
 * without a real server. The panel calls actions that return tasks: Service supplies the read,
 * while failing() and saving() stand in for the save. A test starts the panel, runs a save to its
 * end, then compares the kept setting, the notice text and the captured failure log. Service must
 * outlive the panels built on it, because its read action holds a pointer to it.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <functional>
#include <memory>
#include <vector>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"
#include "ui/versioned_setting_panel.h"

namespace tovera {
namespace {

struct Setting {
    bool on = false;
    int rowVersion = 0;
};

using Panel = VersionedSettingPanel<Setting>;

// The status picks the case under test: 409 is a conflict, 500 and 503 are refusals, and 0 stands
// for no answer at all.
[[noreturn]] void refuse(int status) {
    throw ProblemFailure(ProblemDetails::fromJson(status, Json{{"detail", "refused"}}));
}

// The service's setting: reads answer it or fail as told.
struct Service {
    Setting current{true, 4};
    std::optional<int> readRefusal;
    int reads = 0;

    // The refusal is looked up when the action runs, so a test can set it after the panel has been
    // built.
    Panel::Action read() {
        return [this]() -> QCoro::Task<Setting> {
            ++reads;
            if (readRefusal) refuse(*readRefusal);
            co_return current;
        };
    }
};

// The co_return makes the lambda a coroutine, so what fail() throws is kept in the task and
// reaches the panel when it awaits the save.
Panel::Action failing(std::function<void()> fail) {
    return [fail]() -> QCoro::Task<Setting> {
        fail();
        co_return Setting{};
    };
}

Panel::Action saving(Setting saved) {
    return [saved]() -> QCoro::Task<Setting> { co_return saved; };
}

const Words kSaved = {"Saved.", "تم الحفظ."};

// Takes ownership of the freshly built notices and frees them on return. No notices gives an empty
// string.
QString noticeText(const Panel& panel) {
    const std::unique_ptr<QWidget> notices(panel.settingNotices(kSaved));
    if (!notices) return {};
    return notices->findChild<NoticeBanner*>()->detail()->text();
}

class VersionedSettingPanelTest : public test::LookTest {
protected:
    Service service;
    FailureLogCapture log;
    // Declared after service, which its initializer uses, and therefore destroyed before it.
    std::unique_ptr<Panel> panel = std::make_unique<Panel>(service.read());
    int changes = 0;

    void SetUp() override {
        test::LookTest::SetUp();
        QObject::connect(panel.get(), &VersionedSettingState::changed, [this] { ++changes; });
    }
};

TEST_F(VersionedSettingPanelTest, AFailedFirstReadShowsTheFailureAndStoresNothing) {
    service.readRefusal = 500;
    panel->start();
    EXPECT_FALSE(panel->setting());
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(noticeText(*panel), "The setting could not be read or saved.");
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(changes, 2);  // busy, then done
}

TEST_F(VersionedSettingPanelTest, AConflictShowsTheNewerSettingWithTheChangedFirstText) {
    panel->start();
    ASSERT_EQ(panel->setting()->rowVersion, 4);
    // The service moves on to version 5 after the panel has read 4, so only a second read after
    // the 409 can bring 5.
    service.current = {false, 5};
    test::runTask(panel->saveSetting(failing([] { refuse(409); })));
    EXPECT_EQ(panel->setting()->rowVersion, 5);
    EXPECT_FALSE(panel->setting()->on);
    EXPECT_FALSE(panel->saved());
    EXPECT_EQ(noticeText(*panel), "Someone changed it first. Here is the newer setting; choose again.");
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VersionedSettingPanelTest, AConflictWhoseReReadFailsKeepsTheOldSettingAndLogsOnce) {
    panel->start();
    // The first read has succeeded by now, so this refusal hits only the read that follows the
    // conflict. The panel keeps version 4.
    service.readRefusal = 503;
    test::runTask(panel->saveSetting(failing([] { refuse(409); })));
    EXPECT_EQ(panel->setting()->rowVersion, 4);
    EXPECT_EQ(noticeText(*panel), "Someone changed it first. Here is the newer setting; choose again.");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.versioned_setting");
}

TEST_F(VersionedSettingPanelTest, ASaveAfterAFailureClearsTheErrorAndEndsSaved) {
    panel->start();
    test::runTask(panel->saveSetting(failing([] { refuse(0); })));
    EXPECT_EQ(noticeText(*panel), "The setting could not be read or saved.");
    EXPECT_TRUE(log.entries().empty());  // no answer is the user's to see, not the log's

    // Starts as true so that the test also fails if no change is signalled while the panel is
    // busy.
    bool errorWhileBusy = true;
    QObject::connect(panel.get(), &VersionedSettingState::changed,
                     [&] { if (panel->busy()) errorWhileBusy = panel->error().has_value() || panel->saved(); });
    test::runTask(panel->saveSetting(saving({false, 5})));
    EXPECT_FALSE(errorWhileBusy);
    EXPECT_TRUE(panel->saved());
    EXPECT_EQ(panel->setting()->rowVersion, 5);
    EXPECT_EQ(noticeText(*panel), "Saved.");
}

TEST_F(VersionedSettingPanelTest, AnAnswerThatCannotBeUnderstoodIsLogged) {
    panel->start();
    // A failure of another type than a refusal shows the same text, but is logged as well.
    test::runTask(panel->saveSetting(failing([] { throw FormatException("Expected integer rowVersion"); })));
    EXPECT_EQ(noticeText(*panel), "The setting could not be read or saved.");
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_FALSE(panel->saved());
}

TEST_F(VersionedSettingPanelTest, APanelGoneWhileSavingIsNotTouched) {
    panel->start();
    QPromise<Setting> answer;
    answer.start();
    QFuture<Setting> pending = answer.future();
    bool ended = false;
    // Kept in a named variable because the coroutine uses the lambda's captures after it is
    // suspended.
    auto save = [&]() -> QCoro::Task<void> {
        co_await panel->saveSetting([pending]() -> QCoro::Task<Setting> { co_return co_await QFuture<Setting>(pending); });
        ended = true;
    };
    auto running = save();
    EXPECT_TRUE(panel->busy());
    // The save is still waiting for its answer here, so it resumes with its panel gone and must
    // still run to its end.
    panel.reset();
    answer.addResult(Setting{false, 9});
    answer.finish();
    // Also deletes the future's watcher while the promise it watches still exists.
    test::settle();
    EXPECT_TRUE(ended);
}

TEST_F(VersionedSettingPanelTest, PanelsGiveTheirOwnTexts) {
    Panel dayTime(service.read(), {"The new-day time could not be read or saved.", "تعذر قراءة وقت اليوم الجديد أو حفظه."},
                  {"Someone changed it first. Here is the newer time; choose again.",
                   "غيّره شخص آخر أولًا. هذا هو الوقت الأحدث؛ اختر مجددًا."});
    dayTime.start();
    test::runTask(dayTime.saveSetting(failing([] { refuse(409); })));
    // The language changes after the failed save, so the Arabic text shows that the notice picks
    // its language when it is built.
    show("ar", false);
    EXPECT_EQ(noticeText(dayTime), "غيّره شخص آخر أولًا. هذا هو الوقت الأحدث؛ اختر مجددًا.");
}

TEST_F(VersionedSettingPanelTest, ScreenImagesOfTheNotices) {
    panel->start();
    Panel failed(service.read());
    // Set after the first panel has read its setting, so only the second one fails.
    service.readRefusal = 500;
    failed.start();
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            show(locale, dark);
            test::runTask(panel->saveSetting(saving({true, 6})));
            QWidget page;
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 12, 24, 24);
            // The layout hands the notices to page, which deletes them at the end of the round.
            layout->addWidget(panel->settingNotices(kSaved));
            layout->addWidget(failed.settingNotices(kSaved));
            layout->addStretch();
            test::showAt(page, 480, 200);
            test::expectTextsWhole(page);
            EXPECT_TRUE(test::saveScreenImage(&page, "versioned-setting-notices"));
        }
    }
}

}  // namespace
}  // namespace tovera
