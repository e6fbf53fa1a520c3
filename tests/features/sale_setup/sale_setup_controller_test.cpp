/*
 * Runs the sale setup controller through whole flows against a fake service, each task to its end
 * before the next begins. A test arms one lost or refused answer for a path, makes the call, and
 * then compares three things: the problem the controller reports, the state of its journal
 * entries, and what the service really holds or was sent. The point throughout is that a creation
 * with an unclear outcome is checked and settled, not sent again. The login, the store and the
 * fake catalogue come from the fixture and are shared by all steps of a test.
 */
#include "features/sale_setup/sale_setup_controller.h"

#include "features/sale_setup/setup_flow_fixture.h"

namespace tovera::test {
namespace {

class SaleSetupControllerTest : public SetupFlowFixture {
protected:
    void SetUp() override {
        // The base goes first, because makeController takes the login that the sign-in controller
        // holds at that moment.
        SetupFlowFixture::SetUp();
        setup_ = makeController();
        runTask(setup_->load());
        ASSERT_TRUE(setup_->loaded());
    }
    std::unique_ptr<SaleSetupController> makeController() {
        // Binds the controller to this one login. currentIs compares it again on each call, so it
        // turns false once the session ends, and handOff counts in handOffs_ before it passes the
        // problem on.
        return std::make_unique<SaleSetupController>(SaleSetupController::Setup{
            client_, saleSetup_, login(), currentIs(login()), handOff(login()), [] { return HumanPaymentIntents::newId(); }});
    }
    std::string packagingPath(const std::string& product) const {
        return catalogue_.localProductsPath() + "/" + product + "/packaging-units";
    }
    std::string namesPath(const std::string& id) const {
        return std::string("/api/v1/catalog/pharmacies/") + FakeHumanService::kPharmacy + "/products/" + id + "/names";
    }
    // Index 0 is the oldest entry, as new ones are added at the end; at() throws if there is no
    // such entry.
    std::string stateOf(std::size_t index) const { return setup_->entries().at(index).state(); }

