/*
 * Shows the update widgets against an engine with fake feed, installer and patch updater, and
 * checks their texts, sizes, places and clicks in English and Arabic. A test brings the engine
 * into a state through newerVersion(), mainHook() and the fakes, shows a widget and reads its
 * children by object name. Gates keep a check or a download open while the widget is looked at,
 * and the manual clock and scheduler drive the countdown. The look is shared by the whole process,
 * so a test that changes it has to leave English and light behind. The last two tests save images.
 */
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/screen_images.h"
#include "ui/controls/window_overlay.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"
#include "updates/app_updates_fixture.h"
#include "updates/app_updates_scope.h"
#include "updates/update_button.h"
#include "updates/update_countdown_banner.h"
#include "updates/update_hold.h"
#include "updates/update_panel.h"
#include "updates/update_progress_bar.h"
#include "updates/update_texts.h"

namespace tovera {
namespace {

using namespace std::chrono_literals;
using test::manifestFor;
using test::showAt;

class UpdateViewsTest : public test::AppUpdatesTest {
protected:
    void SetUp() override {
        test::AppUpdatesTest::SetUp();
        look("en", false);
    }
    // ToveraLook is a single instance. Put back here, the look is also restored when an ASSERT
    // ends a test halfway, so Arabic does not leak into the next one.
    void TearDown() override {
        look("en", false);
        test::AppUpdatesTest::TearDown();
    }

    static void look(const char* locale, bool dark) { ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark); }

    // Offers 1.8.0 to the running 1.7.0. A wait is stored before the check, since the check is
    // where the engine meets it. With no wait given, the version starts waiting now.
    void newerVersion(std::chrono::seconds waited = 0s) {
        feed_.manifest = manifestFor("1.8.0");
        if (waited > 0s) waitingFor(QStringLiteral("version:1.8.0"), waited);
        check();
    }
    // Having a hook at all makes the engine a Main. The argument only decides how its Full Sync
    // ends.
    void mainHook(bool succeeds = true) {
        updates().setFullSyncHook([succeeds]() -> QCoro::Task<bool> { co_return succeeds; });
    }

    // Looks below the root, not at the root itself, and gives null when no child of that type has
    // the name. Tests that go on to use the result either know it is there or assert it first.
    template <typename T = QWidget>
    static T* find(const QWidget& root, const char* key) {
        return root.findChild<T*>(QString::fromLatin1(key));
    }

    // The keys of the panel's visible buttons, in the order they stand.
    static QStringList shownButtons(const QWidget& panel) {
        QList<TvButton*> buttons;
        for (TvButton* button : panel.findChildren<TvButton*>()) {
            // Asks whether the button would show once the panel does, so a button hidden on
            // purpose is left out whatever the state of the window itself.
            if (button->isVisibleTo(&panel)) buttons << button;
        }
        // In reading order: from the start edge of the writing direction.
        const int sign = panel.layoutDirection() == Qt::RightToLeft ? -1 : 1;
        // Rows go from top to bottom. Within a row the sign turns the order round for Arabic:
        // buttons at x 200 and 20 compare as -200 and -20, so the right-hand one comes first. One
        // expected list then serves both languages.
        std::sort(buttons.begin(), buttons.end(), [sign](TvButton* a, TvButton* b) {
            return a->y() != b->y() ? a->y() < b->y() : sign * a->x() < sign * b->x();
        });
        QStringList keys;
        for (TvButton* button : buttons) keys << button->objectName();
        return keys;
    }

    static QStringList shownTexts(const QWidget& root) {
        QStringList texts;
        for (TextView* text : root.findChildren<TextView*>()) {
            if (text->isVisibleTo(&root)) texts << text->text();
        }
        return texts;
    }

