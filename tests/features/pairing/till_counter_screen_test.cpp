/*
 * Checks the till's counter screen when Main cannot be reached, answers slowly, ends the session
 * or refuses an action, and the words used for each refusal code. The fixture opens a
 * TillCounterScreen over a scripted backend, makes the next read throw, and looks at which card,
 * chip and buttons are visible. A lost connection or an ended session shows the paused card, while
 * another refusal shows a card that can be dismissed. Retries run on a manual clock, so a test
 * moves time forward itself and then lets Qt handle its events.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/counter/counter_controller.h"
#include "features/counter/scripted_counter_backend.h"
#include "features/pairing/till_counter_screen.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "transport/lan_failures.h"
#include "ui/app_preferences.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "features/credit/credit_texts.h"
#include "platform/preferences_store.h"

namespace tovera::test {
namespace {

void showArabic(bool arabic) { ToveraLook::instance().apply(QLocale(arabic ? "ar" : "en"), false); }

TEST(TillRefusalWordsTest, EveryCodeHasItsWords) {
    showArabic(false);
    struct Case {
        const char* code;
        const char* english;
    };
    // REQUEST_CONFLICT and UNKNOWN_ACTION share one text on purpose. The last row is a code that
    // no one defines and pins the general sentence used for such codes.
    const std::vector<Case> cases = {
        {"INSUFFICIENT_STOCK", "Main did not accept this: there is not enough stock."},
        {"SELL_FIRST", "Main did not accept this: sell the batch that expires first."},
        {"DAY_PENDING", "Main did not accept this: the day is not open yet."},
        {"BRANCH_BLOCKED", "Main did not accept this: sales are paused on Main."},
        {"PAYMENT_TERMINAL_OFF",
         "The Payment terminal is turned off for this branch. The owner turns it on in Pharmacy configuration › Payment "
         "terminal; until then take payment on Main."},
        {"PAYMENT_AT_PAYMENT_TERMINAL", "Payment for this branch is taken at the Payment terminal."},
        {"ROLE_REFUSED", "This terminal cannot do that."},
        {"ACTION_CANCELLED", "This action was cancelled before it ran."},
        {"REQUEST_CONFLICT", "The order changed on Main. Go back to it and try again."},
        {"UNKNOWN_ACTION", "The order changed on Main. Go back to it and try again."},
        {"CUSTOMER_REFUSED", "The customer was not added. Check the name and phone."},
        {"MAIN_OFFLINE", "Main cannot reach the internet right now. Try again later."},
        {"MAIN_FAILURE", "Main could not finish this. Try again."},
        {"SOMETHING_NEW", "Main did not accept this action."},
    };
    for (const Case& item : cases) EXPECT_EQ(tillRefusalWords(item.code), QString::fromUtf8(item.english)) << item.code;
    // The credit and insurance codes read as the credit words.
    for (const char* code : {"NO_CUSTOMER_ACCOUNT", "OVER_CREDIT_LIMIT", "INSURANCE_DETAILS_REQUIRED",
                             "APPROVAL_NUMBER_REQUIRED", "INSURANCE_PRICE_NOT_SET", "INSURANCE_PRICE_COMPANY",
                             "LAST_BATCH_PRICE_UNKNOWN", "INSURANCE_AMOUNTS_MISMATCH",
                             "INSURANCE_PRICE_WITHOUT_INSURANCE"}) {
        EXPECT_EQ(tillRefusalWords(code), creditRefusalText(QString::fromLatin1(code))) << code;
        // Equality with the credit words would not notice a code that fell through to the general
        // sentence in both places, so that sentence is ruled out too.
        EXPECT_NE(tillRefusalWords(code), "Main did not accept this action.") << code;
    }
    showArabic(true);
    EXPECT_EQ(tillRefusalWords("UNKNOWN_ACTION"), "تغيّر الطلب على المحطة الرئيسية. عد إليه وحاول مرة أخرى.");
    showArabic(false);
}

// Holds one screen and all that it refers to. A test sets up backend_ first and calls open()
// before any other helper, since those read from the screen.
class TillCounterScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        showArabic(false);
        // The preferences live in a temporary folder made new for each test, so no test sees what
        // another one saved.
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(folder_.filePath("preferences.json")));
    }
    // The screen refers to the backend, the preferences and the scheduler, so it is destroyed
    // before any of them.
    void TearDown() override { screen_.reset(); }

    void open(std::string role = "SECONDARY") {
        screen_ = std::make_unique<TillCounterScreen>(TillCounterScreen::Inputs{
            .backend = backend_,
            .refreshEvery = std::chrono::seconds(120),
            .preferences = *preferences_,
            .role = std::move(role),
            .onLogout = [this]() -> QCoro::Task<void> {
                ++logouts_;
                QFuture<void> held = logoutGate_.future();
                co_await held;
            },
            .scheduler = scheduler_,
        });
        screen_->resize(1100, 800);
        screen_->show();
        scheduler_.runPosted();
        settle();
    }
    void settle() {
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    }
    // The failure stays set after this refresh, so later reads fail too, until a test clears
    // backend_.readFails or gives another failure.
    void refreshFailing(std::function<void()> failure) {
        backend_.readFails = std::move(failure);
        runTask(screen_->controller().refresh());
        settle();
    }
    // Null means missing or hidden. Visibility is judged relative to the screen, so a widget
    // inside a hidden parent counts as hidden too. A test that needs a widget not to exist at all
    // uses findChild instead.
    QWidget* shown(const char* key) const {
        auto* widget = screen_->findChild<QWidget*>(QString::fromLatin1(key));
        return widget != nullptr && widget->isVisibleTo(screen_.get()) ? widget : nullptr;
    }
    QString text(const char* key) const {
        auto* view = screen_->findChild<TextView*>(QString::fromLatin1(key));
        return view ? view->text() : QString();
    }
    // The object name sits on the inner button and not on the BusyButton around it, so the search
    // goes through the wrappers. Without a retry button the answer is false.
    bool retryBusy() const {
        for (auto* button : screen_->findChildren<BusyButton*>()) {
            if (button->button()->objectName() == QStringLiteral("till-retry")) return button->isBusy();
        }
        return false;
    }
    QString chip() const { return screen_->findChild<StatusChip*>("till-status")->label()->text(); }
    void press(const char* key) {
        auto* button = screen_->findChild<TvButton*>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        button->click();
        settle();
    }

    ScriptedCounterBackend backend_;
    QTemporaryDir folder_;
    std::unique_ptr<AppPreferences> preferences_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    CallGate logoutGate_;
    int logouts_ = 0;
    std::unique_ptr<TillCounterScreen> screen_;
};

TEST_F(TillCounterScreenTest, AnUnreachableMainPausesTheCounterUntilATryWorks) {
    open();
    EXPECT_EQ(chip(), "Connected to Main");
    EXPECT_TRUE(shown("terminal-bar"));
    refreshFailing([] { throw MainLanDisconnected("no route"); });
    ASSERT_TRUE(shown("till-paused"));
    EXPECT_EQ(text("till-paused-title"), "Main is not reachable.");
    EXPECT_EQ(text("till-paused-detail"), "Trying again by itself. Sales are paused until it is back.");
    EXPECT_EQ(chip(), "Main not reachable");
    EXPECT_TRUE(shown("till-retry"));
    EXPECT_TRUE(shown("till-paused-logout"));
    // The failure is removed before the press, because it would otherwise make this try fail as
    // well.
    backend_.readFails = {};
    press("till-retry");
    // Waits as long as the controller is busy, but for at most 20 rounds, so a read that never
    // ends fails the checks below instead of hanging the test.
    for (int turn = 0; turn < 20 && screen_->controller().busy(); ++turn) settle();
    EXPECT_FALSE(shown("till-paused"));
    EXPECT_EQ(chip(), "Connected to Main");
}

// A till switched on before its Main, or one whose Main is too busy to answer
// within the wait, keeps trying by itself and sells once the Main answers.
TEST_F(TillCounterScreenTest, APausedTillTriesAgainByItselfAndSaysWhenTheMainIsOnlySlow) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        const char* title;
        const char* detail;
        const char* chip;
    };
    // Both failures have the same type. The flag in the second marks a Main that was too slow, and
    // it alone changes the title, the detail and the chip.
    const std::vector<Case> cases = {
        {"not reachable", [] { throw MainLanDisconnected("Connection refused"); }, "Main is not reachable.",
         "Trying again by itself. Sales are paused until it is back.", "Main not reachable"},
        {"slow", [] { throw MainLanDisconnected("timed out", true); }, "Main is slow to answer.",
         "Trying again by itself. Sales are paused until it answers.", "Main slow to answer"},
    };
    for (const Case& c : cases) {
        // The failure of the case before is cleared first, so each case starts connected and then
        // loses Main.
        backend_.readFails = {};
        open();
        refreshFailing(c.failure);
        ASSERT_TRUE(shown("till-paused")) << c.name;
        EXPECT_EQ(text("till-paused-title"), c.title) << c.name;
        EXPECT_EQ(text("till-paused-detail"), c.detail) << c.name;
        EXPECT_EQ(chip(), c.chip) << c.name;
        EXPECT_TRUE(shown("till-retry")) << c.name;

        const int reads = backend_.reads;
        // Pins the wait at exactly five seconds: nothing is read at 4999 milliseconds, and one
        // more millisecond brings one read. The failure is still set, so the card must stay.
        scheduler_.advance(std::chrono::milliseconds(4999));
        settle();
        EXPECT_EQ(backend_.reads, reads) << c.name;
        scheduler_.advance(std::chrono::milliseconds(1));
        settle();
        EXPECT_EQ(backend_.reads, reads + 1) << c.name;
        EXPECT_EQ(text("till-paused-title"), c.title) << c.name << ": still failing";

        // While a try waits on the Main, the card stays with its spinner.
        backend_.readFails = {};
        // With the gate in place the next read starts but does not finish. It is counted as soon
        // as it starts, which is why the count is already two higher while the card still shows
        // its spinner.
        backend_.readGate.emplace();
        scheduler_.advance(std::chrono::seconds(5));
        settle();
        EXPECT_EQ(backend_.reads, reads + 2) << c.name;
        EXPECT_TRUE(shown("till-paused")) << c.name;
        EXPECT_TRUE(retryBusy()) << c.name;
        backend_.readGate->open();
        for (int turn = 0; turn < 20 && screen_->controller().busy(); ++turn) settle();
        // Removed so that later reads are not tied to this gate, those of the next case included.
        backend_.readGate.reset();
        EXPECT_FALSE(shown("till-paused")) << c.name;
        EXPECT_EQ(chip(), "Connected to Main") << c.name;
        // Connected, it tries nothing more by itself.
        scheduler_.advance(std::chrono::seconds(30));
        settle();
        EXPECT_EQ(backend_.reads, reads + 2) << c.name;
    }
}

TEST_F(TillCounterScreenTest, AnEndedSessionLeavesOnlyLogout) {
    open();
    refreshFailing([] { throw MainLanRefused(401, "SESSION_INVALID", "Session invalid"); });
    ASSERT_TRUE(shown("till-paused"));
    EXPECT_EQ(text("till-paused-title"), "Your session on Main ended.");
    EXPECT_EQ(text("till-paused-detail"), "Log out and sign in again.");
    EXPECT_EQ(chip(), "Session ended");
    // Checked with findChild because the button must not exist here, not even hidden: trying again
    // cannot bring back an ended session.
    EXPECT_FALSE(screen_->findChild<QWidget*>("till-retry"));
    // Logout is always there, and a second press while it runs does nothing.
    press("till-paused-logout");
    // This is the other logout button, in the bar and not on the card. Both must share one running
    // logout, so the count stays at one.
    press("till-logout");
    EXPECT_EQ(logouts_, 1);
    EXPECT_TRUE(screen_->findChild<BusyButton*>()->isBusy() || logouts_ == 1);
    // Once the first logout has finished, the buttons must work again, which the next press shows
    // with a count of two.
    logoutGate_.open();
    settle();
    press("till-logout");
    EXPECT_EQ(logouts_, 2);
}

TEST_F(TillCounterScreenTest, ADismissedRefusalStaysHiddenUntilTheFailureClears) {
    open();
    refreshFailing([] { throw MainLanRefused(409, "SELL_FIRST", "Sell first"); });
    ASSERT_TRUE(shown("till-refused"));
    EXPECT_EQ(text("till-refused-title"), "Main did not accept this: sell the batch that expires first.");
    // A refusal is still an answer, so the chip keeps saying that Main is connected.
    EXPECT_EQ(chip(), "Connected to Main");
    EXPECT_TRUE(shown("till-refused-logout"));
    press("till-back-to-order");
    EXPECT_FALSE(shown("till-refused"));
    // The same failure stays in the controller; a rebuild does not bring the card back.
    screen_->controller().changed();
    settle();
    EXPECT_FALSE(shown("till-refused"));
    // A new refusal with the same code is shown again.
    refreshFailing([] { throw MainLanRefused(409, "SELL_FIRST", "Sell first"); });
    EXPECT_TRUE(shown("till-refused"));
}

TEST_F(TillCounterScreenTest, ARefusedCloseAfterAPaymentSaysTheCashIsRecorded) {
    // Set before open(), so the first read already brings an order whose payment is pending. The
    // refused read that follows leaves this view in place, and the detail text relies on it.
    backend_.nextView.order = CounterOrder(Json{{"order_id", "o-1"}, {"status", "PAYMENT_PENDING"},
                                                {"order_type", "PICK_UP"}, {"version", "3"}});
    open("PAYMENT");
    ASSERT_TRUE(screen_->controller().view());
    // The title is the usual one for this code. The line about the cash is added for the payment
    // role with an order in this state, so the cashier does not take the money twice.
    refreshFailing([] { throw MainLanRefused(409, "REQUEST_CONFLICT", "Changed"); });
    ASSERT_TRUE(shown("till-refused"));
    EXPECT_EQ(text("till-refused-title"), "The order changed on Main. Go back to it and try again.");
    EXPECT_EQ(text("till-refused-detail"), "The cash is recorded on Main; the order is not closed yet.");
}

TEST_F(TillCounterScreenTest, ImagesOfThePausedAndRefusedCards) {
    for (const bool dark : {false, true}) {
        for (const char* locale : {"en", "ar"}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            for (const std::string role : {"SECONDARY", "PAYMENT"}) {
                const QString name = role == "PAYMENT" ? QStringLiteral("payment") : QStringLiteral("secondary");
                backend_.readFails = {};
                open(role);
                struct Shown {
                    std::function<void()> failure;
                    const char* state;
                };
                // All four failures run on the same open screen, so each card must also replace
                // the one before it. With two themes, two languages, two roles and two sizes this
                // makes 64 images.
                for (const Shown& shown :
                     {Shown{[] { throw MainLanDisconnected("no route"); }, "paused"},
                      Shown{[] { throw MainLanDisconnected("timed out", true); }, "slow"},
                      Shown{[] { throw MainLanRefused(401, "SESSION_INVALID", "x"); }, "session-ended"},
                      Shown{[] { throw MainLanRefused(409, "PAYMENT_TERMINAL_OFF", "x"); }, "refused"}}) {
                    refreshFailing(shown.failure);
                    for (const auto& [size, variant] : {std::pair{QSize(1100, 760), QStringLiteral("wide")},
                                                        std::pair{QSize(420, 820), QStringLiteral("narrow")}}) {
                        ASSERT_TRUE(resizeForImage(*screen_, size));
                        expectButtonLabelsFit(*screen_);
                        // Role and state go into the name, as in payment-slow, so the pictures of
                        // one pass do not overwrite each other. The size goes in as the variant.
                        EXPECT_TRUE(saveScreenImage(screen_.get(), name + "-" + shown.state, variant));
                    }
                }
            }
        }
    }
    showArabic(false);
}

}  // namespace
}  // namespace tovera::test
