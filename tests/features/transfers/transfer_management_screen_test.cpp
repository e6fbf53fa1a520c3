/*
 * Checks what a user sees and can press on the transfer screen, from the words for states and
 * failures up to whole flows. The first tests need no service: they compare wordings, unit
 * conversions and the layout of list rows directly. The rest build a real screen over the
 * fixture's controller, work it through widget object names, and compare the widgets with the
 * controller and the fake service. Actions end asynchronously and a redraw may replace widgets, so
 * each helper that clicks or picks waits in settle(), and widgets are looked up again unless a
 * test is about their being kept.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "features/transfers/transfer_allocations_view.h"
#include "features/transfers/transfer_list_view.h"
#include "features/transfers/transfer_management_screen.h"
#include "features/transfers/transfer_words.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/event_loop_wait.h"
#include "support/list_rows.h"
#include "support/screen_images.h"
#include "transfer_fixture.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Screen = TransferManagementScreen;

// The look is one shared instance for the whole process, so a language set by one test would reach
// the next. Tests that compare English words set it themselves.
void english() { ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false); }

// SHIPPED stands for a state the program does not know: it gets words and the error tone of its
// own instead of showing the raw code.
TEST(TransferWordsTest, StatesProblemCodesAndRefusalsHaveTheirWords) {
    english();
    const struct {
        const char* status;
        const char* label;
        TvTone tone;
    } states[] = {{"DRAFT", "Requested", TvTone::neutral},
                  {"PENDING_TERMINAL_APPLY",
                   "Approved · waiting for the source branch's Main to set the stock aside at its next sync", TvTone::warn},
                  {"APPROVED", "Approved", TvTone::info},
                  {"IN_TRANSIT", "Dispatched", TvTone::info},
                  {"PARTIALLY_RECEIVED", "Partially received", TvTone::warn},
                  {"RECEIVED", "Received", TvTone::ok},
                  {"CANCELLED", "Cancelled", TvTone::error},
                  {"CLOSED", "Closed", TvTone::neutral},
                  {"SHIPPED", "Unsupported state", TvTone::error}};
    for (const auto& c : states) {
        const auto [label, tone] = transfer_words::statusOf(c.status);
        EXPECT_EQ(label, QString::fromUtf8(c.label)) << c.status;
        EXPECT_EQ(tone, c.tone) << c.status;
    }

    // The outer code says BRANCH_PAUSED and only the reason inside the details says
    // BRANCH_DAY_CLOSED; the special sentence must be found through that inner reason.
    const ProblemDetails closed = ProblemDetails::fromJson(
        422, Json{{"detail", "Branch is closed"}, {"code", "BRANCH_PAUSED"}, {"details", {{"reason", "BRANCH_DAY_CLOSED"}}}});
    const ProblemDetails explained = ProblemDetails::fromJson(409, Json{{"detail", "Stock moved"}});
    // An empty explanation must give the same sentence as no problem at all, not one with a colon
    // and nothing after it.
    const ProblemDetails silent = ProblemDetails::fromJson(409, Json{{"detail", ""}});
    // Two codes share this sentence: a service that did not answer and a journal that could not be
    // read both leave the outcome unknown.
    const QString unconfirmed =
        "The action could not be confirmed. It is saved on this computer; recover it before trying again.";
    const struct {
        const char* code;
        std::optional<ProblemDetails> problem;
        QString words;
    } codes[] = {
        {"INVALID_DATA", std::nullopt, "Check the entered values. The server answer could not be read."},
        {"RECEIPT_NUMBER_USED", std::nullopt,
         "This receipt number is already saved. Open its original receipt or use a new number."},
        {"SERVICE_UNAVAILABLE", std::nullopt, unconfirmed},
        {"HISTORY_UNAVAILABLE", std::nullopt, unconfirmed},
        {"REQUEST_REJECTED", closed,
         "Tovera did not accept this: a branch of this transfer is closed for a Count. Nothing changed; try again "
         "once its next day is open."},
        {"REQUEST_REJECTED", explained, "Tovera did not accept this: Stock moved. Nothing changed; you can try again."},
        {"REQUEST_REJECTED", silent, "Tovera did not accept this. Nothing changed; you can try again."},
        {"REQUEST_REJECTED", std::nullopt, "Tovera did not accept this. Nothing changed; you can try again."},
    };
    for (const auto& c : codes) EXPECT_EQ(transfer_words::error(c.code, c.problem), c.words) << c.code;
}

TEST(TransferDetailUnitsTest, QuantitiesShowInTheLineUnitCutNotRoundedAndTypedOnesConvertExactly) {
    english();
    const std::string id = "a1111111-1111-4111-8111-111111111111";
    const std::string boxLine = "b1111111-1111-4111-8111-111111111111";
    const std::string bareLine = "b2222222-2222-4222-8222-222222222222";
    // Builds a line of 2 units, 6 base units in all. The extra fields are merged over these, which
    // lets the two lines differ only in the unit's name.
    const auto line = [&](const std::string& lineId, Json extra) {
        Json made{{"id", lineId},
                  {"stock_transfer_id", id},
                  {"packaging_unit_id", "c1111111-1111-4111-8111-111111111111"},
                  {"requested_quantity", "2.000000"},
                  {"requested_base_quantity", "6.000000"},
                  {"approved_base_quantity", "6.000000"}};
        made.update(extra);
        return made;
    };
    // Both allocations hold 5 base units, deliberately not a multiple of the factor 3, so that the
    // conversion cannot come out even.
    const auto allocation = [&](const char* allocationId, const std::string& lineId) {
        return Json{{"id", allocationId},
                    {"transfer_line_id", lineId},
                    {"source_inventory_lot_id", "d1111111-1111-4111-8111-111111111111"},
                    {"base_unit_quantity", "5.000000"},
                    {"received_quantity", "0.000000"},
                    {"released_quantity", "0.000000"},
                    {"remaining_quantity", "5.000000"},
                    {"unit_cost_snapshot", "1.5000"}};
    };
    // One line has a named unit and the other a blank name with the same factor. Without a usable
    // name the factor is ignored and quantities stay in base units.
    const std::optional<StockTransferDetail> detail = StockTransferDetail(
        Json{{"id", id},
             {"pharmacy_id", FakeHumanService::kPharmacy},
             {"source_branch_id", "e1111111-1111-4111-8111-111111111111"},
             {"destination_branch_id", "e2222222-2222-4222-8222-222222222222"},
             {"status", "IN_TRANSIT"},
             {"lines", {line(boxLine, {{"packaging_unit_name", "BOX"}, {"base_unit_factor", "3.000000"}}),
                        line(bareLine, {{"packaging_unit_name", " "}, {"base_unit_factor", "3.000000"}})}},
             {"allocations", {allocation("f1111111-1111-4111-8111-111111111111", boxLine),
                              allocation("f2222222-2222-4222-8222-222222222222", bareLine)}}},
        id, FakeHumanService::kPharmacy);
    // Built from the detail as a whole, since an allocation knows only its line's id and the unit
    // is found through that line.
    const TransferDetailUnits units(detail);
    const std::string boxed = "f1111111-1111-4111-8111-111111111111";
    const std::string bare = "f2222222-2222-4222-8222-222222222222";
    // A unit's code reads as the counter's unit words, counted.
    EXPECT_EQ(TransferDetailUnits::requested(detail->lines()[0]), u"2 \u2068boxes\u2069");
    // The blank-named line asks for 2 units, but shows the 6 base units, because "2" without a
    // unit would mislead.
    EXPECT_EQ(TransferDetailUnits::requested(detail->lines()[1]), "6 base units");
    const Json five = "5.000000";
    // Three base units, which is exactly one box and so checks the singular.
    const Json one = "3.000000";
    // 5 / 3 is 1.6666666…, cut after six decimals to 1.666666. Rounding would give 1.666667, which
    // is more than is there: 1.666667 × 3 = 5.000001.
    EXPECT_EQ(units.inUnit(detail->allocations()[0], &five), u"1.666666 \u2068boxes\u2069");
    EXPECT_EQ(units.inUnit(detail->allocations()[0], &one), u"1 \u2068box\u2069");
    // In Arabic the unit's code BOX must not show through, so no Latin letter may be left in the
    // text.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_FALSE(TransferDetailUnits::requested(detail->lines()[0]).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << TransferDetailUnits::requested(detail->lines()[0]).toStdString();
    // Back to English before the next comparison, which expects English words.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    EXPECT_EQ(units.inUnit(detail->allocations()[1], &five), "5 base units");
    ASSERT_TRUE(units.unitOf(boxed).has_value());
    EXPECT_FALSE(units.unitOf(bare).has_value());
    // An allocation the detail does not contain has no unit either; asking for it is not an error.
    EXPECT_FALSE(units.unitOf("f9999999-9999-4999-8999-999999999999").has_value());

    // In boxes a typed value is multiplied by 3, so 1.5 becomes 4.500000, and zero, a negative,
    // too many decimals or a word give an empty string. Without a unit nothing is converted: the
    // text comes back trimmed but otherwise as typed, even "two".
    const struct {
        const char* typed;
        std::string inBox;
        std::string bare;
    } typed[] = {{" 1.5 ", "4.500000", "1.5"}, {"2", "6.000000", "2"},   {"0", "", "0"},
                 {"-1", "", "-1"},              {"0.0000001", "", "0.0000001"}, {"two", "", "two"}};
    for (const auto& c : typed) {
        EXPECT_EQ(units.toBase(boxed, QString::fromUtf8(c.typed)), c.inBox) << c.typed;
        EXPECT_EQ(units.toBase(bare, QString::fromUtf8(c.typed)), c.bare) << c.typed;
    }
}

// The list paints every row through one kept drawing: each row must take the
// sizes of its own texts, never those of the row painted before it.
TEST(TransferRowDelegateTest, EveryRowIsLaidOutForItsOwnTextsWhicheverRowCameBefore) {
    english();
    TransferListModel model;
    // The rows differ in the lengths of their numbers and states, so sizes left over from another
    // row would show as a cut number or a chip of the wrong width.
    model.setRows({{.id = "a", .number = QStringLiteral("TR-0000014"), .day = QStringLiteral("1 Mar 2025"),
                    .route = QStringLiteral("Downtown → Central store"), .state = QStringLiteral("Waiting for receipt"),
                    .tone = TvTone::accent, .selected = true},
                   {.id = "b", .number = QStringLiteral("TR-0000011"), .day = QStringLiteral("1 Mar 2025"),
                    .route = QStringLiteral("Central store → Harbour"), .state = QStringLiteral("Waiting for approval"),
                    .tone = TvTone::accent},
                   {.id = "c", .number = QStringLiteral("TR-1"), .day = QStringLiteral("2 Mar 2025"),
                    .route = QStringLiteral("Harbour → Downtown"), .state = QStringLiteral("Received"), .tone = TvTone::ok}});
    // The width a number got, the width it needs, and the width of the state chip.
    struct Laid {
        int numberWidth;
        int numberNeeds;
        int chipWidth;
    };
    for (const bool narrow : {false, true}) {
        QStyleOptionViewItem option;
        // One width for each of the two layouts the delegate has.
        option.rect = QRect(0, 0, narrow ? 480 : 1100, 76);
        option.direction = Qt::LeftToRight;
        const auto laidOut = [&](TransferRowDelegate& delegate, int row) {
            // As between two paints of the list: what the last layout posted has run.
            QCoreApplication::processEvents();
            QWidget* drawn = delegate.drawing(option, model.index(row));
            // The start values make a row fail if no text with its number is found: -1 is less
            // than the needed 0.
            Laid laid{-1, 0, drawn->findChild<StatusChip*>()->width()};
            for (TextView* text : drawn->findChildren<TextView*>()) {
                if (text->text() == model.row(row).number) laid = {text->width(), text->sizeHint().width(), laid.chipWidth};
            }
            return laid;
        };
        // The reference widths: each row drawn by a delegate of its own, with no row before it.
        std::vector<Laid> alone;
        for (int row = 0; row < model.rowCount(); ++row) {
            TransferRowDelegate fresh;
            fresh.setNarrow(narrow);
            alone.push_back(laidOut(fresh, row));
        }
        TransferRowDelegate shared;
        shared.setNarrow(narrow);
        // This order contains each of the six possible steps from one row to another exactly once:
        // 1-0, 0-2, 2-0, 0-1, 1-2 and 2-1.
        for (const int row : {1, 0, 2, 0, 1, 2, 1}) {
            const Laid laid = laidOut(shared, row);
            EXPECT_GE(laid.numberWidth, laid.numberNeeds) << "row " << row << (narrow ? " narrow" : " wide");
            EXPECT_EQ(laid.chipWidth, alone[std::size_t(row)].chipWidth) << "row " << row << (narrow ? " narrow" : " wide");
        }
        // Were the reference chips equally wide, a chip that kept the width of the previous row
        // would pass unnoticed.
        EXPECT_NE(alone[0].chipWidth, alone[1].chipWidth) << "the chips must differ for the check to mean anything";
    }
}

// Holds one screen over the fixture's controller and the helpers that work it. The controller
// outlives the screens: a second show() replaces the screen but keeps the controller's lines,
// detail and journal.
class TransferScreenTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        english();
    }
    void TearDown() override {
        // The screen uses the fixture's controller, so it goes before the base class takes that
        // down.
        screen_.reset();
        TransferFixture::TearDown();
        english();
    }

    // With a warehouse the screen opens on that warehouse's transfer list; with none it is the
    // request page alone.
    Screen& show(std::optional<std::string> warehouse, QSize size = {1280, 1000}) {
        screen_ = std::make_unique<Screen>(manage(), [this] { ++activity_; }, std::move(warehouse));
        screen_->resize(size);
        screen_->show();
        // The first draw is not the final one: journal and list are still being read, so a test
        // gets the screen only after both arrived.
        settle();
        return *screen_;
    }
    void settle() {
        // Waits until journal and list are read and no action runs. A product search is not
        // covered by these flags; tests that search wait for it separately.
        EXPECT_TRUE(waitUntil([this] {
            return manage().historyLoaded() && manage().transfersLoaded() && !manage().busy() && !manage().loadingTransfers();
        }));
        QCoreApplication::processEvents();
        // Widgets given to deleteLater() are not removed by processEvents() alone here, so their
        // deletion is delivered explicitly. Without it, pages already replaced would still be
        // found by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The shown one of the widgets of this key: a page drawn before may still wait for its deletion.
    template <class W = QWidget>
    W* find(const QString& key) const {
        const QList<W*> found = screen_->findChildren<W*>(key);
        for (W* widget : found) {
            if (widget->isVisibleTo(screen_.get())) return widget;
        }
        // With no visible match the first hidden one is returned, and null only when there is
        // none. A result that is not null therefore does not prove that the widget is shown.
        return found.value(0);
    }
    // Requires an enabled button, because click() on a disabled one does nothing and the test
    // would go on as if it had been pressed. The click may redraw the page, so widget pointers
    // taken before it may no longer hold.
    void click(const QString& key) {
        auto* button = find<QPushButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // Replaces the whole text and leaves the focus where it is.
        field->setText(text);
    }
    void pick(const QString& key, const std::string& value) {
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        // A value that is not offered gives -1 and stops here, before the box could be cleared by
        // it.
        const int index = box->findData(QString::fromStdString(value));
        ASSERT_GE(index, 0) << key.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so it
        // is sent by hand to take the path of a real choice.
        emit box->activated(index);
        settle();
    }
    // An empty string means that no failure is shown, so a test can compare the banner without
    // first checking that it exists.
    QString banner() const {
        auto* shown = find<NoticeBanner>(QStringLiteral("transfer-failure"));
        return shown ? shown->detail()->text() : QString();
    }
    // The rows of the transfer list shown; none while it is hidden.
    TransferListView* list() const {
        auto* shown = find<TransferListView>(QStringLiteral("warehouse-transfers"));
        // Visibility is asked again because find() may fall back to a hidden list.
        return shown && shown->isVisibleTo(screen_.get()) ? shown : nullptr;
    }
    // A hidden list gives no keys, the same as an empty one; tests that need the difference check
    // list() first.
    QStringList rowKeys() const {
        return list() ? rowKeysOf(*list()->view(), TransferListModel::kKeyRole) : QStringList();
    }
    void tapRow(const std::string& id) {
        ASSERT_NE(list(), nullptr);
        // The row must be found by its key and clicked, or the helper fails; waiting for the
        // tapped transfer to be opened is left to the caller.
        ASSERT_TRUE(clickRow(*list()->view(), TransferListModel::kKeyRole,
                             QStringLiteral("warehouse-transfer-") + QString::fromStdString(id)));
        settle();
    }

    std::unique_ptr<Screen> screen_;
    // Counts the calls of the activity callback given to the screen.
    int activity_ = 0;
};

// Of the four transfers two wait for this warehouse: the draft it would send, for approval, and
// the one in transit to it, for receipt. The approved one coming in is not yet dispatched, and the
// last does not touch the warehouse.
TEST_F(TransferScreenTest, TheWarehouseListKeepsWhatWaitsForItAndOpensTheFirstByItself) {
    const std::string draft = transfers_.addTransfer(warehouse_, downtown_, "DRAFT", {"2.000000"});
    const std::string approvedIn = transfers_.addTransfer(downtown_, warehouse_, "APPROVED", {"2.000000"});
    const std::string inTransit = transfers_.addTransfer(harbour_, warehouse_, "IN_TRANSIT", {"2.000000"}, true);
    const std::string elsewhere = transfers_.addTransfer(downtown_, harbour_, "PARTIALLY_RECEIVED", {"2.000000"}, true);
    Screen& screen = show(warehouse_);

    const auto rowOf = [&](const std::string& id) { return QStringLiteral("warehouse-transfer-") + QString::fromStdString(id); };
    ASSERT_NE(list(), nullptr);
    // Watches the model from here on and ends the run if a row change breaks the rules of Qt's
    // item models.
    QAbstractItemModelTester tester(list()->view()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The newest comes first: the one in transit was added after the draft.
    EXPECT_EQ(rowKeys(), (QStringList{rowOf(inTransit), rowOf(draft)}));
    std::map<std::string, std::optional<QString>> waits;
    for (const TransferListItem& row : manage().transfers()) waits[row.id()] = screen.waitsFor(row);
    EXPECT_EQ(waits[draft], "Waiting for approval");
    EXPECT_EQ(waits[approvedIn], std::nullopt);
    EXPECT_EQ(waits[inTransit], "Waiting for receipt");
    EXPECT_EQ(waits[elsewhere], std::nullopt);
    // The newest waiting transfer opened by itself, once.
    ASSERT_TRUE(waitUntil([&] { return manage().detail().has_value() && !manage().busy(); }));
    EXPECT_EQ(manage().detail()->id(), inTransit);
    EXPECT_EQ(screen.state().selectedTransferId, inTransit);

    click(QStringLiteral("warehouse-transfers-all"));
    // All four, newest first, which puts the one in transit at row 1 and the draft at row 3; the
    // checks below rely on these positions.
    EXPECT_EQ(rowKeys().size(), 4);
    const auto* rows = qobject_cast<const TransferListModel*>(list()->view()->model());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->row(3).state, "Waiting for approval");
    // The row says what it waits for and not the plain state, with the warning tone.
    EXPECT_EQ(rows->row(3).tone, TvTone::warn);
    EXPECT_EQ(rows->row(1).id, inTransit);
    EXPECT_TRUE(rows->row(1).selected);
    // A tapped row opens its transfer and is the one marked.
    tapRow(draft);
    ASSERT_TRUE(waitUntil([&] { return manage().detail() && manage().detail()->id() == draft && !manage().busy(); }));
    settle();
    // The same model is read before and after the tap, so the mark has moved within the rows
    // shown.
    EXPECT_TRUE(rows->row(3).selected);
    EXPECT_FALSE(rows->row(1).selected);

    // Nothing waits once the waiting ones are gone.
    transfers_.changeTransfer(draft)["status"] = "CANCELLED";
    // Both changes are made on the service only; the screen learns of them by the refresh below.
    transfers_.changeTransfer(inTransit)["status"] = "RECEIVED";
    click(QStringLiteral("warehouse-transfers-waiting"));
    click(QStringLiteral("transfer-list-refresh"));
    EXPECT_TRUE(rowKeys().isEmpty());
    ASSERT_NE(find<TextView>(QStringLiteral("warehouse-transfers-empty")), nullptr);
    EXPECT_EQ(find<TextView>(QStringLiteral("warehouse-transfers-empty"))->text(), "Nothing is waiting for this warehouse.");
}

// The draft would wait for its warehouse, but this workspace belongs to none, so nothing waits, no
// list is offered and no transfer opens by itself.
TEST_F(TransferScreenTest, TheUserWorkspaceShowsOnlyTheRequestPageAndWaitsForNothing) {
    transfers_.addTransfer(warehouse_, downtown_, "DRAFT", {"2.000000"});
    Screen& screen = show(std::nullopt);
    EXPECT_TRUE(screen.state().requesting);
    EXPECT_EQ(screen.state().source, std::nullopt);
    EXPECT_EQ(find(QStringLiteral("warehouse-transfers-waiting")), nullptr);
    EXPECT_EQ(find(QStringLiteral("warehouse-back-to-transfers")), nullptr);
    for (const TransferListItem& row : manage().transfers()) EXPECT_EQ(screen.waitsFor(row), std::nullopt);
    // Gives an opening that was queued a chance to run, so that the missing detail below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manage().detail().has_value());
    click(QStringLiteral("transfer-activity"));
    EXPECT_EQ(activity_, 1);
}

TEST_F(TransferScreenTest, AReceiptSendsTypedQuantitiesAndEmptiesItsFieldsOnlyOnceConfirmed) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000", "2.000000"}, true);
    show(warehouse_);
    // The only transfer waits for this warehouse and opens by itself, so no row has to be tapped.
    ASSERT_TRUE(waitUntil([&] { return manage().detail().has_value() && !manage().busy(); }));
    const std::string first = manage().detail()->allocations()[0]["id"];
    const std::string receive = FakeTransferService::path(id, "/receive");

    auto* partial = find<QCheckBox>(QStringLiteral("transfer-receive-partial"));
    ASSERT_NE(partial, nullptr);
    // Partial receipt turns on the quantity field of each allocation, which the test fills in
    // below.
    partial->setChecked(true);
    settle();
    type(QStringLiteral("transfer-receipt-number"), QStringLiteral("WR-1"));
    // The number is there but no quantity is, so the receipt is refused here and nothing is sent.
    click(QStringLiteral("transfer-warehouse-receive"));
    EXPECT_EQ(code(), "INVALID_DATA");
    EXPECT_EQ(banner(), "Check the entered values. The server answer could not be read.");
    EXPECT_EQ(sentTo(receive), 0);

    type(QStringLiteral("transfer-receive-quantity-") + QString::fromStdString(first), QStringLiteral("1.5"));
    transfers_.refuseNext(receive, FakeAnswer::problem(409, "CONFLICT", "Stock moved"));
    click(QStringLiteral("transfer-warehouse-receive"));
    EXPECT_EQ(banner(), "Tovera did not accept this: Stock moved. Nothing changed; you can try again.");
    // After the refusal both fields keep what was typed, so the user can send again without typing
    // it anew.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-receipt-number"))->text(), "WR-1");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-receive-quantity-") + QString::fromStdString(first))->text(), "1.5");

    // The same number goes through now, since a refused receipt does not use it up.
    click(QStringLiteral("transfer-warehouse-receive"));
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(lastBodyTo(receive).find("\"lines\"") != std::string::npos, true);
    // 1.5 was received of the first allocation and nothing of the second, so the transfer stays
    // open.
    EXPECT_EQ(transfers_.transfer(id)["status"], "PARTIALLY_RECEIVED");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-receipt-number"))->text(), "");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-receive-quantity-") + QString::fromStdString(first))->text(), "");
}

TEST_F(TransferScreenTest, AReleaseOfAQuantityThatDoesNotConvertIsRefusedBeforeItIsSent) {
    accounts_.setBranchCountry(downtown_, "EG");
    // Signs in again after the country was set, so that the session starts with the branch as it
    // is now; the cost checked below shows the currency EGP.
    signIn();
    const std::string id = transfers_.addTransfer(downtown_, harbour_, "IN_TRANSIT", {"5.000000"}, true);
    show(warehouse_);
    // Neither end of this transfer is the warehouse, so it is missing among the waiting ones and
    // has to be looked up under all.
    click(QStringLiteral("warehouse-transfers-all"));
    click(QStringLiteral("transfer-list-refresh"));
    ASSERT_NO_FATAL_FAILURE(tapRow(id));
    ASSERT_TRUE(waitUntil([this] { return manage().detail().has_value() && !manage().busy(); }));
    settle();
    const std::string allocation = manage().detail()->allocations()[0]["id"];
    auto* allocations = find<TransferAllocationsView>(QStringLiteral("transfer-allocations"));
    ASSERT_NE(allocations, nullptr);
    EXPECT_TRUE(allocations->isVisibleTo(screen_.get()));
    // The model is kept for the rest of the test; its row is read again after the release to show
    // that the same view was updated.
    const auto* rows = qobject_cast<const TransferAllocationsModel*>(allocations->model());
    QAbstractItemModelTester tester(allocations->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_TRUE(rows->row(0).progress.startsWith("Received: 0")) << rows->row(0).progress.toStdString();
    EXPECT_TRUE(rows->row(0).setAside.contains(QStringLiteral("Cost EGP"))) << "the source's cost in its currency: "
                                                                            << rows->row(0).setAside.toStdString();
    EXPECT_TRUE(rows->row(0).progress.contains("Released: 0")) << rows->row(0).progress.toStdString();
    pick(QStringLiteral("transfer-release-allocation"), allocation);
    EXPECT_EQ(screen_->state().releaseAllocation, allocation);
    // A negative quantity does not convert, so the release ends as INVALID_DATA and the service
    // applies none.
    type(QStringLiteral("transfer-release-quantity"), QStringLiteral("-1"));
    type(QStringLiteral("transfer-reason"), QStringLiteral("Damaged on the way"));
    click(QStringLiteral("transfer-release"));
    EXPECT_EQ(code(), "INVALID_DATA");
    EXPECT_EQ(transfers_.applied("RELEASE"), 0);
    type(QStringLiteral("transfer-release-quantity"), QStringLiteral("2"));
    click(QStringLiteral("transfer-release"));
    EXPECT_EQ(code(), "none");
    EXPECT_EQ(transfers_.applied("RELEASE"), 1);
    // The reason stays in its field after a confirmed release, unlike the fields of a receipt,
    // which are emptied.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-reason"))->text(), "Damaged on the way");
    // The same view shows the released quantity once the transfer is read again.
    EXPECT_EQ(find<TransferAllocationsView>(QStringLiteral("transfer-allocations")), allocations);
    EXPECT_TRUE(rows->row(0).progress.contains("Released: 2")) << rows->row(0).progress.toStdString();
}

TEST_F(TransferScreenTest, ANotificationKeepsThePageFrameAndTheReleaseChoiceWhereTheyAre) {
    const std::string id = transfers_.addTransfer(downtown_, harbour_, "IN_TRANSIT", {"5.000000", "4.000000"}, true);
    // Small enough for the page to need scrolling and for the list to take its narrow form.
    show(warehouse_, {480, 700});
    click(QStringLiteral("warehouse-transfers-all"));
    ASSERT_NO_FATAL_FAILURE(tapRow(id));
    ASSERT_TRUE(waitUntil([this] { return manage().detail().has_value() && !manage().busy(); }));
    settle();
    const std::string allocation = manage().detail()->allocations()[0]["id"];
    // A QPointer turns null when its widget is deleted. Checking these again after a redraw proves
    // that the widgets themselves were kept, not replaced by others of the same name.
    const QPointer<TextView> title = find<TextView>(QStringLiteral("transfer-management-title"));
    const QPointer<QScrollArea> scroll = find<QScrollArea>(QStringLiteral("page-body-scroll"));
    const QPointer<QComboBox> box = find<QComboBox>(QStringLiteral("transfer-release-allocation"));
    ASSERT_TRUE(title && scroll && box);
    ASSERT_EQ(box->count(), 2);
    EXPECT_TRUE(box->itemText(0).endsWith("5 base units")) << box->itemText(0).toStdString();
    // Without room to scroll the position would be 0 before and after, and the check would pass
    // for nothing.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Halfway down, so that a jump to either end would show.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int scrolled = scroll->verticalScrollBar()->value();

    // A plain notification: the same frame and box, still where the user scrolled the page.
    emit manage().changed();
    settle();
    ASSERT_TRUE(title && scroll && box);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
    // Counts hidden ones too: a second box would mean that the page was built again beside the old
    // one.
    EXPECT_EQ(screen_->findChildren<QComboBox*>(QStringLiteral("transfer-release-allocation")).size(), 1);

    // A release changes the remainder: the same box shows it and keeps the allocation chosen.
    pick(QStringLiteral("transfer-release-allocation"), allocation);
    type(QStringLiteral("transfer-release-quantity"), QStringLiteral("2"));
    type(QStringLiteral("transfer-reason"), QStringLiteral("Damaged on the way"));
    click(QStringLiteral("transfer-release"));
    EXPECT_EQ(code(), "none");
    ASSERT_TRUE(title && box);
    EXPECT_EQ(title->text(), "Transfers");
    EXPECT_TRUE(box->isVisibleTo(screen_.get()));
    // 2 of the first allocation's 5 were released, which leaves 3; the second keeps its 4.
    EXPECT_TRUE(box->itemText(0).endsWith("3 base units")) << box->itemText(0).toStdString();
    EXPECT_TRUE(box->itemText(1).endsWith("4 base units")) << box->itemText(1).toStdString();
    // The entry's text changed, but the choice follows the allocation's id and stays.
    EXPECT_EQ(box->currentData().toString().toStdString(), allocation);

    // The kept frame follows a new width by itself: the list takes two columns under 560.
    const auto narrowRows = [this] {
        const auto* rows = list() ? qobject_cast<TransferRowDelegate*>(list()->view()->itemDelegate()) : nullptr;
        // False also when no list is shown, so the wait for the wide form below asks for the list
        // as well.
        return rows && rows->narrow();
    };
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(narrowRows());
    screen_->resize(800, 700);
    // The new width reaches the list through the event loop, hence the wait instead of a direct
    // check.
    EXPECT_TRUE(waitUntil([&] { return list() && !narrowRows(); }));
    screen_->resize(480, 700);
    EXPECT_TRUE(waitUntil([&] { return narrowRows(); }));
}

// Adds a product with three units and the search that selects it. stock() has to run before
// choosePanadol(), which builds the button's name from the product's id.
class TransferRequestTest : public TransferScreenTest {
protected:
    // "Panadol" with a strip of 1 and a box of 10, and a batch.
    void stock() {
        product_ = transfers_.addProduct("Panadol");
        strip_ = transfers_.addUnit(product_, "Strip", "1");
        box_ = transfers_.addUnit(product_, "Box", "10");
        tri_ = transfers_.addUnit(product_, "Tri", "3");
        batch_ = transfers_.addBatch(product_, "LOT-7");
    }
    void choosePanadol() {
        // The helpers used here fail with ASSERT, which ends only the helper itself; the wrapper
        // stops this one too, so that no later step runs on a page that is not ready.
        ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("transfer-search"), QStringLiteral("pana")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("transfer-search-submit")));
        // settle() does not know about the search, so its end is awaited by the screen's own flag
        // before a result is chosen.
        ASSERT_TRUE(waitUntil([&] { return !screen_->state().pharmacySearching; }));
        settle();
        click(QStringLiteral("transfer-choose-") + QString::fromStdString(product_));
    }
    std::string product_, strip_, box_, tri_, batch_;
};

TEST_F(TransferRequestTest, ARequestIsBuiltLineByLineBetweenTwoDistinctBranches) {
    stock();
    Screen& screen = show(std::nullopt);
    // The destination is set first and then the same branch is taken as source: the destination is
    // cleared and the branch is no longer offered there, so the two ends cannot be equal.
    pick(QStringLiteral("transfer-destination"), downtown_);
    pick(QStringLiteral("transfer-source"), downtown_);
    EXPECT_EQ(screen.state().destination, std::nullopt);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("transfer-destination"))->findData(QString::fromStdString(downtown_)), -1);
    pick(QStringLiteral("transfer-destination"), warehouse_);

    ASSERT_NO_FATAL_FAILURE(choosePanadol());
    EXPECT_TRUE(screen.state().pharmacySearched);
    auto* units = find<QComboBox>(QStringLiteral("transfer-unit"));
    ASSERT_NE(units, nullptr);
    // The box is preselected although the strip is listed first. A unit of one base unit shows its
    // name alone, others their factor as well.
    EXPECT_EQ(units->currentText(), "Box · 10");
    EXPECT_EQ(units->itemText(0), "Strip");
    // The factor 3 tells this unit from the preselected one: 1.5 × 3 is 4.5, where the box would
    // give 15.
    pick(QStringLiteral("transfer-unit"), tri_);
    pick(QStringLiteral("transfer-batch"), batch_);
    type(QStringLiteral("transfer-quantity"), QStringLiteral("1.5"));
    click(QStringLiteral("transfer-add-line"));
    ASSERT_EQ(manage().lines().size(), 1u);
    EXPECT_EQ(manage().lines()[0]["requested_quantity"], "1.500000");
    EXPECT_EQ(manage().lines()[0]["requested_base_quantity"], "4.500000");
    EXPECT_EQ(manage().lines()[0]["requested_batch_id"], batch_);

    // A refused line is said beside Add line, where the quantity was typed, not at the page's top.
    const auto lineFailure = [this] {
        auto* shown = find<TextView>(QStringLiteral("transfer-line-failure"));
        // Empty when the text is hidden or missing, so a leftover of an earlier refusal cannot be
        // read by mistake.
        return shown && shown->isVisibleTo(screen_.get()) ? shown->text() : QString();
    };
    // A quantity typed wrong is said as what it is, and is no failure of the program to log.
    struct Refused {
        const char* typed;
        const char* words;
    };
    // Each kind of mistake has its own words. "1e9" is a number in other programs, but here digits
    // are asked for.
    const Refused refusals[] = {
        {"0.0000001", "Type the quantity with at most 6 decimals."},
        {"-1", "Enter a quantity above 0."},
        {"0", "Enter a quantity above 0."},
        {"1e9", "Write the quantity out in digits, like 1000, not as 1e3."},
        {"abc", "Type the quantity in digits, like 2 or 1.5."},
    };
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.typed);
        // A new capture for each case, so that an entry belongs to the case that wrote it.
        const FailureLogCapture log;
        type(QStringLiteral("transfer-quantity"), QString::fromLatin1(refused.typed));
        click(QStringLiteral("transfer-add-line"));
        EXPECT_EQ(lineFailure(), QString::fromUtf8(refused.words));
        EXPECT_EQ(banner(), "");
        // Still the one line added above: a refused quantity neither adds a line nor changes one.
        EXPECT_EQ(manage().lines().size(), 1u);
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-quantity"))->text(), QString::fromLatin1(refused.typed));
        // The first entry is read only when the check fails, which is when there is one; on an
        // empty log it is never touched.
        EXPECT_TRUE(log.entries().empty()) << log.entries().front().line();
    }

    type(QStringLiteral("transfer-request-number"), QStringLiteral("TR-5"));
    click(QStringLiteral("transfer-create"));
    EXPECT_EQ(code(), "none");
    ASSERT_TRUE(manage().detail().has_value());
    // A confirmed creation clears the lines and the number and selects the new transfer.
    EXPECT_TRUE(manage().lines().empty());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-request-number"))->text(), "");
    EXPECT_EQ(screen.state().selectedTransferId, manage().detail()->id());
    EXPECT_EQ(lineFailure(), "") << "the refusal goes once the request is made";
    // The list follows without a refresh by the user: the new transfer is already its first
    // choice.
    const std::vector<Screen::Choice> choices = screen.choices();
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.front().id, manage().detail()->id());
    EXPECT_EQ(choices.front().number, "TR-5");
    EXPECT_EQ(choices.front().status, "Requested");
    EXPECT_EQ(choices.front().route, "Downtown → Central store");
}

TEST_F(TransferRequestTest, ASearchOfSpacesSendsNoPharmacySearchAndPagingMovesByFifty) {
    // Fifty matches fill one page exactly, which is enough for the button to the next page to be
    // usable.
    for (int n = 0; n < 50; ++n) transfers_.addProduct("Aspirin " + std::to_string(n));
    show(warehouse_);
    click(QStringLiteral("warehouse-request-transfer"));
    // Coming from a warehouse, the request starts with that warehouse as its source.
    EXPECT_EQ(screen_->state().source, warehouse_);
    type(QStringLiteral("transfer-search"), QStringLiteral("   "));
    click(QStringLiteral("transfer-search-submit"));
    // Spaces are no search term: no product request is sent and the page does not count as
    // searched.
    EXPECT_EQ(sentTo(FakeTransferService::localProducts(), "GET"), 0);
    EXPECT_FALSE(screen_->state().pharmacySearched);

    type(QStringLiteral("transfer-search"), QStringLiteral("aspirin"));
    click(QStringLiteral("transfer-search-submit"));
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().pharmacySearching; }));
    settle();
    EXPECT_EQ(sentTo(FakeTransferService::localProducts(), "GET"), 1);
    ASSERT_NE(find(QStringLiteral("transfer-search-next")), nullptr);
    // On the first page there is nothing before, and the button is off again once the offset
    // returns to 0.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("transfer-search-previous"))->isEnabled());
    click(QStringLiteral("transfer-search-next"));
    EXPECT_EQ(screen_->state().searchOffset, 50);
    click(QStringLiteral("transfer-search-previous"));
    EXPECT_EQ(screen_->state().searchOffset, 0);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("transfer-search-previous"))->isEnabled());
    click(QStringLiteral("warehouse-back-to-transfers"));
    EXPECT_FALSE(screen_->state().requesting);
}

TEST_F(TransferRequestTest, ACreationInDoubtClosesEditingAndIsRecoveredIntoOneTransfer) {
    stock();
    show(std::nullopt);
    pick(QStringLiteral("transfer-source"), downtown_);
    pick(QStringLiteral("transfer-destination"), warehouse_);
    ASSERT_NO_FATAL_FAILURE(choosePanadol());
    // No quantity is typed: the field already has one that can be added.
    click(QStringLiteral("transfer-add-line"));
    type(QStringLiteral("transfer-request-number"), QStringLiteral("TR-9"));
    // The service applies the creation and its answer is lost, so the screen must not offer to
    // create again.
    transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("transfer-create"));
    EXPECT_EQ(banner(), "The action could not be confirmed. It is saved on this computer; recover it before trying again.");
    EXPECT_NE(find(QStringLiteral("transfer-creation-in-doubt")), nullptr);
    EXPECT_EQ(find(QStringLiteral("transfer-create")), nullptr);
    // While the outcome is open the request stays readable but cannot be changed, because the
    // recovery sends the retained request and not what the fields say.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("transfer-add-line"))->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("transfer-request-number"))->isEnabled());
    // The number remains visible, so the user can tell which request is in doubt.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("transfer-request-number"))->text(), "TR-9");

    click(QStringLiteral("transfer-recover-create"));
    EXPECT_EQ(code(), "none");
    // The first attempt had been applied, and the recovery did not add a second transfer.
    EXPECT_EQ(transfers_.applied("CREATE"), 1);
    ASSERT_TRUE(manage().detail().has_value());
    EXPECT_EQ(find(QStringLiteral("transfer-creation-in-doubt")), nullptr);
    ASSERT_NE(find<StatusChip>(QStringLiteral("transfer-status")), nullptr);
    EXPECT_EQ(find<StatusChip>(QStringLiteral("transfer-status"))->label()->text(), "Requested");
}

// At the width a desk window leaves the page, the line fields show whole: the batch box its first entry, the
// quantity its label on one line; picking a branch moves none of the route's fields.
TEST_F(TransferRequestTest, TheRouteAndTheLineFieldsKeepTheirPlaceAndShowWholeAtADesksWidth) {
    stock();
    for (const int width : {1040, 980}) {
        SCOPED_TRACE(width);
        show(std::nullopt, {width, 700});
        auto* source = find<QComboBox>(QStringLiteral("transfer-source"));
        ASSERT_NE(source, nullptr);
        // Width and position are taken before a branch is picked, while the box still shows its
        // first entry.
        const int sourceWidth = source->width();
        const QPoint number = find(QStringLiteral("transfer-request-number"))->mapTo(screen_.get(), QPoint());
        pick(QStringLiteral("transfer-source"), downtown_);
        // Looked up again, since the pick may have redrawn the page and left the earlier pointer
        // behind.
        EXPECT_EQ(find<QComboBox>(QStringLiteral("transfer-source"))->width(), sourceWidth) << "the choice widened its box";
        EXPECT_EQ(find(QStringLiteral("transfer-request-number"))->mapTo(screen_.get(), QPoint()), number) << "a choice moved the fields";
        ASSERT_NO_FATAL_FAILURE(choosePanadol());
        auto* batch = find<QComboBox>(QStringLiteral("transfer-batch"));
        ASSERT_NE(batch, nullptr);
        // The first entry must be the one shown, as it is the text whose room in the box is
        // checked next.
        ASSERT_EQ(batch->currentIndex(), 0);
        expectFieldsShowText(*screen_);
        expectTextsUncut(*screen_);
        for (TextView* label : screen_->findChildren<TextView*>()) {
            if (!label->isVisible() || label->text() != QStringLiteral("Quantity in selected unit")) continue;
            // At a width of 100000 the label needs one line, so an equal height means that it does
            // not wrap at its real width.
            EXPECT_EQ(label->height(), label->heightForWidth(100000)) << "the quantity's label wraps at " << label->width() << " px";
        }
    }
}

// A redraw after Search or Add line leaves the focus on the control that had it: had it gone on to the next
// one (Source), the page would have scrolled up to it.
TEST_F(TransferRequestTest, SearchingAndAddingALineKeepTheFocusWhereItWas) {
    stock();
    show(std::nullopt, {1280, 600});
    screen_->activateWindow();
    // Qt reports no focus widget while none of the program's windows is active, so the test waits
    // for the window first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    const auto focusKey = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    // click() from code does not move the focus as a mouse press can, so the button gets it
    // explicitly before it is pressed.
    const auto pressWithFocus = [&](const QString& key) {
        auto* button = find<QPushButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->setFocus();
        button->click();
        settle();
    };
    auto* search = find<QLineEdit>(QStringLiteral("transfer-search"));
    search->setFocus();
    type(QStringLiteral("transfer-search"), QStringLiteral("pana"));
    // Return in the field starts the search without the button, so the focus has to stay in the
    // field.
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().pharmacySearching; }));
    settle();
    EXPECT_EQ(focusKey(), QStringLiteral("transfer-search"));
    ASSERT_NO_FATAL_FAILURE(pressWithFocus(QStringLiteral("transfer-search-submit")));
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().pharmacySearching; }));
    settle();
    EXPECT_EQ(focusKey(), QStringLiteral("transfer-search-submit"));
    click(QStringLiteral("transfer-choose-") + QString::fromStdString(product_));
    ASSERT_NO_FATAL_FAILURE(pressWithFocus(QStringLiteral("transfer-add-line")));
    // Proves that the line was added and the page redrawn for it; otherwise the kept focus would
    // say nothing.
    ASSERT_EQ(manage().lines().size(), 1u);
    EXPECT_EQ(focusKey(), QStringLiteral("transfer-add-line"));
}

// What the banner says of a creation that did not go through agrees with the confirm panel: nothing sent for
// a missing number, nothing changed for a refusal, in doubt for an answer that settles nothing.
TEST_F(TransferRequestTest, AFailedCreationIsToldAsOneOutcome) {
    const struct {
        const char* number;
        std::optional<int> status;
        const char* banner;
        bool inDoubt;
    } cases[] = {
        {"  ", std::nullopt, "Enter a request number. Nothing was sent.", false},
        {"TR-3", 422, "Tovera did not accept this: Lines refused. Nothing changed; you can try again.", false},
        {"TR-4", 503, "The action could not be confirmed. It is saved on this computer; recover it before trying again.", true},
    };
    stock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banner);
        // A new screen for each case, so that no banner or typed number of the case before
        // remains.
        show(std::nullopt);
        pick(QStringLiteral("transfer-source"), downtown_);
        pick(QStringLiteral("transfer-destination"), warehouse_);
        ASSERT_NO_FATAL_FAILURE(choosePanadol());
        click(QStringLiteral("transfer-add-line"));
        type(QStringLiteral("transfer-request-number"), QString::fromLatin1(c.number));
        // The blank number has no status and sets up no refusal, since its request is not to be
        // sent at all.
        if (c.status) transfers_.refuseNext(FakeTransferService::kTransfers, FakeAnswer::problem(*c.status, "REFUSED", "Lines refused"));
        click(QStringLiteral("transfer-create"));
        EXPECT_EQ(banner(), c.banner);
        // The panel and the create button exclude each other: in doubt only recovery is offered,
        // otherwise only creation.
        EXPECT_EQ(find(QStringLiteral("transfer-creation-in-doubt")) != nullptr, c.inDoubt);
        EXPECT_EQ(find(QStringLiteral("transfer-create")) == nullptr, c.inDoubt);
    }
    // None of the three was applied, the 503 included. The screen cannot know that, which is why
    // it still calls that one in doubt.
    EXPECT_EQ(transfers_.applied("CREATE"), 0);
}

// Walks through the four states of the page and saves each under its own name; the checks between
// only make sure that the page is in the state the name promises.
TEST_F(TransferRequestTest, LooksOfTheListTheDetailTheRequestAndACreationInDoubt) {
    stock();
    // A state without words of its own, so that the list is also shown with an unsupported one.
    transfers_.addTransfer(harbour_, downtown_, "SHIPPED", {"2.000000"});
    transfers_.addTransfer(warehouse_, harbour_, "DRAFT", {"2.000000"});
    // Added last, so it is the newest of those waiting and opens by itself for the first picture.
    const std::string waiting = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000", "12.000000"}, true);
    show(warehouse_);
    ASSERT_TRUE(waitUntil([&] { return manage().detail().has_value() && !manage().busy(); }));
    ASSERT_EQ(manage().detail()->id(), waiting);
    saveLooks(*screen_, QStringLiteral("transfers_list"));
    click(QStringLiteral("warehouse-transfers-all"));
    // Partial receipt brings in the quantity fields, which makes this the fuller form of the
    // detail.
    find<QCheckBox>(QStringLiteral("transfer-receive-partial"))->setChecked(true);
    settle();
    saveLooks(*screen_, QStringLiteral("transfers_detail"));

    // A second screen over the same controller, this time without a warehouse, so the request page
    // stands alone.
    show(std::nullopt);
    pick(QStringLiteral("transfer-source"), downtown_);
    pick(QStringLiteral("transfer-destination"), warehouse_);
    ASSERT_NO_FATAL_FAILURE(choosePanadol());
    pick(QStringLiteral("transfer-batch"), batch_);
    click(QStringLiteral("transfer-add-line"));
    type(QStringLiteral("transfer-request-number"), QStringLiteral("TR-12"));
    saveLooks(*screen_, QStringLiteral("transfers_request"));
    transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("transfer-create"));
    // The doubt must really be shown before the last picture is saved.
    ASSERT_NE(find(QStringLiteral("transfer-creation-in-doubt")), nullptr);
    saveLooks(*screen_, QStringLiteral("transfers_in_doubt"));
}

}  // namespace
}  // namespace tovera::test
