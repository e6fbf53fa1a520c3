// The supplier returns page over a scripted backend, and end to end over the
// Main's own backend with the slip printed on the fake LAN printer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "features/counter/counter_panel_fixture.h"
#include "features/counter/payment_fixture.h"
#include "features/printing/lan_printer_link.h"
#include "features/printing/off_screen_render.h"
#include "features/printing/printed_pictures.h"
#include "features/printing/supplier_return_slip.h"
#include "features/supplier_returns/main_supplier_return_backend.h"
#include "features/supplier_returns/main_supplier_returns_screen.h"
#include "features/supplier_returns/supplier_returns_page.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/fake_printer.h"
#include "support/pharmacy_clock_sample.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "support/seeded_main_database.h"
#include "support/window_driver.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The one supplier shared by the scripted batches and the seeded database.
const std::string kSupplier = countedId(0x71, 1);

ReturnableLot lotOf(const char* id, const char* available, const char* quarantine, const char* cost) {
    return ReturnableLot(id, Quantity(available), Quantity(quarantine), Money(cost), "2027-03-31");
}

// The page names a batch by stock and supplier, so "s-1" here is found under "s-1/" followed by
// kSupplier.
ReturnableBatch batchOf(const char* stock, const char* name, std::vector<ReturnableLot> lots, const char* number = "LOT-1") {
    return ReturnableBatch(stock, kSupplier, "Nile Pharma", "CENTRAL", std::string("p-") + stock, name, std::nullopt, number,
                           "2027-03-31", std::move(lots));
}

// Goes through fromJson so that the record is read as one that arrives as JSON. The total stays
// 10.0000 whatever the number of lines, so don't use it to check sums.
SupplierReturnRecord recordOf(const std::string& id, const std::string& number, std::size_t lines,
                              std::optional<std::string> syncState = std::nullopt) {
    Json rows = Json::array();
    for (std::size_t i = 0; i < lines; ++i) {
        rows.push_back({{"product_name", "Calmol"}, {"batch_number", "LOT-1"}, {"from", "AVAILABLE"}, {"quantity", "1"},
                        {"unit_name", "BOX"}, {"unit_cost", "10.0000"}, {"total", "10.0000"}});
    }
    return SupplierReturnRecord::fromJson({{"id", id}, {"number", number}, {"supplier_name", "Nile Pharma"},
                                           {"at", "2026-12-19T09:05:00Z"}, {"branch_name", "Heliopolis"},
                                           {"notes", nullptr}, {"lines", rows}, {"total_cost", "10.0000"}},
                                          std::move(syncState));
}

// Answers from lists a test fills; the next submit fails while told to.
class ScriptedReturns final : public SupplierReturnBackend {
public:
    std::vector<ReturnableBatch> batches;
    std::vector<ReturnUnit> unitList{ReturnUnit("u-box", "BOX", Quantity("10")), ReturnUnit("u-tab", "TABLET", Quantity("1"))};
    std::vector<SupplierReturnRecord> records;
    // Holds for one submit: it is emptied as it is thrown, so a second attempt succeeds unless the
    // test sets it again.
    std::exception_ptr refuseNext;
    // The request ids in the order they came, those of refused attempts included.
    std::vector<std::string> submitted;

    QCoro::Task<std::vector<ReturnableBatch>> search(std::string query, std::optional<std::string>) override {
        // The word "nothing" stands for a search without a match. Other text, even an empty query,
        // returns the whole list, and the second argument is ignored.
        if (query == "nothing") co_return std::vector<ReturnableBatch>{};
        std::vector<ReturnableBatch> found = batches;  // a member named in co_return would be moved out
        co_return found;
    }
    QCoro::Task<std::vector<ReturnUnit>> units(ReturnableBatch) override {
        std::vector<ReturnUnit> found = unitList;
        co_return found;
    }
    QCoro::Task<SupplierReturnRecord> submit(std::string requestId, SupplierReturnDraft draft) override {
        // Noted before the refusal is thrown, so a test can compare the ids of failed and
        // successful attempts.
        submitted.push_back(requestId);
        if (refuseNext) std::rethrow_exception(std::exchange(refuseNext, nullptr));
        // The number counts attempts and not records: after four refusals the fifth submit makes
        // SR-5. The new record goes to the front, so the history starts with the latest, and the
        // request id becomes the id of the record.
        records.insert(records.begin(), recordOf(requestId, "SR-" + std::to_string(submitted.size()), draft.lines().size()));
        SupplierReturnRecord made = records.front();
        co_return made;
    }
    QCoro::Task<std::vector<SupplierReturnRecord>> history() override {
        std::vector<SupplierReturnRecord> made = records;
        co_return made;
    }
};

