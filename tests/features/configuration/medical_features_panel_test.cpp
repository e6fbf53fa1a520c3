/*
 * Tests the panel with the two medical switches, alternatives and warnings, against a fake
 * service. The panel gets two callbacks, one that reads both switches and one that changes one of
 * them, and both go through the fixture's client. The tests set the state of the service, show the
 * panel, click a box and then check the box, its lock line, its spinner and the notice. Held and
 * refused answers make the steps in between visible, so they are arranged in the order in which
 * the requests arrive.
 */
#include <QCheckBox>
#include <QGraphicsOpacityEffect>

#include "features/auth/owner_flow_fixture.h"
#include "features/configuration/medical_features_panel.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

const QString kSaved = QStringLiteral("Saved. Main and its Secondary terminals follow it within a few minutes once online.");
const QString kFailed = QStringLiteral("The setting could not be read or saved.");

class MedicalFeaturesPanelTest : public OwnerFlowFixture {
protected:
    std::unique_ptr<MedicalFeaturesPanel> makePanel() {
        // The callbacks copy the pointer and the login, so they do not refer to this function's
        // locals after it returns. The client itself belongs to the fixture and has to outlive the
        // panel.
        HumanCloudClient* client = &client_;
        const HumanAuthController::Login login = controller_->response();
        return std::make_unique<MedicalFeaturesPanel>(
            [client, login] { return client->medicalFeatures(*login); },
            [client, login](MedicalFeature feature, bool enabled) {
                // The switch that was not touched is passed as nullopt, which keeps it out of the
                // request. Turning alternatives on therefore sends just alternativesEnabled, and a
                // stale value of the other switch cannot overwrite the service's.
                const bool alternatives = feature == MedicalFeature::alternatives;
                return client->setMedicalFeatures(*login, alternatives ? std::optional(enabled) : std::nullopt,
                                                  alternatives ? std::nullopt : std::optional(enabled));
            });
    }
    static void showRead(MedicalFeaturesPanel& panel) {
        showAt(panel, 420, 400);
        ASSERT_TRUE(waitUntil([&] { return panel.features() && !panel.busy(); }));
    }
    static QCheckBox* box(QWidget& panel, const char* feature) {
        return panel.findChild<QCheckBox*>(QStringLiteral("medical-%1-switch").arg(QLatin1String(feature)));
    }
    static bool lockShown(QWidget& panel, const char* feature) {
        // A lock line that does not exist and one that is hidden both count as not shown.
        auto* line = panel.findChild<TextView*>(QStringLiteral("medical-%1-locked").arg(QLatin1String(feature)));
        return line != nullptr && line->isVisibleTo(&panel);
    }
    static bool shows(QWidget& panel, const QString& text) {
        // The search is limited to notice banners, so the same words elsewhere in the panel, such
        // as in a lock line, do not satisfy it.
        for (NoticeBanner* banner : panel.findChildren<NoticeBanner*>()) {
            for (TextView* view : banner->findChildren<TextView*>()) {
                if (view->text() == text && view->isVisibleTo(&panel)) return true;
            }
        }
        return false;
    }
    // Whether the spinner in the switch's row shows.
    static bool spins(QWidget& panel, const char* feature) {
        QWidget* row = box(panel, feature)->parentWidget();
        // The spinner must be a direct child of the widget that holds the switch. A deeper search
        // could pick up a spinner from somewhere else in the layout.
        for (TvSpinner* spinner : row->findChildren<TvSpinner*>(Qt::FindDirectChildrenOnly)) {
            if (spinner->isVisibleTo(&panel)) return true;
        }
        return false;
    }
};

TEST_F(MedicalFeaturesPanelTest, ALockedSwitchIsDisabledDimmedAndMarkedFromTheFirstRead) {
    // The second argument is the value and the third the lock, so warnings starts off and locked.
    // Alternatives keeps the service's default, which is on and unlocked.
    service_.setMedicalFeature("warnings", false, true);
    std::unique_ptr<MedicalFeaturesPanel> panel = makePanel();
    // Before the first read the box is unchecked and disabled although the service has it on, so
    // the early state must not be taken for a setting.
    EXPECT_FALSE(box(*panel, "alternatives")->isChecked());
    EXPECT_FALSE(box(*panel, "alternatives")->isEnabled());
    showRead(*panel);
    EXPECT_TRUE(box(*panel, "alternatives")->isChecked());
    EXPECT_TRUE(box(*panel, "alternatives")->isEnabled());
    EXPECT_FALSE(lockShown(*panel, "alternatives"));
    // An unlocked switch carries no effect at all, while the locked one is drawn at half opacity.
    EXPECT_EQ(box(*panel, "alternatives")->graphicsEffect(), nullptr);
    QCheckBox* warnings = box(*panel, "warnings");
    EXPECT_FALSE(warnings->isChecked());
    EXPECT_FALSE(warnings->isEnabled());
    EXPECT_TRUE(lockShown(*panel, "warnings"));
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(warnings->graphicsEffect())->opacity(), 0.5);
}

