/*
 * Drives the tills page over a real counter runtime, with secure storage in memory, local
 * addresses supplied by the fixture and time moved by hand. Most page tests type a port, click the
 * serving switch, wait until the controller has finished starting and then compare the visible
 * texts with the controller's state. The controller is reached through the runtime and outlives
 * the page, so a page can be closed and opened again while serving goes on. A test that serves
 * stops the controller before it ends. The language belongs to one shared look, so it is set back
 * to English around each page test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>

#include "features/tills/main_tills_screen.h"
#include "features/tills/serve_switch.h"
#include "features/tills/tills_words.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_lan_controller.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/event_loop_wait.h"
#include "support/memory_secure_store.h"
#include "support/pharmacy_clock_sample.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// False means English. Both cases use the light look, and the change applies to the whole process,
// not just to one page.
void showArabic(bool arabic) { ToveraLook::instance().apply(QLocale(arabic ? "ar" : "en"), false); }

TEST(TillsWordsTest, CountdownCodesAndServingTitles) {
    const UtcDateTime at{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5} + std::chrono::hours{10}};
    struct Case {
        std::chrono::microseconds left;
        const char* shown;
    };
    // The time left is cut to whole seconds, so 299.4 seconds show as 4:59 and not 5:00. Seconds
    // are padded to two digits, and a time already past shows as 0:00 with no minus sign.
    for (const Case& item : std::vector<Case>{{std::chrono::seconds(300), "5:00"},
                                              {std::chrono::milliseconds(299'400), "4:59"},
                                              {std::chrono::seconds(7), "0:07"},
                                              {-std::chrono::seconds(3), "0:00"}}) {
        EXPECT_EQ(remainingTime(at, at + item.left), QString::fromLatin1(item.shown));
    }
    EXPECT_EQ(groupedPairingCode("ABCD2345WXYZ"), "ABCD-2345-WXYZ");

    showArabic(false);
    // English has its own wording for exactly one terminal; zero takes the plural.
    EXPECT_EQ(servingTitle(true, 1), "Serving · 1 terminal connected");
    EXPECT_EQ(servingTitle(true, 0), "Serving · 0 terminals connected");
    EXPECT_EQ(servingTitle(true, 3), "Serving · 3 terminals connected");
    EXPECT_EQ(servingTitle(false, 0), "Not serving · terminals cannot connect");
    showArabic(true);
    // Arabic grammar treats one, two and eleven things differently; the title keeps one phrase for
    // all three counts.
    for (const std::size_t count : {1u, 2u, 11u}) {
        EXPECT_EQ(servingTitle(true, count), QStringLiteral("قيد الخدمة · %1 متصلة").arg(count));
    }
    // A name of spaces counts as no name, so the trimmed code is shown. With neither name nor code
    // the role's title stands in, in the current language.
    EXPECT_EQ(tillShownName(Json{{"id", "x"}, {"name", "  "}, {"code", " T2 "}, {"role", "PAYMENT"}}), "T2");
    EXPECT_EQ(tillShownName(Json{{"id", "x"}, {"role", "PAYMENT"}}), "محطة الدفع");
    showArabic(false);
    EXPECT_EQ(tillShownName(Json{{"id", "x"}, {"role", "SECONDARY"}}), "Secondary terminal");
}

TEST(TillsWordsTest, TheWaitingCodeIsTheLatestValidOne) {
    const UtcDateTime at{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5}};
    // B and C end at the same moment, so the tie goes to the one listed first. D ends exactly at
    // the time asked about and is already over.
    const std::vector<LanPairingCode> open = {
        {"A", "t1", "SECONDARY", at + std::chrono::seconds(100)},
        {"B", "t2", "PAYMENT", at + std::chrono::seconds(200)},
        {"C", "t3", "PAYMENT", at + std::chrono::seconds(200)},
        {"D", "t4", "PAYMENT", at},
    };
    EXPECT_EQ(waitingCode(open, at)->code, "B");
    EXPECT_EQ(waitingCode(open, at + std::chrono::seconds(150))->code, "B");
    // At 200 seconds B and C reach their own end, which no longer counts as valid, so the result
    // is empty.
    EXPECT_FALSE(waitingCode(open, at + std::chrono::seconds(200)));
}

class MainTillsScreenTest : public CounterRuntimeTest {
protected:
    // The base has to be set up and the runtime opened before runtime_ is dereferenced for the
    // controller.
    void SetUp() override {
        CounterRuntimeTest::SetUp();
        showArabic(false);
        open();
        // The server is bound to the loopback address and the announcer is given an empty list of
        // targets, so serving in these tests stays on this computer. Pairing runs with the fewest
        // key iterations allowed, which keeps issuing a code quick.
        controller_ = &MainLanController::of(
            *runtime_, {.secureStore = store_,
                        .hostAddress = QHostAddress(QHostAddress::LocalHost),
                        .announcerNetwork = {.bindAddress = QHostAddress(QHostAddress::LocalHost),
                                             .targetPort = 9,
                                             .targets = [] { return std::vector<QHostAddress>{}; }},
                        .pairingRounds = LanPairingKey::kMinimumIterations});
    }
    void TearDown() override {
        // The page was built over the controller and the fixture's clock and scheduler, so it has
        // to go before the base takes those down.
        screen_.reset();
        showArabic(false);
        CounterRuntimeTest::TearDown();
    }
    void openPage() {
        // The old page is destroyed first; assigning alone would build the new one while the old
        // one still existed.
        screen_.reset();
        // addresses_ is read when the page asks for it, so a test that wants other addresses
        // changes the list before opening the page.
        screen_ = std::make_unique<MainTillsScreen>(
            *controller_, [this] { return listed(addresses_); }, utc_, [] { return threeHoursAheadClock(); },
            scheduler_);
        screen_->resize(1200, 900);
        screen_->show();
        QCoreApplication::processEvents();
    }
    // The list is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could dangle while it is suspended.
    static QCoro::Task<std::vector<std::string>> listed(std::vector<std::string> addresses) { co_return addresses; }
    template <typename T>
    T* find(const QString& key) const {
        // Matches both the object name and the type, and gives null when there is no such child.
        // Tests use that null to check that something is not shown.
        return screen_->findChild<T*>(key);
    }
    // A missing view reads as empty text, so a comparison fails with a message instead of
    // crashing.
    QString text(const QString& key) const {
        auto* view = find<TextView>(key);
        return view ? view->text() : QString();
    }
    // Clicking a disabled button does nothing in Qt, so its state is checked first. A failed
    // assertion leaves only this helper; the calling test goes on.
    void press(const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    // Edits the field step by step instead of setting its text. The selection is deleted
    // separately so that an empty port also clears what was there.
    void typePort(const QString& port) {
        QLineEdit* field = find<QLineEdit>("tills-port");
        field->selectAll();
        field->del();
        field->insert(port);
    }
    void switchOn() {
        find<ServeSwitch>("tills-serve")->click();
        // The start awaits secure storage and the writer.
        ASSERT_TRUE(waitUntil([&] { return !controller_->starting(); }));
        QCoreApplication::processEvents();
    }
    static quint16 freePort() {
        // Port 0 lets the system choose a free one. The probe closes when the function returns,
        // which leaves that port for the controller to bind.
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        return probe.serverPort();
    }
    // Joins the texts of the page's views, one per line, without those hidden inside it, so a
    // hidden notice cannot satisfy a check.
    QString rowsText() const {
        QStringList all;
        for (auto* view : screen_->findChildren<TextView*>()) {
            if (view->isVisibleTo(screen_.get())) all << view->text();
        }
        return all.join(u'\n');
    }

    MemorySecureStore store_;
    // Not owned here: it is reached through the runtime.
    MainLanController* controller_ = nullptr;
    std::vector<std::string> addresses_ = {"192.168.1.7", "10.0.0.5"};
    std::unique_ptr<MainTillsScreen> screen_;
};

TEST_F(MainTillsScreenTest, APortOutsideTheRangeIsNeverTried) {
    openPage();
    // 1023 and 65536 lie just outside the range on either side, two entries are not numbers at
    // all, and the last is too large even without its spaces.
    for (const char* typed : {"1023", "65536", "abc", "", " 70000 "}) {
        SCOPED_TRACE(typed);
        typePort(QString::fromLatin1(typed));
        // A failed start turns the switch back off, so the single click in each round turns it on
        // again.
        switchOn();
        EXPECT_FALSE(controller_->serving());
        EXPECT_TRUE(MainTillsScreen::invalidPort(controller_->startFailure()));
        ASSERT_TRUE(find<QWidget>("tills-failure"));
        EXPECT_TRUE(rowsText().contains("Enter a port between 1024 and 65535."));
    }
    // After five refused starts nothing has been written to secure storage: the port is checked
    // before anything is stored.
    EXPECT_EQ(store_.size(), 0u);
    const quint16 port = freePort();
    // Spaces around a valid port are accepted.
    typePort(QStringLiteral("  %1 ").arg(port));
    switchOn();
    ASSERT_TRUE(controller_->serving());
    EXPECT_EQ(controller_->port(), port);
    EXPECT_FALSE(find<QWidget>("tills-failure"));
    EXPECT_TRUE(find<ServeSwitch>("tills-serve")->isChecked());
    EXPECT_FALSE(find<QLineEdit>("tills-port")->isEnabled());
    runTask(controller_->stop());
}

TEST_F(MainTillsScreenTest, ABusyPortShowsTheGenericNotice) {
    // Keeps listening until the test ends, so the controller cannot bind this port. The number
    // itself is in range, which is why the general notice appears and not the one about the range.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    openPage();
    typePort(QString::number(taken.serverPort()));
    switchOn();
    EXPECT_FALSE(controller_->serving());
    EXPECT_FALSE(find<ServeSwitch>("tills-serve")->isChecked());
    EXPECT_TRUE(rowsText().contains("Main could not do that. If the port is in use, choose another."));
}

TEST_F(MainTillsScreenTest, ServingShowsAddressesTerminalsAndTheirState) {
    openPage();
    typePort(QString::number(freePort()));
    switchOn();
    ASSERT_TRUE(controller_->serving());
    const QString port = QString::number(*controller_->port());
    QString page = rowsText();
    // The first address in the list is the one to use, and the second is offered as the fallback.
    EXPECT_TRUE(page.contains("Terminals connect to: 192.168.1.7:" + port)) << page.toStdString();
    EXPECT_TRUE(page.contains("If that does not work: 10.0.0.5:" + port));
    EXPECT_TRUE(page.contains("Serving · 0 terminals connected"));
    EXPECT_TRUE(page.contains("No terminal is waiting"));
    const QString child = QString::fromStdString(kChild);
    EXPECT_EQ(text("tills-state-" + child), "Secondary terminal · Not connected");
    EXPECT_EQ(text("tills-state-" + QString::fromStdString(kPaymentChild)), "Payment terminal · Not connected");

    // The session is opened directly in the controller's list, with no terminal on the network,
    // and the page follows the change.
    controller_->sessions().open({kChild, "SECONDARY"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(rowsText().contains("Serving · 1 terminal connected"));
    EXPECT_EQ(text("tills-state-" + child), "Secondary terminal · Connected");
    press("tills-disconnect-" + child);
    EXPECT_TRUE(controller_->sessions().active().empty());
    EXPECT_EQ(text("tills-state-" + child), "Secondary terminal · Not connected");

    // Leaving and coming back: the port text starts again, the address shows the bound port.
    openPage();
    EXPECT_EQ(find<QLineEdit>("tills-port")->text(), "47470");
    EXPECT_FALSE(find<QLineEdit>("tills-port")->isEnabled());
    // The addresses come with the page's one load.
    EXPECT_TRUE(waitUntil([&] { return rowsText().contains("Terminals connect to: 192.168.1.7:" + port); }));
    runTask(controller_->stop());
}

TEST_F(MainTillsScreenTest, TheWaitingCodeCountsDownAndGoesByItself) {
    openPage();
    // A code cannot be asked for until Main is serving.
    EXPECT_FALSE(find<TvButton>("tills-code-" + QString::fromStdString(kChild))->isEnabled());
    typePort(QString::number(freePort()));
    switchOn();
    const QString child = QString::fromStdString(kChild);
    press("tills-code-" + child);
    // The press only starts the issuing; the code is in the open list once that work is done.
    ASSERT_TRUE(waitUntil([&] { return !controller_->pairing().open().empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(controller_->pairing().open().size(), 1u);
    const LanPairingCode code = controller_->pairing().open().front();
    // The label's pointer is kept so that a later check can tell an updated countdown from a
    // rebuilt panel.
    auto* value = find<QLabel>("tills-code-value-" + child);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), groupedPairingCode(code.code));
    EXPECT_EQ(value->text().split(u'-').size(), 3);
    EXPECT_EQ(text("tills-code-expiry"), "Expires in 5:00");
    // Five minutes after 12:00 UTC, on the clock of a pharmacy three hours ahead.
    EXPECT_TRUE(rowsText().contains("Enter this code on the terminal. It works once, until 15:05.")) << rowsText().toStdString();
    const QString port = QString::number(*controller_->port());
    EXPECT_EQ(text("tills-code-note"), "On the terminal: choose Secondary terminal, enter the Main address "
                                       "192.168.1.7:" + port + " and this code.");

    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(text("tills-code-expiry"), "Expires in 4:59");
    // The countdown moves without rebuilding the code.
    EXPECT_EQ(find<QLabel>("tills-code-value-" + child), value);

    // A second terminal's code, issued later, is the one shown.
    runTask(controller_->issue(kPaymentChild));
    const QString payment = QString::fromStdString(kPaymentChild);
    EXPECT_TRUE(find<QLabel>("tills-code-value-" + payment));
    EXPECT_TRUE(text("tills-code-note").startsWith("On the terminal: choose Payment terminal,"));

    // With the earlier second this makes 301 seconds: the first code ended at 300 and the second
    // ends at exactly 301, so no valid code is left and the panel goes without a press.
    scheduler_.advance(std::chrono::seconds(300));
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<QWidget>("tills-code-panel"));
    EXPECT_TRUE(rowsText().contains("No terminal is waiting"));
    runTask(controller_->stop());
}

TEST_F(MainTillsScreenTest, WithoutAddressesOnlyThePortIsNamed) {
    // Has to come before the page opens, because the addresses are loaded once per page.
    addresses_.clear();
    openPage();
    typePort(QString::number(freePort()));
    switchOn();
    const QString port = QString::number(*controller_->port());
    EXPECT_TRUE(find<TextView>("tills-address")->text().contains("Terminals connect to this computer on port " + port));
    runTask(controller_->issue(kChild));
    // With no address to give, the note leaves out both the address and the port.
    EXPECT_EQ(text("tills-code-note"), "On the terminal: choose Secondary terminal, enter the Main address and this "
                                       "code.");
    // A terminal that is not of this Main: the panel's notice.
    runTask(controller_->issue(testUuid(4242)));
    EXPECT_TRUE(find<QWidget>("tills-issue-failure"));
    runTask(controller_->stop());
}

TEST_F(MainTillsScreenTest, ImagesOfThePageOffServingAndFailed) {
    // Runs the builder four times, English and Arabic in the light look and then in the dark one.
    // The look is applied first, so a page opened by the builder is made in it.
    const auto inEveryLook = [](const std::function<void(const QString&)>& build) {
        for (const bool dark : {false, true}) {
            for (const char* locale : {"en", "ar"}) {
                ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
                build(QString::fromLatin1(locale));
            }
        }
    };
    // Saves the current page in a wide and a narrow size. The button labels are checked after each
    // resize, since a label that fits at 1280 may not fit at 480.
    const auto save = [this](const QString& name) {
        for (const auto& [size, variant] : {std::pair{QSize(1280, 900), QStringLiteral("wide")},
                                            std::pair{QSize(480, 1400), QStringLiteral("narrow")}}) {
            ASSERT_TRUE(resizeForImage(*screen_, size));
            expectButtonLabelsFit(*screen_);
            EXPECT_TRUE(saveScreenImage(screen_.get(), name, variant));
        }
    };
    inEveryLook([&](const QString&) {
        openPage();
        save(QStringLiteral("main-tills-off"));
        // 80 is below the allowed range, so the start fails without binding a port and the next
        // look begins with Main off again.
        typePort(QStringLiteral("80"));
        switchOn();
        save(QStringLiteral("main-tills-port-failure"));
    });
    openPage();
    typePort(QString::number(freePort()));
    switchOn();
    // Serving, the session and the code are set up once, outside the loop. They belong to the
    // controller, so each newly opened page shows the same state, and as the scheduler is not
    // advanced the code is still valid in all four looks.
    controller_->sessions().open({kPaymentChild, "PAYMENT"});
    runTask(controller_->issue(kChild));
    inEveryLook([&](const QString&) {
        openPage();
        ASSERT_TRUE(find<QWidget>("tills-code-panel"));
        save(QStringLiteral("main-tills-serving"));
    });
    runTask(controller_->stop());
}

}  // namespace
}  // namespace tovera::test