class SupplierReturnsPageTest : public LookTest {
protected:
    void SetUp() override {
        LookTest::SetUp();
        // The settings are read from a file in this test's own temporary folder, so no choice made
        // on the computer or in another test reaches them.
        settings_ = runTask(PrinterSettings::load(store_));
        printer_ = std::make_unique<ReceiptPrinter>(settings_, link_);
        runTask(settings_->choose({QStringLiteral("Counter"), QStringLiteral("127.0.0.1:9100"), 384, PrinterKind::lan}));
        // Calmol has 10 at cost 2 and 20 at cost 3, all available; Rivo has 5, all in quarantine.
        // Expected rooms and totals in the tests follow from these numbers, so a change here
        // changes them too.
        backend_.batches = {batchOf("s-1", "Calmol", {lotOf("l-1", "10", "0", "2.0000"), lotOf("l-2", "20", "0", "3.0000")}),
                            batchOf("s-2", "Rivo", {lotOf("l-3", "0", "5", "1.0000")}, "LOT-2")};
    }

    // Makes a new page over the same backend, so records made on an earlier page show in the
    // history of the next one. The old page is destroyed once the new one is built.
    SupplierReturnsPage& open(int width = 1300, bool printer = true) {
        SupplierReturnsInputs inputs{
            .backend = &backend_,
            .header = []() -> QCoro::Task<ReceiptHeader> {
                co_return ReceiptHeader{QStringLiteral("Tovera Pharmacy"), QStringLiteral("Heliopolis"), std::nullopt, 2};
            },
            .newId = [this] { return countedId(0x75, ++ids_); },
            .recordedNote = Words{QStringLiteral("It uploads to the server at the next sync."),
                                  QStringLiteral("يُرفع إلى الخادم في المزامنة التالية.")}};
        // Without this function the page has no printer to ask, which is how a test gets the
        // device with none set up.
        if (printer) inputs.printer = [this]() -> QCoro::Task<ReceiptPrinter*> { co_return printer_.get(); };
        page_ = std::make_unique<SupplierReturnsPage>(std::move(inputs));
        showAt(*page_, width, 1000);
        settle();
        return *page_;
    }
    // False when the control could not be clicked or the page was still working at the end of the
    // wait. Tests assert on it, so that a later check does not read a page in the middle of its
    // work.
    bool press(const QString& key) {
        settle();
        WindowDriver driver(page_.get());
        if (!driver.click(key)) return false;
        settle();
        // The work may take several turns of the event loop, so one settle is not enough before
        // the page is read.
        const bool idle = waitUntil([this] { return !page_->working(); });
        settled();
        return idle;
    }
    // A page put in place shows on a later turn, and the slip's header may rebuild it once more.
    static void settled() {
        for (int turn = 0; turn < 3; ++turn) settle();
    }
    void type(const QString& key, const QString& text) {
        settle();
        typeInto(WindowDriver(page_.get()).visible<QLineEdit>(key), text);
        settle();
    }
    // Gives an empty string when the text is not visible, so a comparison with "" also passes for
    // a view that is missing.
    QString shown(const QString& key) const {
        settled();
        auto* view = WindowDriver(page_.get()).visible<TextView>(key);
        return view ? view->text() : QString();
    }
    // Reads the detail line of a banner; a banner that is not visible gives an empty string.
    QString notice(const QString& key) const {
        settled();
        auto* banner = WindowDriver(page_.get()).visible<NoticeBanner>(key);
        return banner ? banner->detail()->text() : QString();
    }
    // False for a button that is not visible as well as for a disabled one.
    bool enabled(const QString& key) const {
        settled();
        auto* button = WindowDriver(page_.get()).visible<QPushButton>(key);
        return button && button->isEnabled();
    }
    bool visible(const QString& key) const {
        settled();
        return WindowDriver(page_.get()).shown(key);
    }

