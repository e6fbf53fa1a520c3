// The stock page's state over the user-account service: what a line and a
// save need, the invoice against the lines, the save id kept until a save
// goes through, the words of every refusal, and another user's open count.

#include <gtest/gtest.h>

#include "features/auth/human_session_fixture.h"
#include "features/journals/starting_stock_attempts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_stock_controller.h"
#include "features/warehouse/warehouse_stock_words.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_human_people.h"
#include "support/fake_human_warehouse.h"
#include "support/fake_setup_catalogue.h"

namespace tovera::test {
namespace {

using Field = WarehouseStockController::Field;

// Runs the stock page's controller over the fake service for a branch of kind WAREHOUSE. The same
// controller serves two pages: starting stock, and receiving from a supplier, which also asks for
// a box price and the invoice values.
class WarehouseStockTest : public HumanSessionFixture {
protected:
    void SetUp() override { signInOwner(); }

    // Looks the warehouse up in the signed-in owner's branches and takes it for granted that it is
    // there; the branch is added while the fixture is constructed, before SetUp signs in.
    std::unique_ptr<WarehouseStockController> page(bool receiving) {
        const std::vector<OwnerBranch>& branches = controller_->branches();
        const auto branch = std::find_if(branches.begin(), branches.end(), [this](const OwnerBranch& b) { return b.id() == store_; });
        return std::make_unique<WarehouseStockController>(std::make_unique<CloudWarehouse>(client_, *controller_->response(), attempts_),
                                                          *branch, receiving);
    }
    // A pharmacy product with a box of 10, a strip of 2 and a tablet.
    std::string product(const std::string& name) {
        const std::string id = catalogue_.addLocalProduct(name);
        // The units are created neither in rising nor in falling order of factor, so a list with
        // the largest first can only come from sorting and not from the order of creation.
        for (const auto& [code, factor] : {std::pair{"TAB", "1"}, {"BOX", "10"}, {"STRIP", "2"}}) {
            // The codes and factors are C strings; one side is made a std::string so that the
            // texts are compared and not the pointers.
            runTask(client_.createLocalPackaging(*controller_->response(), id,
                                                 LocalPackagingRequest(code, code == std::string("BOX") ? "Box" : code, factor,
                                                                       factor == std::string("1"), true)));
        }
        return id;
    }
    // Types a whole line of `name` and adds it.
    void addLine(WarehouseStockController& page, const std::string& name, const std::string& quantity = "2",
                 const std::string& cost = "12.5") {
        // Follows the order a user takes: a search, a pick, then the values, since adding a line
        // clears the picked product and its fields. The name has to be created with product()
        // first, or the search finds nothing. The spaces round the batch are typed on purpose.
        page.setText(Field::search, name);
        runTask(page.search());
        ASSERT_FALSE(page.found().empty());
        runTask(page.pick(0));
        page.setText(Field::batch, " B-1 ");
        page.setText(Field::expiry, "11/2027");
        page.setText(Field::quantity, quantity);
        page.setText(Field::cost, cost);
        if (page.receiving()) page.setText(Field::boxPrice, "15");
        ASSERT_TRUE(page.lineReady());
        page.addLine();
    }
    // The names stand for the products of the page's lines in order, which is how a refusal that
    // gives a row number can name its product.
    QString english(const std::exception_ptr& failure, std::vector<QString> names = {QStringLiteral("Calmol"), QStringLiteral("Tussin")}) {
        return warehouseProblemText(failure, QStringLiteral("Central store"), names);
    }

    FakeSetupCatalogue catalogue_{cloud_, service_};
    // Hides the secure store of the same name in the base fixture, which is why the journal below
    // names HumanSessionFixture::store_ in full.
    const std::string store_ = service_.addBranch("Central store", "WAREHOUSE");
    StartingStockAttempts attempts_{HumanSessionFixture::store_, cloud_.origin()};
};

// Makes the failure a service answer would lead to, with the body both as JSON and as its text. A
// status of 0 stands for no answer at all.
std::exception_ptr refusal(int status, Json body) {
    return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, body, WireJson::javascript(body))));
}

