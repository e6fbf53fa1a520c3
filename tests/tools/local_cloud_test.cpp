#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/call_center/human_call_center_controller.h"
#include "features/call_center/human_call_center_journal.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_failure_words.h"
#include "frames/user_section.h"
#include "local_cloud/held_branch_sales.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "local_cloud/local_purchases.h"
#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/new_id.h"
#include "protocol/counts/count_requests.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "protocol/directives/recall_issue.h"
#include "protocol/reports/report_filters.h"
#include "protocol/sales/call_center_refresh.h"
#include "transport/human_cloud_client.h"
#include "router/router.h"
#include "support/fake_accounting_answers.h"
#include "support/event_loop_wait.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_main_login.h"
#include "support/kill_rounds.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/rows_table_parts.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/seeded_back_office.h"
#include "support/seeded_books.h"
#include "support/seeded_pharmacy.h"
#include "support/temp_folder.h"
#include "support/wheel_turn.h"
#include "support/window_driver.h"
#include "tools/owners_books.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {
namespace {

std::string iso(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

const QString kRefused = QStringLiteral(
    "The server did not accept this sign-in. Check the account number, username and password, then sign in again.");

// The Main terminal signs in with the console's sign-in and installs the pharmacy.
void installPharmacy(local::LocalCloud& cloud) {
    MainAuthController& main = cloud.app().mainController();
    ASSERT_TRUE(waitUntil([&] { return !main.busy(); }));
    runTask(main.login({.accountNumber = cloud.account().accountNumber.toStdString(),
                        .password = cloud.account().password.toStdString(),
                        .username = cloud.account().username.toStdString()}));
    ASSERT_FALSE(main.failure());
    ASSERT_TRUE(runTask(main.synchronize(FullSyncReason::bootstrap)));
}

// What the paid counter shows the order came to, once it shows it: the first figure of its paid amount, grouping left
// out; 0 if it never does. The shown label only: a panel it replaced stays, hidden, until its deferred delete runs, and
// a page made again in another look shows its label a turn later.
BigInteger paidAmount(const WindowDriver& window) {
    static const QRegularExpression figure(QStringLiteral("[0-9][0-9,]*(\\.[0-9]+)?"));
    QString shown;
    waitUntil([&] {
        const auto* paid = window.visible<QLabel>(QStringLiteral("counter-paid-amount"));
        shown = paid != nullptr ? figure.match(paid->text()).captured().remove(QLatin1Char(',')) : QString();
        return !shown.isEmpty();
    });
    return shown.isEmpty() ? BigInteger(0) : amountUnits(shown.toStdString());
}

// The owner signed in to the user account with the sign-in the console prints.
HumanAuthController& signInOwner(local::LocalCloud& cloud) {
    HumanAuthController& human = cloud.app().humanController();
    const local::LocalCloudAccount& owner = cloud.owner();
    runTask(human.login({owner.accountNumber.toStdString(), owner.username.toStdString(), owner.password.toStdString()}));
    return human;
}

class LocalCloudTest : public TempFolderTest {
protected:
    QString state() const { return path(QStringLiteral("state")); }

    // The control keyed `key`, or the table that draws the row so keyed.
    static QWidget* shownPart(QWidget& window, const QString& key) {
        if (QWidget* control = WindowDriver(&window).visible<QWidget>(key)) return control;
        return tableDrawingRow(window, key);
    }

    // The page showing `key` in both languages and themes, saved as `name`; `checked` also holds, in each look, that
    // no word breaks across lines and no table text is cut.
    static void saveEveryLook(local::LocalCloud& cloud, const QString& name, const QString& key, bool checked = false) {
        for (const auto& [arabic, dark] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
            ASSERT_TRUE(useLook(cloud.preferences(), arabic, dark));
            // The page is made again in the new look, and may be once more as it is laid out for the image.
            ASSERT_TRUE(waitUntil([&] { return shownPart(cloud.window(), key) != nullptr; })) << key.toStdString();
            ASSERT_TRUE(resizeForImage(cloud.window(), cloud.window().size()));
            QWidget* shown = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (shown = shownPart(cloud.window(), key)) != nullptr; }))
                << key.toStdString();
            // The image shows the part it is taken for: out of sight, a person turns the wheel to it, which lets
            // their last press go, and the page scrolls to where it holds it.
            for (QWidget* holder = shown->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(holder);
                if (scroll == nullptr) continue;
                const QRect seen(shown->mapTo(scroll->viewport(), QPoint(0, 0)), shown->size());
                if (!scroll->viewport()->rect().contains(seen)) {
                    turnWheelOver(*scroll->viewport(), seen.top() < 0 ? 120 : -120);
                }
                scroll->ensureWidgetVisible(shown);
            }
            EXPECT_TRUE(saveScreenImage(&cloud.window(), QStringLiteral("local-cloud-") + name, QStringLiteral("wide")));
            if (checked) {
                SCOPED_TRACE(name.toStdString() + (arabic ? " Arabic" : " English") + (dark ? " dark" : " light"));
                expectWordsWhole(cloud.window());
                expectTableTextsWhole(cloud.window());
                expectButtonLabelsFit(cloud.window());
            }
        }
        ASSERT_TRUE(useLook(cloud.preferences(), false, false));
        // The page is made again in the first look; what the caller reads next waits for it.
        ASSERT_TRUE(waitUntil([&] { return shownPart(cloud.window(), key) != nullptr; })) << key.toStdString();
    }

    // The Main sells its first sale and then starts a Full Count, which it holds.
    static void startFullCountAfterTheFirstSale(local::LocalCloud& cloud) {
        const std::optional<QString> sold = local::checkFirstSale(cloud);
        ASSERT_FALSE(sold.has_value()) << sold->toStdString();
        MainAuthController& main = cloud.app().mainController();
        runTask(main.beginCount("FULL"));
        ASSERT_FALSE(main.failure()) << local::problemOf(main).toStdString();
        ASSERT_TRUE(main.snapshot() && main.snapshot()->count) << "the Main holds no count";
    }
};

// A sign-in the console did not print, for the Main terminal and for the owner.
struct WrongSignIn {
    const char* name;
    bool accountNumber;  // else the password is wrong
};

TEST_F(LocalCloudTest, SignInsThatTheConsoleDidNotPrintAreRefusedAsTheServiceRefusesThem) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    MainAuthController& main = cloud->app().mainController();
    HumanAuthController& human = cloud->app().humanController();
    ASSERT_TRUE(waitUntil([&] { return !main.busy(); }));
    for (const WrongSignIn& wrong : {WrongSignIn{"wrong account number", true}, WrongSignIn{"wrong password", false}}) {
        SCOPED_TRACE(wrong.name);
        const auto given = [&wrong](const local::LocalCloudAccount& account) {
            return std::pair{(wrong.accountNumber ? QStringLiteral("9999") : account.accountNumber).toStdString(),
                             (wrong.accountNumber ? account.password : QStringLiteral("not the password")).toStdString()};
        };
        const auto [terminalNumber, terminalPassword] = given(cloud->account());
        runTask(main.login({.accountNumber = terminalNumber,
                            .password = terminalPassword,
                            .username = cloud->account().username.toStdString()}));
        ASSERT_TRUE(main.failure());
        const std::optional<Words> words = mainFailureWords(main.failure(), nullptr);
        ASSERT_TRUE(words);
        EXPECT_EQ(words->en.toStdString(), kRefused.toStdString());

        const auto [ownerNumber, ownerPassword] = given(cloud->owner());
        runTask(human.login({.accountNumber = ownerNumber, .username = cloud->owner().username.toStdString(),
                             .password = ownerPassword}));
        EXPECT_FALSE(human.signedIn());
        EXPECT_EQ(human.error().value_or(QString()).toStdString(), kRefused.toStdString());
    }
    runTask(cloud->shutDown());
}

TEST_F(LocalCloudTest, ANewUserReachesEveryWorkspaceThenIsWarnedOfTwoMedicinesThatInteractSellsForCashAndFindsTheReceipt) {
    // A state folder left by an earlier run is replaced.
    ASSERT_TRUE(QDir().mkpath(state() + QStringLiteral("/support/mains/left-over")));
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    EXPECT_FALSE(QDir(state() + QStringLiteral("/support/mains/left-over")).exists());
    const QString origin = QString::fromStdString(cloud->origin());
    EXPECT_TRUE(origin.startsWith(QStringLiteral("https://127.0.0.1:"))) << origin.toStdString();
    const QString console = cloud->consoleLines().join(QLatin1Char('\n'));
    // The Main's page asks a Main without the pharmacy to press Full Sync, in those words.
    QStringList printed{origin, cloud->printerAddress(), QStringLiteral("06221234567891"), QStringLiteral("Counter advice"),
                        QStringLiteral("press \"Full Sync\" to install")};
    for (const local::LocalCloudAccount& account : {cloud->account(), cloud->owner(), cloud->staff()}) {
        printed << account.accountNumber << account.username << account.password;
    }
    for (const QString& shown : printed) EXPECT_TRUE(console.contains(shown)) << shown.toStdString();
    EXPECT_TRUE(cloud->printerAddress().startsWith(QStringLiteral("127.0.0.1:")));

    std::optional<QString> failure = local::checkWorkspaces(*cloud, [&](const QString& step) {
        static const std::map<QString, QString> shownBy{{QStringLiteral("owner-home"), QStringLiteral("overview-net-sales")},
                                                        {QStringLiteral("accounting-home"), QStringLiteral("home-sales")},
                                                        {QStringLiteral("report"), QStringLiteral("pl-net-profit")},
                                                        {QStringLiteral("credit"), QStringLiteral("credit-accounts-search")},
                                                        {QStringLiteral("banks"), QStringLiteral("money-account-bank-1")}};
        if (const auto key = shownBy.find(step); key != shownBy.end()) saveEveryLook(*cloud, step, key->second);
    });
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();

    failure = local::checkFirstSale(*cloud, [&](const QString& step) {
        static const std::map<QString, QString> shownBy{{QStringLiteral("main"), QStringLiteral("main-open-printer")},
                                                        {QStringLiteral("advice"), QStringLiteral("interaction-warning-0")},
                                                        {QStringLiteral("sale"), QStringLiteral("counter-paid")}};
        saveEveryLook(*cloud, step, shownBy.at(step));
    });
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    ASSERT_EQ(cloud->receipts().size(), 1);
    WindowDriver window(&cloud->window());
    // What the order came to, as the paid counter shows it: the first figure of its paid amount, grouping left out.
    const BigInteger sold = paidAmount(window);
    EXPECT_GT(sold, 0) << "the paid counter shows no amount";
    EXPECT_TRUE(waitUntil([&] { return cloud->discountRead(); })) << "the lot discount was not read after the setup";
    EXPECT_TRUE(cloud->receipts().front().startsWith(state() + QStringLiteral("/receipts/")));
    EXPECT_FALSE(QImage(cloud->receipts().front()).isNull());
    // Routine sync uploads the sale to the branch service, and the paid order's receipt says so by itself.
    EXPECT_TRUE(waitUntil([&] {
        return window.shown(QStringLiteral("receipt-sync-applied")) || window.shown(QStringLiteral("receipt-sync-incorporated"));
    })) << "the receipt did not turn Synced";
    // Once the Main opens the next business day, the service posts the closed day's sale to the books: the accounting
    // home, the income statement and the drawer's ledger have it, in cash; the day is posted once.
    const SeededBooks& books = cloud->backOffice().books();
    const std::string today = books.today();
    const auto homeSales = [&books] { return answerUnits(books.home({})["profit"]["sales"]["amount"]); };
    const auto statementSales = [&books, &today] {
        return answerUnits(books.incomeStatement({{"from", today.substr(0, 8) + "01"}, {"to", today}})["sections"][0]["total"]);
    };
    const BigInteger salesBefore = homeSales();
    const BigInteger drawerBefore = books.balance("1110", {}, today);
    const std::size_t entriesBefore = books.journalEntries().size();
    const std::string tomorrow = iso(QDate::fromString(QString::fromStdString(today), Qt::ISODate).addDays(1));
    for (int close = 0; close < 2; ++close) cloud->closedDays().closeBefore(tomorrow);
    EXPECT_EQ(homeSales() - salesBefore, sold);
    EXPECT_EQ(statementSales(), homeSales());
    EXPECT_EQ(books.balance("1110", {}, today) - drawerBefore, sold);
    ASSERT_EQ(books.journalEntries().size(), entriesBefore + 1);
    EXPECT_EQ(books.journalEntries().back()["sourceType"], "SALES_DAY");
    const std::vector<FakeAccountingLedger::Line> ledger = books.ledgerLines();
    EXPECT_TRUE(std::ranges::any_of(ledger, [&](const FakeAccountingLedger::Line& line) {
        return line.accountId == "acc-1110" && line.sourceType == "SALES_DAY" && line.entryDate == today &&
               amountUnits(line.debit) == sold;
    })) << "the drawer's ledger has no line of the day's cash";
    // The counter's advice reads the medical data the Main downloaded for the two interacting products.
    const MainAuthController& main = cloud->app().mainController();
    EXPECT_TRUE(waitUntil([&] { return main.medicalStatus() && main.medicalStatus()->products == 2; }))
        << "the medical data was not downloaded";

    failure = local::checkUserAccountReachesMain(*cloud, [&](const QString& step) {
        static const std::map<QString, QString> shownBy{{QStringLiteral("call-center"), QStringLiteral("cc-request-0")},
                                                        {QStringLiteral("lot-discount"), QStringLiteral("counter-catalogue-table")}};
        saveEveryLook(*cloud, step, shownBy.at(step));
    });
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    runTask(cloud->shutDown());
}