    // Members are destroyed from the last to the first. The page is declared after the backend and
    // the printer it points to and so goes before them, and the folder outlives the store that
    // keeps its file there. Keep this order when adding members.
    QTemporaryDir folder_;
    PreferencesStore store_{folder_.filePath(QStringLiteral("preferences.json"))};
    std::shared_ptr<KeepingLink> link_ = std::make_shared<KeepingLink>();
    std::shared_ptr<PrinterSettings> settings_;
    std::unique_ptr<ReceiptPrinter> printer_;
    ScriptedReturns backend_;
    std::unique_ptr<SupplierReturnsPage> page_;
    unsigned ids_ = 0;
};

TEST_F(SupplierReturnsPageTest, ASearchListsBatchesAndTellsWhenNothingMatches) {
    open();
    // An empty list alone must not bring up the message: it belongs to a search that has found
    // nothing.
    EXPECT_FALSE(visible("supplier-return-none")) << "before any search";
    EXPECT_EQ(shown("supplier-return-none"), "");
    type("supplier-return-query", "nothing");
    ASSERT_TRUE(press("supplier-return-search-go"));
    EXPECT_EQ(shown("supplier-return-none"),
              "No stock bought from a supplier matches. Starting stock and transfers in cannot be returned to a supplier.");
    // The script returns both batches for this query, so the check is that the message gives way
    // to the rows.
    type("supplier-return-query", "c");
    ASSERT_TRUE(press("supplier-return-search-go"));
    EXPECT_FALSE(visible("supplier-return-none"));
    EXPECT_TRUE(visible("supplier-return-row-s-1/" + QString::fromStdString(kSupplier)));
    EXPECT_TRUE(visible("supplier-return-row-s-2/" + QString::fromStdString(kSupplier)));
}

TEST_F(SupplierReturnsPageTest, ALineShowsItsRoomCostAndTotalAndOnlyACoveredQuantityConfirms) {
    open();
    ASSERT_TRUE(press("supplier-return-search-go"));
    const QString supplier = QString::fromStdString(kSupplier);
    // Only quarantine holds stock: the line starts there with one toggle.
    ASSERT_TRUE(press("supplier-return-pick-s-2/" + supplier));
    EXPECT_TRUE(visible("supplier-return-from-quarantine-0"));
    EXPECT_FALSE(visible("supplier-return-from-available-0"));
    // 5 tablets in boxes of 10 make 0.5. The marks around the unit name are Unicode isolates,
    // which keep its direction from disturbing the text around it.
    EXPECT_EQ(shown("supplier-return-room-0"), QStringLiteral("In quarantine: 0.5 \u2068boxes\u2069"));
    EXPECT_FALSE(visible("supplier-return-remove-0")) << "one line has no Remove";
    // Leaves the form, so that the next batch starts a fresh return and is not judged together
    // with this line.
    ASSERT_TRUE(press("supplier-return-cancel"));

    ASSERT_TRUE(press("supplier-return-pick-s-1/" + supplier));
    EXPECT_TRUE(visible("supplier-return-from-available-0"));
    EXPECT_FALSE(visible("supplier-return-from-quarantine-0"));
    // The room adds up the lots: 10 and 20 tablets are 3 boxes.
    EXPECT_EQ(shown("supplier-return-room-0"), QStringLiteral("Available: 3 \u2068boxes\u2069"));
    // The cost shown is that of the first lot, 2 for a tablet and so 20 for a box of 10. It is no
    // average over both lots.
    EXPECT_EQ(keyed<QLineEdit>(*page_, "supplier-return-cost-0")->text(), "EGP 20.00");
    // A line without a quantity is not ready, even though its cost is already filled in.
    EXPECT_FALSE(enabled("supplier-return-confirm"));

    // 2.5 boxes are 25 tablets: 10 from the first lot at 2, 15 from the second at 3.
    type("supplier-return-quantity-0", "2.5");
    EXPECT_EQ(shown("supplier-return-line-total-0"), "EGP 65.00");
    EXPECT_EQ(shown("supplier-return-total"), "EGP 65.00");
    EXPECT_TRUE(enabled("supplier-return-confirm"));
    // 4 boxes are 40 tablets and the lots hold 30. The line loses its total and counts as nothing
    // in the sum, which falls to zero instead of keeping the 65 from before.
    type("supplier-return-quantity-0", "4");
    EXPECT_FALSE(visible("supplier-return-line-total-0")) << "more than the room";
    EXPECT_EQ(shown("supplier-return-total"), "EGP 0.00");
    EXPECT_EQ(keyed<TextView>(*page_, "supplier-return-room-0")->textStyle().resolvedColor(), ToveraColors::of().red);
    EXPECT_FALSE(enabled("supplier-return-confirm"));
    // Back to a valid quantity, so that the disabled button further down can be blamed on the
    // added line alone.
    type("supplier-return-quantity-0", "1");

    // A line added has only its choosers, and holds the confirm back until it is filled.
    ASSERT_TRUE(press("supplier-return-add-line"));
    EXPECT_TRUE(visible("supplier-return-product-1"));
    EXPECT_TRUE(visible("supplier-return-batch-1"));
    EXPECT_FALSE(visible("supplier-return-quantity-1"));
    EXPECT_TRUE(visible("supplier-return-remove-0"));
    EXPECT_TRUE(visible("supplier-return-remove-1"));
    EXPECT_FALSE(enabled("supplier-return-confirm"));
    ASSERT_TRUE(press("supplier-return-remove-1"));
    EXPECT_EQ(keyed<QLineEdit>(*page_, "supplier-return-quantity-0")->text(), "1") << "the typed quantity stays";
    EXPECT_TRUE(enabled("supplier-return-confirm"));
}

