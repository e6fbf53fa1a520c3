// A call-centre user takes a telephone order in the real window: the branch,
// its stock, the customer, two medicines that interact, an alternative for
// one the branch lacks, delivery with its fee; the answer to the send is lost
// and the page's 15 s re-check settles it as the one order the service holds.
#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "protocol/core/text.h"
#include "support/fake_human_call_center.h"
#include "support/fake_human_people.h"
#include "support/fake_transfer_service.h"

namespace tovera::test {
namespace {

// Runs the whole window against one fake cloud: service_ plays the call centre, branches and
// customers, and catalogue_ supplies the products, units and batches that the stock rows point to.
// The helpers end their own run on a fatal failure, but the calling test goes on unless the call
// is wrapped in ASSERT_NO_FATAL_FAILURE.
class CallCenterEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        // The test's clock and scheduler are handed over before the base SetUp runs, and the fake
        // call centre gets the same clock. The body can then step over the 400 ms and 15 s waits
        // with scheduler_.advance instead of sitting through them.
        userTime_ = {.clock = &clock_, .scheduler = &scheduler_};
        service_.callCenter().setClock(clock_);
        HumanWindowTest::SetUp();
    }
    // Finds a medicine by name and opens it.
    void openMedicine(const char* name, const std::string& id) {
        typeInto(QStringLiteral("cc-search"), QString::fromLatin1(name));
        // Return runs this search at once; the customer search in the test body gets no Return and
        // needs the scheduler moved on instead.
        QTest::keyClick(visible<QLineEdit>(QStringLiteral("cc-search")), Qt::Key_Return);
        click(QStringLiteral("cc-found-") + QString::fromStdString(id));
    }
    // Adds the medicine's only batch in boxes.
    void addShownMedicine(const QString& quantity) {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("cc-choice-0")));
        pickDown(QStringLiteral("cc-unit"), 1);
        // shown() comes first in the condition because visible() can be null until the button is
        // there, and the right side dereferences it.
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-add-line")) && visible(QStringLiteral("cc-add-line"))->isEnabled(); }));
        typeInto(QStringLiteral("cc-quantity"), quantity);
        click(QStringLiteral("cc-add-line"));
    }
    // Gives an empty string while the request's chip or its label does not exist, so a waitUntil
    // that compares the text simply keeps polling instead of reading through a null pointer.
    QString stateOfFirstRequest() const {
        auto* chip = visible(QStringLiteral("cc-request-0-state"));
        auto* label = chip == nullptr ? nullptr : chip->findChild<TextView*>();
        return label == nullptr ? QString() : label->text();
    }
    // Gives the product a Box unit and one batch, then puts that batch in the branch's stock with
    // the amount available. Call it once per product, since addShownMedicine picks the first
    // choice offered.
    std::string stock(const std::string& product, const char* number, const char* available) {
        catalogue_.addUnit(product, "Box", "1");
        // The fixed part lacks one digit of a full id and the counter fills it: the first call
        // ends in 1, the second in 2. A tenth call in one test would make the id a character too
        // long.
        const std::string id = "5a000000-0000-4000-8000-00000000000" + std::to_string(++stocks_);
        service_.callCenter().addStock(branch_, id, catalogue_.addBatch(product, number), available);
        return id;
    }

    // The order of these members matters: catalogue_ is built from service_, and branch_ reads the
    // first branch out of it, so service_ has to be constructed before both.
    FakeHumanService service_{cloud_};
    FakeTransferService catalogue_{cloud_, service_};
    const std::string branch_ = service_.branches().front().id;
    int stocks_ = 0;
};