// The Main's day after the first sale wrote a box of the sold product off: its echo holds the sale too, so the
// Main's next passes take it in and the owner's call-centre order and lot discount still reach the Main.
TEST_F(LocalCloudTest, AfterTheMainsDayTheOwnersCallCentreOrderAndLotDiscountReachTheMain) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    std::optional<QString> failure = local::checkFirstSale(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    failure = local::checkMainDay(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    MainAuthController& main = cloud->app().mainController();
    runTask(main.refresh());
    EXPECT_FALSE(main.failure()) << messageOf(main.failure());
    failure = local::checkUserAccountReachesMain(*cloud);
    EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    runTask(cloud->shutDown());
}

// The service's checkpoints hold what the Main uploaded, so a new session after a logout goes on with the day.
TEST_F(LocalCloudTest, AfterALogoutANewMainSessionFindsTheDaysSaleItsStockAndNumbersTheNextOrderAfterIt) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    std::optional<QString> failure = local::checkFirstSale(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    failure = local::checkNewSession(*cloud);
    EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    // Not VAT-registered, as its books' VAT return says: the counter charged no tax.
    int approved = 0;
    for (const OperationEnvelope& envelope : cloud->branch().appliedEnvelopes()) {
        if (envelope.operation().operationType() != "ORDER_APPROVAL") continue;
        ++approved;
        EXPECT_EQ(amountUnits(envelope.payload()["order"].value("tax_total", "")), 0);
    }
    EXPECT_EQ(approved, 1);
    runTask(cloud->shutDown());
}

// As a user goes: the owner's call-centre order and lot discount reach the Main before the shift ends, and the new
// session after the logout goes on with the day, its first scan opening the pick-up order chosen.
TEST_F(LocalCloudTest, AfterTheOwnersCallCentreOrderAndLotDiscountReachTheMainANewMainSessionGoesOnWithTheDay) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    std::optional<QString> failure = local::checkFirstSale(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    failure = local::checkUserAccountReachesMain(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    failure = local::checkNewSession(*cloud);
    EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    runTask(cloud->shutDown());
}

// The back office serves the user accounts' Count routes under the same paths: the Main's calls still reach its own
// Count service, which starts a Full Count with the branch's stocks as the Main's sale left them, takes each line
// counted and the count sealed for review.
TEST_F(LocalCloudTest, TheMainsFullCountListsTheStockItsSaleLeftAndIsCountedAndSentForReviewAtTheLocalCloud) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(startFullCountAfterTheFirstSale(*cloud));
    MainAuthController& main = cloud->app().mainController();
    const auto problem = [&main] { return local::problemOf(main).toStdString(); };
    const std::string countId = main.snapshot()->count->id();
    EXPECT_EQ(cloud->mainWork().counts().countIds(), std::vector<std::string>{countId});
    EXPECT_EQ(main.snapshot()->count->type(), "FULL");

    runTask(main.readCount());
    ASSERT_FALSE(main.failure()) << problem();
    EXPECT_EQ(cloud->mainWork().counts().statusesOf("detail"), std::vector<int>{200});
    std::map<std::string, std::string> expected;
    for (const Json& line : main.snapshot()->count->lines()) {
        EXPECT_EQ(line.value("line_status", ""), "UNCOUNTED");
        expected[line.value("branch_batch_stock_id", "")] = line.value("expected_base_quantity_snapshot", "");
    }
    // Each shelf stock is expected as seeded, less what the sale took of it.
    int lower = 0;
    for (const ShelfProduct& product : pharmacyShelf()) {
        int seeded = 0;
        for (const ShelfLot& lot : product.lots) seeded += lot.baseQuantity;
        ASSERT_TRUE(expected.contains(product.stockId)) << product.name << " has no line";
        const BigInteger held = Quantity(expected.at(product.stockId)).units();
        EXPECT_LE(held, Quantity(std::to_string(seeded)).units()) << product.name;
        if (held < Quantity(std::to_string(seeded)).units()) ++lower;
    }
    EXPECT_GE(lower, 1) << "no line holds what the sale took";

    // Counted as expected, each line has no difference.
    for (const auto& [stockId, quantity] : expected) {
        runTask(main.recordCountLine(CountEntryRequest({}, newId(), main.snapshot()->count->rowVersion().toWire(), false,
                                                       std::nullopt, quantity, stockId)));
        ASSERT_FALSE(main.failure()) << problem();
    }
    runTask(main.sealCount());
    ASSERT_FALSE(main.failure()) << problem();
    const Json served = *cloud->mainWork().counts().count(countId);
    EXPECT_EQ(served.at("status"), "PENDING_REVIEW");
    for (const Json& line : served.at("lines")) {
        EXPECT_EQ(Quantity(line.value("variance_base_quantity", "-1")).units(), 0) << line.dump();
        EXPECT_NE(line.value("line_status", ""), "UNCOUNTED") << line.dump();
    }
    EXPECT_EQ(main.snapshot()->count->status(), "PENDING_REVIEW");
    runTask(cloud->shutDown());
}

// The whole way of a Full Count started at the Main during its day, through the window, after a supplier's new batch
// was received and partly sent back: counted a base unit short, sealed, approved by the owner on the user account's
// count review and applied when the Main opens its day again. The count is finished, nothing holds the branch, the
// branch holds the counted stock with what is left of the new batch, and a new session after a logout goes on from it.
TEST_F(LocalCloudTest, TheMainsFullCountApprovedByTheOwnerIsAppliedAtTheDaysOpeningAndReleasesTheBranch) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    std::vector<QString> steps;
    const std::optional<QString> counted = local::checkSuppliersLotThroughCount(*cloud, [&](const QString& step) {
        steps.push_back(step);
        // The count's lines and the entry of the line chosen under them; the count open on the count review.
        static const std::multimap<QString, std::pair<QString, QString>> shownBy{
            {QStringLiteral("count"), {QStringLiteral("lines"), QStringLiteral("count-lines")}},
            {QStringLiteral("count"), {QStringLiteral("entry"), QStringLiteral("count-seal")}},
            {QStringLiteral("review"), {QStringLiteral("review"), QStringLiteral("count-review-decision")}}};
        const auto [first, last] = shownBy.equal_range(step);
        for (auto shown = first; shown != last; ++shown) {
            saveEveryLook(*cloud, QStringLiteral("main-count-") + shown->second.first, shown->second.second);
            expectButtonLabelsFit(cloud->window());
            expectTextsUncut(cloud->window());
        }
    });
    ASSERT_FALSE(counted.has_value()) << counted->toStdString();
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("received"), QStringLiteral("count"), QStringLiteral("review"),
                                           QStringLiteral("applied"), QStringLiteral("counter"), QStringLiteral("kept")}));

    // The service holds the counted stock: the short stock a unit less than expected, every other as expected.
    const std::vector<std::string> counts = cloud->mainWork().counts().countIds();
    ASSERT_EQ(counts.size(), 1u);
    const Json count = *cloud->mainWork().counts().count(counts.front());
    EXPECT_EQ(count.value("status", ""), "CONFIRMED");
    const std::string shortStock = pharmacyShelf().at(2).stockId;
    std::map<std::string, BigInteger> expected;
    for (const Json& line : count.at("lines")) {
        expected[line.value("branch_batch_stock_id", "")] = Quantity(line.value("expected_base_quantity_snapshot", "")).units();
    }
    ASSERT_TRUE(expected.contains(shortStock));
    for (const Json& stock : cloud->heldStocks()) {
        const std::string id = stock.value("id", "");
        if (!expected.contains(id)) continue;
        const BigInteger held = Quantity(stock.value("physical_on_hand_projection", "")).units();
        EXPECT_EQ(held, id == shortStock ? expected.at(id) - Quantity("1").units() : expected.at(id)) << id;
    }
    const std::optional<QString> again = local::checkNewSession(*cloud);
    EXPECT_FALSE(again.has_value()) << again->toStdString();
    runTask(cloud->shutDown());
}

