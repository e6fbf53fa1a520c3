/*
 * Runs the loyalty settings controller and its two panels against a fake cloud, then checks both
 * what the user would see and which PATCH bodies were sent. Controller tests run load and save
 * tasks to their end and compare the problem, settings and history left behind. Panel tests share
 * that fixture, so the widgets and the assertions look at one controller. A load has to come
 * before a save, because the save carries the row version the load read.
 */
#include <gtest/gtest.h>

#include "features/loyalty/every_look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/auth/human_session_fixture.h"
#include "features/loyalty/loyalty_panels.h"
#include "features/loyalty/loyalty_settings_controller.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_people.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

constexpr char kSettings[] = "/api/v1/pos/loyalty-settings";

class LoyaltySettingsTest : public HumanSessionFixture {
protected:
    // English is set first because the tests compare whole sentences. Signing in comes before
    // rebuild(), which dereferences the session's response to build the controller.
    void SetUp() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        signInOwner();
        rebuild();
    }
    void rebuild() {
        loyalty_ = std::make_unique<LoyaltySettingsController>(CloudLoyaltySettings(client_, *controller_->response()));
    }
    FakeHumanPeople& service() { return service_.people(); }
    // Bodies of the settings PATCH requests, in the order recorded. Reads of the same path use
    // another method and are left out, so the count of this list is the count of saves that
    // reached the cloud.
    std::vector<Json> patches() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "PATCH" && request.path() == kSettings) bodies.push_back(Json::parse(request.body));
        }
        return bodies;
    }

    std::unique_ptr<LoyaltySettingsController> loyalty_;
};

TEST_F(LoyaltySettingsTest, ASaveCarriesTheRowVersionReadAndAStaleOneGivesTheChangedFirstWords) {
    // With nothing loaded there is no row version to send, so the save answers false and no
    // request goes out.
    EXPECT_FALSE(runTask(loyalty_->saveProgram("20", true, 10, 12, "1"))) << "nothing read yet";
    EXPECT_TRUE(patches().empty());
    runTask(loyalty_->load());
    // Moves the amount and the row version at the service only. The controller still holds the
    // version it loaded, so its next save has to be refused.
    service().changeLoyaltyElsewhere({{"earn_amount", "25.0000"}});
    EXPECT_FALSE(runTask(loyalty_->saveProgram("30", true, 10, 12, "1")));
    EXPECT_EQ(loyalty_->problem(), LoyaltyProblem::changedFirst);
    EXPECT_EQ(loyalty_->problemPanel(), LoyaltyPanel::program);
    EXPECT_EQ(loyalty_->settings()->earnAmount(), "20.0000") << "the settings read before stay";
    EXPECT_EQ(loyaltyProblemWords(*loyalty_->problem()),
              "Someone else changed these settings first. Open them again to see the newer values, then change them again.");

    // Loading again is the way out of a refused save: it clears the problem and brings the newer
    // 25.0000 with its row version.
    runTask(loyalty_->load());
    EXPECT_EQ(loyalty_->problem(), std::nullopt);
    EXPECT_EQ(loyalty_->settings()->earnAmount(), "25.0000");
    EXPECT_TRUE(runTask(loyalty_->saveProgram("30", false, 0, 60, "0.5")));
    EXPECT_EQ(loyalty_->savedPanel(), LoyaltyPanel::program);
    EXPECT_EQ(service().loyaltySettings().at("earn_amount"), "30");
    const std::vector<Json> sent = patches();
    // One refused save and one accepted save. The attempt made before the first load is not among
    // them.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().at("expected_row_version"), 2);
    // A program save leaves the medicines members out altogether, so it cannot turn a switch that
    // its own panel does not show.
    EXPECT_FALSE(sent.back().contains("medicines_allowed"));
    EXPECT_FALSE(sent.back().contains("accept_medicines_warning"));
    // The second save is a new request and not a repeat of the refused one, so it needs an id of
    // its own.
    EXPECT_NE(sent.front().at("request_id"), sent.back().at("request_id"));
}

