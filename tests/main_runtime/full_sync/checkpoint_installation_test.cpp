/*
 * Stages checkpoint pages in a migrated database, installs them through CheckpointStore and
 * compares what the tables hold afterwards. Most tests build pages with installableCheckpoint,
 * alter them if needed, stage them and only then install. The database, the store and a settable
 * clock are shared within a test, so later steps build on the checkpoint already in force.
 * Refusals are judged by their exact text and by a digest of the state before and after. The last
 * fixture rebuilds the database to compare installations on either side of the background
 * threshold.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// Everything an installation may change, as one text.
constexpr char kStateDigest[] =
    "SELECT (SELECT checkpoint_id||'/'||incorporated_sequence||'/'||ifnull(last_sequence,'-') FROM main_metadata)"
    "||'|'||(SELECT applied_revision FROM local_sync_state)"
    "||'|'||ifnull((SELECT group_concat(checkpoint_id||kind||record_key||raw_json,';') FROM "
    "(SELECT * FROM local_replica_rows ORDER BY rowid)),'')"
    "||'|'||ifnull((SELECT group_concat(lot_id||'='||quantity,';') FROM (SELECT * FROM stock_baselines "
    "ORDER BY lot_id)),'')"
    "||'|'||ifnull((SELECT group_concat(checkpoint_id||installed_at,';') FROM local_checkpoint_installations),'')"
    "||'|'||ifnull((SELECT group_concat(kind||raw_json,';') FROM local_documents),'')";

// Adds a CheckpointStore over the storage of WritePathTest. The store takes its time from clock_,
// so tests can state installation times exactly.
class CheckpointInstallationTest : public WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        openStore();
    }
    // The store is built on *storage_, so it goes before the base class tears the storage down.
    void TearDown() override {
        store_.reset();
        WritePathTest::TearDown();
    }

    void openStore() { store_ = std::make_unique<CheckpointStore>(*storage_, installationSchemas(), installCheckpointSnapshots, clock_); }

    // Page numbers in `missing` are left unstaged, which makes the checkpoint incomplete.
    void stage(const CheckpointContext& context, const CheckpointPages& pages, const std::set<int>& missing = {}) {
        stagePages(*store_, context, pages, missing);
    }
    InstalledCheckpoint install(const CheckpointContext& context) { return runTask(store_->install(context)); }
    // Stages and installs checkpoint n as installableCheckpoint gives it.
    InstalledCheckpoint installCheckpoint(std::int64_t n, std::size_t orders = 3) {
        // Checkpoints installed through this helper carry a credit block. A test that needs one
        // without it stages its pages itself.
        const CheckpointContext context = stagingContext(scope(), n);
        CheckpointPages pages = installableCheckpoint(context, n, orders);
        stage(context, withCreditSnapshot(pages));
        return install(context);
    }
    // The checkpoint id has no ifnull in the query, so before a first installation the whole text
    // is NULL and reads "none". Tests install a checkpoint before they compare digests. Staged
    // pages are not part of the digest and have to be counted separately.
    std::string digest() { return scalar(kStateDigest).value_or("none"); }
    std::string value(const std::string& sql) { return scalar(sql).value_or("none"); }

    // Fixture checkpoints must not be captured after this time: a capture one microsecond later is
    // refused.
    std::shared_ptr<SetMainClock> clock_ = std::make_shared<SetMainClock>("2025-03-01T05:00:00Z");
    std::unique_ptr<CheckpointStore> store_;
};

// Record key of a row identified by its id: a JSON array holding the lowercased id, so AB-1
// becomes ["ab-1"]. Product names are keyed by the bare id and do not go through here.
std::string keyOf(const std::string& id) { return WireJson::javascript(Json::array({lowerAscii(id)})); }

TEST_F(CheckpointInstallationTest, InstallsAStagedCheckpointWholeAndOnceOnly) {
    const CheckpointContext context = stagingContext(scope(), 1);
    CheckpointPages pages = installableCheckpoint(context, 1);
    stage(context, withCreditSnapshot(pages));
    const InstalledCheckpoint installed = install(context);
    EXPECT_EQ(installed.manifest.storedText(), pages.manifestText());
    EXPECT_EQ(installed.installedAt.text(), "2025-03-01T05:00:00Z");

    const std::string id = context.checkpointId();
    // Ordered by rowid, so the expected text also fixes the order in which the rows went in,
    // dataset after dataset.
    EXPECT_EQ(value("SELECT group_concat(kind||' '||record_key,',') FROM (SELECT * FROM local_replica_rows "
                    "ORDER BY rowid)"),
              "identity.pharmacies " + keyOf(scope().pharmacyId()) + ",identity.branches " +
                  keyOf(scope().branchId()) + ",identity.terminals " + keyOf(scope().terminalId()) +
                  ",pos.branch_payment_policy " + keyOf(scope().branchId()) + ",inventory.branch_batch_stocks " +
                  keyOf(testUuid(40001)) + ",inventory.inventory_lots " + keyOf(installedLot(1, 1)) +
                  ",inventory.inventory_lots " + keyOf(installedLot(1, 2)) + ",pos.orders " +
                  keyOf(testUuid(100000)) + ",pos.orders " + keyOf(testUuid(100001)) + ",pos.orders " +
                  keyOf(testUuid(100002)) + ",catalog.product_names abcdef00-0000-4000-8000-000000000001");
    EXPECT_EQ(value("SELECT raw_json FROM local_replica_rows WHERE kind='pos.orders' ORDER BY rowid LIMIT 1"),
              WireJson::javascript(installedOrder(0)));
    EXPECT_EQ(count("SELECT count(*) FROM local_replica_rows WHERE checkpoint_id<>'" + id + "'"), 0);
    EXPECT_EQ(value("SELECT group_concat(lot_id||'='||quantity,';') FROM (SELECT * FROM stock_baselines "
                    "ORDER BY lot_id)"),
              installedLot(1, 1) + "=3.500000;" + installedLot(1, 2) + "=2.000000");
    EXPECT_EQ(value("SELECT checkpoint_id||' '||incorporated_sequence FROM main_metadata"), id + " 0");
    // Checkpoint n carries revision 10 * n in this fixture, hence "10" here and "20" for
    // checkpoint 2.
    EXPECT_EQ(value("SELECT applied_revision FROM local_sync_state"), "10");
    EXPECT_EQ(value("SELECT installed_at FROM local_checkpoint_installations WHERE checkpoint_id='" + id + "'"),
              "2025-03-01T05:00:00Z");
    const Json credit = syncObject(value("SELECT raw_json FROM local_documents WHERE kind='MAIN_CREDIT_SNAPSHOT'"));
    EXPECT_EQ(credit["main_applied_exact"], true) << "marked by its applied-through sequence";
    EXPECT_EQ(credit["customers"][0]["credit_limit"], "500.0000");
    const Json loyalty =
        syncObject(value("SELECT raw_json FROM local_documents WHERE kind='MAIN_LOYALTY_SNAPSHOT'"));
    EXPECT_FALSE(loyalty.contains("main_applied_exact")) << "no applied-through sequence, no mark";
    EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_pages"), 0) << "an installed checkpoint keeps no pages";
    // The pages go, but the record of the staging itself stays.
    EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_stage"), 1);

    const auto again = runTask(store_->installed(id));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->installedAt.text(), "2025-03-01T05:00:00Z");
    EXPECT_EQ(again->manifest.hash(), installed.manifest.hash());
    // An id that was never installed gives an empty result and not an error.
    EXPECT_FALSE(runTask(store_->installed(testUuid(1))));

    const std::string before = digest();
    // Two hours later the same checkpoint is asked for again. Its pages are gone by now, so the
    // answer has to come from the stored installation: the first time is returned and nothing is
    // rewritten.
    clock_->set("2025-03-01T07:00:00Z");
    EXPECT_EQ(install(context).installedAt.text(), "2025-03-01T05:00:00Z");
    EXPECT_EQ(digest(), before);
}

TEST_F(CheckpointInstallationTest, ARefusedInstallationChangesNothingAndKeepsWhatIsStaged) {
    // Gives the refusals something to damage: a generation in force, a digest that is not "none"
    // and applied revision 10, which the case with branch_revision 9 falls below.
    installCheckpoint(1);
    // One way to be refused. `shape` alters the pages before they are staged, `setup` alters the
    // database after staging, and `restore` undoes `setup` so that the next case starts from the
    // same state.
    struct Case {
        std::string name;
        std::function<void(CheckpointPages&)> shape;
        std::string expected;
        std::set<int> missing = {};
        std::string setup = "";
        std::string restore = "";
    };
    const auto asIs = [](CheckpointPages&) {};
    // Three causes share this message: no last local sequence, a server sequence beyond it, and an
    // incorporation boundary below the stored one, which its case raises to 3.
    const std::string boundary = "StateError: Checkpoint lacks known nonregressed local boundary";
    const std::string conflict = "CheckpointRecordConflict: ";
    std::int64_t n = 2;
    for (const Case& row : std::vector<Case>{
             {"a page missing", asIs, "IncompleteCheckpoint: ", {4}},
             {"server sequence beyond the last local one",
              [](CheckpointPages& p) {
                  // Both keys move to 1 while the last local sequence is still 0, so the
                  // checkpoint claims more than this database has issued.
                  p.manifestKey("server_sequence", "1").manifestKey("incorporated_through_sequence", "1");
              },
              boundary},
             {"no local sequence", asIs, boundary, {}, "UPDATE main_metadata SET last_sequence=NULL",
              "UPDATE main_metadata SET last_sequence='0'"},
             {"incorporation boundary below the stored one", asIs, boundary, {},
              "UPDATE main_metadata SET incorporated_sequence='3',last_sequence='3'",
              "UPDATE main_metadata SET incorporated_sequence='0',last_sequence='0'"},
             {"applied revision regressed", [](CheckpointPages& p) { p.manifestKey("branch_revision", "9"); },
              "StateError: Checkpoint regresses applied revision"},
             {"clock before the capture",
              [](CheckpointPages& p) {
                  // One microsecond past the clock's 05:00:00Z. The cutoff moves by the same
                  // amount and so stays exactly 30 days before the capture.
                  p.manifestKey("captured_at", "2025-03-01T05:00:00.000001Z")
                      .manifestKey("history_cutoff_at", "2025-01-30T05:00:00.000001Z");
              },
              "StateError: Local installation clock precedes checkpoint capture"},
             {"two differing rows under one key",
              [](CheckpointPages& p) {
                  // Order 1 is already in the fixture's pages. The same key with another total
                  // cannot be one record, unlike a row that repeats or only writes an instant
                  // differently.
                  Json changed = installedOrder(1);
                  changed["total"] = "9.0000";
                  p.dataset("pos.orders", {changed});
              },
              conflict},
             {"two differing rows found by the background reader",
              [](CheckpointPages& p) { p.dataset("pos.orders", {installedOrder(1, std::string(262144, 'x'))}); },
              conflict},
             {"lot of an unknown stock",
              [](CheckpointPages& p) {
                  // The stock it names is in none of the pages, whose only batch stock is
                  // testUuid(40001), so the lot cannot be tied to the branch.
                  p.dataset("inventory.inventory_lots", {Json{{"id", testUuid(49999)},
                                                              {"branch_batch_stock_id", testUuid(49998)},
                                                              {"physical_on_hand_projection", "1"},
                                                              {"on_hold_projection", "0"},
                                                              {"quarantine_projection", "0"}}});
              },
              "FormatException: Lot has no scoped stock ancestor"},
             {"credit snapshot refused after the rows went in",
              [](CheckpointPages& p) {
                  // Replaces the whole credit block with one that holds only a schema version.
                  // Since the rows are already in when it is refused, an unchanged digest shows
                  // that they were rolled back.
                  withCreditSnapshot(p).manifestKey("credit_snapshot", Json{{"schema_version", "2"}});
              },
              "FormatException: Unsupported credit snapshot"},
             {"two loyalty settings rows",
              [](CheckpointPages& p) { p.dataset("loyalty.settings", {Json{{"enabled", false}}}); },
              "FormatException: One loyalty settings row required"},
         }) {
        SCOPED_TRACE(row.name);
        // Each case takes the next checkpoint number, so pages left staged by earlier refusals
        // cannot complete or disturb this one.
        const CheckpointContext context = stagingContext(scope(), n);
        CheckpointPages pages = installableCheckpoint(context, n++);
        row.shape(pages);
        stage(context, pages, row.missing);
        if (!row.setup.empty()) exec(row.setup);
        // Taken after `setup`, so the altered metadata counts as the state that must survive the
        // refusal.
        const std::string before = digest();
        // Counts the pages of all cases so far. An equal count after the refusal means that
        // neither this checkpoint nor an earlier refused one lost its pages.
        const std::int64_t staged = count("SELECT count(*) FROM local_checkpoint_pages");
        EXPECT_EQ(refusalOf([&] { install(context); }), row.expected);
        EXPECT_EQ(digest(), before);
        EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_pages"), staged);
        if (!row.restore.empty()) exec(row.restore);
    }

    // A checkpoint for another terminal with nothing staged. The refusal names the foreign scope
    // and not the missing pages, so the scope is judged first.
    const CheckpointContext foreign(MainStoreScope(sample::kPharmacy, sample::kBranch, testUuid(9)), testUuid(60),
                                    testUuid(70), testUuid(7100), 0, ProtocolInt64::parse("0"));
    EXPECT_EQ(refusalOf([&] { install(foreign); }), "FormatException: Foreign checkpoint installation");
}

TEST_F(CheckpointInstallationTest, ALaterCheckpointReplacesTheEarlierWholeAndPruningLeavesOnlyItsRows) {
    // 1,200 orders make the old generation fill many pages of the table.
    installCheckpoint(1, 1200);
    const std::string creditBefore = value("SELECT raw_json FROM local_documents WHERE kind='MAIN_CREDIT_SNAPSHOT'");
    // Staged before checkpoint 2 is installed and never installed itself, so that the pruning
    // after checkpoint 2 has waiting pages it must spare.
    const CheckpointContext pending = stagingContext(scope(), 3);
    const CheckpointPages waiting = installableCheckpoint(pending, 3);
    stage(pending, waiting);

    // Without a credit block the stored credit snapshot stays as it was.
    const CheckpointContext second = stagingContext(scope(), 2);
    stage(second, installableCheckpoint(second, 2, 2));
    install(second);

    const std::string id = second.checkpointId();
    // Eight rows besides the orders plus two orders. All 1,208 rows of checkpoint 1 are gone.
    EXPECT_EQ(count("SELECT count(*) FROM local_replica_rows"), 10);
    EXPECT_EQ(count("SELECT count(*) FROM local_replica_rows WHERE checkpoint_id<>'" + id + "'"), 0);
    EXPECT_EQ(value("SELECT group_concat(lot_id,';') FROM (SELECT * FROM stock_baselines ORDER BY lot_id)"),
              installedLot(2, 1) + ";" + installedLot(2, 2));
    EXPECT_EQ(value("SELECT checkpoint_id FROM main_metadata"), id);
    EXPECT_EQ(value("SELECT applied_revision FROM local_sync_state"), "20");
    // Pruning removes the rows of the earlier generation but keeps the record that it was
    // installed.
    EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_installations"), 2);
    EXPECT_EQ(value("SELECT raw_json FROM local_documents WHERE kind='MAIN_CREDIT_SNAPSHOT'"), creditBefore);
    EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_pages WHERE checkpoint_id='" + pending.checkpointId() +
                    "'"),
              static_cast<std::int64_t>(waiting.pageCount()))
        << "a checkpoint not installed keeps its pages";
    // The total equals the waiting pages alone, so those of the installed checkpoint 2 are gone.
    EXPECT_EQ(count("SELECT count(*) FROM local_checkpoint_pages"), static_cast<std::int64_t>(waiting.pageCount()));

    // Checkpoint 1 has an installation record but is no longer in force. Asking for it again is
    // refused, whereas repeating the active checkpoint returns its stored installation.
    const std::string before = digest();
    EXPECT_EQ(refusalOf([&] { install(stagingContext(scope(), 1)); }),
              "StateError: Historical checkpoint cannot replace active state");
    EXPECT_EQ(digest(), before);
}

TEST_F(CheckpointInstallationTest, TheReplicaTableKeepsItsDefinitionsAndWhatTheyDoAcrossGenerations) {
    // tbl_name matches the table itself and also its indexes and triggers. ifnull is needed
    // because SQLite stores no SQL text for automatic indexes, and a NULL would drop that entry
    // from the joined text.
    const std::string layout =
        "SELECT group_concat(type||' '||name||' '||ifnull(sql,''),';') FROM (SELECT * FROM sqlite_schema "
        "WHERE tbl_name='local_replica_rows' ORDER BY type,name)";
    // Read before any installation, as the reference for the layout after two generations.
    const std::string fresh = value(layout);
    installCheckpoint(1, 4);
    const CheckpointContext second = stagingContext(scope(), 2);
    stage(second, installableCheckpoint(second, 2, 2));
    install(second);

    EXPECT_EQ(value(layout), fresh);
    EXPECT_EQ(value("PRAGMA integrity_check"), "ok") << "each index holds every row written";
    // INDEXED BY makes the statement fail if the index is absent or unusable, so a result proves
    // that the index exists and finds a row of the new generation.
    EXPECT_EQ(value("SELECT kind FROM local_replica_rows INDEXED BY local_replica_rows_id "
                    "WHERE lower(json_extract(raw_json,'$.id'))='" + lowerAscii(installedLot(2, 1)) + "'"),
              "inventory.inventory_lots");
    EXPECT_EQ(count("SELECT count(*) FROM local_unmarked_order_rows WHERE checkpoint_id='" + second.checkpointId() +
                    "'"),
              2)
        << "each installed order row is listed for numbering";
    // Equal definitions are only text, so this checks that the ban on changing an installed row
    // still takes effect.
    EXPECT_EQ(refusalOf([&] { exec("UPDATE local_replica_rows SET raw_json='{}'"); }),
              "SqliteError: Immutable checkpoint generation");
}

TEST_F(CheckpointInstallationTest, EachOrderRowOfAGenerationIsListedOnceForNumberingAndARefusalListsNone) {
    // Sorted by record key, so the two tables can be compared whatever order their rows went in.
    const auto listed = [&](const std::string& table, const std::string& checkpointId) {
        return value("SELECT group_concat(kind||' '||record_key,',') FROM (SELECT * FROM " + table +
                     " WHERE checkpoint_id='" + checkpointId + "' AND kind='pos.orders' ORDER BY record_key)");
    };
    const CheckpointContext context = stagingContext(scope(), 1);
    CheckpointPages pages = installableCheckpoint(context, 1);
    // An exact repeat of order 1: four order rows are staged but only three keys exist.
    pages.dataset("pos.orders", {installedOrder(1)});
    stage(context, pages);
    install(context);
    EXPECT_EQ(count("SELECT count(*) FROM local_unmarked_order_rows"), 3) << "a key met twice is listed once";
    EXPECT_EQ(listed("local_unmarked_order_rows", context.checkpointId()),
              listed("local_replica_rows", context.checkpointId()));

    // Refused after its rows and their listing went in.
    const auto layout = [&] {
        return value("SELECT group_concat(name||ifnull(sql,''),';') FROM (SELECT * FROM sqlite_schema "
                     "WHERE tbl_name='local_replica_rows' ORDER BY name)");
    };
    const std::string before = layout();
    const CheckpointContext refused = stagingContext(scope(), 2);
    CheckpointPages early = installableCheckpoint(refused, 2);
    // The capture lies one microsecond after the clock, the same refusal as in the table of cases
    // above.
    early.manifestKey("captured_at", "2025-03-01T05:00:00.000001Z")
        .manifestKey("history_cutoff_at", "2025-01-30T05:00:00.000001Z");
    stage(refused, early);
    EXPECT_EQ(refusalOf([&] { install(refused); }), "StateError: Local installation clock precedes checkpoint capture");
    // The three are those of checkpoint 1. Any listing made for the refused checkpoint must have
    // gone with its rows.
    EXPECT_EQ(count("SELECT count(*) FROM local_unmarked_order_rows"), 3);
    // The definitions must also be back in place when an installation stops partway.
    EXPECT_EQ(layout(), before);
}

TEST_F(CheckpointInstallationTest, RowsOfOneKeyThatWriteOneInstantDifferentlyAreOneRecord) {
    const CheckpointContext context = stagingContext(scope(), 1);
    CheckpointPages pages = installableCheckpoint(context, 1);
    Json later = installedOrder(0);
    // 12:00 at offset +02 is 10:00 UTC. Only the spelling of the instant differs, so the row is
    // taken as the same record and raises no conflict.
    later["updated_at"] = "2025-02-01 12:00:00+02";
    pages.dataset("pos.orders", {later});
    stage(context, pages);
    install(context);
    // Ordered by rowid: the text of the later row is kept, in the position the first one took.
    EXPECT_EQ(value("SELECT group_concat(raw_json,';') FROM (SELECT * FROM local_replica_rows "
                    "WHERE kind='pos.orders' ORDER BY rowid)"),
              WireJson::javascript(later) + ";" + WireJson::javascript(installedOrder(1)) + ";" +
                  WireJson::javascript(installedOrder(2)))
        << "the later row stands in the earlier one's place";
}

TEST_F(CheckpointInstallationTest, ADatasetPagedAgainAfterOthersStaysTogetherInKeyOrderOfFirstAppearance) {
    // Checkpoint 2 over checkpoint 1, so its rows follow rows already in the table.
    installCheckpoint(1);
    const CheckpointContext context = stagingContext(scope(), 2);
    CheckpointPages pages = installableCheckpoint(context, 2);
    // After the product name and loyalty pages: a new order and order 1 again, the same record.
    pages.dataset("pos.orders", {installedOrder(3), installedOrder(1)});
    stage(context, pages);
    install(context);
    // Order 3 arrives in a page after the product name, yet it must stand directly behind orders 0
    // to 2. The repeated order 1 keeps its first position.
    EXPECT_EQ(value("SELECT group_concat(kind||' '||record_key,',') FROM (SELECT * FROM local_replica_rows "
                    "WHERE kind IN ('pos.orders','catalog.product_names') ORDER BY rowid)"),
              "pos.orders " + keyOf(testUuid(100000)) + ",pos.orders " + keyOf(testUuid(100001)) + ",pos.orders " +
                  keyOf(testUuid(100002)) + ",pos.orders " + keyOf(testUuid(100003)) +
                  ",catalog.product_names abcdef00-0000-4000-8000-000000000002");
    // Eight rows besides the orders plus four distinct orders. The repeat adds none, and
    // checkpoint 1 has left none behind.
    EXPECT_EQ(count("SELECT count(*) FROM local_replica_rows"), 12);
}

TEST_F(CheckpointInstallationTest, TheSweepAfterTheInstallationRemovesAFinishedSaleBeforeTheCutoff) {
    // Closed a month before the history cutoff, with no owner: nothing keeps it.
    exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('POS_ORDER','" + testUuid(900) +
         "','{\"id\":\"" + testUuid(900) + "\",\"status\":\"CLOSED\",\"updated_at\":\"2025-01-01T00:00:00Z\"}')");
    installCheckpoint(1);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='POS_ORDER'"), 0);
    // The sweep leaves a marker whose id joins the kind and the id of the removed document.
    EXPECT_EQ(value("SELECT id FROM local_documents WHERE kind='LOCAL_PRUNED_COMMERCIAL'"),
              "POS_ORDER/" + testUuid(900));
}

// The replica rows of a fresh database that installed checkpoint 1 with
// staged page texts of exactly `length` UTF-16 code units, the padded note left out.
class InstallationThresholdTest : public CheckpointInstallationTest {
protected:
    // Starts from an erased database each time, because checkpoint 1 has to be a first
    // installation in both runs. `length` must not be below the unpadded total, since the
    // difference is unsigned.
    std::vector<std::string> installedWithLength(std::size_t length) {
        // The store is released before the storage it was built on, and the storage is closed
        // before its file is erased.
        store_.reset();
        runTask(storage_->close());
        storage_.reset();
        runTask(MainStorage::erase(file(), keys()));
        storage_ = openStorage();
        // The new database needs a last local sequence, or the installation would be refused for
        // lacking a boundary.
        exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
        openStore();

        const CheckpointContext context = stagingContext(scope(), 1);
        // One ASCII character of the note is one code unit of the page text.
        const std::size_t unpadded = totalLength(installableCheckpoint(context, 1));
        // The note fills exactly the difference: with 9,000 units unpadded and a length of 10,000
        // it gets 1,000 characters. The check below confirms the total.
        const CheckpointPages padded = installableCheckpoint(context, 1, 3, std::string(length - unpadded, 'n'));
        EXPECT_EQ(totalLength(padded), length);
        stage(context, padded);
        install(context);
        return runTask(storage_->read([](StorageTransaction& transaction) {
            std::vector<std::string> rows;
            auto read = transaction.connection().prepare(
                "SELECT kind,record_key,raw_json FROM local_replica_rows ORDER BY rowid");
            while (read.step()) {
                Json row = syncObject(read.text(2));
                // The notes of the two runs differ by one character by design, so they are left
                // out of the comparison.
                row.erase("note");
                rows.push_back(read.text(0) + read.text(1) + WireJson::javascript(row));
            }
            return rows;
        }));
    }

    // Adds up all pages, in the UTF-16 code units in which `length` is given.
    static std::size_t totalLength(const CheckpointPages& pages) {
        std::size_t length = 0;
        for (std::size_t n = 0; n < pages.pageCount(); ++n) length += utf16Length(pages.pageText(n));
        return length;
    }
};

TEST_F(InstallationThresholdTest, PagesJustBelowAndAtTheBackgroundThresholdInstallAlike) {
    // One unit apart: the first total stays just under the threshold and the second reaches it, so
    // any difference in the rows comes from the way the pages are read.
    const std::vector<std::string> onTheLoop = installedWithLength(CheckpointStore::kBackgroundThreshold - 1);
    const std::vector<std::string> inTheBackground = installedWithLength(CheckpointStore::kBackgroundThreshold);
    // Eight rows besides the orders plus three orders. Without this check two empty results would
    // also count as alike.
    EXPECT_EQ(onTheLoop.size(), 11u);
    EXPECT_EQ(onTheLoop, inTheBackground);
}

}  // namespace
}  // namespace tovera::test