TEST_F(SupplierReturnsPageTest, AFailedConfirmKeepsItsRequestIdAndANewReturnGetsANewOne) {
    // Opened without a printer, so the end of the test can also check the note about the slip that
    // was not printed.
    open(1300, false);
    ASSERT_TRUE(press("supplier-return-search-go"));
    const QString supplier = QString::fromStdString(kSupplier);
    ASSERT_TRUE(press("supplier-return-pick-s-1/" + supplier));
    type("supplier-return-quantity-0", "1");
    struct Refusal {
        std::exception_ptr failure;
        QString words;
    };
    // The first three carry a code, in two different exception types, and the page picks its words
    // by that code and not by the message. The last has no code and gets the general words.
    const std::vector<Refusal> refusals{
        {std::make_exception_ptr(SupplierReturnRefused("changed", "STOCK_CHANGED")),
         "The stock changed since the search. Search again."},
        {std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(409, {{"code", "SUPPLIER_RETURN_NOT_FROM_SUPPLIER"}}))),
         "Only stock bought from this supplier can be returned to it."},
        {std::make_exception_ptr(SupplierReturnRefused("low", "NOT_ENOUGH_STOCK")),
         "A line asks for more than its place holds now. Search again and lower it."},
        {std::make_exception_ptr(StateError("disk full")), "The return could not be recorded. Nothing left stock. Try again."},
    };
    for (const Refusal& refusal : refusals) {
        backend_.refuseNext = refusal.failure;
        ASSERT_TRUE(press("supplier-return-confirm"));
        EXPECT_EQ(notice("supplier-return-problem"), refusal.words);
        // A refusal must not cost the user what was typed, and the next attempt below relies on
        // the form being as it was.
        EXPECT_EQ(keyed<QLineEdit>(*page_, "supplier-return-quantity-0")->text(), "1") << "the form stays";
    }
    // No refusal is set now, so this fifth attempt goes through with the form untouched since the
    // first.
    ASSERT_TRUE(press("supplier-return-confirm"));
    ASSERT_EQ(backend_.submitted.size(), refusals.size() + 1);
    // The id belongs to the return and not to the press of the button. With a new id at each
    // attempt, a backend could not tell a retry from a second return.
    for (const std::string& id : backend_.submitted) EXPECT_EQ(id, backend_.submitted.front());
    EXPECT_FALSE(visible("supplier-return-problem"));
    // SR-5 because the scripted number counts the four refused attempts as well.
    EXPECT_EQ(notice("supplier-return-done"), "Return SR-5 recorded. The stock is out.");
    EXPECT_EQ(WindowDriver(page_.get()).visible<NoticeBanner>("supplier-return-done")->reason()->text(),
              "It uploads to the server at the next sync.");
    EXPECT_EQ(notice("supplier-return-print-note"), "No receipt printer is set up on this device: the slip was not printed.");

    ASSERT_TRUE(press("supplier-return-new"));
    EXPECT_FALSE(visible("supplier-return-done"));
    EXPECT_FALSE(visible("supplier-return-print-note"));
    EXPECT_TRUE(visible("supplier-return-none")) << "the results went with the recorded return";
    // The new return starts from an empty result list, so the batch has to be searched for again
    // before it can be picked.
    type("supplier-return-query", "c");
    ASSERT_TRUE(press("supplier-return-search-go"));
    ASSERT_TRUE(press("supplier-return-pick-s-1/" + supplier));
    type("supplier-return-quantity-0", "1");
    ASSERT_TRUE(press("supplier-return-confirm"));
    EXPECT_NE(backend_.submitted.back(), backend_.submitted.front());
}