// A Full Count approved without a lot change its line needs can never be applied: the day's opening says which count
// and line and what to press, the press opens the day without it and the counter sells.
TEST_F(LocalCloudTest, AnApprovedFullCountThatCanNeverApplyIsCancelledAtTheDaysOpeningAndTheCounterSells) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    const std::optional<QString> walked = local::checkUnappliedCount(*cloud);
    EXPECT_FALSE(walked.has_value()) << walked->toStdString();
    runTask(cloud->shutDown());
}

// The day's opening the service made but whose answer was lost holds the day's proof: Resume / refresh status, as the
// Main's page says, opens the day with the approved count applied, and the counter sells.
TEST_F(LocalCloudTest, ADayOpeningWhoseAnswerWasLostIsFinishedByResumeAndTheCounterSells) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    const std::optional<QString> walked = local::checkHeldDayOpening(*cloud);
    EXPECT_FALSE(walked.has_value()) << walked->toStdString();
    runTask(cloud->shutDown());
}

// A paid return left unrecorded holds the Count: its words send the pharmacist to Paid returns, and once the return
// is finished there the Count starts, the day opens with it applied and the counter sells.
TEST_F(LocalCloudTest, AnUnrecordedPaidReturnHoldsTheCountUntilItIsFinishedOnPaidReturnsThenTheDayOpensAndTheCounterSells) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    const std::optional<QString> walked = local::checkReturnBeforeCount(*cloud);
    EXPECT_FALSE(walked.has_value()) << walked->toStdString();
    runTask(cloud->shutDown());
}

TEST_F(LocalCloudTest, TheOwnerPaysTheSeededSupplierBillAndReadsTheGeneralLedgerOfTheDrawer) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ToveraApp& app = cloud->app();
    ASSERT_TRUE(signInOwner(*cloud).signedIn());
    WindowDriver window(&cloud->window());

    // The unpaid bill of Delta Medical, paid in full from the first money account offered.
    app.router().go(QStringLiteral("/accounting/suppliers/pay?supplier=") + QLatin1String(SeededBackOffice::kDeltaMedical));
    const QRegularExpression billBox(QStringLiteral("^pay-bill-"));
    QCheckBox* bill = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QCheckBox* box : cloud->window().findChildren<QCheckBox*>(billBox)) {
            if (box->isVisible() && box->isEnabled()) bill = box;
        }
        return bill != nullptr;
    }));
    bill->setChecked(true);
    auto* account = window.visible<QComboBox>(QStringLiteral("pay-account"));
    ASSERT_NE(account, nullptr);
    ASSERT_GT(account->count(), 0);
    account->setCurrentIndex(0);
    emit account->activated(0);
    ASSERT_TRUE(window.click(QStringLiteral("pay-save")));
    ASSERT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("payment-title")); }))
        << "the payment was not saved: " << (window.shown(QStringLiteral("submit-failure"))
                                                  ? window.visible<TextView>(QStringLiteral("submit-failure"))->text().toStdString()
                                                  : std::string("no failure shown"));

    // The drawer's ledger opens under its account.
    app.router().go(QStringLiteral("/accounting/chart/acc-1110/ledger"));
    ASSERT_TRUE(waitUntil([&] {
        auto* title = window.visible<TextView>(QStringLiteral("ledger-title"));
        return title != nullptr && title->text() == u"General ledger · 1110 Cash in drawer";
    }));
    runTask(cloud->shutDown());
}

// The id under which the Main's Receive supplier goods offers the supplier so named, once it does; empty when it never
// does or offers it twice.
std::string receivingSupplier(local::LocalCloud& cloud, const QString& name) {
    cloud.app().router().go(QStringLiteral("/main/receive"));
    const WindowDriver window(&cloud.window());
    QComboBox* choice = nullptr;
    if (!waitUntil([&] {
            choice = window.visible<QComboBox>(QStringLiteral("receive-supplier"));
            return choice != nullptr && choice->findText(name) >= 0;
        })) {
        return {};
    }
    int offered = 0;
    for (int at = 0; at < choice->count(); ++at) offered += choice->itemText(at) == name ? 1 : 0;
    return offered == 1 ? choice->itemData(choice->findText(name)).toString().toStdString() : std::string();
}

// The id of the row the user account's Suppliers page draws the supplier so named in, once it does; empty when it
// never does or draws it twice.
std::string userAccountSupplier(local::LocalCloud& cloud, const QString& name) {
    cloud.app().router().go(QStringLiteral("/human/suppliers"));
    const WindowDriver window(&cloud.window());
    QStringList keys;
    waitUntil([&] {
        keys.clear();
        auto* table = window.visible<TvRowsTable>(QStringLiteral("suppliers-list"));
        for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row) {
            const QString key = table->model().row(row).key;
            if (drawnRowTexts(cloud.window(), key).contains(name)) keys << key;
        }
        return !keys.isEmpty();
    });
    return keys.size() == 1 ? keys.front().sliced(QStringLiteral("supplier-row-").size()).toStdString() : std::string();
}

// Types a new supplier's name into the supplier form the button keyed `opener` opens, and saves it.
void addSupplierThrough(WindowDriver& window, const QString& opener, const QString& name) {
    ASSERT_TRUE(window.click(opener));
    ASSERT_TRUE(window.typeInto(QStringLiteral("supplier-form-name"), name));
    ASSERT_TRUE(window.click(QStringLiteral("supplier-form-save")));
}

// The pharmacy keeps one list of suppliers: one the pharmacist adds at the Main is on the owner's Suppliers page, and
// one the owner adds there is offered at the Main after its next Full Sync, each under one id.
TEST_F(LocalCloudTest, ASupplierAddedAtTheMainIsOnTheUserAccountsSuppliersAndOneAddedThereReachesTheMainAtItsFullSync) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(installPharmacy(*cloud));
    WindowDriver window(&cloud->window());
    cloud->app().router().go(QStringLiteral("/main/receive"));
    ASSERT_NO_FATAL_FAILURE(addSupplierThrough(window, QStringLiteral("receive-new-supplier"), QStringLiteral("Delta Drugs")));
    // The new supplier is the receipt's.
    QComboBox* chosen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        chosen = window.visible<QComboBox>(QStringLiteral("receive-supplier"));
        return chosen != nullptr && chosen->currentText() == QStringLiteral("Delta Drugs");
    }));
    const std::string mainAdded = chosen->currentData().toString().toStdString();
    ASSERT_FALSE(mainAdded.empty());

    ASSERT_TRUE(signInOwner(*cloud).signedIn());
    EXPECT_EQ(userAccountSupplier(*cloud, QStringLiteral("Delta Drugs")), mainAdded);
    ASSERT_NO_FATAL_FAILURE(addSupplierThrough(window, QStringLiteral("suppliers-new"), QStringLiteral("Cairo Medical")));
    const std::string ownerAdded = userAccountSupplier(*cloud, QStringLiteral("Cairo Medical"));
    ASSERT_FALSE(ownerAdded.empty());

    MainAuthController& main = cloud->app().mainController();
    ASSERT_TRUE(runTask(main.synchronize(FullSyncReason::user))) << local::problemOf(main).toStdString();
    EXPECT_EQ(receivingSupplier(*cloud, QStringLiteral("Cairo Medical")), ownerAdded);
    EXPECT_EQ(receivingSupplier(*cloud, QStringLiteral("Delta Drugs")), mainAdded);
    runTask(cloud->shutDown());
}

// The supplier the seeded pharmacy bought its stock from is one supplier wherever it shows: offered on the Main's
// Receive supplier goods, named on the Main's Supplier returns for the stock bought from it, on the user account's
// Suppliers page and on accounting's supplier statement, all under the same id.
TEST_F(LocalCloudTest, TheSeededSupplierIsKnownUnderOneIdAtTheMainInTheUserAccountAndInAccounting) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(installPharmacy(*cloud));
    const QString name = QStringLiteral("Nile Pharma");
    const std::string id = receivingSupplier(*cloud, name);
    ASSERT_FALSE(id.empty()) << "Receive supplier goods does not offer it once";

    WindowDriver window(&cloud->window());
    const ShelfProduct& bought = *local::boughtFromSupplier().front();
    cloud->app().router().go(QStringLiteral("/main/supplier-returns"));
    ASSERT_TRUE(window.typeInto(QStringLiteral("supplier-return-query"), QString::fromStdString(bought.name)));
    ASSERT_TRUE(window.click(QStringLiteral("supplier-return-search-go")));
    EXPECT_TRUE(waitUntil([&] {
        return window.shown(QString::fromStdString("supplier-return-row-" + bought.stockId + "/" + id));
    })) << "Supplier returns does not list " << bought.name << " as bought from it";

    ASSERT_TRUE(signInOwner(*cloud).signedIn());
    EXPECT_EQ(userAccountSupplier(*cloud, name), id);
    cloud->app().router().go(QString::fromStdString("/accounting/suppliers/s/" + id));
    EXPECT_TRUE(waitUntil([&] {
        auto* title = window.visible<TextView>(QStringLiteral("statement-title"));
        return title != nullptr && title->text() == name;
    })) << "accounting has no statement of it under that id";
    runTask(cloud->shutDown());
}

// What a call of the owner's client threw, or empty when it was answered.
template <typename T>
std::string failureOf(QCoro::Task<T> call) {
    try {
        runTask(std::move(call));
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// At the window's 1280 x 720 the owner's lists show their names, amounts and buttons whole in both languages.
TEST_F(LocalCloudTest, TheOwnersListsAtTheWindowsSizeShowTheirWordsAndAmountsWhole) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    WindowDriver window(cloud->app().window());
    ASSERT_TRUE(local::signInOwnerBesideMain(*cloud, window));
    struct Page {
        const char* route;
        const char* key;
        const char* name;
    };
    for (const Page& page : {Page{"/accounting/fixed-assets", "assets-rows", "fixed-assets"},
                             Page{"/human/lot-discounts", "lot-discounts-screen", "lot-discounts"},
                             Page{"/human/recall", "recall-screen", "recall"},
                             Page{"/human/transfers/manage", "transfer-detail", "transfers"}}) {
        cloud->app().router().go(QString::fromLatin1(page.route));
        ASSERT_TRUE(waitUntil([&] { return shownPart(cloud->window(), QString::fromLatin1(page.key)) != nullptr; })) << page.route;
        saveEveryLook(*cloud, QString::fromLatin1(page.name), QString::fromLatin1(page.key), true);
    }
    runTask(cloud->shutDown());
}

// The owner's books in the window: once the owner's first steps finished the bank's statement, the dismissed attention
// item lets its month be locked; in Custom mode a manual cash entry reaches the drawer's ledger and the cash flow; and
// while Periods offers to close last year, the year's first days open with last year's sales and nothing on retained
// earnings, until the owner locks December and closes the year in Periods, which moves it to retained earnings.
TEST_F(LocalCloudTest, TheOwnerDismissesTheLastAttentionItemToTheLockPostsCashByHandAndClosesLastYear) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    std::optional<QString> failure = local::checkWorkspaces(*cloud);
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    failure = local::checkBooks(*cloud);
    EXPECT_FALSE(failure.has_value()) << failure->toStdString();
    runTask(cloud->shutDown());
}