    std::unique_ptr<SaleSetupController> setup_;
};

TEST_F(SaleSetupControllerTest, ALostProductWithoutOwnCodeIsOfferedEvenAloneAndThenTakesItsBox) {
    // The service creates the product but its answer gets lost, so the controller can't tell
    // whether it exists and keeps the entry as UNKNOWN.
    catalogue_.loseNext(catalogue_.localProductsPath());
    runTask(setup_->createProduct("MEDICAL_SUPPLY", "", "", false, false, " Syringe 5 ml ", ""));
    EXPECT_EQ(setup_->problem(), "REQUEST_FAILED");
    ASSERT_EQ(setup_->entries().size(), 1u);
    EXPECT_EQ(stateOf(0), "UNKNOWN");
    EXPECT_FALSE(setup_->canCreateProduct());
    EXPECT_FALSE(setup_->product());

    const std::string entry = setup_->entries().front().id();
    runTask(setup_->observeProduct(entry));
    ASSERT_TRUE(setup_->pendingChoice());
    ASSERT_EQ(setup_->pendingChoice()->candidates.size(), 1u);
    EXPECT_FALSE(setup_->product()) << "a product without an own code is always the user's choice";
    runTask(setup_->settleProduct(entry, setup_->pendingChoice()->candidates.front()));
    // Not CONFIRMED: the product was found and chosen, but its creation was never answered.
    EXPECT_EQ(stateOf(0), "AVAILABLE_EXISTING");
    ASSERT_TRUE(setup_->product());
    // The blanks typed around the name are gone.
    EXPECT_EQ(setup_->product()->name(), "Syringe 5 ml");
    EXPECT_TRUE(setup_->canCreateProduct());
    EXPECT_EQ(catalogue_.localProducts().size(), 1u);

    runTask(setup_->createPackaging("Box of 10", "10", false, true, "BOX"));
    EXPECT_FALSE(setup_->problem());
    EXPECT_EQ(stateOf(1), "CONFIRMED");
    ASSERT_EQ(setup_->packaging().size(), 1u);
    // The factor is a text with six decimal places, so "10" comes back as "10.000000".
    EXPECT_EQ(setup_->packaging().front().toJson().at("base_unit_factor"), "10.000000");
    // One POST in the whole test: neither the check nor the settling sent the product again.
    EXPECT_EQ(requestsTo(catalogue_.localProductsPath()), 1u);
}

TEST_F(SaleSetupControllerTest, RefusedInputRetainsAndSendsNothing) {
    const std::string product = catalogue_.addLocalProduct("Gauze");
    runTask(setup_->loadProduct(product));
    ASSERT_TRUE(setup_->product());
    // Taken after the product is loaded, so that anything a refused call left in the store would
    // show as a difference.
    const std::size_t stored = store_.size();
    struct Row {
        const char* factor;
        bool base;
    };
    // Zero is no factor, 1.0000001 has seven decimal places where six are allowed, and a base unit
    // takes no factor but 1, so 1.5 and 2 both fail.
    for (const Row& row : {Row{"0", false}, Row{"1.0000001", false}, Row{"1.5", true}, Row{"2", true}}) {
        runTask(setup_->createPackaging("Unit", row.factor, row.base, true, "UNIT"));
        EXPECT_EQ(setup_->problem(), "INVALID_INPUT") << row.factor;
    }
    // A name of blanks counts as empty, and a local product can't lose both names. Central names
    // differ: there, two empty names are a valid save.
    runTask(setup_->saveNames("", "   "));
    EXPECT_EQ(setup_->problem(), "INVALID_INPUT");
    runTask(setup_->createProduct("MEDICINE", "", "", true, true, "  ", ""));
    EXPECT_EQ(setup_->problem(), "INVALID_INPUT");
    EXPECT_EQ(store_.size(), stored);
    EXPECT_EQ(requestsTo(packagingPath(product)), 0u);
    // Names are saved with PATCH, while requestsTo counts POST unless told otherwise.
    EXPECT_EQ(requestsTo(namesPath(product), "PATCH"), 0u);
}

TEST_F(SaleSetupControllerTest, AHiddenProductIsNotOpened) {
    const std::string hidden = catalogue_.addLocalProduct("Old stock", std::nullopt, "HIDDEN");
    runTask(setup_->loadProduct(hidden));
    EXPECT_EQ(setup_->problem(), "UNSUPPORTED_BOUNDARY");
    EXPECT_FALSE(setup_->product());
    // The refusal concerns this product alone; the controller stays usable for others.
    EXPECT_TRUE(setup_->loaded());
}

TEST_F(SaleSetupControllerTest, AUnitInDoubtBlocksItsProductUntilTheServiceOrTheUserSettlesIt) {
    const std::string first = catalogue_.addLocalProduct("Gauze");
    const std::string second = catalogue_.addLocalProduct("Bandage");
    runTask(setup_->loadProduct(first));
    // Nothing is created here, but a 503 doesn't tell the controller so, and the unit is in doubt
    // just as after a lost answer.
    catalogue_.refuseNext(packagingPath(first), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    runTask(setup_->createPackaging("Box of 10", "10", false, true, "BOX"));
    EXPECT_EQ(setup_->problem(), "REQUEST_FAILED");
    EXPECT_FALSE(setup_->canCreatePackaging());
    runTask(setup_->loadProduct(second));
    EXPECT_TRUE(setup_->canCreatePackaging()) << "only the product of the unit in doubt is held";

    // The service lists no such unit: the user may say it was not created.
    const std::string entry = setup_->entries().front().id();
    // Bandage is open at this point while the entry belongs to Gauze: the check goes by the entry,
    // not by the open product.
    runTask(setup_->observePackaging(entry));
    EXPECT_EQ(setup_->problem(), "SETUP_UNAVAILABLE");
    // Names the entry that the user may now declare not created; settling it is what frees the
    // product.
    EXPECT_EQ(setup_->absentPackaging(), entry);
    runTask(setup_->settlePackagingNotCreated(entry));
    EXPECT_FALSE(setup_->problem());
    EXPECT_EQ(stateOf(0), "NOT_CREATED");
    runTask(setup_->loadProduct(first));
    EXPECT_TRUE(setup_->canCreatePackaging());

    // Applied with the answer lost: the check finds the unit.
    catalogue_.loseNext(packagingPath(first));
    runTask(setup_->createPackaging("Box of 10", "10", false, true, "BOX"));
    EXPECT_FALSE(setup_->canCreatePackaging());
    // The second attempt is a new entry at the end; the first stays in the list as NOT_CREATED.
    runTask(setup_->observePackaging(setup_->entries().back().id()));
    EXPECT_FALSE(setup_->problem());
    EXPECT_EQ(setup_->entries().back().state(), "AVAILABLE_EXISTING");
    EXPECT_FALSE(setup_->absentPackaging());
    EXPECT_EQ(setup_->packaging().size(), 1u);
    EXPECT_TRUE(setup_->canCreatePackaging());
    // One box after two attempts: the refused one made none, the lost one did.
    EXPECT_EQ(catalogue_.packagingOf(first).size(), 1u);
}

TEST_F(SaleSetupControllerTest, NamesAndDescriptionFailuresNarrowAndOnlyAnUnreachedSaveIsUncertain) {
    const std::string product = catalogue_.addLocalProduct("Gauze");
    runTask(setup_->loadProduct(product));
    catalogue_.refuseNext(namesPath(product), FakeAnswer::problem(500, "FAILED", "Broken"));
    runTask(setup_->saveNames("شاش", "Gauze roll"));
    EXPECT_EQ(setup_->problem(), "NAMES_NOT_SAVED");
    // The same save passes now, since a refusal is armed for one request only.
    runTask(setup_->saveNames("شاش", "Gauze roll"));
    EXPECT_FALSE(setup_->problem());
    EXPECT_EQ(setup_->product()->name(), "Gauze roll");
    EXPECT_EQ(setup_->product()->nameAr(), "شاش");

    const std::string path = catalogue_.localProductsPath() + "/" + product;
    catalogue_.loseNext(path);
    runTask(setup_->saveDescription("Sterile"));
    EXPECT_EQ(setup_->problem(), "DESCRIPTION_NOT_SAVED");
    EXPECT_TRUE(setup_->descriptionUncertain());
    // A 500 is still an answer, so the save counts as failed and the doubt left by the lost one is
    // cleared.
    catalogue_.refuseNext(path, FakeAnswer::problem(500, "FAILED", "Broken"));
    runTask(setup_->saveDescription("Sterile"));
    EXPECT_EQ(setup_->problem(), "DESCRIPTION_NOT_SAVED");
    EXPECT_FALSE(setup_->descriptionUncertain());
}

TEST_F(SaleSetupControllerTest, TheFallbackSearchReadsTheRowsOnceAndANamesSaveKeepsThemCurrent) {
    const std::string panadol = catalogue_.addCentralProduct("Panadol 500 mg");
    catalogue_.addCentralProduct("Brufen 400 mg");
    // Without a search on the service, the controller has to read the list of rows and search it
    // itself.
    catalogue_.withoutRowSearch();
    setup_->openCentralNames();
    std::vector<CentralProductNames> found = runTask(setup_->findCentral(" Panadol "));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().catalogueProductId, panadol);
    EXPECT_FALSE(found.front().ownName);
    setup_->pickCentral(found.front());
    runTask(setup_->saveCentralNames("بنادول", "Panadol"));
    EXPECT_FALSE(setup_->problem());
    EXPECT_EQ(setup_->chosenCentral()->ownNameAr, "بنادول");

    // Finds the new name although the rows are not read again, so the save must have updated the
    // rows already held.
    found = runTask(setup_->findCentral("Panadol"));
    EXPECT_EQ(found.front().ownName, "Panadol");
    EXPECT_EQ(catalogue_.rowListReads(), 1);
    // Back to the central name: both names saved empty.
    runTask(setup_->saveCentralNames("", ""));
    EXPECT_FALSE(setup_->chosenCentral()->ownName);
    EXPECT_TRUE(catalogue_.rowOf(panadol)->at("local_name").is_null());
    // A blank search finds nothing and costs no read, as the count of 2 below shows.
    EXPECT_TRUE(runTask(setup_->findCentral("   ")).empty());
    // Opening the names anew discards the rows held, so the next search reads them a second time.
    setup_->openCentralNames();
    runTask(setup_->findCentral("Panadol"));
    EXPECT_EQ(catalogue_.rowListReads(), 2);
}

TEST_F(SaleSetupControllerTest, ARefusedSignInIsHandedOnOnceAndTheEndedLoginEmptiesTheView) {
    const std::string product = catalogue_.addLocalProduct("Gauze");
    runTask(setup_->loadProduct(product));
    // The controller learns of this only from its next request, here the names save.
    service_.revokeAll();
    runTask(setup_->saveNames("", "Gauze roll"));
    EXPECT_EQ(setup_->problem(), "AUTHENTICATION_REQUIRED");
    EXPECT_EQ(handOffs_, 1);
    EXPECT_FALSE(controller_->signedIn());
    // The hand-off signed the session out, so the login this controller was made with is no longer
    // the current one.
    EXPECT_FALSE(setup_->active());
    EXPECT_FALSE(setup_->product());
    EXPECT_FALSE(setup_->loaded());
    // An ended login does nothing more.
    runTask(setup_->load());
    EXPECT_EQ(handOffs_, 1);
}

}  // namespace
}  // namespace tovera::test