TEST_F(SupplierReturnsPageTest, TheSlipIsPrintedAfterTheReturnAndAgainFromTheHistory) {
    // One record more than the page lists. The first alone has a single line and is still pending,
    // which gives the card below its wording.
    for (int i = 0; i < 31; ++i) backend_.records.push_back(recordOf("r-" + std::to_string(i), "SR-OLD-" + std::to_string(i), i == 0 ? 1 : 2, i == 0 ? "pending" : "applied"));
    open();
    settle();
    // Counts the cards of the whole page, so it is done while the history is the only list filled.
    EXPECT_EQ(page_->findChildren<ListItemCard*>().size(), 30u) << "the first 30";
    auto* first = keyed<ListItemCard>(*page_, "supplier-return-history-r-0");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->findChild<TextView*>(), nullptr);
    QStringList details;
    for (TextView* view : first->findChildren<TextView*>()) details << view->text();
    // Checks the singular "1 line" and the words for the pending state. On failure the output
    // lists the texts the card did have.
    EXPECT_TRUE(details.contains(QStringLiteral("\u2068Nile Pharma\u2069 · 1 line · Waiting to upload"))) << details.join("|").toStdString();

    ASSERT_TRUE(press("supplier-return-search-go"));
    ASSERT_TRUE(press("supplier-return-pick-s-1/" + QString::fromStdString(kSupplier)));
    type("supplier-return-quantity-0", "1");
    ASSERT_TRUE(press("supplier-return-confirm"));
    // No button was pressed for this slip: the recorded return sends it.
    ASSERT_EQ(link_->sent.size(), 1u) << "printed once by itself";
    EXPECT_FALSE(visible("supplier-return-print-note"));

    link_->failure = QStringLiteral("Paper out");
    ASSERT_TRUE(press("supplier-return-print"));
    // Waits for the note itself, because a failed print is reported in its own time.
    ASSERT_TRUE(waitUntil([this] { return visible("supplier-return-print-note"); }));
    EXPECT_EQ(notice("supplier-return-print-note"), "The slip could not be printed. The return is recorded; use Print again.");
    link_->failure.reset();
    // Opens an older return while the note of the failed print is still up. The printer works
    // again, but the note goes only after a print that succeeds.
    ASSERT_TRUE(press("supplier-return-history-r-3"));
    EXPECT_EQ(notice("supplier-return-done"), "Return SR-OLD-3 recorded. The stock is out.");
    EXPECT_TRUE(visible("supplier-return-print-note")) << "the note stays with the done view";
    ASSERT_TRUE(press("supplier-return-print"));
    ASSERT_TRUE(waitUntil([this] { settle(); return !visible("supplier-return-print-note"); }));
    // The slip printed by itself and the one from the history. The failed attempt between them is
    // not among the kept jobs.
    EXPECT_EQ(link_->sent.size(), 2u);
}