TEST_F(LocalCloudTest, BeforeAnyMainSignsInTheOwnersSectionsAreAnsweredAndTheCallCentreFindsNoMain) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    HumanAuthController& human = signInOwner(*cloud);
    ASSERT_TRUE(human.signedIn());
    HumanCloudClient& client = *human.client();
    const HumanLoginResponse login = *human.response();
    ASSERT_FALSE(human.branches().empty());
    const std::string branch = human.branches().front().id();
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const std::string monthStart = QDate::currentDate().addDays(1 - QDate::currentDate().day()).toString(Qt::ISODate).toStdString();
    const auto filters = [&] { return ReportFilters({branch}, monthStart, today, std::nullopt, std::nullopt, ReceivingSource::supplier); };

    EXPECT_EQ(failureOf(client.suppliers(login)), "") << "Suppliers";
    EXPECT_EQ(failureOf(client.reportsBusinessDate(login)), "") << "Reports";
    EXPECT_EQ(failureOf(client.salesReport(login, filters())), "") << "Reports";
    EXPECT_EQ(failureOf(client.profitabilityReport(login, filters())), "") << "Reports";
    EXPECT_EQ(failureOf(client.expirationReport(login, filters())), "") << "Reports";
    EXPECT_EQ(failureOf(client.loyaltyReport(login, filters())), "") << "Reports";
    EXPECT_EQ(failureOf(client.paidReturnRequests(login)), "") << "Returns";
    EXPECT_EQ(failureOf(client.branchWaste(login, branch)), "") << "Waste";
    EXPECT_EQ(failureOf(client.branchLots(login, branch, LotSearch{"Calmol", std::nullopt, std::nullopt})), "") << "Waste";
    EXPECT_EQ(failureOf(client.managementPayouts(login, branch)), "") << "Management payouts";
    EXPECT_EQ(failureOf(client.payoutChecks(login)), "") << "Management payouts";
    EXPECT_EQ(failureOf(client.lotPrices(login, branch, LotSearch{})), "") << "Change lot prices";

    // The user account's suppliers are the books' suppliers, and one added there is one of them.
    std::vector<Json> suppliers = runTask(client.suppliers(login));
    ASSERT_EQ(suppliers.size(), 2);
    EXPECT_EQ(suppliers[1]["legal_name"], "Delta Medical");
    runTask(client.addSupplier(login, "5a000000-0000-4000-8000-000000000001", "Cairo Medical", std::nullopt));
    suppliers = runTask(client.suppliers(login));
    ASSERT_EQ(suppliers.size(), 3);
    EXPECT_EQ(suppliers[2]["legal_name"], "Cairo Medical");

    // The branch's Main has never signed in: the call centre names none and takes no order.
    const CallCenterBranchStatus before = runTask(client.callCenterStatus(login, branch));
    EXPECT_FALSE(before.connected());
    EXPECT_FALSE(before.availableForOrders());
    EXPECT_FALSE(before.mainId().has_value());
    MainAuthController& main = cloud->app().mainController();
    ASSERT_TRUE(waitUntil([&] { return !main.busy(); }));
    runTask(main.login({.accountNumber = cloud->account().accountNumber.toStdString(),
                        .password = cloud->account().password.toStdString(),
                        .username = cloud->account().username.toStdString()}));
    ASSERT_FALSE(main.failure());
    // Signed in without the pharmacy installed, the Main has no catalogue to take an order on.
    EXPECT_FALSE(runTask(client.callCenterStatus(login, branch)).availableForOrders());
    ASSERT_TRUE(runTask(main.synchronize(FullSyncReason::bootstrap)));
    EXPECT_TRUE(runTask(client.callCenterStatus(login, branch)).availableForOrders());
    // One pharmacy and branch for the user account and the Main: the stock check finds the Main's stock.
    EXPECT_EQ(branch, SeededMainDatabase::scope().branchId());
    EXPECT_EQ(human.branches().front().pharmacyId(), SeededMainDatabase::scope().pharmacyId());
    const CallCenterHumanRefresh stock =
        runTask(client.requestCallCenterRefresh(login, branch, "a2000000-0000-4000-8000-000000000001"));
    ASSERT_TRUE(stock.completed() && stock.inventory());
    std::set<std::string> stockIds;
    for (const CallCenterInventoryRow& row : *stock.inventory()) stockIds.insert(row.stockId());
    EXPECT_TRUE(stockIds.contains(kCentralStock) && stockIds.contains(kLaterStock)) << stockIds.size() << " rows";
    runTask(cloud->shutDown());
}

TEST(LocalBackOfficeTest, AnExpenseCategoryAddedInSettingsIsOneAManagementPayoutIsDrawnUnderAndAnArchivedOneIsNot) {
    const QDate today(2026, 6, 17);
    OwnersBooks books(today);
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, seededPharmacy());
    books.accounting("POST", "/expense-categories", {{"name", "Fuel"}, {"nameAr", "وقود"}, {"accountCode", "6150"}});
    std::string fuel;
    const Json categories = books.accounting("GET", "/expense-categories");
    for (const Json& category : categories["items"]) {
        if (category["name"] == "Fuel") fuel = category["id"];
    }
    ASSERT_FALSE(fuel.empty()) << "the payouts page lists the new category";
    const std::string payouts = "/api/v1/pos/branches/" + books.office().humans().branches().front().id + "/management-payouts";
    const auto draw = [&](const char* requestId) {
        return books.send("POST", payouts, {{"request_id", requestId}, {"amount", "25.00"}, {"category_id", fuel}});
    };
    const std::optional<FakeAnswer> drawn = draw("a1000000-0000-4000-8000-000000000001");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->status, 201) << drawn->body;
    books.accounting("PATCH", "/expense-categories/" + fuel, {{"archived", true}});
    const std::optional<FakeAnswer> refused = draw("a1000000-0000-4000-8000-000000000002");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422) << refused->body;
}

TEST(LocalBackOfficeTest, TheMainReadsThePayoutsTheOwnerDrawsOnItsBranchSinceTheMomentItAsks) {
    const QDate today = QDate::currentDate();
    OwnersBooks books(today);
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, seededPharmacy());
    const std::string payouts = "/api/v1/pos/branches/" + SeededMainDatabase::scope().branchId() + "/management-payouts";
    const UtcDateTime before = std::chrono::time_point_cast<UtcDateTime::duration>(std::chrono::system_clock::now());
    books.ask("POST", payouts, {{"request_id", "a1000000-0000-4000-8000-000000000003"}, {"amount", "40.00"}, {"reason", "Taxi"}});
    const auto mainReads = [&](const UtcDateTime& since) {
        RecordedRequest request{.method = "GET",
                                .target = payouts + "?since=" + utcIsoText(since),
                                .headers = {{"Authorization", std::string("Bearer ") + FakeMainLogin::kToken}}};
        const std::optional<FakeAnswer> answer = books.cloud().handler()(request);
        EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
        return answer ? parseJsonText(answer->body).value("items", Json::array()) : Json::array();
    };
    const Json drawn = mainReads(before);
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn[0]["amount"], "40.00");
    EXPECT_EQ(drawn[0]["reason"], "Taxi");
    EXPECT_TRUE(mainReads(before + std::chrono::hours(1)).empty()) << "drawn before the moment asked";
}

TEST(LocalBackOfficeTest, WasteAndChangeLotPricesListTheMainsLotsOfEachBatchWithTheirExpiryAndQuantity) {
    const QDate today = QDate::currentDate();
    OwnersBooks books(today);
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, seededPharmacy());
    // The Main's lots by batch number: each one's expiry and base units on hand.
    const SeededMainDatabase main = seededPharmacy();
    const auto& kinds = main.records().kinds;
    std::map<std::string, std::string> batchNumbers;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) batchNumbers[batch["id"]] = batch.value("batch_number", "");
    std::map<std::string, std::string> stockBatches;
    for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) {
        stockBatches[stock["id"]] = batchNumbers[stock["manufacturing_batch_id"].get<std::string>()];
    }
    std::map<std::string, std::multiset<std::pair<std::string, int>>> mainLots;
    for (const Json& lot : kinds.at("inventory.inventory_lots")) {
        mainLots[stockBatches[lot["branch_batch_stock_id"].get<std::string>()]].insert(
            {lot["effective_expiry_date"].get<std::string>(), std::stoi(lot["physical_on_hand_projection"].get<std::string>())});
    }
    const std::string branch = "/api/v1/inventory/branches/" + SeededMainDatabase::scope().branchId();
    ASSERT_FALSE(books.office().lots().empty());
    for (const FakeHumanPricing::Lot& lot : books.office().lots()) {
        const std::string batch = lot.batch.value_or("");
        SCOPED_TRACE(lot.productName + " " + batch);
        const std::multiset<std::pair<std::string, int>>& held = mainLots[batch];
        ASSERT_FALSE(held.empty()) << "the Main has no lot of the batch";
        std::multiset<std::pair<std::string, int>> wasted;
        const Json waste = books.ask("GET", branch + "/lots?batch=" + batch);
        for (const Json& row : waste["items"]) {
            wasted.insert({row["expiry_date"].get<std::string>(), std::stoi(row["available_base_quantity"].get<std::string>())});
        }
        EXPECT_EQ(wasted, held) << "Waste";
        const Json priced = books.ask("GET", branch + "/lot-prices?batch=" + batch)["items"];
        ASSERT_EQ(priced.size(), 1U);
        int onHand = 0;
        for (const auto& each : held) onHand += each.second;
        EXPECT_EQ(priced[0]["expiry_date"], held.begin()->first) << "Change lot prices";
        EXPECT_EQ(std::stoi(priced[0]["available_base_quantity"].get<std::string>()), onHand) << "Change lot prices";
    }
    // The seed's own medicine, sold from two batches, is on both pages.
    std::set<std::string> calmol;
    for (const FakeHumanPricing::Lot& lot : books.office().lots()) {
        if (lot.productName == "Calmol") calmol.insert(lot.batch.value_or(""));
    }
    EXPECT_EQ(calmol, (std::set<std::string>{"1001", "2002"}));
    // Waste's search finds lots by words of the medicine's name, in any letter case.
    for (const std::string& words : {std::string("Calmol"), std::string("fevrex")}) {
        SCOPED_TRACE(words);
        const Json found = books.ask("GET", branch + "/lots?q=" + words)["items"];
        ASSERT_FALSE(found.empty());
        for (const Json& row : found) {
            EXPECT_NE(lowerAscii(row["product_name"].get<std::string>()).find(lowerAscii(words)), std::string::npos)
                << row["product_name"];
        }
    }
}