TEST_F(MedicalFeaturesPanelTest, AChangeSendsOnlyItsSwitchAndOnlyItsRowSpinsWhileItRuns) {
    service_.setMedicalFeature("alternatives", false, false);
    std::unique_ptr<MedicalFeaturesPanel> panel = makePanel();
    showRead(*panel);
    service_.deliverNext(service_.medicalFeaturesPath(), FakeAnswer::Delivery::held);
    box(*panel, "alternatives")->click();
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    EXPECT_TRUE(spins(*panel, "alternatives"));
    EXPECT_FALSE(spins(*panel, "warnings"));
    EXPECT_FALSE(box(*panel, "alternatives")->isEnabled());
    // Both boxes wait while a change runs, though the spinner shows in one row.
    EXPECT_FALSE(box(*panel, "warnings")->isEnabled());
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    EXPECT_EQ(bodiesTo(service_.medicalFeaturesPath(), "PATCH"), std::vector<std::string>{R"({"alternativesEnabled":true})"});
    EXPECT_TRUE(box(*panel, "alternatives")->isChecked());
    EXPECT_TRUE(shows(*panel, kSaved));

    // A failed change replaces the saved notice and keeps the value shown.
    service_.refuseNext(service_.medicalFeaturesPath(), FakeAnswer::problem(409, "OTHER", "Something else"));
    box(*panel, "warnings")->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
    EXPECT_FALSE(shows(*panel, kSaved));
    EXPECT_TRUE(shows(*panel, kFailed));
    // Warnings was on and the click asked for off. The box goes back to on because the service did
    // not accept the change.
    EXPECT_TRUE(box(*panel, "warnings")->isChecked());
    // The count is still 1: the first change was stored and the refused one was not.
    EXPECT_EQ(service_.medicalFeatureChanges(), 1);
}

TEST_F(MedicalFeaturesPanelTest, ALockRefusalShowsTheLockTextAndReadsTheSwitchAgainWithItsLock) {
    struct Row {
        const char* name;
        bool arabic;
        bool rereadFails;
        QString text;
    };
    const std::vector<Row> rows = {
        {"English with the service's detail", false, false, QStringLiteral("Locked for this pharmacy by the operator")},
        {"Arabic", true, false, QStringLiteral("حدّد توفيرا هذا الإعداد لصيدليتك. تواصل مع الدعم لتغييره.")},
        {"the read after it fails", false, true, QStringLiteral("Locked for this pharmacy by the operator")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service_.setMedicalFeature("alternatives", true, false);
        // The language is applied before the panel is built, so the panel is made in the language
        // of its row.
        ToveraLook::instance().apply(QLocale(row.arabic ? QStringLiteral("ar") : QStringLiteral("en")), false);
        std::unique_ptr<MedicalFeaturesPanel> panel = makePanel();
        showRead(*panel);
        // The operator locks it meanwhile.
        service_.setMedicalFeature("alternatives", true, true);
        // The change is held so that a second answer can be lined up behind it. The 503 is set
        // once the change has arrived; set before the click, it would have met the change itself
        // instead of the read.
        if (row.rereadFails) service_.deliverNext(service_.medicalFeaturesPath(), FakeAnswer::Delivery::held);
        box(*panel, "alternatives")->click();
        if (row.rereadFails) {
            // The refusal is on its way; the read after it fails.
            ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
            service_.refuseNext(service_.medicalFeaturesPath(), FakeAnswer::problem(503, "DOWN", "Down"));
            cloud_.releaseHeld();
        }
        ASSERT_TRUE(waitUntil([&] { return !panel->busy(); }));
        EXPECT_TRUE(shows(*panel, row.text));
        // A read that succeeds brings the lock, so the line shows and the box is disabled. When it
        // fails the panel keeps what it knew, an unlocked switch, and just the notice tells of the
        // refusal.
        EXPECT_EQ(lockShown(*panel, "alternatives"), !row.rereadFails);
        EXPECT_EQ(box(*panel, "alternatives")->isEnabled(), row.rereadFails);
        EXPECT_TRUE(box(*panel, "alternatives")->isChecked());
    }
    // The look is one shared instance that outlives the test, so English is restored for the tests
    // that run after it.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(MedicalFeaturesPanelTest, TheLockTextFallsBackWhenTheServiceGaveNoDetail) {
    // The problem holds a code and nothing else, so there is no detail to show and the fixed text
    // has to take over.
    const ProblemDetails bare = ProblemDetails::fromJson(409, Json{{"code", "FEATURE_LOCKED_BY_ADMIN"}});
    EXPECT_EQ(MedicalFeaturesPanel::lockedByTovera(bare).en,
              QStringLiteral("Tovera set this for your pharmacy. Contact support to change it."));
}

}  // namespace
}  // namespace tovera::test