TEST_F(WarehouseStockTest, ALineNeedsEveryValueInItsShapeAndThePickChoosesTheLargestUnit) {
    std::unique_ptr<WarehouseStockController> stock = page(false);
    product("Calmol");
    stock->setText(Field::search, "C");
    runTask(stock->search());
    EXPECT_TRUE(stock->found().empty()) << "one character searches nothing";
    stock->setText(Field::search, "Ca");
    runTask(stock->search());
    ASSERT_EQ(stock->found().size(), 1u);
    runTask(stock->pick(0));
    // A pick puts the product's full name in place of the two letters typed.
    EXPECT_EQ(stock->text(Field::search), "Calmol");
    ASSERT_EQ(stock->units().size(), 3u);
    EXPECT_EQ(stock->chosenUnit()->name(), "Box") << "the unit of the largest factor comes first";
    EXPECT_EQ(stock->units().back().code(), "TAB");

    stock->setText(Field::batch, "B-1");
    // November has 30 days, so this text keeps the line back although every other value is in
    // order; the cost of 0 is shown to be fine once the date is corrected.
    stock->setText(Field::expiry, "31/11/2027");
    stock->setText(Field::quantity, "2");
    stock->setText(Field::cost, "0");
    EXPECT_FALSE(stock->lineReady()) << "no such day";
    stock->setText(Field::expiry, "11/2027");
    EXPECT_TRUE(stock->lineReady()) << "a cost of 0 is allowed";
    // In turn: zero, zero with decimals, seven decimals, ten whole digits, nothing, and a comma as
    // the decimal sign.
    for (const char* quantity : {"0", "0.000", "1.1234567", "1234567890", "", "1,5"}) {
        stock->setText(Field::quantity, quantity);
        EXPECT_FALSE(stock->lineReady()) << quantity;
    }
    // 12.5 in Arabic-Indic digits with the Arabic decimal sign; the line keeps it as "12.5", so
    // later amounts see one form only.
    stock->setText(Field::quantity, "\u0661\u0662\u066b\u0665");
    EXPECT_TRUE(stock->lineReady());
    stock->addLine();
    ASSERT_EQ(stock->lines().size(), 1u);
    EXPECT_EQ(stock->lines()[0].quantity(), "12.5");
    EXPECT_EQ(stock->lines()[0].bonus(), "0");
    EXPECT_FALSE(stock->lines()[0].boxSellingPrice().has_value());
    EXPECT_EQ(stock->text(Field::batch), "");
    EXPECT_FALSE(stock->picked().has_value());
}

TEST_F(WarehouseStockTest, AReceiptNeedsASupplierANumberAndAReadableTotalAndKeepsTheSupplierAfterwards) {
    const std::string nile = service_.people().addSupplier("Nile Pharma");
    std::unique_ptr<WarehouseStockController> receipt = page(true);
    runTask(receipt->loadSuppliers());
    ASSERT_FALSE(receipt->suppliers().empty());
    product("Calmol");
    // 7.9996 × 12.5 is exactly 99.995, so an invoice of 100 differs by half a hundredth, which the
    // words below must show unrounded.
    addLine(*receipt, "Calmol", "7.9996", "12.5");  // 99.995
    EXPECT_EQ(receipt->lines()[0].bonus(), "0") << "an empty bonus counts as 0";
    // The line is complete, but a receipt also needs its supplier and invoice number.
    EXPECT_FALSE(receipt->ready());
    receipt->chooseSupplier(nile);
    receipt->setText(Field::invoiceNumber, "INV-1");
    EXPECT_TRUE(receipt->ready()) << "no total is allowed";
    // The total may be left empty, but a text that cannot be read as an amount blocks the save, so
    // a typing slip is not taken for no total.
    receipt->setText(Field::invoiceTotal, "1,250");
    EXPECT_TRUE(receipt->invoiceTotalBad());
    EXPECT_FALSE(receipt->ready());
    receipt->setText(Field::invoiceTotal, "100");
    const std::optional<InvoiceDifference> difference = receipt->invoiceDifference();
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->text, QStringLiteral("Invoice is 0.005 more than the lines"));
    EXPECT_EQ(difference->tone, TvTone::warn);

    runTask(receipt->save());
    ASSERT_EQ(service_.warehouse().receipts().size(), 1u);
    const std::string first = service_.warehouse().receipts()[0].at("id");
    EXPECT_EQ(receipt->saved(), QStringLiteral("Received into Central store."));
    EXPECT_TRUE(receipt->lines().empty());
    EXPECT_EQ(receipt->text(Field::invoiceNumber), "");
    EXPECT_EQ(receipt->text(Field::invoiceTotal), "");
    EXPECT_EQ(receipt->chosenSupplier(), nile);

    // Only a line and a number are typed for the second receipt; that it saves shows the supplier
    // kept from the first is really used.
    addLine(*receipt, "Calmol");
    receipt->setText(Field::invoiceNumber, "INV-2");
    runTask(receipt->save());
    ASSERT_EQ(service_.warehouse().receipts().size(), 2u);
    EXPECT_NE(service_.warehouse().receipts()[1].at("id"), first) << "the next receipt has an id of its own";
}