// Storage places list at the Main's branch each product it holds stock of, and none at the warehouse.
TEST(LocalBackOfficeTest, StoragePlacesListTheProductsTheMainsBranchHoldsStockOf) {
    const QDate today = QDate::currentDate();
    OwnersBooks books(today);
    const SeededMainDatabase main = seededPharmacy();
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, main);
    const auto& kinds = main.records().kinds;
    std::map<std::string, std::string> batchProducts;
    for (const Json& batch : kinds.at("catalog.manufacturing_batches")) {
        batchProducts[memberText(batch, "id")] = memberText(batch, "product_id");
    }
    std::set<std::string> stocked;
    for (const Json& stock : kinds.at("inventory.branch_batch_stocks")) {
        if (const std::string product = batchProducts[memberText(stock, "manufacturing_batch_id")]; !product.empty()) {
            stocked.insert(product);
        }
    }
    ASSERT_GE(stocked.size(), 29U);
    const auto listed = [&](const std::string& branchId, const std::string& query) {
        return books.ask("GET", "/api/v1/inventory/branches/" + branchId + "/storage-places/products?q=" + query + "&limit=200");
    };
    const Json all = listed(SeededMainDatabase::scope().branchId(), "");
    ASSERT_TRUE(all.is_array());
    EXPECT_GE(all.size(), stocked.size()) << "a product the branch holds is missing";
    std::set<std::string> names;
    for (const Json& row : all) {
        names.insert(row.value("name", ""));
        EXPECT_TRUE(row.at("storage_place_id").is_null());
    }
    EXPECT_EQ(names.size(), all.size()) << "each product once, by its name";
    EXPECT_EQ(names.count("Calmol"), 1U);
    const Json calmol = listed(SeededMainDatabase::scope().branchId(), "calm");
    ASSERT_FALSE(calmol.empty());
    for (const Json& row : calmol) {
        EXPECT_NE(lowerAscii(row.value("name", "")).find("calm"), std::string::npos) << row;
    }
    for (const FakeHumanService::Branch& branch : books.office().humans().branches()) {
        if (branch.locationType == "WAREHOUSE") {
            EXPECT_TRUE(listed(branch.id, "").empty()) << "the warehouse";
        }
    }
}

// Once the Main sold part of a lot, Waste lists that lot, and Change lot prices its stock, with what is left.
TEST(LocalBackOfficeTest, WasteAndChangeLotPricesHoldWhatTheMainsUploadedSaleLeft) {
    const QDate today = QDate::currentDate();
    OwnersBooks books(today);
    const SeededMainDatabase main = seededPharmacy();
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, main);
    const ShelfProduct& product = pharmacyShelf().front();
    const auto& lots = main.records().kinds.at("inventory.inventory_lots");
    const auto sold = std::find_if(lots.begin(), lots.end(), [&](const Json& lot) { return lot["branch_batch_stock_id"] == product.stockId; });
    ASSERT_NE(sold, lots.end());
    const auto units = [](const Json& quantity) { return std::stoi(quantity.get<std::string>()); };
    const int before = units((*sold)["physical_on_hand_projection"]);
    ASSERT_GT(before, 6);
    const MainStoreScope scope = SeededMainDatabase::scope();
    const OperationEnvelope approval = OperationEnvelope::create(
        countedId(0x8e, 1), scope.pharmacyId(), scope.branchId(), scope.terminalId(), ProtocolInt64::fromValue(1),
        SupportedOperation::parse("ORDER_APPROVAL", "2"),
        {{"order", {{"id", countedId(0x9a, 1)}, {"order_number", "A-0001"}, {"grand_total", Money("10").toWire()}}},
         {"status", "APPROVED"},
         {"lines", Json::array({{{"id", countedId(0x9b, 1)}}})},
         {"allocations", Json::array({{{"id", countedId(0x9c, 1)},
                                       {"order_line_id", countedId(0x9b, 1)},
                                       {"inventory_lot_id", (*sold)["id"]},
                                       {"base_unit_quantity", Quantity("6").toWire()},
                                       {"unit_cost_snapshot", Money("4").toWire()}}})}});
    services.followStock(local::heldAfterUploads(main, {approval}, 1));

    const std::string branch = "/api/v1/inventory/branches/" + scope.branchId();
    bool listed = false;
    const Json wasteLots = books.ask("GET", branch + "/lots?batch=" + product.batch);
    for (const Json& row : wasteLots.at("items")) {
        if (row["expiry_date"] != (*sold)["effective_expiry_date"]) continue;
        listed = true;
        EXPECT_EQ(units(row["available_base_quantity"]), before - 6) << "Waste";
    }
    EXPECT_TRUE(listed);
    int onHand = 0;
    for (const ShelfLot& lot : product.lots) onHand += lot.baseQuantity;
    const Json priced = books.ask("GET", branch + "/lot-prices?batch=" + product.batch)["items"];
    ASSERT_EQ(priced.size(), 1U);
    EXPECT_EQ(units(priced[0]["available_base_quantity"]), onHand - 6) << "Change lot prices";
}

// The books started last month: this month's sales report holds this month's days alone, as the books do.
TEST(LocalBackOfficeTest, TheSalesReportOfAPeriodHoldsThatPeriodsDaysAlone) {
    const QDate today(2027, 1, 9);
    OwnersBooks books(today);
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, seededPharmacy());
    const SeededBooks& posted = books.office().books();
    const std::string query = "pharmacy_id=" + SeededMainDatabase::scope().pharmacyId() +
                              "&branch_ids=" + SeededMainDatabase::scope().branchId();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"2027-01-01", "2027-01-09"}, {"2026-12-01", "2026-12-31"}}) {
        SCOPED_TRACE(from);
        const Json sales = books.ask("GET", "/api/v1/reports/sales?" + query + "&from=" + from + "&to=" + to);
        EXPECT_EQ(answerUnits(sales["total_sales"]), posted.sales(from, to));
        for (const Json& point : sales["series"][0]["points"]) {
            EXPECT_TRUE(point["period"] >= from && point["period"] <= to) << point["period"];
        }
        const Json profit = books.ask("GET", "/api/v1/reports/profitability?" + query + "&from=" + from + "&to=" + to);
        EXPECT_EQ(answerUnits(profit["totals"]["sales"]), posted.sales(from, to));
    }
    EXPECT_GT(posted.sales("2027-01-01", "2027-01-09"), 0);
}

// She holds the reports section and no report of her own choosing: every report of her one branch opens to her.
TEST(LocalBackOfficeTest, TheStaffMemberOpensTheReportsOfHerBranchAndNotThoseOfTheWarehouse) {
    const QDate today = QDate::currentDate();
    OwnersBooks books(today);
    local::LocalBackOffice services(books.cloud(), books.office(), SeededMainDatabase::scope(), today, seededPharmacy());
    const std::string token = books.ask("POST", "/api/v1/identity/auth/login",
                                        {{"accountNumber", FakeHumanService::kAccountNumber},
                                         {"username", SeededBackOffice::kStaffName},
                                         {"password", SeededBackOffice::kStaffPassword}})
                                  .value("token", "");
    const std::string pharmacy = "pharmacy_id=" + SeededMainDatabase::scope().pharmacyId();
    const std::string days = "&from=" + books.today() + "&to=" + books.today();
    const auto status = [&](const std::string& target) {
        RecordedRequest request{.method = "GET", .target = target, .headers = {{"Authorization", "Bearer " + token}}};
        const std::optional<FakeAnswer> answer = books.cloud().handler()(request);
        return answer ? answer->status : 0;
    };
    const std::string retail = SeededMainDatabase::scope().branchId();
    EXPECT_EQ(status("/api/v1/reports/sales?" + pharmacy + "&branch_ids=" + retail + days), 200);
    EXPECT_EQ(status("/api/v1/reports/profitability?" + pharmacy + "&branch_ids=" + retail + days), 200);
    EXPECT_EQ(status("/api/v1/reports/expiration?" + pharmacy + "&branch_ids=" + retail), 200);
    EXPECT_EQ(status("/api/v1/reports/sales?" + pharmacy + "&branch_ids=" + books.office().humans().branches().at(1).id + days), 403);
}

TEST_F(LocalCloudTest, TheStaffMemberChangesALotsPriceAndItsListShowsTheNewPriceWithItsHistory) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    HumanAuthController& human = cloud->app().humanController();
    const local::LocalCloudAccount& staff = cloud->staff();
    runTask(human.login({staff.accountNumber.toStdString(), staff.username.toStdString(), staff.password.toStdString()}));
    ASSERT_TRUE(human.signedIn());
    HumanCloudClient& client = *human.client();
    const HumanLoginResponse login = *human.response();
    const std::string branch = human.branches().front().id();
    const std::vector<Json> before = runTask(client.lotPrices(login, branch, LotSearch{}));
    ASSERT_FALSE(before.empty());
    const Json& lot = before.front();
    const std::string id = lot.at("branch_batch_stock_id");
    runTask(client.changeLotPrice(login, id, "a3000000-0000-4000-8000-000000000001",
                                  lot.at("box_selling_price").get<std::string>(), "99.50", "New supplier list"));
    Json after = Json::object();
    for (const Json& each : runTask(client.lotPrices(login, branch, LotSearch{}))) {
        if (each.at("branch_batch_stock_id") == id) after = each;
    }
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(amountUnits(after.at("box_selling_price").get<std::string>()), amountUnits("99.50"));
    ASSERT_EQ(after.at("history").size(), 1U);
    EXPECT_EQ(after.at("history")[0].at("reason"), "New supplier list");
    runTask(cloud->shutDown());
}

