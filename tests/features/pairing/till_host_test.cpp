/*
 * Checks how a typed address becomes the origin of a Main, how a till's backend picks its journal
 * file, and how TillHost moves between its pairing page and a counter. The first fixture answers
 * the host's callbacks from its own fields: a test sets failure_ or nextBackend_, types through
 * pair() and reads the widgets, while heard_ plays announcements. The second passes the callbacks
 * on to a LAN Main, so its tests wait for answers and also look at the Main's sessions. In both,
 * open() must come before anything that touches host_.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "features/counter/counter_controller.h"
#include "features/counter/scripted_counter_backend.h"
#include "features/pairing/till_counter_screen.h"
#include "features/pairing/till_host.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_sessions.h"
#include "platform/preferences_store.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "transport/lan_failures.h"
#include "ui/app_preferences.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// ToveraLook is one shared instance, so a look applied by one test stays in force for the next
// until it is set back. The false picks the light look.
void showArabic(bool arabic) { ToveraLook::instance().apply(QLocale(arabic ? "ar" : "en"), false); }

TEST(TillOriginTest, OnlyAnHttpsAddressWithAPortAndNoPath) {
    struct Case {
        const char* typed;
        const char* origin;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"192.168.1.7:47470", "https://192.168.1.7:47470"},
        {"  10.0.0.5:5000/ ", "https://10.0.0.5:5000"},
        {"https://user@main.local:8443/?x=1#y", "https://main.local:8443"},
        {"192.168.1.7", ""},
        {"192.168.1.7:47470/pair", ""},
        {"http://192.168.1.7:47470", ""},
        {"", ""},
        {"https://:47470", ""},
    };
    for (const Case& item : cases) {
        const std::optional<QUrl> origin = tillOrigin(QString::fromLatin1(item.typed));
        EXPECT_EQ(origin ? origin->toString() : QString(), QString::fromLatin1(item.origin)) << item.typed;
    }
}

// The id becomes part of a path, and "../../escape" would lead out of the tills folder, so an id
// that is no UUID must be refused before anything is created on disk.
TEST(OpenTillBackendTest, TheJournalFileIsNamedByAUuidTerminalIdOnly) {
    QTemporaryDir folder;
    const QUrl origin(QStringLiteral("https://127.0.0.1:47470"));
    for (const char* id : {"../../escape", "not-a-uuid", ""}) {
        EXPECT_THROW(runTask(openTillBackend(origin, {"token", id, std::string(64, 'a')}, folder.path(), {})),
                     FormatException)
            << id;
    }
    EXPECT_FALSE(QDir(folder.path() + "/tills").exists());

    const std::string id = "c0000000-0000-4000-8000-000000000003";
    std::unique_ptr<CounterBackend> backend =
        runTask(openTillBackend(origin, {"token", id, std::string(64, 'a')}, folder.path(), {}));
    runTask(backend->saveUi(Json{{"pending", nullptr}, {"order_id", "o-1"}}));
    const QString file = folder.path() + "/tills/" + QString::fromStdString(id) + ".json";
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".next"));
    // Paired again under the same id, the terminal finds its journal.
    std::unique_ptr<CounterBackend> again =
        runTask(openTillBackend(origin, {"other", id, std::string(64, 'a')}, folder.path(), {}));
    // The token differs from the first pairing's, yet the order saved through the first backend is
    // read back: the file follows the id, not the token.
    EXPECT_EQ(runTask(again->readUi())->at("order_id"), "o-1");
}

// The host over scripted pairing and discovery.
class TillHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        showArabic(false);
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")));
    }
    // The host goes first, so the look is not changed under a live screen.
    void TearDown() override {
        host_.reset();
        showArabic(false);
    }
    // The new host is constructed before the assignment destroys the old one. asked_, backs_ and
    // failure_ carry over from one host to the next, while heard_ is replaced when the new host
    // starts watching.
    void open(std::string role) {
        host_ = std::make_unique<TillHost>(TillHost::Inputs{
            .role = std::move(role),
            .onBack = [this] { ++backs_; },
            .preferences = *preferences_,
            .pairWith = [this](QUrl origin, std::string code, std::string role) -> QCoro::Task<LanPairingResult> {
                // Recorded before a failure is thrown, so an empty asked_ proves that the host
                // never tried to pair.
                asked_.push_back({origin.toString().toStdString(), code, role});
                if (failure_) std::rethrow_exception(failure_);
                co_return LanPairingResult{"token", "c0000000-0000-4000-8000-000000000003", std::string(64, 'a')};
            },
            .openBackend = [this](QUrl, LanPairingResult) -> QCoro::Task<std::unique_ptr<CounterBackend>> {
                // Moving the backend out empties nextBackend_, so one backend serves one opening;
                // a second pairing fails here unless the test supplies another.
                if (!nextBackend_) throw StateError("not opened here");
                co_return std::move(nextBackend_);
            },
            .watchMains = [this](TillHost::MainsHeard heard) -> std::unique_ptr<QObject> {
                heard_ = std::move(heard);
                return std::make_unique<QObject>();
            },
            .scheduler = scheduler_,
        });
        host_->resize(1000, 760);
        host_->show();
        QCoreApplication::processEvents();
    }
    QLineEdit* field(const char* key) const { return host_->findChild<QLineEdit*>(QString::fromLatin1(key)); }
    QString problem() const {
        auto* notice = host_->findChild<NoticeBanner*>("till-pair-problem");
        return notice ? notice->detail()->text() : QString();
    }
    // Goes through the widgets as a person would. The scripted callbacks wait for nothing, so one
    // round of events is enough for the outcome to show, and tests check it straight after.
    void pair(const QString& address, const QString& code) {
        field("till-main-address")->setText(address);
        field("till-code")->setText(code);
        host_->findChild<TvButton*>("till-pair")->click();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder_;
    std::unique_ptr<AppPreferences> preferences_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    // While set, each pairing throws it, also in hosts opened later; null lets pairing succeed.
    std::exception_ptr failure_;
    std::vector<std::vector<std::string>> asked_;
    TillHost::MainsHeard heard_;
    // The backend a pairing opens; none fails the opening.
    std::unique_ptr<CounterBackend> nextBackend_;
    int backs_ = 0;
    // Declared last so that it is destroyed first, while the fields its callbacks reach through
    // the fixture still exist.
    std::unique_ptr<TillHost> host_;
};

TEST_F(TillHostTest, EachPairingFailureHasItsWords) {
    struct Case {
        std::string role;
        std::exception_ptr failure;
        const char* words;
    };
    // The two numbers of MainPairingVersion decide who must update: 1 against 2 points to Main, 3
    // against 2 to this terminal. ROLE_MISMATCH is the same failure for both roles, so its words
    // depend on the host's own: a Payment host names Secondary, and the reverse.
    const std::vector<Case> cases = {
        {"SECONDARY", std::make_exception_ptr(MainNotProven()),
         "This computer could not confirm it reached your Main. Check the address and show a new code."},
        {"SECONDARY", std::make_exception_ptr(MainLanDisconnected("refused")),
         "Main could not be reached at that address."},
        {"SECONDARY",
         std::make_exception_ptr(MainLanDisconnected("x", false, MainLanDisconnected::Handshake::termsRefused)),
         "This computer and Main could not agree on a secure connection. Update this computer's system, then try "
         "again."},
        {"SECONDARY",
         std::make_exception_ptr(MainLanDisconnected("x", false, MainLanDisconnected::Handshake::certificateRefused)),
         "The computer at that address is not the Main this terminal talked to first. Check the address and show a "
         "new code."},
        {"SECONDARY", std::make_exception_ptr(MainPairingVersion(1, 2)),
         "Main runs an earlier version that pairs another way. Update Main, then pair again."},
        {"PAYMENT", std::make_exception_ptr(MainPairingVersion(3, 2)),
         "This terminal runs an earlier version than Main. Update this terminal, then pair again."},
        {"PAYMENT", std::make_exception_ptr(MainLanRefused(409, "ROLE_MISMATCH", "x")),
         "This code is for a Secondary terminal. Open Secondary terminal instead."},
        {"SECONDARY", std::make_exception_ptr(MainLanRefused(409, "ROLE_MISMATCH", "x")),
         "This code is for a Payment terminal. Open Payment terminal instead."},
        {"SECONDARY", std::make_exception_ptr(MainLanRefused(404, "NOT_FOUND", "x")),
         "Main is not serving terminals. Turn it on in Main's Secondary and Payment terminals page."},
        {"SECONDARY", std::make_exception_ptr(MainLanRefused(401, "PAIRING_FAILED", "x")),
         "That code is wrong or has expired. Show a new code on Main."},
        {"PAYMENT", std::make_exception_ptr(MainLanRefused(429, "BUSY", "x")),
         "Main is busy with another pairing. Try again in a moment with the same code."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.words);
        open(item.role);
        failure_ = item.failure;
        pair("192.168.1.7:47470", "abcd-2345 wxyz");
        EXPECT_EQ(problem(), QString::fromUtf8(item.words));
        EXPECT_FALSE(host_->findChild<QWidget*>("till-code-hint")->isVisibleTo(host_.get()));
    }
    // Anything else is logged and asks to try again.
    FailureLogCapture log;
    open("SECONDARY");
    failure_ = std::make_exception_ptr(FormatException("Main paired another kind of terminal"));
    pair("192.168.1.7:47470", "ABCD2345WXYZ");
    EXPECT_EQ(problem(), "Pairing did not finish. Try again.");
    // The capture starts after the loop, so the table's failures are not counted here.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.till_host");
    ASSERT_FALSE(asked_.empty());
    // asked_ has grown through the whole table, so the last entry is the one to check. It carries
    // the completed https origin, not the typed text.
    EXPECT_EQ(asked_.back(), (std::vector<std::string>{"https://192.168.1.7:47470", "ABCD2345WXYZ", "SECONDARY"}));
}

TEST_F(TillHostTest, AnAddressWithoutAPortAsksForTheAddressAndSendsNothing) {
    open("SECONDARY");
    for (const char* typed : {"192.168.1.7", "http://192.168.1.7:47470", "192.168.1.7:47470/x"}) {
        pair(QString::fromLatin1(typed), "ABCD2345WXYZ");
        EXPECT_EQ(problem(), "Enter the address Main shows under Secondary and Payment terminals.");
    }
    EXPECT_TRUE(asked_.empty());
    host_->findChild<TvButton*>("logout")->click();
    EXPECT_EQ(backs_, 1);
}

TEST_F(TillHostTest, OneMainHeardFillsOnlyABlankAddress) {
    open("SECONDARY");
    ASSERT_TRUE(heard_);
    heard_({{"192.168.1.7", "Nile · Maadi", 47470}});
    EXPECT_EQ(field("till-main-address")->text(), "192.168.1.7:47470");
    EXPECT_FALSE(host_->findChild<TvButton*>("till-found-192.168.1.7:47470"));

    field("till-main-address")->setText("10.0.0.5:5000");
    heard_({{"192.168.1.8", "", 47470}});
    EXPECT_EQ(field("till-main-address")->text(), "10.0.0.5:5000");

    // With two Mains heard, the choice is left to buttons named after address and port. Clicking
    // one is an explicit choice, so it replaces even a typed address.
    heard_({{"192.168.1.7", "Nile · Maadi", 47470}, {"192.168.1.8", "", 47471}});
    auto* named = host_->findChild<TvButton*>("till-found-192.168.1.7:47470");
    auto* unnamed = host_->findChild<TvButton*>("till-found-192.168.1.8:47471");
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(named->text(), "Nile · Maadi · 192.168.1.7:47470");
    EXPECT_EQ(unnamed->text(), "192.168.1.8:47471");
    unnamed->click();
    EXPECT_EQ(field("till-main-address")->text(), "192.168.1.8:47471");
}

// A till switched on before its Main tries the moment its own Main is heard
// announcing itself, not when its wait of a few seconds ends.
TEST_F(TillHostTest, AnUnreachableCounterTriesAtOnceWhenItsMainIsHeard) {
    auto made = std::make_unique<ScriptedCounterBackend>();
    // Taken before ownership moves to the host, so the test can still steer the backend and count
    // its reads.
    ScriptedCounterBackend& backend = *made;
    backend.readFails = [] { throw MainLanDisconnected("Connection refused"); };
    nextBackend_ = std::move(made);
    open("SECONDARY");
    pair("192.168.1.7:47470", "ABCD2345WXYZ");
    ASSERT_TRUE(host_->counter());
    // Runs what has been posted, then waits until the controller is idle, so that the read count
    // has settled when it is compared. An ASSERT in a lambda leaves just the lambda: a timeout is
    // recorded, but the test goes on.
    const auto settled = [&] {
        scheduler_.runPosted();
        ASSERT_TRUE(waitUntil([&] { return !host_->counter()->controller().busy(); }));
    };
    settled();
    const auto paused = [&] {
        auto* card = host_->findChild<QWidget*>("till-paused");
        return card != nullptr && card->isVisibleTo(host_.get());
    };
    ASSERT_TRUE(paused());
    const int reads = backend.reads;

    // Another Main, or the same address on another port, is not the one paired.
    heard_({{"192.168.1.8", "", 47470}, {"192.168.1.7", "", 47471}});
    settled();
    EXPECT_EQ(backend.reads, reads);

    backend.readFails = {};
    // The paired Main is second in the list, so the host must look through the entries for one
    // that matches both address and port. clock_ is not moved in this test, so the extra read
    // comes from hearing the Main, not from a wait running out.
    heard_({{"192.168.1.8", "", 47470}, {"192.168.1.7", "Nile · Maadi", 47470}});
    settled();
    EXPECT_EQ(backend.reads, reads + 1);
    EXPECT_FALSE(paused());
    // Connected, hearing it again tries nothing.
    heard_({{"192.168.1.7", "Nile · Maadi", 47470}});
    settled();
    EXPECT_EQ(backend.reads, reads + 1);
}

TEST_F(TillHostTest, ImagesOfThePairingPage) {
    for (const bool dark : {false, true}) {
        for (const char* locale : {"en", "ar"}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            for (const std::string role : {"SECONDARY", "PAYMENT"}) {
                const QString name = role == "PAYMENT" ? QStringLiteral("payment") : QStringLiteral("secondary");
                open(role);
                heard_({{"192.168.1.7", "Nile · Maadi", 47470}, {"192.168.1.8", "", 47470}});
                // The page without a problem comes first: nothing here takes the notice away
                // again, so the reverse order would show it in both images.
                for (const bool problem : {false, true}) {
                    if (problem) {
                        failure_ = std::make_exception_ptr(MainLanRefused(401, "PAIRING_FAILED", "x"));
                        pair("192.168.1.7:47470", "ABCD2345WXYZ");
                    }
                    for (const auto& [size, variant] : {std::pair{QSize(1100, 760), QStringLiteral("wide")},
                                                        std::pair{QSize(420, 1100), QStringLiteral("narrow")}}) {
                        ASSERT_TRUE(resizeForImage(*host_, size));
                        expectButtonLabelsFit(*host_);
                        EXPECT_TRUE(saveScreenImage(host_.get(), name + (problem ? "-problem" : "-unpaired"), variant));
                    }
                }
                failure_ = nullptr;
            }
        }
    }
    showArabic(false);
}

// The host against a real Main serving its LAN host on 127.0.0.1.
class TillHostOverLanTest : public LanHostTest {
protected:
    void SetUp() override {
        LanHostTest::SetUp();
        showArabic(false);
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")));
    }
    // The host goes while the Main still stands. Objects passed to deleteLater wait for an event
    // loop to delete them, so they are flushed by hand before the base class tears down.
    void TearDown() override {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LanHostTest::TearDown();
    }
    // No discovery is given to this host, so tests must type the address themselves.
    void open(std::string role) {
        host_ = std::make_unique<TillHost>(TillHost::Inputs{
            .role = std::move(role),
            .onBack = [] {},
            .preferences = *preferences_,
            .pairWith = [this](QUrl origin, std::string code, std::string role) -> QCoro::Task<LanPairingResult> {
                // With a gate set, pairing stops here, before anything is sent to the Main, until
                // the test finishes the promise.
                if (pairingGate_) {
                    QFuture<void> gate = pairingGate_->future();
                    co_await gate;
                }
                // A test may destroy the host during the wait above, and the stored callback with
                // it. From here on the coroutine uses just its own parameters, its locals and the
                // static device(), none of which need the captured pointer.
                QCoro::Task<LanPairingResult> pairing = LanCounterBackend::pairWithMain(
                    std::move(origin), std::move(code), std::move(role),
                    {.device = device(), .iterations = LanPairingKey::kMinimumIterations});
                LanPairingResult result = co_await std::move(pairing);
                co_return result;
            },
            .openBackend = [this](QUrl origin, LanPairingResult result) {
                ++opened_;
                return openTillBackend(std::move(origin), std::move(result), folder_.path(), device());
            },
            .watchMains = {},
            .scheduler = scheduler_,
        });
        host_->resize(1100, 800);
        host_->show();
        QCoreApplication::processEvents();
    }
    static LanDevice device() { return {.platform = "windows", .appVersion = "1.4.0", .deviceName = "Till 1"}; }
    // Unlike the scripted fixture's pair(), this can return before the Main has answered, so
    // callers wait with waitUntil. A code ABCD2345WXYZ is typed as "abcd-2345 wxyz"; substr throws
    // for a code shorter than eight characters.
    void pair(const std::string& code) {
        host_->findChild<QLineEdit*>("till-main-address")->setText(origin().authority());
        // Typed in lower case with blanks and dashes.
        host_->findChild<QLineEdit*>("till-code")->setText(
            QString::fromStdString(code.substr(0, 4) + "-" + code.substr(4, 4) + " " + code.substr(8)).toLower());
        host_->findChild<TvButton*>("till-pair")->click();
    }

    QTemporaryDir folder_;
    std::unique_ptr<AppPreferences> preferences_;
    std::optional<QPromise<void>> pairingGate_;
    int opened_ = 0;
    std::unique_ptr<TillHost> host_;
};

TEST_F(TillHostOverLanTest, PairsSellsNothingLogsOutAndPairsAgainUnderTheSameFile) {
    open("SECONDARY");
    pair(runTask(pairing_->issue(kChild)).code);
    // Waits for either outcome, so a refused pairing ends the wait early and the next assertion
    // prints its words. That message is evaluated only on failure, when the notice exists.
    ASSERT_TRUE(waitUntil([&] {
        return host_->counter() != nullptr || host_->findChild<NoticeBanner*>("till-pair-problem") != nullptr;
    }));
    ASSERT_FALSE(host_->findChild<NoticeBanner*>("till-pair-problem"))
        << host_->findChild<NoticeBanner*>("till-pair-problem")->detail()->text().toStdString();
    EXPECT_EQ(sessions().active().size(), 1u);
    EXPECT_TRUE(host_->findChild<QLineEdit*>("till-code") == nullptr ||
                host_->findChild<QLineEdit*>("till-code")->text().isEmpty());
    // The counter keeps its journal in the terminal's own file.
    runTask(host_->counter()->controller().newDraft());
    const QString journal = folder_.path() + "/tills/" + QString::fromStdString(kChild) + ".json";
    EXPECT_TRUE(QFile::exists(journal));

    // Logout ends the session on the Main and shows the pairing page with the address kept.
    host_->findChild<TvButton*>("till-logout")->click();
    ASSERT_TRUE(waitUntil([&] { return host_->counter() == nullptr; }));
    EXPECT_TRUE(sessions().active().empty());
    EXPECT_EQ(host_->findChild<QLineEdit*>("till-main-address")->text(), origin().authority());

    pair(runTask(pairing_->issue(kChild)).code);
    ASSERT_TRUE(waitUntil([&] { return host_->counter() != nullptr; }));
    // The whole listing is compared, so a second journal or a leftover file would fail the test as
    // well.
    EXPECT_EQ(QDir(folder_.path() + "/tills").entryList(QDir::Files), QStringList{QString::fromStdString(kChild) + ".json"});
}

// The order matters: the gate must be started before pairing asks for it, and the host destroyed
// while the pairing is held there. Finishing the gate then lets the Main open a session for a host
// that is gone, and that session must still be ended.
TEST_F(TillHostOverLanTest, LeavingDuringAPairingEndsTheNewSession) {
    pairingGate_.emplace();
    pairingGate_->start();
    open("SECONDARY");
    pair(runTask(pairing_->issue(kChild)).code);
    host_.reset();
    bool opened = false;
    // There are no sessions before the pairing either, so emptiness alone would prove nothing.
    // This remembers that one did open.
    sessions().setOnChange([&] { opened = opened || !sessions().active().empty(); });
    pairingGate_->finish();
    const bool ended = waitUntil([&] { return opened_ == 1 && opened && sessions().active().empty(); });
    // The callback refers to a local variable, so it is removed before that goes out of scope.
    sessions().setOnChange({});
    EXPECT_TRUE(ended);
}

// Here the Main itself refuses the role, and the refused pairing must leave no session behind.
TEST_F(TillHostOverLanTest, APaymentHostWithASecondaryCodeIsToldSo) {
    open("PAYMENT");
    pair(runTask(pairing_->issue(kChild)).code);
    ASSERT_TRUE(waitUntil([&] { return host_->findChild<NoticeBanner*>("till-pair-problem") != nullptr; }));
    EXPECT_EQ(host_->findChild<NoticeBanner*>("till-pair-problem")->detail()->text(),
              "This code is for a Secondary terminal. Open Secondary terminal instead.");
    EXPECT_TRUE(sessions().active().empty());
}

}  // namespace
}  // namespace tovera::test