TEST_F(WarehouseStockTest, ALostSaveKeepsItsIdAndAnotherUsersCountStopsTheNextUntilItIsClosed) {
    std::unique_ptr<WarehouseStockController> stock = page(false);
    product("Calmol");
    product("Tussin");
    addLine(*stock, "Calmol");
    // The request reaches the service and only its answer is lost, so a draft count exists there
    // while the page sees a failure.
    service_.deliverNext("/api/v1/inventory/counts/start", FakeAnswer::Delivery::closeAfterRequest);
    runTask(stock->save());
    EXPECT_EQ(stock->problemText(),
              QStringLiteral("Tovera cannot be reached. Check the internet and try again; nothing is recorded twice."));
    // Copied here because the page drops this id when its lines change; the test follows the count
    // under it to the end. Keeping the id after a failure is what lets a repeated save reach the
    // same count instead of making a second one.
    const std::optional<std::string> attempt = stock->saveId();
    ASSERT_TRUE(attempt.has_value());
    // Said under the save button, where the press was; a search's own failure is not the save's.
    EXPECT_TRUE(stock->problemOfSave());
    stock->setText(Field::search, "Tussin");
    // A failed search replaces the problem of the save, so it must no longer be shown as the
    // save's own.
    catalogue_.loseNext("/api/v1/catalog/products");
    runTask(stock->search());
    ASSERT_TRUE(stock->problem());
    EXPECT_FALSE(stock->problemOfSave());

    // The save id stands for one set of lines. With another line added, the old id would name a
    // document with different contents, so the page lets it go.
    addLine(*stock, "Tussin");
    EXPECT_FALSE(stock->saveId().has_value()) << "a new line makes a new document";
    // A count the page did not start, unlike its own draft left by the lost save. The page may
    // clear away its own, but this one stops the save and is named by its kind, the first eight
    // characters of its id and its state.
    const std::string other = service_.warehouse().addOpenCount(store_, "FULL");
    runTask(stock->save());
    EXPECT_TRUE(stock->problemText().startsWith(QStringLiteral("Another count is open in Central store: the full count ") +
                                                QString::fromStdString(other).left(8) + QStringLiteral(", a draft.")))
        << stock->problemText().toStdString();
    // The save stops before touching anything: the page's own draft is still open and both lines
    // are still on the page.
    EXPECT_EQ(service_.warehouse().count(*attempt).at("status"), "DRAFT");
    EXPECT_EQ(stock->lines().size(), 2u);

    service_.warehouse().cancelCount(other);
    // With the other count closed, the save cancels the page's own earlier draft and puts both
    // lines into a new count.
    runTask(stock->save());
    EXPECT_EQ(stock->saved(), QStringLiteral("Starting stock of Central store saved."));
    EXPECT_EQ(service_.warehouse().count(*attempt).at("status"), "CANCELLED") << "the page's own earlier attempt";
    const std::vector<Json> counts = service_.warehouse().initialCounts(store_);
    // The first is the cancelled attempt and the second the confirmed one, so the stock is
    // recorded once although two counts were started.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1].at("status"), "CONFIRMED");
    EXPECT_EQ(counts[1].at("lines").size(), 2u);
}

// A quantity and a cost the fields take can still come to more than an
// amount holds, alone or with the lines before: the line is refused with
// words, and the page never computes with it.
TEST_F(WarehouseStockTest, ALineBeyondAnAmountIsRefusedWithWordsAloneOrWithTheLinesBefore) {
    std::unique_ptr<WarehouseStockController> receipt = page(true);
    product("Calmol");
    // 100,000 × 5,000,000,000 is 500,000,000,000,000, half of the 1,000,000,000,000,000 that is
    // already too much.
    addLine(*receipt, "Calmol", "100000", "5000000000");  // 500,000,000,000,000
    receipt->setText(Field::search, "Calmol");
    runTask(receipt->search());
    runTask(receipt->pick(0));
    receipt->setText(Field::batch, "B-2");
    receipt->setText(Field::expiry, "11/2027");
    receipt->setText(Field::boxPrice, "15");
    // The first case is too large alone, at 10,000,000,000,000,000. The second adds another
    // 500,000,000,000,000 to the line before and reaches 1,000,000,000,000,000, which is refused.
    // The third comes to 499,995,000,000,000, and the total of 999,995,000,000,000 still fits. The
    // last has a quantity of 0, so however high the cost it is not called too large.
    const struct {
        const char* quantity;
        const char* bonus;
        const char* cost;
        bool tooLarge;
    } cases[] = {{"100000", "1", "100000000000", true},
                 {"100000", "", "5000000000", true},
                 {"99999", "", "5000000000", false},
                 {"0", "", "100000000000", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity + std::string(" at ") + c.cost);
        receipt->setText(Field::quantity, c.quantity);
        receipt->setText(Field::bonus, c.bonus);
        receipt->setText(Field::cost, c.cost);
        EXPECT_EQ(receipt->lineTooLarge(), c.tooLarge);
        if (c.tooLarge) EXPECT_FALSE(receipt->lineReady());
    }
    // The cost of 100,000,000,000 from the last case is still in its field, so this line is too
    // large again. addLine is called all the same, to show that it refuses by itself and leaves
    // the lines and their total as they were.
    receipt->setText(Field::quantity, "100000");
    receipt->addLine();
    EXPECT_EQ(receipt->lines().size(), 1u);
    EXPECT_EQ(receipt->linesTotal(), "500000000000000.0000");
    EXPECT_EQ(ToveraLanguage::tr(lineTooLargeWords()),
              QStringLiteral("This quantity at this cost comes to more than the lines can hold. Check both."));
}

