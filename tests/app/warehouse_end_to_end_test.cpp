// A warehouse user in the real window: a supplier invoice received, the
// starting stock recorded past another user's open count, and two products
// put in a new storage place.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "protocol/catalogue/local_catalogue.h"
#include "support/fake_human_people.h"
#include "support/fake_human_warehouse.h"
#include "support/fake_setup_catalogue.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "transport/human_cloud_client.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {
namespace {

// Drives the real window through one long warehouse session and checks the outcome twice, in what
// the page shows and in what the in-process fakes have stored. The helpers act as a user would, by
// typing, clicking and polling until the page catches up, while the fake service supplies the
// branches, products, counts and dropped connections. One test runs three stages in order:
// receipt, starting stock, storage places. The stages share one sign-in, and the last reuses
// products made in the first, so moving a stage changes what the later ones find.
class WarehouseEndToEndTest : public HumanWindowTest {
protected:
    FakeHumanWarehouse& fake() { return service_.warehouse(); }

    void signInAtTheWarehouse() {
        go("/warehouse");
        signIn(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword);
    }
    // A pharmacy product with a box of 10 and a strip of 2.
    std::string product(const std::string& name) {
        // Call only after signing in: the packagings go through the window's own client, using the
        // response of the signed-in user.
        const std::string id = catalogue_.addLocalProduct(name);
        for (const auto& [code, factor] : {std::pair{"BOX", "10"}, {"STRIP", "2"}}) {
            // The pair holds plain char pointers, so comparing with a std::string makes this a
            // comparison of text, not of addresses.
            runTask(human().client()->createLocalPackaging(
                *human().response(), id, LocalPackagingRequest(code, code == std::string("BOX") ? "Box" : "Strip", factor, false, true)));
        }
        return id;
    }
    bool waitShown(const QString& key) {
        // Replaced pages are dropped on each poll, before the look-up, because the page may be
        // swapped while waiting.
        return waitUntil([&] {
            dropReplacedPages();
            return shown(key);
        });
    }
    // The lines panel lists the row keyed `key`.
    bool waitLineShown(const QString& key) {
        // A panel that isn't there yet counts as "not yet" and polling goes on. Row keys count
        // from 0, so the third line is "warehouse-line-2".
        return waitUntil([&] {
            dropReplacedPages();
            auto* lines = visible<TvRowsTable>("warehouse-lines");
            return lines != nullptr && lines->model().rowKeyed(key).has_value();
        });
    }
    void replaceText(const QString& key, const QString& text) {
        ASSERT_TRUE(waitShown(key));
        auto* field = visible<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // Selecting first makes the typed text replace what an earlier search left in the field.
        field->selectAll();
        typeInto(key, text);
    }
    // Finds the product, picks it, types its line and adds it.
    void addLine(const std::string& id, const QString& name, const QString& batch, const QString& quantity, bool receipt) {
        replaceText("warehouse-search", name);
        QTest::keyClick(visible<QLineEdit>("warehouse-search"), Qt::Key_Return);
        // The result is picked by product id, not by name, so products with similar names can't be
        // confused.
        const QString found = QStringLiteral("warehouse-found-") + QString::fromStdString(id);
        ASSERT_TRUE(waitShown(found));
        ASSERT_NO_FATAL_FAILURE(click(found));
        // Exactly two units are expected, as many as product() creates packagings; a product with
        // a different number would time out here. Typing waits until the unit box is enabled.
        ASSERT_TRUE(waitUntil([this] {
            auto* unit = visible<QComboBox>("warehouse-unit");
            return unit != nullptr && unit->count() == 2 && unit->isEnabled();
        }));
        typeInto("warehouse-batch", batch);
        typeInto("warehouse-expiry", QStringLiteral("11/2027"));
        typeInto("warehouse-quantity", quantity);
        typeInto("warehouse-cost", QStringLiteral("12.5"));
        // The box price is typed for supplier receipts only; starting stock lines are added
        // without it.
        if (receipt) typeInto("warehouse-box-price", QStringLiteral("15"));
        click("warehouse-add-line");
    }
    // Returns right after the second click without waiting for a result. The caller waits for
    // "warehouse-saved", or for the problem it expects.
    void confirmSave() {
        click("warehouse-save");
        ASSERT_TRUE(waitShown("warehouse-confirm-save"));
        click("warehouse-confirm-save");
    }
    // The dialog keyed `key`, in every language and theme; closed without a choice.
    void saveDialogLooks(const std::function<void()>& open, const QString& key, const QString& name) {
        for (const auto& [arabic, dark] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            // Opened afresh for each look, so the dialog is created with that language and theme
            // already set.
            open();
            ASSERT_TRUE(waitShown(key));
            auto* dialog = visible<QDialog>(key);
            EXPECT_TRUE(saveScreenImage(dialog, name));
            expectButtonLabelsFit(*dialog);
            dialog->reject();
            // The old dialog must be gone before the next round, or its key would satisfy the next
            // wait.
            ASSERT_TRUE(waitUntil([&] { return !shown(key); }));
        }
        // Back to English and light, since the later checks compare English text.
        ASSERT_TRUE(useLook(*preferences_, false, false));
    }