    // Saves the image with the buttons at rest and checks the texts are whole.
    void expectSaved(QWidget* widget, const QString& name, const QString& variant = {}) {
        // The first button of a fresh window takes the focus; a person looking
        // at the image should see the buttons at rest.
        if (QWidget* focused = QApplication::focusWidget(); focused && !focused->isWindow()) {
            if (qobject_cast<TvButton*>(focused)) focused->clearFocus();
        }
        // A failed ASSERT leaves just this helper, so the caller goes on with its next image.
        ASSERT_TRUE(test::saveScreenImage(widget, name, variant));
        test::expectTextsWhole(*widget);
    }
};

// Both languages of a text in one row.
struct Bilingual {
    const char* en;
    const char* ar;
};

TEST_F(UpdateViewsTest, ThePanelShowsTheRowOfTheEngineState) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Bilingual title;
        Bilingual body;
        QStringList buttons;
    };
    // Holds the download of one row. It is declared ahead of the rows because their lambdas refer
    // to it.
    test::Gate gate;
    const Case cases[] = {
        {"up to date", [] {},
         {"The app is up to date", "التطبيق محدّث"},
         {"Version 1.7.0. The app checks for updates every 30 minutes.",
          "الإصدار 1.7.0. يبحث التطبيق عن التحديثات كل 30 دقيقة."},
         {"update-check"}},
        {"version waiting",
         [this] { newerVersion(); },
         {"Version 1.8.0 is required", "الإصدار 1.8.0 مطلوب"},
         {"The app downloads and installs the new version, then opens again by itself.",
          "ينزّل التطبيق الإصدار الجديد ويثبّته، ثم يُفتح من جديد تلقائيًا."},
         {"update-apply", "update-later"}},
        {"version waiting on Main",
         [this] {
             // The hook alone changes the body text: the title and buttons are those of the row
             // above.
             mainHook();
             newerVersion();
         },
         {"Version 1.8.0 is required", "الإصدار 1.8.0 مطلوب"},
         {"Main runs a Full Sync, then downloads and installs the new version. The app opens again by itself.",
          "تُجري المحطة الرئيسية مزامنة كاملة، ثم تنزّل الإصدار الجديد وتثبّته. يُفتح التطبيق من جديد تلقائيًا."},
         {"update-apply", "update-later"}},
        {"due on Main",
         [this] {
             mainHook();
             // A wait of exactly dueAfter already counts as due. On a Main the Later button goes
             // away with it.
             newerVersion(AppUpdates::dueAfter);
         },
         {"This update is required now", "هذا التحديث مطلوب الآن"},
         {"Main installs it after the next Full Sync. You can run it now.",
          "تثبّته المحطة الرئيسية بعد المزامنة الكاملة التالية. يمكنك تشغيلها الآن."},
         {"update-apply"}},
        {"sync failed",
         [this] {
             // The failing Full Sync stops apply() before the installer is asked for anything, so
             // the fake installer needs no outcome here.
             mainHook(false);
             newerVersion();
             test::runTask(updates().apply());
         },
         {"Full Sync did not finish", "لم تكتمل المزامنة الكاملة"},
         {"The app did not restart. Check the internet connection and try again. Work waiting to sync stays on this "
          "computer.",
          "لم يُعد التطبيق التشغيل. تحقق من اتصال الإنترنت وحاول مرة أخرى. يبقى العمل المنتظر للمزامنة على هذا الجهاز."},
         {"update-try-again", "update-later"}},
        {"downloading",
         [this, &gate] {
             newerVersion();
             installer_.gate = &gate;
             // Started without waiting for it: the installer stands at the gate, and runTask()
             // would not come back until the gate opens, which happens after the panel has been
             // checked.
             runDetached(updates().apply());
         },
         {"Downloading version 1.8.0", "جارٍ تنزيل الإصدار 1.8.0"},
         {"Keep the app open.", "أبقِ التطبيق مفتوحًا."},
         {}},
        {"failed",
         [this] {
             installer_.outcome = test::FakeInstaller::Outcome::failed;
             newerVersion();
             test::runTask(updates().apply());
         },
         {"The download did not finish", "لم يكتمل التنزيل"},
         {"Check the internet connection and try again.", "تحقق من اتصال الإنترنت وحاول مرة أخرى."},
         {"update-try-again"}},
        {"refused",
         [this] {
             installer_.outcome = test::FakeInstaller::Outcome::refused;
             newerVersion();
             test::runTask(updates().apply());
         },
         {"The update was not installed", "لم يُثبَّت التحديث"},
         {"The downloaded file failed its integrity check, so the app did not run it. Nothing changed on this device. "
          "Tell Tovera support.",
          "الملف الذي نُزّل لم يجتز فحص السلامة، لذلك لم يشغّله التطبيق. لم يتغيّر شيء على هذا الجهاز. أبلغ دعم توفيرا."},
         {"update-try-again", "update-later"}},
    };
    for (const Case& c : cases) {
        // Takes back the outcome and the gate of the row before. The engine is then reopened, so a
        // failure stage or a running download does not carry over into this row.
        installer_ = test::FakeInstaller{};
        reopen();
        c.setUp();
        UpdatePanel panel(updates(), false);
        // The same panel goes through both languages, so its texts and the order of its buttons
        // have to follow a change of look without being built again.
        for (const char* locale : {"en", "ar"}) {
            look(locale, false);
            showAt(panel, 400, 400);
            const bool arabic = ToveraLanguage::isArabic();
            EXPECT_EQ(find<TextView>(panel, "update-title")->text(),
                      QString::fromUtf8(arabic ? c.title.ar : c.title.en)) << c.name;
            EXPECT_TRUE(shownTexts(panel).contains(QString::fromUtf8(arabic ? c.body.ar : c.body.en))) << c.name;
            EXPECT_EQ(shownButtons(panel), c.buttons) << c.name;
        }
        look("en", false);
        // Lets the held download run to its end before the next row replaces the fake. In the
        // other rows nobody is waiting, and opening the gate does nothing.
        gate.open();
        test::settle();
    }
}

