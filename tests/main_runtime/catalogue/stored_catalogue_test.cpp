/*
 * Feeds catalogue pages to StoredCatalogue and looks at the rows then in force. A page goes
 * through prepare, which checks it and turns it into rows, and then through apply, which writes
 * them. Pages of a whole download wait in a stage until the last one arrives, while a page of
 * changes replaces its groups at once. Reads go through currentRows, which keeps the catalogue it
 * has read, so some tests also fix when that held copy is dropped.
 */
#include "main_runtime/catalogue/stored_catalogue.h"

#include <gtest/gtest.h>

#include "main_runtime/catalogue/catalogue_page_samples.h"
#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kGroupA = "C:" + countedId(0xc, 1);
const std::string kGroupB = "C:" + countedId(0xc, 2);

class StoredCatalogueTest : public SeededMainTest {
protected:
    // The order matters: the seed is altered before install() uses it, and the catalogue comes
    // last because it needs storage_ to exist.
    void SetUp() override {
        SeededMainTest::SetUp();
        seed.separateCatalogue();
        install();
        catalogue_ = std::make_unique<StoredCatalogue>(*storage_, catalogueSchemas());
    }

    // With fresh set, the page starts a new whole download; without it, the page continues the
    // staged one or brings changes.
    void store(const std::string& text, bool fresh) {
        runTask(catalogue_->apply(runTask(catalogue_->prepare(text)), fresh));
    }

    // Reads as the program does, through currentRows and its held copy, not straight from the
    // table. The keys are sorted so that tests don't depend on row order.
    std::vector<std::string> unitKeys() {
        return runTask(storage_->read([](StorageTransaction& transaction) {
            std::vector<std::string> keys;
            for (const ReplicaRow& row : currentRows(transaction.connection(), std::vector<std::string>{"catalog.packaging_units"})) {
                keys.push_back(row.recordKey);
            }
            std::sort(keys.begin(), keys.end());
            return keys;
        }));
    }

    // A record key is the text of a JSON array holding the id, not the bare id.
    static std::string keyOf(unsigned n) { return "[\"" + countedId(0xb, n) + "\"]"; }

    std::unique_ptr<StoredCatalogue> catalogue_;
};

TEST_F(StoredCatalogueTest, AWholeDownloadReplacesTheCatalogueOnItsLastPage) {
    EXPECT_FALSE(runTask(catalogue_->ready()));
    // With no "after" this page is both first and last, so it takes effect immediately and makes
    // the catalogue ready.
    store(cataloguePageText("7", true, {{kGroupA, {catalogueUnit(1)}}}), true);
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(1)});
    EXPECT_TRUE(runTask(catalogue_->ready()));

    // "after" announces more pages, so this one is only staged, under cursor 9 and with the group
    // to go on from.
    store(cataloguePageText("9", true, {{kGroupA, {catalogueUnit(2)}}}, {{"after", kGroupA}}), true);
    const CatalogueState staging = runTask(catalogue_->state());
    EXPECT_EQ(staging.stageCursor, std::optional<std::string>("9"));
    EXPECT_EQ(staging.stageAfter, std::optional<std::string>(kGroupA));
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(1)});  // the old catalogue stays in force

    // Cursor 8 doesn't match the staged 9. Mixing pages of two downloads would put together a
    // catalogue that never existed, so the page is refused and the stage stays usable for the
    // right one.
    try {
        store(cataloguePageText("8", true, {{kGroupB, {catalogueUnit(3)}}}), false);
        FAIL() << "page of another download stored";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Catalogue page belongs to another whole download");
    }
    // The last page brings staged unit 2 and its own unit 3 into force together. Unit 1 is in
    // neither page, so it disappears, and the stage is cleared.
    store(cataloguePageText("9", true, {{kGroupB, {catalogueUnit(3)}}}), false);
    EXPECT_EQ(unitKeys(), (std::vector<std::string>{keyOf(2), keyOf(3)}));
    const CatalogueState done = runTask(catalogue_->state());
    EXPECT_EQ(done.cursor, std::optional<std::string>("9"));
    EXPECT_EQ(done.stageCursor, std::nullopt);
}