TEST_F(LoyaltySettingsTest, TheMedicinesSwitchSendsItsWarningOnlyWhenTurningOnAndReadsTheHistoryAgain) {
    // A change of another field is put in the history first, so that the filter on the medicines
    // field has something to drop.
    service().addLoyaltyChange({{"field", "EARN_AMOUNT"}, {"old_value", "10"}, {"new_value", "20"},
                                {"user_name", "Amal"}, {"changed_at", "2026-01-02T09:00:00Z"}});
    runTask(loyalty_->load());
    EXPECT_TRUE(loyalty_->changes().empty()) << "other fields' changes are left out";
    EXPECT_TRUE(runTask(loyalty_->setMedicines(true)));
    // No load is called here: after a successful switch the controller reads the history again by
    // itself.
    ASSERT_EQ(loyalty_->changes().size(), 1u);
    EXPECT_EQ(loyalty_->changes().front().newValue(), "true");
    EXPECT_TRUE(runTask(loyalty_->setMedicines(false)));
    const std::vector<Json> sent = patches();
    ASSERT_EQ(sent.size(), 2u);
    // Turning on sends the accepted warning; turning off leaves the member out and does not send
    // it as false.
    EXPECT_EQ(sent.at(0).at("accept_medicines_warning"), true);
    EXPECT_FALSE(sent.at(1).contains("accept_medicines_warning"));
    EXPECT_EQ(loyalty_->changes().size(), 2u);
}

TEST_F(LoyaltySettingsTest, EachFailureBecomesItsProblem) {
    // Wraps a service problem as the exception pointer that problemOf takes. A null code leaves
    // the member out of the body, which is how an answer without a code arrives.
    const auto failure = [](int status, const char* code) {
        Json body{{"detail", "x"}};
        if (code != nullptr) body["code"] = code;
        return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, body)));
    };
    struct Case {
        std::exception_ptr failure;
        LoyaltyProblem problem;
    };
    // The first two rows share one code and differ in status: 409 wins over the code, while with
    // 400 the code decides. The last two rows have no problem of their own and come back as the
    // fallback given in the second argument.
    const std::vector<Case> cases = {
        {failure(409, "MEDICINES_WARNING_REQUIRED"), LoyaltyProblem::changedFirst},
        {failure(400, "MEDICINES_WARNING_REQUIRED"), LoyaltyProblem::warningRequired},
        {failure(403, nullptr), LoyaltyProblem::ownerOnly},
        {failure(0, nullptr), LoyaltyProblem::offline},
        {failure(500, nullptr), LoyaltyProblem::notSaved},
        {std::make_exception_ptr(FormatException("Loyalty enabled expected")), LoyaltyProblem::notSaved},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(LoyaltySettingsController::problemOf(each.failure, LoyaltyProblem::notSaved), each.problem);
    }
}

TEST_F(LoyaltySettingsTest, ASettingChangeWhoseAnswerIsLostIsNotSentAgain) {
    runTask(loyalty_->load());
    // The fake takes the request and then closes the connection without an answer. The change is
    // therefore made at the service while the controller can only report itself offline.
    service_.deliverNext(kSettings, FakeAnswer::Delivery::closeAfterRequest);
    EXPECT_FALSE(runTask(loyalty_->saveProgram("40", true, 10, 12, "1")));
    EXPECT_EQ(loyalty_->problem(), LoyaltyProblem::offline);
    // A lost answer does not tell whether the change was made, so nothing is repeated on its own:
    // one PATCH and one save.
    EXPECT_EQ(patches().size(), 1u);
    EXPECT_EQ(service().loyaltySaves(), 1);
    // Reading again brings what the service holds.
    runTask(loyalty_->load());
    EXPECT_EQ(loyalty_->settings()->earnAmount(), "40");
}