TEST_F(UpdateViewsTest, ButtonsCarryTheirWordsAndStyles) {
    newerVersion();
    UpdatePanel panel(updates(), false);
    showAt(panel, 400, 400);
    auto* apply = find<TvButton>(panel, "update-apply");
    auto* later = find<TvButton>(panel, "update-later");
    EXPECT_EQ(apply->text(), QStringLiteral("Download and install"));
    EXPECT_EQ(apply->buttonStyle().kind, TvButtonKind::primary);
    EXPECT_EQ(apply->height(), 44);
    EXPECT_EQ(later->text(), QStringLiteral("Later"));
    EXPECT_EQ(later->buttonStyle().kind, TvButtonKind::secondary);
    EXPECT_EQ(later->y(), apply->y()) << "side by side";

    // The flag picks the sheet form: buttons 48 high instead of 44, as wide as the sheet, and
    // stacked. Later therefore starts 48 + 10 below the top of the apply button.
    UpdatePanel sheet(updates(), true);
    showAt(sheet, 360, 500);
    auto* sheetApply = find<TvButton>(sheet, "update-apply");
    auto* sheetLater = find<TvButton>(sheet, "update-later");
    EXPECT_EQ(sheetApply->height(), 48);
    EXPECT_EQ(sheetApply->width(), sheet.width());
    EXPECT_EQ(sheetLater->y(), sheetApply->y() + 48 + 10);

    patchUpdater_.works = true;
    patchUpdater_.statuses = {PatchStatus::restartRequired};
    // Offers the running version again, so no new version is waiting and the patch is what the
    // panel has to show.
    feed_.manifest = manifestFor("1.7.0");
    reopen();
    check();
    UpdatePanel patch(updates(), false);
    showAt(patch, 400, 400);
    EXPECT_EQ(find<TextView>(patch, "update-title")->text(), QStringLiteral("An update is ready"));
    EXPECT_EQ(find<TvButton>(patch, "update-apply")->text(), QStringLiteral("Restart now"));
    EXPECT_FALSE(shownTexts(patch).join(u' ').contains(QStringLiteral("1.7.0"))) << "a patch shows no version";
}

TEST_F(UpdateViewsTest, TheNoteNamesTheDueTimeInLocalTime) {
    const QByteArray zone = qgetenv("TZ");
    // In this notation the sign is the other way round: EET-2 lies two hours ahead of UTC, so
    // 12:07 UTC reads 14:07. The C library takes up the change at tzset().
    qputenv("TZ", "EET-2");
    tzset();
    const Words when = dueTimeWords(UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + 12h + 7min});
    EXPECT_EQ(when.en, QStringLiteral("5 Mar, 14:07"));
    EXPECT_EQ(when.ar, QStringLiteral("5 مارس، 14:07"));
    // With no due time the words are empty, so there is no placeholder date to show.
    EXPECT_EQ(dueTimeWords(std::nullopt).en, QString());

    // 07:05 UTC is 09:05 in the zone set above. The note names the same time on the next day, so
    // dueAfter comes to 24 hours.
    clock_.set(UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + 7h + 5min});
    newerVersion();
    UpdatePanel panel(updates(), false);
    showAt(panel, 400, 400);
    EXPECT_TRUE(shownTexts(panel).contains(
        QStringLiteral("You can put it off until 6 Mar, 09:05. After that, the app installs it by itself.")));
    // Set while the panel is open. The note has to change its second sentence by itself, without a
    // new check or a new panel.
    mainHook();
    EXPECT_TRUE(shownTexts(panel).contains(
        QStringLiteral("You can put it off until 6 Mar, 09:05. After that, the next Full Sync installs it.")));
    look("ar", false);
    EXPECT_TRUE(shownTexts(panel).contains(
        QStringLiteral("يمكنك تأجيله حتى 6 مارس، 09:05. بعد ذلك تثبّته المزامنة الكاملة التالية.")));
    // A null value means the variable was not set before, which is different from set but empty,
    // so it is removed and not written back as an empty one.
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
    tzset();
}