TEST(SupplierReturnTexts, UnitsTimesAndHeaders) {
    EXPECT_EQ(SupplierReturnsPage::inUnit(Quantity("25"), ReturnUnit("u", "BOX", Quantity("10"))), "2.5 \u2068boxes\u2069");
    // 7 over 3 does not come out even and is cut to six decimals.
    EXPECT_EQ(SupplierReturnsPage::inUnit(Quantity("7"), ReturnUnit("u", "PACK", Quantity("3"))), "2.333333 \u2068packs\u2069");
    // Without a unit the plain quantity is shown, with a comma at the thousands and no isolates.
    EXPECT_EQ(SupplierReturnsPage::inUnit(Quantity("1250.5"), std::nullopt), "1,250.5");
    const std::optional<MainPharmacyClock> clock = threeHoursAheadClock();
    // Text that is no time is shown as it came, not dropped or replaced.
    EXPECT_EQ(SupplierReturnsPage::when("yesterday", clock), "yesterday");
    // On the pharmacy's clock: 22:41 UTC is 01:41 of the next day three hours ahead.
    EXPECT_EQ(SupplierReturnsPage::when("2026-12-19T22:41:00Z", clock), "20/12/2026 01:41");
    // Until it is known (and for the warehouse, which has none), the computer's.
    EXPECT_EQ(SupplierReturnsPage::when("2026-12-19T09:05:00Z", std::nullopt),
              QDateTime(QDate(2026, 12, 19), QTime(9, 5), Qt::UTC).toLocalTime().toString("dd/MM/yyyy HH:mm"));

    // Without a pharmacy name the header falls back to "Tovera", and without a branch count to 1.
    const ReceiptHeader fallback = supplierReturnHeader(Json{{"receipt", {{"branch_name", "Heliopolis"}}}});
    EXPECT_EQ(fallback.pharmacyName, "Tovera");
    EXPECT_EQ(fallback.branchCount, 1);
    EXPECT_EQ(supplierReturnHeader(std::nullopt).pharmacyName, "Tovera");
    const ReceiptHeader named = supplierReturnHeader(
        Json{{"receipt", {{"pharmacy_name", "Nile"}, {"branch_name", "Dokki"}, {"branch_count", "3"}}}});
    EXPECT_EQ(named.pharmacyName, "Nile");
    EXPECT_EQ(named.branchName, "Dokki");
    // "3" is text and not a number, so it is passed over and the count falls back to 1; the number
    // 4 below is taken.
    EXPECT_EQ(named.branchCount, 1) << "a count given as text";
    EXPECT_EQ(supplierReturnHeader(Json{{"receipt", {{"pharmacy_name", "Nile"}, {"branch_count", 4}}}}).branchCount, 4);
    // A branch name of the wrong type throws, whereas a missing one is accepted.
    EXPECT_THROW(supplierReturnHeader(Json{{"receipt", {{"pharmacy_name", "Nile"}, {"branch_name", 7}}}}), TypeError);
}

// Beside the sidebar of a 1280x720 window the page is 1000 px wide.
TEST_F(SupplierReturnsPageTest, AtTheDeskEachReturnMadeShowsItsNumberOnOneLineAndItsDetailWhole) {
    // A number of realistic length, since a short one such as SR-1 would fit in a column that is
    // too narrow.
    backend_.records.push_back(recordOf("r-1", "CAI01-SR-20261219-0001", 3, "pending"));
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        open(1000);
        // open shows the page 1000 px high; the desk has 720.
        ASSERT_TRUE(resizeForImage(*page_, QSize(1000, 720)));
        auto* card = keyed<ListItemCard>(*page_, "supplier-return-history-r-1");
        ASSERT_NE(card, nullptr);
        const QList<TextView*> texts = card->findChildren<TextView*>();
        ASSERT_FALSE(texts.isEmpty());
        // The card's first text is the number. Given at least the width it asks for, it stays on
        // one line.
        EXPECT_GE(texts.front()->width(), texts.front()->sizeHint().width()) << "the number wraps";
        // The other texts may wrap, so they are held to a smaller measure: the least width at
        // which they are still shown whole.
        for (TextView* text : texts) EXPECT_GE(text->width(), text->leastWholeWidth()) << text->text().toStdString();
        expectWordsWhole(*page_);
        expectButtonLabelsFit(*page_);
        EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-history"), QStringLiteral("desk")));
    }
}