TEST(LoyaltyProgramCheckTest, EachFieldHasItsRule) {
    // The messages follow the language in force and are compared as English text.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    const QString earn = QStringLiteral("The amount for one point must be above 0, with at most 4 decimals.");
    const QString fewest = QStringLiteral("The fewest points to spend must be a whole number from 0 to 1,000,000.");
    const QString months = QStringLiteral("Points expire after 1 to 60 months with no purchase.");
    struct Case {
        const char* earn;
        const char* minPoints;
        const char* months;
        std::optional<QString> message;
    };
    // Each limit is tried on both sides where it matters: 0.0001 is the smallest amount with 4
    // decimals and passes, 10.12345 has five and fails; 1000000 points pass and 1000001 fail; 60
    // months pass, 0 and 61 fail. A grouping comma, as in 1,000, is refused. No message means the
    // fields are valid.
    const std::vector<Case> cases = {
        {"10.12345", "0", "1", earn}, {"0", "0", "1", earn},        {"-5", "0", "1", earn},
        {"1,000", "0", "1", earn},    {"0.0001", "0", "1", std::nullopt},
        {"20", "1000000", "60", std::nullopt}, {"20", "1000001", "12", fewest}, {"20", "12345678", "12", fewest},
        {"20", "1.5", "12", fewest},  {"20", "10", "0", months},    {"20", "10", "61", months},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.earn) + " " + each.minPoints + " " + each.months);
        EXPECT_EQ(LoyaltyProgramPanel::check(QLatin1String(each.earn), QStringLiteral("1"), QLatin1String(each.minPoints),
                                             QLatin1String(each.months)),
                  each.message);
    }
}

class LoyaltyPanelsTest : public LoyaltySettingsTest {
protected:
    template <typename W = QWidget>
    W* keyed(QWidget& in, const QString& key) const {
        // Several widgets may carry one name while a replaced one waits for deletion, so the first
        // visible one is taken. Null means that none is visible, and tests use that to check
        // absence too. The window has to be shown before this can find anything.
        for (W* found : in.findChildren<W*>(key)) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    // The warning is a window of its own and no child of the test's window, so it is looked for
    // among the top-level widgets. It may open later than the click, hence the wait; null means it
    // never appeared in time.
    static TvConfirmDialog* warning() {
        TvConfirmDialog* found = nullptr;
        waitUntil([&found] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == u"loyalty-medicines-warning" && top->isVisible()) found = qobject_cast<TvConfirmDialog*>(top);
            }
            return found != nullptr;
        });
        return found;
    }
};

TEST_F(LoyaltyPanelsTest, AfterA409TheTypingStaysUntilOpenAgainBringsTheNewerValues) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* program = new LoyaltyProgramPanel(*loyalty_);
    layout->addWidget(program);
    showAt(window, 1000, 900);
    // The panel is shown before any load on purpose: without a row version there is nothing that
    // could be edited or saved.
    EXPECT_FALSE(keyed<QLineEdit>(window, QStringLiteral("loyalty-earn-amount"))->isEnabled()) << "before the first load";
    EXPECT_FALSE(keyed(window, QStringLiteral("loyalty-save"))->isEnabled());
    runTask(loyalty_->load());
    auto* earn = keyed<QLineEdit>(window, QStringLiteral("loyalty-earn-amount"));
    EXPECT_EQ(earn->text(), "20.00");
    // One point worth 1.00 for 20.00 paid is 1 / 20, or 5%.
    EXPECT_EQ(keyed<TextView>(window, QStringLiteral("loyalty-percent-back"))->text(),
              "About 5% back: EGP 20.00 paid earns 1 point, worth EGP 1.00.");

    service().changeLoyaltyElsewhere({{"earn_amount", "25.0000"}});
    // Selecting the text first makes the typed 30 replace 20.00 and not join it.
    earn->selectAll();
    QTest::keyClicks(earn, QStringLiteral("30"));
    auto* save = keyed<QAbstractButton>(window, QStringLiteral("loyalty-save"));
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    // Both conditions are needed: the controller is also idle before the save has begun, and only
    // the problem shows that the answer came.
    ASSERT_TRUE(waitUntil([this] { return !loyalty_->busy() && loyalty_->problem(); }));
    settle();
    // The service now holds 25, yet the field keeps what the user typed until the settings are
    // opened again.
    EXPECT_EQ(earn->text(), "30");
    ASSERT_NE(keyed(window, QStringLiteral("loyalty-problem-program")), nullptr);
    // The refusal stands beside Save, which stays under the pointer.
    EXPECT_TRUE(placesKeptUnderPress(window));
    saveEveryLook(window, QStringLiteral("loyalty-program-refused"), 1000, 900);
    settle();
    auto* again = keyed<QAbstractButton>(window, QStringLiteral("loyalty-open-again-program"));
    ASSERT_NE(again, nullptr);
    again->click();
    ASSERT_TRUE(waitUntil([this] { return !loyalty_->busy(); }));
    // The field found at the start is read again after the looks and the reload, so the panel has
    // to update this widget and not make a new one.
    EXPECT_EQ(earn->text(), "25.00");
    EXPECT_EQ(keyed(window, QStringLiteral("loyalty-problem-program")), nullptr);

    earn->selectAll();
    QTest::keyClicks(earn, QStringLiteral("10.12345"));
    keyed<QAbstractButton>(window, QStringLiteral("loyalty-save"))->click();
    settle();
    EXPECT_NE(keyed(window, QStringLiteral("loyalty-invalid")), nullptr);
    // The one PATCH is the earlier refused save; five decimals stop at the panel's own check.
    EXPECT_EQ(patches().size(), 1u) << "a failed check sends nothing";
}