TEST_F(WarehouseStockTest, EveryRefusalHasTheWordsOfItsCase) {
    // The row is taken as any JSON value, so that a number out of range and a number sent as text
    // can both be tried.
    const auto stocked = [](Json row) {
        return Json{{"code", "ITEM_ALREADY_STOCKED"}, {"detail", "Stocked"}, {"details", {{"reason", "ITEM_ALREADY_STOCKED"}, {"row", row}}}};
    };
    // T-1 is listed twice, as when one transfer blocks two products; the words must name each
    // request once, in the order first seen.
    const Json transfers = {{"code", "COUNT_BLOCKED"},
                            {"detail", "Transfers are open"},
                            {"details",
                             {{"reason", "COUNT_TRANSFER_RECONCILIATION_REQUIRED"},
                              {"blockItems", {{{"requestNumber", "T-1"}}, {{"requestNumber", "T-2"}}, {{"requestNumber", "T-1"}}}}}}};
    // The words used when the row names no line. Rows count from 1 and english() passes two names,
    // so 2 is Tussin, while 0, 3 and the text "2" all fall back to this.
    const QString general = QStringLiteral(
        "One of these products already has stock in Central store from a receipt or a transfer. Starting stock is only "
        "for products it does not hold yet; add more of it with Receive from supplier.");
    const QString some = QStringLiteral("Some of these products already have stock in this warehouse. Receive them from the supplier instead.");
    // Status and code decide together: ITEM_ALREADY_INITIALIZED has its own words with 409 but
    // only the service's detail with 400, and the blocked transfers have theirs with 422 but not
    // with 409. A failure of another type gets the general sentence without its own message. A
    // kind of count without words of its own, such as PARTIAL, is shown as the service writes it.
    const std::pair<std::exception_ptr, QString> cases[] = {
        {refusal(422, stocked(2)),
         QStringLiteral("Tussin already has stock in Central store from a receipt or a transfer. Starting stock is only for "
                        "products it does not hold yet: remove this line and add more of it with Receive from supplier.")},
        {refusal(422, stocked(0)), general},
        {refusal(422, stocked(3)), general},
        {refusal(422, stocked("2")), general},
        {refusal(0, Json::object()),
         QStringLiteral("Tovera cannot be reached. Check the internet and try again; nothing is recorded twice.")},
        {refusal(403, {{"detail", "No"}}), QStringLiteral("This user account may not do this for this warehouse.")},
        {refusal(409, {{"code", "ITEM_ALREADY_INITIALIZED"}, {"detail", "Initialised"}}), some},
        {refusal(422, {{"code", "ITEM_INITIALIZATION_REQUIRED"}, {"detail", "Required"}}), some},
        {refusal(400, {{"code", "ITEM_ALREADY_INITIALIZED"}, {"detail", "Initialised"}}),
         QStringLiteral("Tovera did not accept this: Initialised")},
        {refusal(422, transfers),
         QStringLiteral("Starting stock waits for the transfers sent from Central store: T-1, T-2. Have them received at "
                        "their branch, or cancel them in Transfers, then save again.")},
        {refusal(409, transfers), QStringLiteral("Tovera did not accept this: Transfers are open")},
        {std::make_exception_ptr(FormatException("Row list required")), QStringLiteral("That did not work. Try again.")},
        {std::make_exception_ptr(OpenCountInTheWay("c1234567-0000", "INITIAL", "DRAFT")),
         QStringLiteral("Another count is open in Central store: the starting stock count c1234567, a draft. Starting "
                        "stock is saved only while no other count is open: have that count finished or cancelled, then "
                        "save again.")},
        {std::make_exception_ptr(OpenCountInTheWay("c1234567-0000", "PARTIAL", "PENDING_REVIEW")),
         QStringLiteral("Another count is open in Central store: the PARTIAL count c1234567, waiting for review. Starting "
                        "stock is saved only while no other count is open: have that count finished or cancelled, then "
                        "save again.")},
    };
    for (const auto& [failure, words] : cases) EXPECT_EQ(english(failure), words);
}

}  // namespace
}  // namespace tovera::test