    // Members are built in this order: the catalogue and the store id both use service_, so it
    // must stay first.
    FakeHumanService service_{cloud_};
    FakeSetupCatalogue catalogue_{cloud_, service_};
    const std::string store_ = service_.addBranch("Central store", "WAREHOUSE");
};

TEST_F(WarehouseEndToEndTest, AWarehouseUserReceivesRecordsStartingStockAndPlacesProducts) {
    const std::string supplier = service_.people().addSupplier("Nile Pharma");
    signInAtTheWarehouse();
    const std::string calmol = product("Calmol");
    const std::string tussin = product("Tussin");
    const std::string zinc = product("Zinc");
    // Zinc gets no batch here, so its line brings a new one: 2 seeded + 1 received = the 3 batches
    // expected below.
    fake().addBatch(store_, calmol, "C-1");
    fake().addBatch(store_, tussin, "T-1");

    // A supplier invoice of three lines, one of them a new batch.
    go("/warehouse/receive");
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        auto* suppliers = visible<QComboBox>("warehouse-supplier");
        return suppliers != nullptr && suppliers->count() == 1;
    }));
    pickDown("warehouse-supplier", 1);
    typeInto("warehouse-receipt-number", QStringLiteral("INV-100"));
    ASSERT_NO_FATAL_FAILURE(addLine(calmol, QStringLiteral("Calmol"), QStringLiteral("C-1"), QStringLiteral("4"), true));
    ASSERT_NO_FATAL_FAILURE(addLine(tussin, QStringLiteral("Tussin"), QStringLiteral("T-1"), QStringLiteral("2"), true));
    ASSERT_NO_FATAL_FAILURE(addLine(zinc, QStringLiteral("Zinc"), QStringLiteral("Z-9"), QStringLiteral("1"), true));
    ASSERT_TRUE(waitLineShown("warehouse-line-2"));
    // Taking each line as quantity times cost, (4 + 2 + 1) x 12.5 = 87.5, so a typed total of 90
    // leaves a difference to show.
    typeInto("warehouse-invoice-total", QStringLiteral("90"));
    ASSERT_TRUE(waitShown("warehouse-invoice-difference"));
    saveLooks("warehouse-receive");
    saveDialogLooks([this] { click("warehouse-save"); }, "warehouse-confirm", "warehouse-receive-confirm");
    confirmSave();
    ASSERT_TRUE(waitShown("warehouse-saved"));
    // The confirm dialog was opened and rejected four times before this, so a single receipt also
    // shows that rejecting saves nothing.
    ASSERT_EQ(fake().receipts().size(), 1u);
    EXPECT_EQ(fake().receipts()[0].at("lines").size(), 3u);
    EXPECT_EQ(fake().batches().size(), 3u) << "one new batch";
    EXPECT_EQ(visible<QComboBox>("warehouse-supplier")->currentText(), QStringLiteral("Nile Pharma"));

    // Starting stock: an attempt cut off, then another user's draft count in the way.
    const std::string iron = product("Iron");
    const std::string folic = product("Folic");
    go("/warehouse");
    // The list must be empty first, so that "warehouse-line-0" can only be the Iron line.
    ASSERT_TRUE(waitShown("warehouse-no-lines"));
    ASSERT_NO_FATAL_FAILURE(addLine(iron, QStringLiteral("Iron"), QStringLiteral("I-1"), QStringLiteral("3"), false));
    ASSERT_TRUE(waitLineShown("warehouse-line-0"));
    // Set up before saving: the connection closes once the request has arrived, so the page
    // reports a problem although the fake has already stored the count.
    service_.deliverNext("/api/v1/inventory/counts/start", FakeAnswer::Delivery::closeAfterRequest);
    confirmSave();
    ASSERT_TRUE(waitShown("warehouse-problem"));
    ASSERT_EQ(fake().initialCounts(store_).size(), 1u);
    const std::string attempt = fake().initialCounts(store_)[0].at("id");

    ASSERT_NO_FATAL_FAILURE(addLine(folic, QStringLiteral("Folic"), QStringLiteral("F-1"), QStringLiteral("5"), false));
    // Opened only now, after the first attempt, so the next save meets both the page's own
    // leftover count and a foreign one.
    const std::string other = fake().addOpenCount(store_, "FULL");
    confirmSave();
    // The message names the count by the first 8 characters of its id.
    const QString named = QStringLiteral("Another count is open in Central store: the full count ") +
                          QString::fromStdString(other).left(8) +
                          QStringLiteral(", a draft. Starting stock is saved only while no other count is open: have that "
                                         "count finished or cancelled, then save again.");
    ASSERT_TRUE(waitUntil([&] {
        dropReplacedPages();
        return showsText(named);
    }));
    // Another user's count must stay untouched; only the page's own attempt may be cancelled, as
    // checked further down.
    EXPECT_EQ(fake().count(other).at("status"), "DRAFT");
    saveLooks("warehouse-starting-stock");
    saveDialogLooks([this] { click("warehouse-save"); }, "warehouse-confirm", "warehouse-starting-stock-confirm");

    fake().cancelCount(other);
    confirmSave();
    ASSERT_TRUE(waitShown("warehouse-saved"));
    EXPECT_TRUE(showsText(QStringLiteral("Starting stock of Central store saved.")));
    EXPECT_EQ(fake().count(attempt).at("status"), "CANCELLED") << "the page's own earlier attempt";
    const std::vector<Json> counts = fake().initialCounts(store_);
    // The cut-off attempt and the one that went through; the latter is last.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1].at("status"), "CONFIRMED");
    EXPECT_EQ(fake().approvals(counts[1].at("id")), 1);

    // Two products in a new storage place of the retail branch.
    const std::string downtown = service_.branches().front().id;
    // Only these two products are added here, which is why the page is later expected to say "2
    // products".
    fake().addProduct(calmol, "Calmol");
    fake().addProduct(tussin, "Tussin");
    go("/human/storage-places");
    ASSERT_TRUE(waitShown("storage-empty"));
    ASSERT_TRUE(waitUntil([this] { return visible("storage-new") != nullptr && visible("storage-new")->isEnabled(); }));
    saveDialogLooks([this] { click("storage-new"); }, "storage-name-dialog", "storage-place-name");
    click("storage-new");
    ASSERT_TRUE(waitShown("storage-form-name"));
    // The spaces around the name are deliberate: the stored name must come out as "Fridge".
    typeInto("storage-form-name", QStringLiteral("  Fridge  "));
    click("storage-form-save");
    ASSERT_TRUE(waitUntil([&] { return fake().places(downtown).size() == 1; }));
    const QString fridge = QString::fromStdString(fake().places(downtown)[0].at("id"));
    EXPECT_EQ(fake().places(downtown)[0].at("name"), "Fridge");
    for (const std::string& id : {calmol, tussin}) {
        const QString key = QStringLiteral("storage-product-place-") + QString::fromStdString(id);
        // Two entries are expected once the new place is on offer; the stored place checked below
        // confirms that the pick landed on it.
        ASSERT_TRUE(waitUntil([&] {
            dropReplacedPages();
            auto* place = visible<QComboBox>(key);
            return place != nullptr && place->isEnabled() && place->count() == 2;
        }));
        pickDown(key, 1);
        // Picking is enough to store the place, with no save button. Waiting for the fake keeps
        // the two changes from overlapping.
        ASSERT_TRUE(waitUntil([&] { return fake().placeOf(downtown, id) == fridge.toStdString(); }));
    }
    ASSERT_TRUE(waitUntil([&] {
        dropReplacedPages();
        return showsText(QStringLiteral("2 products"));
    }));
    saveLooks("storage-places");
    // Every round ends in a rejection, so the place is never removed and its button is there for
    // the next look.
    saveDialogLooks([this, fridge] { click(QStringLiteral("storage-remove-") + fridge); }, "storage-remove-confirm",
                    "storage-place-remove");
}

}  // namespace
}  // namespace tovera::test