TEST_F(UpdateViewsTest, ADueUpdateOffAMainKeepsItsRowAndLaterWithANoteInThePast) {
    // One hour past due and off a Main. The hold keeps the engine from going on by itself, which
    // leaves the panel to show a due time that has passed.
    newerVersion(AppUpdates::dueAfter + 3600s);
    // Any object will do as a holder. It merely marks who holds, and the same pointer would be
    // needed to let go.
    const QObject order;
    updates().hold(&order);
    UpdatePanel panel(updates(), false);
    showAt(panel, 400, 400);
    // Being due changes the title on a Main only. Here the row of a waiting version stays, with
    // Later still offered.
    EXPECT_EQ(find<TextView>(panel, "update-title")->text(), QStringLiteral("Version 1.8.0 is required"));
    EXPECT_EQ(shownButtons(panel), (QStringList{"update-apply", "update-later"}));
    EXPECT_TRUE(updates().dueAt() < clock_.now());
}

TEST_F(UpdateViewsTest, CheckNowIsDisabledWhileACheckRuns) {
    test::Gate gate;
    // The check stops inside the feed until the gate opens, which gives the test time to see the
    // disabled button.
    feed_.gate = &gate;
    UpdatePanel panel(updates(), false);
    showAt(panel, 400, 400);
    auto* checkNow = find<TvButton>(panel, "update-check");
    EXPECT_TRUE(checkNow->isEnabled());
    EXPECT_EQ(checkNow->text(), QStringLiteral("Check now"));
    QTest::mouseClick(checkNow, Qt::LeftButton);
    // True right after the click, as the check runs up to the gate before the click returns.
    EXPECT_TRUE(updates().checking());
    EXPECT_FALSE(checkNow->isEnabled());
    gate.open();
    test::settle();
    EXPECT_FALSE(updates().checking());
    EXPECT_TRUE(checkNow->isEnabled());
}

TEST_F(UpdateViewsTest, TheProgressBarShowsTheDownloadOrRuns) {
    newerVersion();
    test::Gate gate;
    installer_.gate = &gate;
    // The fake installer reports this once its gate opens. Until then the bar is already visible
    // but stands at 0.
    installer_.progress = {0.4};
    UpdatePanel panel(updates(), false);
    showAt(panel, 400, 400);
    auto* bar = panel.findChild<UpdateProgressBar*>();
    EXPECT_FALSE(bar->isVisibleTo(&panel));
    runDetached(updates().apply());
    EXPECT_TRUE(bar->isVisibleTo(&panel));
    EXPECT_EQ(bar->value(), 0.0);
    EXPECT_EQ(bar->height(), 8);
    gate.open();
    test::settle();
    // The fraction stays on show after the fake has finished, since nothing ends the app and the
    // stage is still downloading.
    EXPECT_EQ(bar->value(), 0.4);
}