TEST_F(LoyaltyPanelsTest, TheMedicinesSwitchWarnsFirstAndIsTheOwnersAlone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The last argument tells whether the user is the owner; the staff panel further down passes
    // false.
    layout->addWidget(new MedicinesDiscountPanel(*loyalty_, true));
    showAt(window, 600, 900);
    runTask(loyalty_->load());
    settle();
    EXPECT_NE(keyed(window, QStringLiteral("loyalty-medicines-never")), nullptr);
    keyed<QCheckBox>(window, QStringLiteral("loyalty-medicines"))->click();
    TvConfirmDialog* asked = warning();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("loyalty-medicines-cancel"))->click();
    settle();
    // The click on the box only opens the question. Cancelling sends nothing and puts the tick
    // back to what the service holds.
    EXPECT_TRUE(patches().empty());
    EXPECT_FALSE(keyed<QCheckBox>(window, QStringLiteral("loyalty-medicines"))->isChecked());

    keyed<QCheckBox>(window, QStringLiteral("loyalty-medicines"))->click();
    asked = warning();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QAbstractButton*>(QStringLiteral("loyalty-medicines-accept"))->click();
    // The PATCH count shows that the request arrived; the idle controller shows that the answer
    // and the history read after it are in.
    ASSERT_TRUE(waitUntil([this] { return patches().size() == 1 && !loyalty_->busy(); }));
    settle();
    EXPECT_TRUE(keyed<QCheckBox>(window, QStringLiteral("loyalty-medicines"))->isChecked());
    EXPECT_NE(keyed(window, QStringLiteral("loyalty-saved-medicines")), nullptr);
    auto* line = keyed<TextView>(window, QStringLiteral("loyalty-medicines-change-0"));
    ASSERT_NE(line, nullptr);
    // Only the start of the line is compared, up to the separator.
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Turned on by Amal · "))) << line->text().toStdString();

    QWidget staff;
    auto* staffLayout = new QVBoxLayout(&staff);
    // Built on the same controller, where the switch is already on, so the box is disabled for
    // want of the owner and not for want of settings.
    staffLayout->addWidget(new MedicinesDiscountPanel(*loyalty_, false));
    showAt(staff, 600, 900);
    settle();
    EXPECT_FALSE(keyed<QCheckBox>(staff, QStringLiteral("loyalty-medicines"))->isEnabled());
    EXPECT_NE(keyed(staff, QStringLiteral("loyalty-medicines-owner-only")), nullptr);
}

TEST_F(LoyaltyPanelsTest, ThePanelsLookRightInEveryLanguageThemeAndWidth) {
    runTask(loyalty_->load());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new LoyaltyProgramPanel(*loyalty_));
    // Shown as for staff, so the images include the owner-only words.
    layout->addWidget(new MedicinesDiscountPanel(*loyalty_, false));
    layout->addStretch(1);
    showAt(window, 1000, 1200);
    saveEveryLook(window, QStringLiteral("loyalty-panels"), 1000, 1200);
}

}  // namespace
}  // namespace tovera::test