TEST_F(CallCenterEndToEndTest, ALostAnswerIsSettledByTheRecheckAsTheOneOrderTheServiceHolds) {
    const std::string aspirin = catalogue_.addProduct("Aspirin");
    const std::string warfarin = catalogue_.addProduct("Warfarin");
    const std::string coumadin = catalogue_.addProduct("Coumadin");
    stock(aspirin, "A-1", "40");
    stock(warfarin, "W-1", "40");
    // None available is what sends the test through the alternatives, while the other two have 40
    // each and can be added directly.
    stock(coumadin, "C-1", "0");
    const std::string customer = service_.people().addCustomer({{"name", "Mona Adel"}, {"phone_normalized", "01000000001"}});
    const std::string fee = service_.addDeliveryFee("Near", "15.00", "0", "5");
    service_.callCenter().setInteractions(bleedingWarning(aspirin, "Aspirin", warfarin, "Warfarin"));
    // Ids are put in lower case here, as they are in the key given to setAlternatives and in the
    // alternatives-pick- button clicked later; the three have to agree for the pick to be found.
    const auto product = [](const std::string& id, const char* name) {
        return Json{{"productId", lowerAscii(id)}, {"nameEn", name}, {"nameAr", nullptr}, {"usageType", {{"nameEn", "Oral"}, {"nameAr", nullptr}}},
                    {"ingredients", Json::array()}, {"effects", Json::array()}};
    };
    // An alternative is the plain product record plus what the branch can sell of it: the amount,
    // unit and price.
    Json instead = product(warfarin, "Warfarin");
    instead.update({{"available", "40"}, {"unit", "Box"}, {"price", "25.0000"}, {"storagePlace", nullptr}, {"sell", Json::array()}});
    // All three groups are present but only the first has an item, so Warfarin is the single
    // alternative on offer.
    service_.callCenter().setAlternatives(
        lowerAscii(coumadin),
        {{"asked", product(coumadin, "Coumadin")},
         {"groups", Json::array({{{"key", "SAME_INGREDIENTS_SAME_CONCENTRATION"}, {"items", {instead}}},
                                 {{"key", "SAME_INGREDIENTS_OTHER_CONCENTRATION"}, {"items", Json::array()}},
                                 {{"key", "SAME_EFFECT"}, {"items", Json::array()}}})}});
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    click(QStringLiteral("human-nav-call-center"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-branch")) && !human().busy(); }));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-status")); }));
    // The test picks no branch itself: the page has to open on the service's first one, which is
    // also where stock() put the batches.
    EXPECT_EQ(visible<QComboBox>(QStringLiteral("cc-branch"))->currentText(),
              QString::fromStdString(service_.branches().front().name));

    click(QStringLiteral("cc-check-stock"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-stock-time")); }));

    typeInto(QStringLiteral("cc-customer-search"), QStringLiteral("Mona"));
    // Moves the scheduler past the typing delay so that the customer search runs and the found row
    // can be clicked.
    scheduler_.advance(std::chrono::milliseconds(400));
    click(QStringLiteral("cc-customer-found-") + QString::fromStdString(customer));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-selected")); }));

    openMedicine("Aspirin", aspirin);
    ASSERT_NO_FATAL_FAILURE(addShownMedicine(QStringLiteral("2")));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-line-0")); }));

    // The branch has none of this one: its alternative takes its place.
    openMedicine("Coumadin", coumadin);
    click(QStringLiteral("cc-alternatives"));
    click(QStringLiteral("alternatives-pick-") + QString::fromStdString(lowerAscii(warfarin)));
    // The key cc-choice-0 carries a position, not a product, so the name is awaited as well;
    // otherwise a choice left from another medicine could pass for Warfarin's.
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-choice-0")) && showsText(QStringLiteral("Warfarin")); }));
    ASSERT_NO_FATAL_FAILURE(addShownMedicine(QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-line-1")); }));
    // The interaction check also waits on the scheduler, so time is moved on once both lines are
    // in the order.
    scheduler_.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-warnings")); })) << "the two medicines interact";

    click(QStringLiteral("order-type-DELIVERY"));
    click(QStringLiteral("delivery-fee-") + QString::fromStdString(fee));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-send")) && visible(QStringLiteral("cc-send"))->isEnabled(); }));

    // Has to be set up before the click on send. The connection closes after the request has been
    // taken, so the service records the order while the page gets no answer.
    service_.deliverNext("/api/v1/pos/call-center/branches/" + branch_ + "/orders", FakeAnswer::Delivery::closeAfterRequest);
    click(QStringLiteral("cc-send"));
    ASSERT_TRUE(waitUntil([this] { return stateOfFirstRequest() == QStringLiteral("No answer received"); }));
    ASSERT_EQ(service_.callCenter().orders().size(), 1u) << "the service applied it";

    // Brings the page's re-check due. The state then moves from no answer to waiting, and the
    // order count has to stay at one.
    scheduler_.advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitUntil([this] { return stateOfFirstRequest() == QStringLiteral("Waiting for Main"); }));
    ASSERT_EQ(service_.callCenter().orders().size(), 1u);
    // Taking the first entry is sound only because the assertion above has just fixed the size at
    // one.
    const Json& placed = service_.callCenter().orders().begin()->second;
    EXPECT_EQ(placed.at("order_type"), "DELIVERY");
    EXPECT_EQ(placed.at("delivery_fee_id"), fee);
    EXPECT_EQ(placed.at("lines").size(), 2u);
    // Counts the POST requests whose path ends in /orders, each match adding one. Reads made by
    // the re-check are not POSTs, so a total of 1 means that only the first send went out.
    int posted = 0;
    for (const RecordedRequest& request : cloud_.requests()) {
        posted += request.method == "POST" && request.path().ends_with("/orders");
    }
    EXPECT_EQ(posted, 1) << "settled by reading the service's view, never sent blindly again";
}

}  // namespace
}  // namespace tovera::test