class UpdateButtonTest : public UpdateViewsTest {
protected:
    // A top bar's end: the button in a row under the scope's root.
    QWidget& bar(bool scoped) {
        root_ = std::make_unique<QWidget>();
        if (scoped) AppUpdatesScope::place(root_.get(), &updates());
        auto* row = new QHBoxLayout(root_.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        // A button of 40 by 40 and a gap of 12 beside it, which makes the widget 52 wide when it
        // shows.
        button_ = new UpdateButton(40, 12);
        row->addWidget(button_);
        showAt(*root_, 300, 60);
        return *root_;
    }
    std::unique_ptr<QWidget> root_;
    // Owned by root_ through its layout, so it is gone as soon as root_ is replaced.
    UpdateButton* button_ = nullptr;
};

TEST_F(UpdateButtonTest, WithoutAScopeItTakesNoSpace) {
    bar(false);
    // The gap goes together with the button, so the bar keeps no empty 12 pixels.
    EXPECT_EQ(button_->width(), 0);
    EXPECT_FALSE(find(*root_, "update-button")->isVisible());
}

TEST_F(UpdateButtonTest, ASquareOutlinedButtonWhoseDotShowsOnceAnUpdateWaits) {
    bar(true);
    auto* button = find<TvButton>(*root_, "update-button");
    EXPECT_EQ(button->size(), QSize(40, 40));
    EXPECT_EQ(button_->width(), 52);
    EXPECT_EQ(button->buttonStyle().kind, TvButtonKind::secondary);
    EXPECT_FALSE(find(*root_, "update-dot")->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("App updates"));
    newerVersion();
    EXPECT_TRUE(find(*root_, "update-dot")->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("An update is waiting"));
    // The dot sits 3 from the top and 3 from the end edge: 27 + 10 leaves 3 of the 40. Right to
    // left, the same distance puts it at x 3.
    EXPECT_EQ(find(*root_, "update-dot")->geometry(), QRect(27, 3, 10, 10));
    look("ar", false);
    EXPECT_EQ(button->toolTip(), QStringLiteral("يوجد تحديث بانتظارك"));
    EXPECT_EQ(find(*root_, "update-dot")->geometry(), QRect(3, 3, 10, 10)) << "the top end corner, right to left";
    EXPECT_EQ(button->x(), 0) << "the gap stands at the start, on the right";
}

TEST_F(UpdateButtonTest, PressingItOpensThePanelAtTheTopEndCorner) {
    bar(true);
    showAt(*root_, 1000, 700);
    QTest::mouseClick(find<TvButton>(*root_, "update-button"), Qt::LeftButton);
    QWidget* card = find(*root_, "update-panel-card");
    ASSERT_NE(card, nullptr);
    // The card is 400 wide and ends 24 before the right edge, so it starts at 576, and its top is
    // at 64. The height is compared with itself, because it depends on the texts.
    EXPECT_EQ(card->geometry(), QRect(1000 - 24 - 400, 64, 400, card->height()));
    EXPECT_NE(find(*root_, "update-panel"), nullptr);
}

// The panel as the window holds it, opened from its button: Later closes it, so the next press is aimed at the
// panel opened again, never at a button that moved in one closing.
TEST_F(UpdateButtonTest, PanelButtonsActOnTheEngine) {
    // Makes the first apply fail in its Full Sync, which gives Later a failure to dismiss. The
    // hook is swapped further down for one that succeeds.
    mainHook(false);
    newerVersion();
    bar(true);
    showAt(*root_, 1000, 700);
    // Looks the button up anew on each press, since a reopened panel has new buttons and an old
    // pointer would dangle. Settling afterwards lets a closing panel go away before the next step.
    // The result is false when the button is missing, so the ASSERT names the press that failed.
    const auto press = [this](const char* key) {
        TvButton* button = find<TvButton>(*root_, key);
        if (button == nullptr) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
        return true;
    };
    ASSERT_TRUE(press("update-button"));
    ASSERT_TRUE(press("update-later"));
    EXPECT_EQ(find(*root_, "update-panel-barrier"), nullptr) << "Later closes the panel";
    // Nothing had been started, so this Later merely closes the panel. The version goes on
    // waiting, and the next press finds it again.
    EXPECT_EQ(updates().stage(), UpdateStage::idle);
    ASSERT_TRUE(press("update-button"));
    ASSERT_TRUE(press("update-apply"));
    EXPECT_EQ(updates().stage(), UpdateStage::syncFailed);
    ASSERT_TRUE(press("update-later"));
    EXPECT_EQ(updates().stage(), UpdateStage::idle) << "Later dismisses the failure";
    EXPECT_EQ(find(*root_, "update-panel-barrier"), nullptr);
    // Replaces the hook without another check: the engine still knows the waiting version, so this
    // apply gets through to the installer.
    updates().setFullSyncHook([]() -> QCoro::Task<bool> { co_return true; });
    ASSERT_TRUE(press("update-button"));
    ASSERT_TRUE(press("update-apply"));
    EXPECT_EQ(installer_.installed.size(), 1u);
    EXPECT_EQ(updates().stage(), UpdateStage::downloading);
    EXPECT_TRUE(find<UpdateProgressBar>(*root_, "")->isVisibleTo(root_.get()));
}

class UpdatePanelOverlayTest : public UpdateViewsTest {};

TEST_F(UpdatePanelOverlayTest, ATapOutsideClosesThePanelAndTheFailureStays) {
    installer_.outcome = test::FakeInstaller::Outcome::failed;
    newerVersion();
    test::runTask(updates().apply());
    QWidget window;
    auto* underneath = new QWidget(&window);
    showAt(window, 800, 600);
    EXPECT_FALSE(windowOverlayOver(*underneath));
    bool closed = false;
    // The lambda captures nothing and takes what it needs as parameters. It is a temporary that is
    // gone after this statement, while its coroutine stays suspended until the panel closes.
    // Captures would die with the lambda, whereas parameters live in the coroutine's frame. The
    // flag is a reference to a local that outlasts the task.
    auto watching = [](QWidget* context, AppUpdates& engine, bool& done) -> QCoro::Task<void> {
        co_await showUpdatePanel(context, engine);
        done = true;
    }(&window, updates(), closed);
    QWidget* barrier = find(window, "update-panel-barrier");
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->accessibleName(), QStringLiteral("Close"));
    EXPECT_TRUE(windowOverlayOver(*underneath)) << "a scan under the panel is silent";
    // A failed download offers no Later, so tapping outside is how this panel is closed.
    EXPECT_EQ(shownButtons(*find(window, "update-panel")), QStringList{"update-try-again"});
    // The card stands at the right edge of the 800 wide window, so x 20 hits the barrier beside
    // it.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(20, 500));
    test::settle();
    EXPECT_EQ(find(window, "update-panel-barrier"), nullptr);
    // Waits for the task behind the panel, so the flag is read after showUpdatePanel() has really
    // returned.
    test::runTask(std::move(watching));
    EXPECT_TRUE(closed);
    // The tap outside hides the failure but does not dismiss it, unlike Later in the failed sync
    // above. Opening the panel again would show it once more.
    EXPECT_EQ(updates().stage(), UpdateStage::failed);
}