TEST_F(LocalCloudTest, TheCallCentreFindsTheMainsMedicineAtTheMainsPriceAndSendsAWholeOrder) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(installPharmacy(*cloud));
    // The Main sells Calmol's first batch at the back office's lot discount.
    ASSERT_TRUE(waitUntil([&] { return cloud->discountRead(); }));
    HumanAuthController& human = signInOwner(*cloud);
    ASSERT_TRUE(human.signedIn());
    HumanCloudClient& client = *human.client();
    const HumanLoginResponse login = *human.response();
    const std::pair<std::string, std::string> branch{human.branches().front().id(), human.branches().front().name()};
    ManualClock clock;
    ManualScheduler scheduler(clock);
    MemorySecureStore store;
    HumanCallCenterJournal journal(store, cloud->origin(), clock);
    HumanCallCenterController cc(CloudCallCenterPort(client, login), journal,
                                 {.branchChoices = [&branch] { return std::vector{branch}; },
                                  .isCurrent = [] { return true; },
                                  .currencyOf = [](const std::string&) { return std::string("EGP"); },
                                  .readPoints = [&](std::string id) { return client.customerLoyalty(login, std::move(id)); },
                                  .clock = &clock,
                                  .scheduler = &scheduler});
    const auto step = [&cc]([[maybe_unused]] QCoro::Task<void> running) {
        EXPECT_TRUE(waitUntil([&cc] { return !cc.busy(); }));
        EXPECT_EQ(cc.problem().value_or("none"), "none");
    };
    step(cc.load());
    step(cc.checkStock());
    ASSERT_TRUE(cc.stockCheck() && cc.stockCheck()->completed());
    step(cc.pickCustomer({SeededBackOffice::kFirstCustomer, "Mona Adel", std::nullopt}));

    // A medicine of the Main's shelf, found by its name, offered from the Main's stock at the Main's price.
    const ShelfProduct& sold = pharmacyShelf().at(2);
    step(cc.search(sold.name));
    ASSERT_TRUE(std::ranges::any_of(cc.medicines(), [&sold](const TransferCatalogProduct& found) { return found.id() == sold.productId; }))
        << cc.medicines().size() << " medicines found";
    step(cc.selectMedicine("CENTRAL", sold.productId));
    ASSERT_EQ(cc.choices().size(), 1U);
    EXPECT_EQ(cc.choices().front().batch.number(), std::optional(sold.batch));
    ASSERT_TRUE(cc.choices().front().row.boxPrice());
    EXPECT_EQ(amountUnits(cc.choices().front().row.boxPrice()->toWire()), amountUnits(sold.boxPrice));
    ASSERT_FALSE(cc.units().empty());
    ASSERT_TRUE(cc.addLine(cc.choices().front(), cc.units().front(), "1")) << cc.problem().value_or("no problem");
    // Calmol's first batch is listed at its box price; the Main takes its 10 % lot discount off when it prices the order.
    step(cc.search("Calmol"));
    step(cc.selectMedicine("CENTRAL", kCentralProduct));
    const auto discounted = std::ranges::find_if(
        cc.choices(), [](const CallCenterChoice& choice) { return choice.batch.number() == std::optional<std::string>("1001"); });
    ASSERT_NE(discounted, cc.choices().end());
    ASSERT_TRUE(discounted->row.boxPrice());
    EXPECT_EQ(amountUnits(discounted->row.boxPrice()->toWire()), amountUnits("50.00"));
    const auto box = std::ranges::find_if(cc.units(), [](const TransferCatalogUnit& unit) { return unit.id() == kBox; });
    ASSERT_NE(box, cc.units().end());
    ASSERT_TRUE(cc.addLine(*discounted, *box, "1")) << cc.problem().value_or("no problem");
    // A second medicine has the two checked for interactions once the pause after a change has passed.
    scheduler.advance(HumanCallCenterController::kWarningsDelay);
    cc.chooseOrderType("PICK_UP");
    ASSERT_TRUE(cc.canSend());
    // Before it goes, the order shows what a box of each comes to at the branch's prices.
    ASSERT_TRUE(cc.total());
    const BigInteger shown = cc.total()->units();
    EXPECT_EQ(shown, amountUnits(sold.boxPrice) + amountUnits("50.00"));
    step(cc.send());
    ASSERT_EQ(cc.requests().size(), 1U) << "the order was not sent";

    // The Main's routine pass receives the order, prices it from its own stock and approves it; the pass after
    // uploads the approval, and the call centre reads the Main's decision with the order the Main priced.
    MainAuthController& main = cloud->app().mainController();
    for (int pass = 0; pass < 2; ++pass) {
        runTask(main.refresh());
        ASSERT_FALSE(main.failure());
    }
    const std::string requestId = cc.requests().front().id();
    step(cc.checkRequest(requestId));
    ASSERT_EQ(cc.requests().front().state(), "APPROVED");
    const std::optional<CallCenterOrderView> decided = cc.requests().front().view();
    ASSERT_TRUE(decided.has_value());
    const Json order = decided->toJson().at("order");
    EXPECT_EQ(amountUnits(order.at("subtotal").get<std::string>()), shown) << "Main priced what the order showed";
    EXPECT_EQ(amountUnits(order.at("discount_total").get<std::string>()), amountUnits("5.00")) << order.dump();
    EXPECT_EQ(amountUnits(order.at("grand_total").get<std::string>()), amountUnits(sold.boxPrice) + amountUnits("45.00"))
        << "a box of each at the Main's price";
    EXPECT_TRUE(order.at("order_number").is_string()) << order.dump();

    // The next order holds the two medicines the Main's medical data says interact: it is warned before it goes.
    for (const ShelfProduct* product : {&pharmacyShelf().at(0), &pharmacyShelf().at(1)}) {
        step(cc.search(product->name));
        step(cc.selectMedicine("CENTRAL", product->productId));
        ASSERT_FALSE(cc.choices().empty()) << product->name;
        ASSERT_FALSE(cc.units().empty()) << product->name;
        ASSERT_TRUE(cc.addLine(cc.choices().front(), cc.units().front(), "1")) << cc.problem().value_or("no problem");
    }
    scheduler.advance(HumanCallCenterController::kWarningsDelay);
    EXPECT_TRUE(waitUntil([&cc] { return !cc.warnings().empty(); })) << "the service's check knows what the Main knows";
    runTask(cloud->shutDown());
}

// The recall's row on the Main's Recall page, under a cell key, once the page lists exactly one.
QString mainRecallText(local::LocalCloud& cloud, const QString& key) {
    auto* table = WindowDriver(cloud.app().window()).visible<TvRowsTable>(QStringLiteral("main-recall-table"));
    if (table == nullptr || table->model().rowCount() != 1) return {};
    return table->model().textOf(0, key);
}

TEST_F(LocalCloudTest, ARecallTheOwnerIssuesIsAppliedByTheMainAtItsNextFullSync) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(installPharmacy(*cloud));
    HumanAuthController& human = signInOwner(*cloud);
    ASSERT_TRUE(human.signedIn());
    const HumanLoginResponse login = *human.response();
    const RecallIssueRequest request(Json{{"request_id", "a3000000-0000-4000-8000-000000000019"},
                                          {"pharmacy_id", login.user().pharmacyId()},
                                          {"manufacturing_batch_id", kCentralBatch},
                                          {"reason", "Supplier notice"}});
    const RecallIssueResponse answer = runTask(human.client()->issueRecall(login, request));
    EXPECT_NO_THROW(answer.verify(request, login.user().id())) << answer.statusCode << " " << answer.rawResponse;
    EXPECT_EQ(runTask(human.client()->recallBatchLabel(login, kCentralBatch)), std::optional<std::string>("Calmol · 1001"));

    // The Main learns of it on its routine pass and applies it in the Full Sync its Recall page leads to.
    MainAuthController& main = cloud->app().mainController();
    runTask(main.refresh());
    ASSERT_FALSE(main.failure());
    ASSERT_TRUE(runTask(main.synchronize(FullSyncReason::user)));
    cloud->app().router().go(QStringLiteral("/main/recall"));
    const QString state = QStringLiteral("main-recall-state");
    EXPECT_TRUE(waitUntil([&] { return mainRecallText(*cloud, state) == QStringLiteral("Applied · synced"); }))
        << mainRecallText(*cloud, state).toStdString();
    EXPECT_EQ(mainRecallText(*cloud, QStringLiteral("main-recall-found")), QStringLiteral("Stock quarantined"));
    runTask(cloud->shutDown());
}

// The staff member changes a lot's box price on Change lot prices; the line its scan adds at the Main's counter totals.
QString changedPriceSold(local::LocalCloud& cloud, const ShelfProduct& sold, const std::string& newPrice, bool beforeSetup) {
    if (!beforeSetup) installPharmacy(cloud);
    HumanAuthController& human = cloud.app().humanController();
    const local::LocalCloudAccount& staff = cloud.staff();
    runTask(human.login({staff.accountNumber.toStdString(), staff.username.toStdString(), staff.password.toStdString()}));
    EXPECT_TRUE(human.signedIn());
    Json lot;
    for (const Json& each : runTask(human.client()->lotPrices(*human.response(), human.branches().front().id(), LotSearch{}))) {
        if (each.at("branch_batch_stock_id") == sold.stockId) lot = each;
    }
    if (!lot.is_object()) return QStringLiteral("Change lot prices does not list the Main's stock");
    runTask(human.client()->changeLotPrice(*human.response(), sold.stockId, "a3000000-0000-4000-8000-000000000002",
                                           lot.at("box_selling_price").get<std::string>(), newPrice, "New supplier list"));
    if (beforeSetup) installPharmacy(cloud);
    // The Main's next routine pass reads what changed on its feed.
    MainAuthController& main = cloud.app().mainController();
    runTask(main.refresh());
    EXPECT_FALSE(main.failure());
    if (const std::optional<QString> problem = local::openPickUpOrder(cloud.app())) return *problem;
    if (const std::optional<QString> problem = local::addScannedLine(cloud.app().window(), sold)) return *problem;
    static const QRegularExpression lineKey(QRegularExpression::anchoredPattern(QStringLiteral("counter-line-[0-9a-f-]{36}")));
    QStringList totals;
    for (const QWidget* line : cloud.app().window()->findChildren<QWidget*>(lineKey)) {
        if (!line->isVisible()) continue;
        for (const FittedText* figure : line->findChildren<FittedText*>()) totals << figure->text();
    }
    return totals.join(u" | ");
}

TEST_F(LocalCloudTest, ALotPriceChangedInTheBackOfficeIsThePriceTheMainsCounterSellsAt) {
    // A product the counter sells by its one unit, as the first sale's last line.
    const auto& shelf = pharmacyShelf();
    const auto sold = std::ranges::find_if(shelf, [](const ShelfProduct& each) { return each.singleUnit && !each.nearExpiry; });
    ASSERT_NE(sold, shelf.end());
    ASSERT_NE(amountUnits(sold->boxPrice), amountUnits("99.50"));
    // Changed once the Main has installed the pharmacy, it comes on the feed; changed before, the setup installs it.
    for (const bool beforeSetup : {false, true}) {
        SCOPED_TRACE(beforeSetup ? "changed before the setup" : "changed after the setup");
        auto cloud = local::LocalCloud::start({.stateFolder = state()});
        const QString total = changedPriceSold(*cloud, *sold, "99.5000", beforeSetup);
        EXPECT_TRUE(total.contains(QStringLiteral("99.50")) && !total.contains(u'|')) << total.toStdString();
        runTask(cloud->shutDown());
    }
}