TEST_F(SupplierReturnsPageTest, Images) {
    // Three records with 1, 2 and 3 lines, the first of them pending, so the history picture shows
    // different wordings side by side.
    for (int i = 0; i < 3; ++i) backend_.records.push_back(recordOf("r-" + std::to_string(i), "CAI01-SR-20261219-000" + std::to_string(i + 1), i + 1, i == 0 ? "pending" : "applied"));
    for (const char* locale : {"en", "ar"}) {
        for (bool dark : {false, true}) {
            show(locale, dark);
            for (const auto& [width, variant] : {std::pair{700, "narrow"}, std::pair{1300, "wide"}}) {
                const QString suffix = QString::fromLatin1(variant);
                open(width);
                EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-history"), suffix));
                type("supplier-return-query", "nothing");
                ASSERT_TRUE(press("supplier-return-search-go"));
                EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-none"), suffix));
                // An empty query brings both batches back after the search that found none.
                type("supplier-return-query", "");
                ASSERT_TRUE(press("supplier-return-search-go"));
                expectButtonLabelsFit(*page_);
                EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-search"), suffix));
                ASSERT_TRUE(press("supplier-return-pick-s-1/" + QString::fromStdString(kSupplier)));
                type("supplier-return-quantity-0", "2.5");
                ASSERT_TRUE(press("supplier-return-add-line"));
                expectButtonLabelsFit(*page_);
                EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-lines"), suffix));
                // The added line is there for the picture. It is unfilled and would hold the
                // confirm back, so it has to go first.
                ASSERT_TRUE(press("supplier-return-remove-1"));
                ASSERT_TRUE(press("supplier-return-confirm"));
                EXPECT_TRUE(visible("supplier-return-done"));
                EXPECT_TRUE(saveScreenImage(page_.get(), QStringLiteral("supplier-returns-done"), suffix));
                // The confirm put its record at the front. Taking it out again lets the next look
                // start from the same three, so the history pictures stay comparable. The number
                // in the done picture still rises, from SR-1 to SR-8 over the eight looks.
                backend_.records.erase(backend_.records.begin());
            }
        }
    }
}

// The seeded Main, whose early lot was bought from a supplier and holds 4 in quarantine.
class MainSupplierReturnsTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        // The records are changed before the runtime is attached, so it starts with them in place.
        SellingRuntimeTest::SetUp(SeededMainDatabase().change([](SaleCatalogueRecords& records) {
            // Ties the lot to the supplier in three steps: the line names the lot and the receipt,
            // and the receipt names the supplier. The ids must agree, or the chain from lot to
            // supplier breaks.
            const std::string receipt = countedId(0x72, 1);
            records.kinds["inventory.suppliers"] = {{{"id", kSupplier}, {"display_name", "Nile Pharma"}}};
            records.kinds["inventory.purchase_receipts"] = {{{"id", receipt}, {"supplier_id", kSupplier}}};
            records.kinds["inventory.purchase_receipt_lines"] = {
                {{"id", countedId(0x73, 1)}, {"purchase_receipt_id", receipt}, {"inventory_lot_id", kEarlyLot}}};
            // Changes one value of a lot that is already seeded; its other values stay.
            records.record("inventory.inventory_lots", kEarlyLot)["quarantine_projection"] = "4.000000";
        }));
        main_ = &attachRuntime();
    }
    void TearDown() override {
        // The runtime is closed before the base class takes its surroundings down. The check
        // covers a SetUp that failed before a runtime was attached.
        if (runtime_) runTask(runtime_->close());
        SellingRuntimeTest::TearDown();
    }

    MainRuntime* main_ = nullptr;
};