TEST_F(UpdatePanelOverlayTest, BelowSixHundredItIsABottomSheetThatLaterCloses) {
    newerVersion();
    QWidget window;
    showAt(window, 420, 800);
    runDetached(showUpdatePanel(&window, updates()));
    QWidget* sheet = find(window, "update-panel-card");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 420);
    // QRect counts its bottom as the last row inside, so 799 means the sheet touches the lower
    // edge of the 800 high window.
    EXPECT_EQ(sheet->geometry().bottom(), 799);
    EXPECT_EQ(find<TvButton>(window, "update-later")->height(), 48);
    QTest::mouseClick(find<TvButton>(window, "update-later"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(find(window, "update-panel-barrier"), nullptr);
}

class UpdateCountdownBannerTest : public UpdateViewsTest {
protected:
    QWidget& banner(int width) {
        // A second call destroys the window before it and the banner in it, so pointers found
        // earlier must be looked up again.
        window_ = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the free height and pushes the banner to the lower edge, where the
        // layout test measures it.
        column->addStretch(1);
        banner_ = new UpdateCountdownBanner(updates());
        column->addWidget(banner_);
        showAt(*window_, width, 400);
        return *window_;
    }
    std::unique_ptr<QWidget> window_;
    UpdateCountdownBanner* banner_ = nullptr;
};

TEST_F(UpdateCountdownBannerTest, CountsDownAndGoesAtAHoldOrAWait) {
    // Built before there is an update, so the banner has to appear by itself when the engine
    // starts counting.
    banner(1000);
    EXPECT_FALSE(banner_->isVisible()) << "nothing without a countdown";
    // Due, with no hook and no hold: the state in which the engine starts its countdown of 60
    // seconds.
    newerVersion(AppUpdates::dueAfter);
    ASSERT_TRUE(banner_->isVisible());
    auto* title = find<TextView>(*window_, "update-countdown-title");
    EXPECT_EQ(title->text(), QStringLiteral("The app installs version 1.8.0 in 60 s"));
    EXPECT_TRUE(shownTexts(*window_).contains(QStringLiteral("No order or payment is open on this device.")));
    EXPECT_EQ(find<TvButton>(*window_, "update-countdown-wait")->text(), QStringLiteral("Wait 10 minutes"));
    EXPECT_EQ(find<TvButton>(*window_, "update-countdown-now")->text(), QStringLiteral("Install now"));
    scheduler_.advance(59s);
    EXPECT_EQ(title->text(), QStringLiteral("The app installs version 1.8.0 in 1 s"));
    look("ar", false);
    EXPECT_EQ(title->text(), QStringLiteral("يثبّت التطبيق الإصدار 1.8.0 خلال 1 ث"));
    look("en", false);

    const QObject order;
    updates().hold(&order);
    // Runs what the engine has posted to the scheduler, without moving the clock. The banner is
    // thus seen to go without waiting for the next second.
    scheduler_.runPosted();
    EXPECT_FALSE(banner_->isVisible()) << "gone at once when an order opens";
    updates().unhold(&order);
    scheduler_.runPosted();
    // After the hold the count starts again at 60 and does not go on from the 1 second that was
    // left, so whoever closed the order gets the full notice.
    EXPECT_EQ(title->text(), QStringLiteral("The app installs version 1.8.0 in 60 s"));
    QTest::mouseClick(find<TvButton>(*window_, "update-countdown-wait"), Qt::LeftButton);
    EXPECT_FALSE(banner_->isVisible());
    // The ten minutes the Wait button promises. The version is still due, so the countdown comes
    // back without a new check.
    scheduler_.advance(600s);
    EXPECT_TRUE(banner_->isVisible());
    QTest::mouseClick(find<TvButton>(*window_, "update-countdown-now"), Qt::LeftButton);
    EXPECT_FALSE(banner_->isVisible());
    EXPECT_EQ(installer_.installed.size(), 1u);
}

TEST_F(UpdateCountdownBannerTest, APatchRestarts) {
    patchUpdater_.works = true;
    patchUpdater_.statuses = {PatchStatus::restartRequired};
    // The key has to be the one the engine builds itself, or the stored wait is not found and no
    // countdown starts. The fake reports no current patch, and the key for that ends in 0.
    waitingFor(QStringLiteral("patch:after:0"), AppUpdates::dueAfter);
    banner(1000);
    check();
    EXPECT_EQ(find<TextView>(*window_, "update-countdown-title")->text(),
              QStringLiteral("The app restarts to apply the update in 60 s"));
    EXPECT_EQ(find<TvButton>(*window_, "update-countdown-now")->text(), QStringLiteral("Restart now"));
    look("ar", false);
    EXPECT_EQ(find<TextView>(*window_, "update-countdown-title")->text(),
              QStringLiteral("يُعاد تشغيل التطبيق لتطبيق التحديث خلال 60 ث"));
    EXPECT_EQ(find<TvButton>(*window_, "update-countdown-now")->text(), QStringLiteral("أعد التشغيل الآن"));
    EXPECT_EQ(find<TvButton>(*window_, "update-countdown-wait")->text(), QStringLiteral("انتظر 10 دقائق"));
}

TEST_F(UpdateCountdownBannerTest, LayoutFollowsTheWindowWidth) {
    newerVersion(AppUpdates::dueAfter);
    banner(1200);
    QWidget* card = find(*window_, "update-countdown");
    auto* wait = find<TvButton>(*window_, "update-countdown-wait");
    auto* now = find<TvButton>(*window_, "update-countdown-now");
    // In a wide window the card stops at 720 and does not fill the 1200.
    EXPECT_EQ(card->width(), 720);
    // The card's lower edge is mapped into the window, because its own geometry is relative to its
    // parent.
    EXPECT_EQ(card->mapTo(window_.get(), QPoint(0, card->height())).y(), window_->height() - 16) << "16 px above the edge";
    EXPECT_EQ(wait->y(), now->y());
    EXPECT_LT(wait->x(), now->x());
    EXPECT_EQ(now->height(), 44);

    banner(420);
    // The second banner() call destroyed the first window, so all three pointers are fetched again
    // before use.
    card = find(*window_, "update-countdown");
    wait = find<TvButton>(*window_, "update-countdown-wait");
    now = find<TvButton>(*window_, "update-countdown-now");
    // A margin of 16 on each side leaves 388 of the 420.
    EXPECT_EQ(card->width(), 420 - 32);
    EXPECT_EQ(now->height(), 48);
    // Stacked, the order turns round: side by side Wait comes first, here Install now is on top
    // and Wait starts 48 + 10 further down.
    EXPECT_EQ(wait->y(), now->y() + 48 + 10) << "now, then wait below it";
    EXPECT_EQ(now->width(), wait->width());
}

class UpdateHoldTest : public UpdateViewsTest {};

TEST_F(UpdateHoldTest, HoldsWhileHoldingInsideAScopeAndLetsGoWhenRemoved) {
    QWidget root;
    AppUpdatesScope::place(&root, &updates());
    auto* column = new QVBoxLayout(&root);
    auto* hold = new UpdateHold(new QWidget, true);
    column->addWidget(hold);
    showAt(root, 200, 200);
    EXPECT_TRUE(updates().held());
    hold->setHolding(false);
    EXPECT_FALSE(updates().held());
    hold->setHolding(true);
    EXPECT_TRUE(updates().held());
    // Removing the widget lets go of its hold. A hold left behind would keep the engine from
    // installing a due update by itself.
    delete hold;
    EXPECT_FALSE(updates().held());

    // Made without a parent and holding from the start, but with no scope above it there is no
    // engine to reach.
    auto outside = std::make_unique<UpdateHold>(new QWidget, true);
    showAt(*outside, 100, 100);
    EXPECT_FALSE(updates().held()) << "no scope, nothing to hold";
}

TEST_F(UpdateViewsTest, ScreenImages) {
    struct Shot {
        const char* name;
        std::function<void()> setUp;
    };
    test::Gate gate;
    // Five states, each taken in two languages and in light and dark, which makes 20 images.
    const Shot shots[] = {
        {"up-to-date", [] {}},
        {"version", [this] { newerVersion(); }},
        {"main-due",
         [this] {
             mainHook();
             newerVersion(AppUpdates::dueAfter);
         }},
        {"downloading",
         [this, &gate] {
             newerVersion();
             installer_.gate = &gate;
             installer_.progress = {0.35};
             runDetached(updates().apply());
             // Opened at once, unlike in the text test, so that the bar stands at 35 percent in
             // the image and not at 0.
             gate.open();
             test::settle();
         }},
        {"refused",
         [this] {
             installer_.outcome = test::FakeInstaller::Outcome::refused;
             newerVersion();
             test::runTask(updates().apply());
         }},
    };
    for (const Shot& shot : shots) {
        installer_ = test::FakeInstaller{};
        // Stays downloading: the fake installer does not end the app.
        reopen();
        shot.setUp();
        for (bool arabic : {false, true}) {
            for (bool dark : {false, true}) {
                look(arabic ? "ar" : "en", dark);
                QWidget window;
                window.setAutoFillBackground(true);
                AppUpdatesScope::place(&window, &updates());
                auto* row = new QHBoxLayout(&window);
                row->setContentsMargins(16, 16, 16, 16);
                row->addStretch(1);
                row->addWidget(new UpdateButton(40, 12), 0, Qt::AlignTop);
                // Above the 600 where the panel turns into a bottom sheet, so these images show it
                // as a card at the corner.
                showAt(window, 640, 520);
                // Detached, because the task ends when the panel closes and nobody closes this
                // one. The window goes out of scope with the panel still open.
                runDetached(showUpdatePanel(&window, updates()));
                QCoreApplication::processEvents();
                QWidget* card = find(window, "update-panel-card");
                ASSERT_NE(card, nullptr);
                EXPECT_LE(find(window, "update-title")->width(), card->width()) << shot.name;
                EXPECT_LE(card->geometry().bottom(), window.height()) << shot.name << ": the card fits the window";
                expectSaved(&window, QStringLiteral("update-panel"), QString::fromLatin1(shot.name));
            }
        }
    }
    look("en", false);
}

TEST_F(UpdateViewsTest, BannerAndSheetImages) {
    newerVersion(AppUpdates::dueAfter);
    // Moves the countdown from 60 to 43 seconds, so the images show one that is under way.
    scheduler_.advance(17s);
    for (bool arabic : {false, true}) {
        for (bool dark : {false, true}) {
            look(arabic ? "ar" : "en", dark);
            for (const auto& [width, variant] : {std::pair{1000, "wide"}, std::pair{400, "narrow"}}) {
                QWidget window;
                window.setAutoFillBackground(true);
                auto* column = new QVBoxLayout(&window);
                column->setContentsMargins(0, 0, 0, 0);
                column->addStretch(1);
                column->addWidget(new UpdateCountdownBanner(updates()));
                showAt(window, width, 320);
                // Built in its first form, the banner holds the window at that form's width until it has rearranged.
                ASSERT_TRUE(test::resizeForImage(window, QSize(width, 320)));
                QWidget* card = find(window, "update-countdown");
                EXPECT_TRUE(card->isVisible());
                EXPECT_LE(find(window, "update-countdown-now")->geometry().right(), card->width()) << variant;
                expectSaved(&window, QStringLiteral("update-countdown"), QString::fromLatin1(variant));
            }
            QWidget phone;
            phone.setAutoFillBackground(true);
            // Narrower than 600, so the panel comes up as a sheet and takes the full 400.
            showAt(phone, 400, 720);
            runDetached(showUpdatePanel(&phone, updates()));
            QCoreApplication::processEvents();
            EXPECT_EQ(find(phone, "update-panel-card")->width(), 400);
            expectSaved(&phone, QStringLiteral("update-panel"), QStringLiteral("sheet"));
        }
    }
}

}  // namespace
}  // namespace tovera