TEST_F(LocalCloudTest, OneLotDiscountIsKnownToTheBackOfficeAndTheMainBeforeAndAfterAFullSync) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ASSERT_NO_FATAL_FAILURE(installPharmacy(*cloud));
    ASSERT_TRUE(waitUntil([&] { return cloud->discountRead(); }));
    const QString before = local::firstBatchOffer(cloud->app(), QStringLiteral("EGP 45.00"));
    EXPECT_TRUE(before.startsWith(QStringLiteral("EGP 45.00"))) << before.toStdString();

    // The back office lists the discount the Main sells at, and changes it.
    HumanAuthController& human = signInOwner(*cloud);
    ASSERT_TRUE(human.signedIn());
    const std::string branch = human.branches().front().id();
    const std::vector<Json> discounted = runTask(human.client()->lotDiscounts(*human.response(), branch, LotSearch{}, true, std::nullopt));
    ASSERT_EQ(discounted.size(), 1U);
    EXPECT_EQ(discounted.front().at("branch_batch_stock_id"), kCentralStock);
    EXPECT_EQ(discounted.front().at("percent"), kPharmacyDiscountPercent);
    runTask(human.client()->setLotDiscount(*human.response(), kCentralStock, "a3000000-0000-4000-8000-000000000020",
                                           std::string(kPharmacyDiscountPercent), std::string("20")));

    // The Main's next routine pass reads it on its feed, and the counter's catalogue shows it without a step at the
    // counter; a Full Sync installs it again.
    MainAuthController& main = cloud->app().mainController();
    runTask(main.refresh());
    ASSERT_FALSE(main.failure());
    const QString read = local::firstBatchOffer(cloud->app(), QStringLiteral("EGP 40.00"));
    EXPECT_TRUE(read.startsWith(QStringLiteral("EGP 40.00"))) << read.toStdString();
    ASSERT_TRUE(runTask(main.synchronize(FullSyncReason::user)));
    const QString installed = local::firstBatchOffer(cloud->app(), QStringLiteral("EGP 40.00"));
    EXPECT_TRUE(installed.startsWith(QStringLiteral("EGP 40.00"))) << installed.toStdString();
    runTask(cloud->shutDown());
}

// The keys of the user-account sections whose sidebar entries the window shows.
std::set<std::string> shownSections(const WindowDriver& window) {
    std::set<std::string> keys;
    for (const UserSectionInfo& info : userSections()) {
        if (window.shown(info.key)) keys.insert(info.key.toStdString());
    }
    return keys;
}

TEST_F(LocalCloudTest, TheStaffMembersSidebarListsTheSectionsTheConsolePromisesHerAndNoMore) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    ToveraApp& app = cloud->app();
    HumanAuthController& human = app.humanController();
    const local::LocalCloudAccount& staff = cloud->staff();
    runTask(human.login({staff.accountNumber.toStdString(), staff.username.toStdString(), staff.password.toStdString()}));
    ASSERT_TRUE(human.signedIn());
    ASSERT_FALSE(human.busy());
    // Signing in leaves the window where it was; the sidebar belongs to the user-account workspace.
    app.router().go(QStringLiteral("/human"));
    WindowDriver window(&cloud->window());
    ASSERT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("human-nav-overview")); }));

    const std::set<std::string> promised{"human-nav-overview", "human-nav-customers",         "human-nav-credit",
                                         "human-nav-call-center", "human-nav-change-lot-prices", "human-nav-inbox",
                                         "human-nav-reports"};
    EXPECT_EQ(shownSections(window), promised);
    const QString console = cloud->consoleLines().join(QLatin1Char(' '));
    EXPECT_TRUE(console.contains(QStringLiteral("credit and insurance"))) << console.toStdString();

    // Accounting and the user accounts page stay closed even when asked for by their address.
    app.router().go(QStringLiteral("/human/user-accounts"));
    EXPECT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("section-closed")); }));
    app.router().go(QStringLiteral("/accounting"));
    EXPECT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("accounting-closed")); }));
    EXPECT_FALSE(window.shown(QStringLiteral("home-sales")));
    runTask(cloud->shutDown());
}

// A day the seeded books are opened on, and why it matters.
struct BooksDay {
    const char* name;
    QDate today;
};

// The chart's groups add up and each reads on its own side, as the page's header says. Revenue and expenses run from
// the year's start, so the result of a year not closed yet is off the chart until its close moves it to retained
// earnings; then debits equal credits again.
TEST(SeededBooksTest, TheChartOfAccountsAddsUpAndEachGroupReadsOnItsOwnSide) {
    struct Case {
        const char* name;
        QDate today;
        bool lastYearClosed;
    };
    for (const Case& day : {Case{"in the middle of a month", QDate(2026, 6, 17), false},
                            Case{"in a new year, the books started in the last", QDate(2027, 1, 9), false},
                            Case{"in a new year, the last one closed", QDate(2027, 1, 9), true}}) {
        SCOPED_TRACE(day.name);
        FakeCloud cloud;
        SeededBackOffice office(cloud, day.today);
        if (day.lastYearClosed) office.books().closeYear(iso(QDate(day.today.year() - 1, 12, 31)));
        std::map<std::string, BigInteger> groups;
        BigInteger sum = 0;
        for (const Json& root : office.books().chart()) {
            const AccountNode group = AccountNode::fromJson(root);
            BigInteger children = 0;
            for (const AccountNode& account : group.children) children += amountUnits(account.balance);
            EXPECT_EQ(amountUnits(group.balance), children) << group.code << " adds its accounts";
            groups[group.code] = amountUnits(group.sideBalance());
            sum += amountUnits(group.balance);
        }
        EXPECT_EQ(sum, 0) << "debits equal credits, before a year's close and after it";
        for (const char* group : {"1", "2", "3", "4", "5"}) EXPECT_GT(groups[group], 0) << "group " << group;
    }
}

TEST(SeededBooksTest, TheHomeTheJournalAndTheReportsAgreeOnTheSeededSalesBillsReceivablesAndFridge) {
    for (const BooksDay& day : {BooksDay{"in the middle of a month", QDate(2026, 6, 17)},
                                BooksDay{"on a month's first day, before its first sales day", QDate(2026, 7, 1)},
                                BooksDay{"in a new year, the books started in the last", QDate(2027, 1, 9)}}) {
        SCOPED_TRACE(day.name);
        FakeCloud cloud;
        SeededBackOffice office(cloud, day.today);
        const SeededBooks& books = office.books();
        const std::string today = iso(day.today);
        const std::string monthStart = iso(QDate(day.today.year(), day.today.month(), 1));

        BigInteger daysSold = 0;
        for (const SalesDay& sales : office.salesDays()) {
            if (sales.day >= monthStart) daysSold += amountUnits(sales.total);
        }
        BigInteger journalSold = 0;
        for (const Json& entry : books.journalEntries()) {
            if (entry["entryDate"].get<std::string>() < monthStart) continue;
            for (const Json& line : entry["lines"]) {
                if (line["accountCode"] == "4100") journalSold += answerUnits(line["credit"]);
            }
        }
        const Json home = books.home({});
        const Json statement = books.incomeStatement({{"from", monthStart}, {"to", today}});
        EXPECT_EQ(home["month"], monthStart);
        EXPECT_EQ(answerUnits(home["profit"]["sales"]["amount"]), daysSold);
        EXPECT_EQ(answerUnits(statement["sections"][0]["total"]), daysSold);
        EXPECT_EQ(journalSold, daysSold);
        EXPECT_EQ(home["profit"]["netProfit"]["amount"], statement["netProfit"]);
        EXPECT_EQ(daysSold == 0, !statement.contains("grossMarginPct"));
        // The margins split the same sales by product, and their cost is the ledger's cost of sales.
        const Json margins = books.margins({{"from", monthStart}, {"to", today}, {"groupBy", "product"}});
        EXPECT_EQ(answerUnits(margins["totals"]["revenue"]), daysSold);
        EXPECT_EQ(margins["ledgerCheck"]["byCategory"][0]["revenueGap"], "0.0000");
        EXPECT_EQ(margins["ledgerCheck"]["byCategory"][0]["costGap"], "0.0000");

        EXPECT_GT(books.balance("1200", {}, iso(office.accountingStart())), 0) << "the stock brought in";
        // What the books hold on the day balances, and the money they hold is the cash flow's.
        const Json balance = books.balanceSheet({{"asOf", today}});
        EXPECT_EQ(balance["totals"]["difference"], "0.0000");
        const Json trial = books.trialBalance({{"from", iso(office.accountingStart())}, {"to", today}});
        EXPECT_EQ(trial["totals"]["debit"], trial["totals"]["credit"]);
        EXPECT_EQ(trial["totals"]["closing"], "0.0000");
        const Json flow = books.cashFlow({{"from", monthStart}, {"to", today}});
        EXPECT_EQ(flow["check"]["difference"], "0.0000");
        EXPECT_EQ(flow["moneyAtEnd"], home["money"]["total"]["amount"]);
        // The unpaid bill of 5,130.00, without VAT, is what the pharmacy owes; two customers and the
        // insurance claim are what it is owed, as the books hold it.
        EXPECT_EQ(home["weOweSuppliers"]["amount"], "5130.0000");
        const Json aged = books.agedReceivables({});
        EXPECT_EQ(aged["totals"]["balance"], "2850.0000");
        EXPECT_EQ(aged["ledgerCheck"]["difference"], "0.0000");
        EXPECT_EQ(home["customersAndCompaniesOwe"]["amount"], aged["totals"]["balance"]);
        const std::optional<Json> statementOfMonth = books.customerStatement(SeededBackOffice::kSecondCustomer, {{"from", monthStart}, {"to", today}});
        ASSERT_TRUE(statementOfMonth);
        EXPECT_EQ((*statementOfMonth)["closingBalance"], aged["rows"][1]["balance"]);
    }
}

// The program as tools/run --local-cloud --check starts it, with a home and a temporary folder of its own.
class LocalCloudProgram {
public:
    explicit LocalCloudProgram(const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TOVERA_LOCAL_CLOUD_PROGRAM), {QStringLiteral("--check")});
    }
    ~LocalCloudProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(-1);
        }
    }

    // Reads console lines until `count` came or the program ended, however long
    // a loaded machine takes between two; answers those read.
    const QStringList& readLines(int count) {
        while (lines_.size() < count) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(-1)) break;
            while (process_.canReadLine()) lines_ << QString::fromLocal8Bit(process_.readLine()).trimmed();
        }
        return lines_;
    }
    // The ports on 127.0.0.1 the console named so far: the fake cloud's and the printer's.
    std::set<quint16> ports() const {
        static const QRegularExpression address(QStringLiteral("127\\.0\\.0\\.1:([0-9]+)"));
        std::set<quint16> found;
        for (const QString& line : lines_) {
            for (const QRegularExpressionMatch& match : address.globalMatch(line)) found.insert(match.captured(1).toUShort());
        }
        return found;
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QStringList lines_;
};