TEST_F(StoredCatalogueTest, TheHeldCatalogueIsReadAgainOnlyAfterAPageWriteOrANewCursor) {
    store(cataloguePageText("1", true, {{kGroupA, {catalogueUnit(1)}}}), true);
    // This read fills the held copy; without it the row inserted next would be seen straight away.
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(1)});
    // A row written past the catalogue's own writes stays unseen while the held read is valid.
    inJob([](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO local_catalogue_rows(kind,record_key,group_key,raw_json) VALUES(?,?,?,?)")
            .bindText(1, "catalog.packaging_units")
            .bindText(2, keyOf(2))
            .bindText(3, kGroupB)
            .bindText(4, WireJson::javascript(catalogueUnit(2)))
            .run();
    });
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(1)});

    // A refused page writes nothing and still raises the version.
    EXPECT_THROW(store(cataloguePageText("8", true, {{kGroupB, {catalogueUnit(3)}}}), false), StateError);
    // Unit 2 appears now because the refused write made the held copy stale; unit 3, from the
    // refused page, does not.
    EXPECT_EQ(unitKeys(), (std::vector<std::string>{keyOf(1), keyOf(2)}));

    // Also a direct write, but this one moves the cursor, and that alone is enough to have the
    // rows read again.
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec(
            "DELETE FROM local_catalogue_rows WHERE group_key='" + kGroupB + "'; "
            "UPDATE local_catalogue_state SET cursor='5' WHERE id=1");
    });
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(1)});
}

TEST_F(StoredCatalogueTest, AChangesPageReplacesWholeGroups) {
    store(cataloguePageText("1", true, {{kGroupA, {catalogueUnit(1), catalogueUnit(2)}}, {kGroupB, {catalogueUnit(3)}}}), true);
    // The same unit twice in one group, to show that a repeated record key ends up as one row.
    Json later = catalogueUnit(4);
    // Group A loses units 1 and 2 and gets unit 4. Group B arrives without rows, which removes its
    // unit 3.
    store(cataloguePageText("2", false, {{kGroupA, {catalogueUnit(4), later}}, {kGroupB, {}}}), false);
    EXPECT_EQ(unitKeys(), std::vector<std::string>{keyOf(4)});
    EXPECT_EQ(runTask(catalogue_->state()).cursor, std::optional<std::string>("2"));

    store(cataloguePageText("3", true, {{kGroupA, {catalogueUnit(5)}}}, {{"after", kGroupA}}), true);
    // Dropping the stage forgets the unfinished download, both its cursor and its place, but
    // leaves the catalogue in force at cursor 2.
    runTask(catalogue_->dropStage());
    const CatalogueState dropped = runTask(catalogue_->state());
    EXPECT_EQ(dropped.stageCursor, std::nullopt);
    EXPECT_EQ(dropped.stageAfter, std::nullopt);
    EXPECT_EQ(dropped.cursor, std::optional<std::string>("2"));
}

TEST_F(StoredCatalogueTest, PreparingRefusesWhatCannotBeStored) {
    const Json names{{"pharmacy_product_id", upperAscii(countedId(0xd, 1))}, {"central_product_id", nullptr},
                     {"name_en", "Calmol"}, {"name_ar", nullptr}};
    const Json page{{"cursor", "1"}, {"full", true},
                    {"groups", {{{"key", kGroupA}, {"sets", {{{"kind", "catalog.product_names"}, {"rows", {names}}}}}}}},
                    {"next", nullptr}};
    const PreparedCataloguePage prepared = runTask(catalogue_->prepare(WireJson::javascript(page)));
    ASSERT_EQ(prepared.rows.size(), 1u);
    // The product id was sent in upper case and is prepared in lower case.
    EXPECT_EQ(prepared.rows.front()[1], countedId(0xd, 1));

    // A dataset that doesn't belong to the catalogue is refused while preparing, so none of the
    // page reaches the tables.
    Json foreign = page;
    foreign["groups"][0]["sets"][0]["kind"] = "pos.customers";
    EXPECT_THROW(runTask(catalogue_->prepare(WireJson::javascript(foreign))), UnsupportedCheckpointDataset);
    Json blank = page;
    // Names rows are checked here too, with the same refusal text that productNamesRow gives.
    blank["groups"][0]["sets"][0]["rows"][0]["name_en"] = " ";
    try {
        runTask(catalogue_->prepare(WireJson::javascript(blank)));
        FAIL() << "blank name prepared";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), "A product names row needs its English name");
    }
}

TEST_F(StoredCatalogueTest, ALongPageIsPreparedTheSame) {
    std::vector<Json> units;
    for (unsigned n = 1; n <= 6000; ++n) units.push_back(catalogueUnit(n));
    const std::string text = cataloguePageText("1", true, {{kGroupA, units}});
    // Guards the test itself: were the text shorter than the threshold, the count below would
    // prove nothing about long pages.
    ASSERT_GE(text.size(), StoredCatalogue::kBackgroundThreshold);
    EXPECT_EQ(runTask(catalogue_->prepare(text)).rows.size(), 6000u);
}

}  // namespace
}  // namespace tovera::test
