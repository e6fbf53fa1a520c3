/*
 * Checks how Main words its medical data download, which clock the time is read on, and what the
 * page's line and button show before, during and after a download. The wording is tested directly
 * on medicalDataLine; the other tests sign a controller in against a fake service with seven parts
 * and read the controls from a page made on demand. That page is kept and refreshed on each read.
 * saveLooks() destroys it and changes the look of the whole application, so a control fetched
 * before that call must not be used after it.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

#include "features/main/kept_pharmacy_time.h"
#include "features/main/main_session_fixture.h"
#include "features/main/main_session_page.h"
#include "features/main/main_session_words.h"
#include "features/main/main_sign_in_form.h"
#include "frames/pharmacy_time.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_medical_service.h"
#include "support/pharmacy_clock_sample.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

// The download time reads on the pharmacy's clock: 22:41 UTC is 01:41 of the next day three hours ahead.
TEST(MedicalDataLine, WordsTheDownloadOnThePharmacysClockAndTheMedicines) {
    const std::optional<MainPharmacyClock> clock = threeHoursAheadClock();
    // Zero medicines leave the medicine part out of the line. The lambda below puts other counts
    // beside the same download time.
    const MedicalStatus late{"2025-03-05T22:41:30.000000Z", 0};
    const auto line = [&](std::int64_t products, bool arabic) {
        return medicalDataLine(MedicalStatus{late.downloadedAt, products}, clock, arabic);
    };
    const QString at = QStringLiteral("6 Mar 2025 01:41");
    const QString atAr = QStringLiteral("6 مارس 2025 01:41");
    EXPECT_EQ(medicalDataLine(std::nullopt, clock, false), QStringLiteral("Not downloaded yet"));
    EXPECT_EQ(medicalDataLine(std::nullopt, clock, true), QStringLiteral("لم يتم التنزيل بعد"));
    // The counts are picked for their wording. Arabic words 1 and 2 without a digit, gives 10 the
    // plural noun and goes back to the singular noun for 1,200; English needs only 1 and the rest.
    // 12345 and 1200 also show the thousands separator.
    const std::vector<std::tuple<std::int64_t, bool, QString>> cases{
        {0, false, QStringLiteral("Downloaded ") + at},
        {1, false, QStringLiteral("Downloaded ") + at + QStringLiteral(" · 1 medicine")},
        {12345, false, QStringLiteral("Downloaded ") + at + QStringLiteral(" · 12,345 medicines")},
        {0, true, QStringLiteral("تم التنزيل ") + atAr},
        {1, true, QStringLiteral("تم التنزيل ") + atAr + QStringLiteral(" · دواء واحد")},
        {2, true, QStringLiteral("تم التنزيل ") + atAr + QStringLiteral(" · دواءان")},
        {10, true, QStringLiteral("تم التنزيل ") + atAr + QStringLiteral(" · 10 أدوية")},
        {1200, true, QStringLiteral("تم التنزيل ") + atAr + QStringLiteral(" · 1,200 دواء")},
    };
    for (const auto& [products, arabic, expected] : cases) EXPECT_EQ(line(products, arabic), expected) << products;
    // Until a pharmacy's clock is known, the computer's, saying so.
    EXPECT_EQ(medicalDataLine(late, std::nullopt, false),
              QStringLiteral("Downloaded ") + formatLocalDayTime(ProtocolInstant::parse(late.downloadedAt), false) +
                  QStringLiteral(" (this computer's time)"));
    EXPECT_EQ(medicalDataLine(MedicalStatus{late.downloadedAt, 2}, std::nullopt, true),
              QStringLiteral("تم التنزيل ") + formatLocalDayTime(ProtocolInstant::parse(late.downloadedAt), true) +
                  QStringLiteral(" (بتوقيت هذا الجهاز) · دواءان"));
}

// A signed-in Main against the fake cloud that offers the seven medical parts.
class MainMedicalTest : public MainSessionTest {
protected:
    void SetUp() override {
        MainSessionTest::SetUp();
        medical_ = std::make_unique<FakeMedicalService>(cloud_, FakeMainLogin::kToken);
        // All parts are offered at version "v1", the version the manifest released later in the
        // download test repeats.
        for (MedicalPartBody& body : sevenMedicalParts(newId(), newId())) medical_->offer(std::move(body), "v1");
    }
    void TearDown() override {
        // The page and its form hold references to the controller, which the base TearDown
        // destroys, so they go first.
        dropPage();
        // Before the branch service it hands other routes to.
        medical_.reset();
        MainSessionTest::TearDown();
    }

    void dropPage() {
        page_.reset();
        // The page took the form as its child and deleted it.
        (void)form_.release();
        // Widgets that asked to be deleted later are deleted now, while the controller still
        // exists, and not at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes the page on first use and refreshes it on every call, so a test sees the controller's
    // present state. The form is made first because the page takes a reference to it. A refresh
    // may replace the controls, so they are looked up again each time and not stored.
    MainSessionPage& page() {
        if (!page_) {
            form_ = std::make_unique<MainSignInForm>(*controller_);
            page_ = std::make_unique<MainSessionPage>(MainSessionPage::Inputs{
                .controller = *controller_,
                .form = *form_,
                .formRequested = [] { return false; },
                .requestForm = [] {},
                .leave = [] {},
                .openPrinter = {}});
            page_->resize(1100, 1500);
            page_->show();
        }
        page_->refresh();
        QCoreApplication::processEvents();
        return *page_;
    }

    // The page's control of the key once the rebuilt page has laid it out.
    template <typename Control>
    Control* shown(const QString& key) {
        MainSessionPage& current = page();
        Control* control = nullptr;
        // The wait runs the event loop until the control exists. When it times out, the test is
        // marked failed and null is returned; a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return (control = current.findChild<Control*>(key)) != nullptr; })) << key.toStdString();
        return control;
    }
    QString medicalLine() {
        auto* line = shown<TextView>(QStringLiteral("main-medical-data"));
        return line ? line->text() : QString();
    }
    TvButton* downloadButton() { return shown<TvButton>(QStringLiteral("main-medical-download")); }
    QString lineWithTimeKeptFor(const std::string& pharmacyId);

    // Images of the controller's state in both languages and themes, each on a
    // page made in its look, as the screen makes it.
    void saveLooks(const QString& state) {
        // The page under test is made again in the look it is next used in.
        dropPage();
        for (const char* locale : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                // Made with a plain new because the page below takes the form as its child and
                // deletes it when the round ends.
                MainSignInForm* form = new MainSignInForm(*controller_);
                MainSessionPage shot(MainSessionPage::Inputs{.controller = *controller_,
                                                             .form = *form,
                                                             .formRequested = [] { return false; },
                                                             .requestForm = [] {},
                                                             .leave = [] {},
                                                             .openPrinter = {}});
                shot.show();
                // Two languages, two themes and these two sizes make eight rounds for a state. The
                // narrow page is also much taller, 3000 against 1500, since its contents have less
                // width to spread over.
                for (const auto& [width, variant] : {std::pair{QSize(1100, 1500), QStringLiteral("wide")}, std::pair{QSize(420, 3000), QStringLiteral("narrow")}}) {
                    shot.resize(width);
                    shot.refresh();
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(saveScreenImage(&shot, QStringLiteral("main-medical-") + state, variant));
                    expectTextsWhole(shot);
                }
            }
        }
        // Back to English and the light theme, in which the tests' expected texts such as
        // "Download now" are written.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<FakeMedicalService> medical_;
    bool heldOnce_ = false;
    std::unique_ptr<MainSignInForm> form_;
    std::unique_ptr<MainSessionPage> page_;
};

// A session before its pharmacy is installed, with the pharmacy time an earlier session kept for `pharmacyId`:
// the medical line once the first pass has downloaded.
QString MainMedicalTest::lineWithTimeKeptFor(const std::string& pharmacyId) {
    // Stored before the sign-in, so the session finds it as a record left by an earlier one.
    secure_.setEntry(keys_.pharmacyTime, KeptPharmacyTime(pharmacyId, threeHoursAheadClock()).encode());
    signIn(*controller_);
    EXPECT_NE(controller_->runtime(), nullptr);
    // With the pharmacy installed the snapshot would have a clock of its own, and the line would
    // no longer show whether the kept time was used.
    EXPECT_FALSE(controller_->snapshot() && controller_->snapshot()->pharmacyClock) << "the pharmacy is not installed";
    // The pass starts the download, but its status may arrive after refresh() has returned, so it
    // is waited for.
    runTask(controller_->refresh());
    EXPECT_TRUE(waitUntil([this] { return controller_->medicalStatus().has_value(); }));
    // Without a status the result is an empty string, so a caller's comparison fails instead of
    // reading a line that was never updated.
    return controller_->medicalStatus() ? medicalLine() : QString();
}

TEST_F(MainMedicalTest, BeforeItsPharmacyIsInstalledANewSessionReadsTheDownloadOnTheClockAnEarlierOneKept) {
    const QString line = lineWithTimeKeptFor(scope_.pharmacyId());
    ASSERT_TRUE(controller_->medicalStatus());
    const MainPharmacyClock clock = threeHoursAheadClock();
    const QDateTime there = pharmacyDateTime(clock, ProtocolInstant::parse(controller_->medicalStatus()->downloadedAt));
    // Today is taken on the pharmacy's clock as well, since its date can differ from the
    // computer's: at 22:30 UTC it is already 01:30 of the next day there.
    const QDate today = pharmacyDateTime(clock, SystemMainClock().now()).date();
    EXPECT_EQ(line.toStdString(),
              (QStringLiteral("Downloaded ") + formatDayTime(there, today, false) + QStringLiteral(" · 2 medicines")).toStdString());
}

TEST_F(MainMedicalTest, ATimeKeptForAnotherPharmacyIsNotThisOnesClock) {
    // A new id differs from the signed-in pharmacy's, so the kept time is passed over. Only the
    // end of the line is compared, because the download time changes from run to run.
    EXPECT_TRUE(lineWithTimeKeptFor(newId()).endsWith(QStringLiteral(" (this computer's time) · 2 medicines")));
}

TEST_F(MainMedicalTest, TheFirstPassDownloadsTheRowShowsItAndTheButtonFindsEveryPartUnchanged) {
    signIn(*controller_);
    ASSERT_NE(controller_->runtime(), nullptr);
    EXPECT_EQ(medicalLine(), QStringLiteral("Not downloaded yet"));
    saveLooks(QStringLiteral("never-downloaded"));

    runTask(controller_->refresh());
    ASSERT_TRUE(waitUntil([this] { return controller_->medicalStatus().has_value(); }))
        << "the routine pass did not download the medical data";
    // Seven answers for seven parts: the first download fetched each part once.
    EXPECT_EQ(medical_->partAnswers().size(), 7u);
    EXPECT_EQ(controller_->medicalStatus()->products, 2);
    EXPECT_TRUE(medicalLine().endsWith(QStringLiteral(" · 2 medicines"))) << medicalLine().toStdString();
    saveLooks(QStringLiteral("downloaded"));

    ASSERT_TRUE(downloadButton()->isEnabled());
    // The handler in place is captured before this one replaces it, and everything but the first
    // manifest request is passed on to it. heldOnce_ lets later manifest requests through. The
    // empty body is never the answer seen: the held request is given its content by releaseHeld().
    cloud_.handleWith([next = cloud_.handler(), this](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        // The manifest is held while the screen shows the running download.
        if (request.path() == FakeMedicalService::kManifest && !heldOnce_) {
            heldOnce_ = true;
            return FakeAnswer::json(200, "").delivered(FakeAnswer::Delivery::held);
        }
        return next(request);
    });
    const std::size_t before = medical_->partAnswers().size();
    // Started as the button starts it, so that the page can be rebuilt while it runs.
    QCoro::Task<void> downloading = controller_->downloadMedical();
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(controller_->downloadingMedical());
    EXPECT_EQ(downloadButton()->text(), QStringLiteral("Downloading…"));
    EXPECT_FALSE(downloadButton()->isEnabled());
    saveLooks(QStringLiteral("downloading"));
    // Lists every part at "v1", which Main already holds from the first download, so no part has
    // to be fetched again.
    Json manifest = Json::array();
    for (std::string_view part : kMedicalParts) manifest.push_back({{"part", part}, {"version", "v1"}});
    cloud_.releaseHeld(WireJson::javascript(Json{{"parts", manifest}}));
    runTask(std::move(downloading));
    EXPECT_FALSE(controller_->downloadingMedical());
    EXPECT_EQ(medical_->partAnswers().size(), before) << "every part held is confirmed without a request";
    EXPECT_EQ(downloadButton()->text(), QStringLiteral("Download now"));

    // A download the service fails keeps the Main's copy and its line.
    const QString kept = medicalLine();
    // Laid over the earlier handler, this one answers every manifest request from now on with a
    // 500 and passes other requests on.
    cloud_.handleWith([next = cloud_.handler()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.path() == FakeMedicalService::kManifest) return FakeAnswer::problem(500, "BROKEN", "Broken");
        return next(request);
    });
    // Capturing starts before the press, so the failure cannot be logged before anyone listens.
    const FailureLogCapture log;
    // The page is not rebuilt until the press has ended.
    downloadButton()->click();
    // Routine passes may log their own failures meanwhile; the refresh's line must be among them.
    const auto keptLogged = [&log] {
        const auto entries = log.entries();
        return std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
            // The status and code in this text are those of the problem answered above, 500 and
            // BROKEN, which ties the entry to the manifest request.
            return entry.summary == "Medical data refresh kept Main's copy: manifest 500 BROKEN; ";
        });
    };
    // Both are needed: the flag alone would also be false before the download begins, and the log
    // entry alone could come while the button is still disabled.
    EXPECT_TRUE(waitUntil([this, &keptLogged] { return !controller_->downloadingMedical() && keptLogged(); }));
    EXPECT_EQ(medicalLine(), kept);
    EXPECT_TRUE(downloadButton()->isEnabled());
    saveLooks(QStringLiteral("failed"));
}

}  // namespace
}  // namespace tovera::test