TEST_F(LocalCloudTest, KilledAtAnyMomentTheProgramLeavesNoPortAndNothingOutsideItsFolderAndStartsCleanAgain) {
    const QString home = path(QStringLiteral("child"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/home")) && QDir().mkpath(home + QStringLiteral("/tmp")));
    std::set<quint16> ports;
    // Killed after a drawn line of its console: while it starts, while it signs in or while the Main installs.
    killRounds(
        2, 32, 0,
        [&](int, int progress, int) {
            LocalCloudProgram program(home);
            const int read = program.readLines(progress + 1).size();
            const bool ended = program.process().state() == QProcess::NotRunning;
            program.process().kill();
            EXPECT_TRUE(program.process().state() == QProcess::NotRunning || program.process().waitForFinished(-1));
            EXPECT_GT(read, 0);
            ports = program.ports();
            return ended;
        },
        [&](std::mt19937&) {
            for (const quint16 port : ports) {
                QTcpServer probe;
                EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, port)) << "port " << port << " still taken";
            }
            for (const char* folder : {"/home", "/tmp"}) {
                EXPECT_TRUE(QDir(home + QLatin1String(folder)).isEmpty()) << folder << " was written to";
            }
        });
    LocalCloudProgram next(home);
    const QStringList& lines = next.readLines(1000);
    ASSERT_TRUE(next.process().state() == QProcess::NotRunning || next.process().waitForFinished(-1));
    EXPECT_EQ(next.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.process().exitCode(), 0) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Check passed"))) << lines.last().toStdString();
}

TEST_F(LocalCloudTest, AStartOnATakenPortIsRefusedInOneLine) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    try {
        local::LocalCloud::start({.stateFolder = state(), .port = taken.serverPort()});
        FAIL() << "the taken port was not refused";
    } catch (const local::LocalCloudRefused& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "tovera_local_cloud: port " + std::to_string(taken.serverPort()) + " on 127.0.0.1 is in use");
    }
}

// The customer's account as the Main's stored credit snapshot and its own unsynced work give it; none without one.
std::optional<CreditAccount> mainAccountOf(local::LocalCloud& cloud, const std::string& customerId) {
    MainStorage& storage = cloud.app().mainController().runtime()->services().storage();
    const std::string branchId = cloud.scope().branchId();
    return runTask(storage.read([branchId, customerId](StorageTransaction& transaction) -> std::optional<CreditAccount> {
        SqliteConnection& db = transaction.connection();
        const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, branchId);
        return credit ? creditAccount(db, *credit, customerId) : std::nullopt;
    }));
}

// The balance the Main's snapshot gives the customer, and what of the Main's own work it does not count yet.
std::string mainBalanceOf(local::LocalCloud& cloud, const std::string& customerId) {
    const std::optional<CreditAccount> account = mainAccountOf(cloud, customerId);
    if (!account) return "no account";
    return moneyText(account->balance) + " (unsynced sales " + moneyText(account->unsyncedSales) + ", payments " +
           moneyText(account->unsyncedPayments) + ")";
}

// After the day's first sale a customer who buys on account, as the books hold her, pays at the Main's Customer
// payment page: the receipt prints, the payment syncs, the user account's Credit and insurance reads the lower
// balance and the Main's next credit snapshot carries it.
TEST_F(LocalCloudTest, ACustomerPaymentTakenAtTheMainIsTheLowerBalanceOfCreditAndInsuranceAndOfTheMainsNextSnapshot) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    MainAuthController& main = cloud->app().mainController();
    const std::string mona = SeededBackOffice::kFirstCustomer;
    // A routine pass reads the customers' accounts.
    runTask(main.refresh());
    ASSERT_EQ(mainBalanceOf(*cloud, mona), "850.0000 (unsynced sales 0.0000, payments 0.0000)")
        << "the Main read no account of the books' customer";

    WindowDriver window(&cloud->window());
    cloud->app().router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([&] { return window.click(QStringLiteral("counter-customer-payment")); }))
        << "the counter offers no customer payment";
    QComboBox* customer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        customer = window.visible<QComboBox>(QStringLiteral("customer-payment-customer"));
        return customer != nullptr && customer->count() == 2;
    })) << "the customers who buy on account are not listed";
    EXPECT_EQ(customer->itemText(0), QStringLiteral("Mona Adel"));
    EXPECT_EQ(customer->itemText(1), QStringLiteral("Omar Fathy"));
    QTest::keyClick(customer, Qt::Key_Down);
    ASSERT_EQ(customer->currentText(), QStringLiteral("Mona Adel"));
    // The chosen customer's figures come with the page's next render.
    const auto balanceNow = [&window] {
        auto* balance = window.visible<TextView>(QStringLiteral("customer-payment-balance-now"));
        return balance != nullptr ? balance->text() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return balanceNow().contains(QStringLiteral("850.00")); })) << balanceNow().toStdString();
    EXPECT_EQ(window.visible<QComboBox>(QStringLiteral("customer-payment-method"))->currentText(), QStringLiteral("Cash"));
    ASSERT_TRUE(window.typeInto(QStringLiteral("customer-payment-amount"), QStringLiteral("200")));
    // Laid out anew, as a person sees it, before its image.
    ASSERT_TRUE(resizeForImage(cloud->window(), QSize(1280, 720)));
    EXPECT_TRUE(saveScreenImage(&cloud->window(), QStringLiteral("local-cloud-customer-payment"), QStringLiteral("wide")));

    const qsizetype printed = cloud->receipts().size();
    ASSERT_TRUE(window.click(QStringLiteral("customer-payment-save")));
    ASSERT_TRUE(waitUntil([&] { return cloud->receipts().size() == printed + 1 && window.shown(QStringLiteral("customer-payment-next")); }))
        << "the payment was not saved and its receipt printed";
    ASSERT_TRUE(resizeForImage(cloud->window(), QSize(1280, 720)));
    EXPECT_TRUE(saveScreenImage(&cloud->window(), QStringLiteral("local-cloud-customer-payment-saved"), QStringLiteral("wide")));
    // The next routine pass takes the payment's echo and the snapshot that counts it.
    runTask(main.refresh());
    EXPECT_EQ(cloud->backOffice().credit().balanceOf(mona), "650.0000");
    EXPECT_EQ(mainBalanceOf(*cloud, mona), "650.0000 (unsynced sales 0.0000, payments 0.0000)");

    ASSERT_TRUE(signInOwner(*cloud).signedIn());
    cloud->app().router().go(QStringLiteral("/human/credit"));
    ASSERT_TRUE(window.typeInto(QStringLiteral("credit-accounts-search"), QStringLiteral("Mona Adel")));
    const QString row = QStringLiteral("credit-account-") + QString::fromStdString(mona);
    EXPECT_TRUE(waitUntil([&] { return drawnRowTexts(cloud->window(), row).join(QLatin1Char(' ')).contains(QStringLiteral("650.00")); }))
        << drawnRowTexts(cloud->window(), row).join(QStringLiteral(" | ")).toStdString();
    runTask(cloud->shutDown());
}

// Moves the drop-down to the choice at `at` with the arrow keys, as a person does; false when it has no such choice.
bool chooseWithKeys(QComboBox& box, int at) {
    for (int step = 0; at >= 0 && step < box.count() && box.currentIndex() != at; ++step) {
        QTest::keyClick(&box, box.currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    }
    return at >= 0 && box.currentIndex() == at;
}

// After the day's first sale the counter sells a box to a customer who buys on account, wholly on her account: once
// the sale syncs the books say she owes its total more, and so does the Main's next snapshot.
TEST_F(LocalCloudTest, ASaleOnAccountAtTheCounterRaisesTheBalanceTheBooksAndTheMainsNextSnapshotHold) {
    auto cloud = local::LocalCloud::start({.stateFolder = state()});
    const std::optional<QString> sold = local::checkFirstSale(*cloud);
    ASSERT_FALSE(sold.has_value()) << sold->toStdString();
    MainAuthController& main = cloud->app().mainController();
    runTask(main.refresh());
    const std::string mona = SeededBackOffice::kFirstCustomer;

    WindowDriver window(&cloud->window());
    cloud->app().router().go(QStringLiteral("/main/sale"));
    // The paid first sale gives way to the next.
    ASSERT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("counter-next-sale")) || window.shown(QStringLiteral("counter-customer")); }));
    if (window.shown(QStringLiteral("counter-next-sale"))) {
        ASSERT_TRUE(window.click(QStringLiteral("counter-next-sale")));
    }
    QComboBox* customers = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (customers = window.visible<QComboBox>(QStringLiteral("counter-customer"))) != nullptr; }));
    const int at = customers->findData(QString::fromStdString(mona));
    ASSERT_GE(at, 0) << "the counter does not know the books' customer";
    ASSERT_TRUE(chooseWithKeys(*customers, at));
    ASSERT_TRUE(window.click(QStringLiteral("order-type-PICK_UP")));
    ASSERT_TRUE(waitUntil([&] { return !window.shown(QStringLiteral("counter-busy")); }));
    const std::optional<QString> line = local::addScannedLine(&cloud->window(), *local::boughtFromSupplier().front());
    ASSERT_FALSE(line.has_value()) << line->toStdString();
    ASSERT_TRUE(window.click(QStringLiteral("counter-approve")) && window.click(QStringLiteral("counter-approve-confirm")));
    ASSERT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("counter-take-payment")) && !window.shown(QStringLiteral("counter-busy")); }));
    ASSERT_TRUE(window.click(QStringLiteral("counter-take-payment")));
    QComboBox* method = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (method = window.visible<QComboBox>(QStringLiteral("payment-method-0"))) != nullptr; }));
    ASSERT_TRUE(chooseWithKeys(*method, method->findText(QStringLiteral("On account")))) << "the counter offers no sale on account";
    ASSERT_TRUE(window.click(QStringLiteral("payment-review")) && window.click(QStringLiteral("payment-summary-confirm")));
    ASSERT_TRUE(waitUntil([&] { return window.shown(QStringLiteral("counter-paid")); })) << "the order was not paid on account";
    const BigInteger total = paidAmount(window);
    ASSERT_GT(total, 0);
    const std::string owed = moneyText(amountUnits("850") + total);

    // The next routine pass uploads the sale and reads the snapshot that counts it.
    runTask(main.refresh());
    EXPECT_EQ(cloud->backOffice().credit().balanceOf(mona), owed);
    EXPECT_EQ(mainBalanceOf(*cloud, mona), owed + " (unsynced sales 0.0000, payments 0.0000)");
    runTask(cloud->shutDown());
}

}  // namespace
}  // namespace tovera::test