TEST_F(MainSupplierReturnsTest, AReturnFromQuarantineIsRecordedPrintedAndReprintedFromTheHistory) {
    QTemporaryDir folder;
    PreferencesStore store(folder.filePath(QStringLiteral("preferences.json")));
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FakePrinter device;
    auto settings = runTask(PrinterSettings::load(store));
    ReceiptPrinter printer(settings, std::make_shared<LanPrinterLink>(scheduler, std::chrono::seconds(6)));
    // The printer is chosen by the address of the fake device, so the slip takes the real way over
    // the LAN link.
    runTask(settings->choose({QStringLiteral("Counter"), device.address(), 384, PrinterKind::lan}));
    MainSupplierReturnBackend backend(*main_);
    const ReceiptHeader header{QStringLiteral("Tovera Pharmacy"), std::nullopt, std::nullopt, 1};
    // No newId is given here, unlike in the scripted tests, so this also covers a page that has to
    // do without one.
    SupplierReturnsPage page(SupplierReturnsInputs{
        .backend = &backend,
        .header = [header]() -> QCoro::Task<ReceiptHeader> {
            // The captured header belongs to the lambda object and not to the coroutine, so a
            // local copy is what gets returned.
            ReceiptHeader shown = header;
            co_return shown;
        },
        .recordedNote = Words{QStringLiteral("It uploads to the server at the next sync."), QString()},
        .printer = [&printer]() -> QCoro::Task<ReceiptPrinter*> { co_return &printer; },
        .pharmacyClock = [] { return threeHoursAheadClock(); }});
    showAt(page, 1300, 1000);
    WindowDriver driver(&page);
    // The same wait that press makes in the scripted fixture, which this test does not share.
    const auto idle = [&] {
        settle();
        return waitUntil([&] { return !page.working(); });
    };
    ASSERT_TRUE(idle());
    ASSERT_TRUE(driver.typeInto("supplier-return-query", "Calmol"));
    ASSERT_TRUE(driver.click("supplier-return-search-go"));
    ASSERT_TRUE(idle());
    settle();
    // Asks the backend directly with the same query, because the key of the batch comes from
    // seeded ids and the page builds its control names from it.
    const std::vector<ReturnableBatch> found = runTask(backend.search("Calmol", std::nullopt));
    ASSERT_EQ(found.size(), 1u);
    const QString key = QString::fromStdString(found[0].key());
    ASSERT_TRUE(driver.click("supplier-return-pick-" + key));
    ASSERT_TRUE(idle());
    settle();
    // The place is chosen before the quantity, since the 4 seeded in SetUp lie in quarantine and
    // the room depends on the place.
    ASSERT_TRUE(driver.click("supplier-return-from-quarantine-0"));
    ASSERT_TRUE(waitUntil([&] { return driver.shown("supplier-return-unit-0"); }));
    auto* unit = driver.visible<QComboBox>("supplier-return-unit-0");
    // The quantity is read in the chosen unit, so the 4 typed next means 4 tablets and not 4
    // larger packs.
    choose(unit, "Tablet");
    ASSERT_TRUE(driver.typeInto("supplier-return-quantity-0", "4"));
    ASSERT_TRUE(driver.click("supplier-return-confirm"));
    ASSERT_TRUE(idle());
    // The page can be idle before the job has reached the device, so the test waits for the device
    // itself.
    ASSERT_TRUE(waitUntil([&] { return !device.jobs().empty(); }));
    settle();

    // Read from the Main's own backend, so it shows that the return was stored and not just
    // announced on the page.
    const std::vector<SupplierReturnRecord> made = runTask(backend.history());
    ASSERT_EQ(made.size(), 1u);
    // Recorded here but not yet uploaded, since nothing in this test syncs.
    EXPECT_EQ(made[0].syncState(), "pending");
    ASSERT_TRUE(waitUntil([&] { return driver.shown("supplier-return-done"); }));
    auto* done = driver.visible<NoticeBanner>("supplier-return-done");
    EXPECT_EQ(done->detail()->text(), "Return " + QString::fromStdString(made[0].number()) + " recorded. The stock is out.");
    const SupplierReturnRecord record = made[0];
    // The slip is dated on the pharmacy's clock.
    const QString at = SupplierReturnsPage::when(QString::fromStdString(record.at()), threeHoursAheadClock());
    // Holds record, header and date by reference; they live to the end of the test, and the slip
    // is drawn within the next statement.
    const PrintableBuilder slip = [&](double width) { return supplierReturnSlip(record, false, header, at, width); };
    // Draws the expected slip at 384 dots, the width chosen for the printer above, and compares it
    // dot by dot with the picture in the job. Another width would lay the text out differently.
    EXPECT_EQ(FakePrinter::printedPage(device.jobs().front()), printedDots(runTask(renderPrintable(slip, 384))));

    // Leaves the done view first, so that the reprint starts from the history and not from the
    // return just made.
    ASSERT_TRUE(driver.click("supplier-return-new"));
    settle();
    ASSERT_TRUE(driver.click("supplier-return-history-" + QString::fromStdString(record.id())));
    settle();
    ASSERT_TRUE(driver.click("supplier-return-print"));
    ASSERT_TRUE(waitUntil([&] { return device.jobs().size() == 2; }));
    // The reprint is the same to the last byte, so nothing on the slip may depend on when or how
    // often it is printed.
    EXPECT_EQ(device.jobs()[1], device.jobs()[0]);
}

}  // namespace
}  // namespace tovera::test
