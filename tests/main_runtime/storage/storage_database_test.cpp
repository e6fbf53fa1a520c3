/*
 * Checks that StorageDatabase::migrate brings a SQLite file to schema version 33, from an empty
 * file or from versions 1 to 32, and that the resulting schema keeps its rules. Old files are
 * rebuilt from mainSchemaStatements by buildAtVersion, filled with rows, migrated, and then
 * compared by object names, schema text, row dumps or query plans. The first fixture hands out
 * unmigrated connections to files in a temporary folder, so each test decides when migrate runs.
 * The second works on a migrated database with one outbox row, and tries statements that keys,
 * deferred references and triggers must accept or refuse. Expected refusals are compared by exact
 * message text, so a reworded trigger or constraint shows up here.
 */
#include "main_runtime/storage/storage_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "main_runtime/migrated_database.h"
#include "main_runtime/sales/order_sync_status.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/failures.h"
#include "support/temp_folder.h"

namespace tovera {
namespace {

using Names = std::set<std::string>;
using test::countOf;

// SQLite creates sqlite_sequence by itself once a table uses AUTOINCREMENT, so it is left out and
// the number covers only tables that the schema statements name.
constexpr const char* tablesQuery =
    "SELECT count(*) FROM sqlite_master WHERE type='table' AND name!='sqlite_sequence'";
// Triggers always carry SQL text, so unlike the index query this one needs no filter on sql.
constexpr const char* triggersQuery = "SELECT count(*) FROM sqlite_master WHERE type='trigger'";
// Automatic indexes of keys and unique columns have no SQL text.
constexpr const char* indexesQuery = "SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL";

int userVersion(SqliteConnection& db) { return static_cast<int>(countOf(db, "PRAGMA user_version")); }

// The version and the number of tables, triggers and indexes of a current file.
void expectWholeCurrentSchema(SqliteConnection& db) {
    // A new schema version changes this number and usually some of the three counts below. The
    // checks are EXPECT, not ASSERT, so one run reports each number that is off.
    EXPECT_EQ(userVersion(db), 33);
    // Views are in none of the three counts; the tests that compare names or schema text cover
    // them.
    EXPECT_EQ(countOf(db, tablesQuery), 74);
    EXPECT_EQ(countOf(db, triggersQuery), 76);
    EXPECT_EQ(countOf(db, indexesQuery), 27);
}

// Every schema object a person or a statement created, by name.
Names objectNames(SqliteConnection& db) {
    // There is no filter on type, so tables, indexes, triggers and views share one set. The set is
    // sorted, which the set_difference in the version test relies on.
    Names names;
    auto statement = db.prepare(
        "SELECT name FROM sqlite_master WHERE sql IS NOT NULL AND name!='sqlite_sequence'");
    while (statement.step()) names.insert(statement.text(0));
    return names;
}

// type, name, table and statement text of every object, to compare two files.
std::vector<std::string> schemaOf(SqliteConnection& db) {
    // Sorting by type and name makes the result independent of the order of creation, so a file
    // upgraded step by step can equal one created in a single run.
    std::vector<std::string> rows;
    // Joining NULL with || gives NULL in SQLite. Without coalesce, an automatic index, which has
    // no sql, would lose its name and table from the comparison as well.
    auto statement = db.prepare(
        "SELECT type||'|'||name||'|'||tbl_name||'|'||coalesce(sql,'') FROM sqlite_master ORDER BY type,name");
    while (statement.step()) rows.push_back(statement.text(0));
    return rows;
}

// One row answers `where`, found through `index`.
void expectOneRowThrough(SqliteConnection& db, const char* table, const char* where, const char* index) {
    // Table and condition are pasted in as text, because SQLite uses an index on an expression
    // only when the query spells that expression as the index does. A bound table name would not
    // be possible either.
    const std::string query = std::string("SELECT count(*) FROM ") + table + " WHERE " + where;
    // The count is checked apart from the plan: an index that exists but misses rows would pass
    // the plan check and fail here.
    EXPECT_EQ(countOf(db, query), 1) << where;
    // The plan is taken for the very text that was counted above, since another wording could lead
    // SQLite to another index.
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + query);
    // Column 3 of EXPLAIN QUERY PLAN holds the readable detail, such as a search of a table using
    // a named index. The steps are joined so that the index may appear in any of them, and the
    // full plan is printed on failure.
    std::string steps;
    while (plan.step()) steps += plan.text(3) + ";";
    EXPECT_NE(steps.find(index), std::string::npos) << steps;
}

// Every row of every table that holds any, as text, to compare a file before
// and after an upgrade, which may add empty tables.
std::map<std::string, std::vector<std::string>> rowsOf(SqliteConnection& db) {
    // The key is the table name, so two dumps compare equal only when the same tables hold rows
    // and each table has the same rows in the same order.
    std::map<std::string, std::vector<std::string>> rows;
    // The pattern leaves out SQLite's own tables, such as sqlite_sequence, whose content is
    // bookkeeping and not data of the file.
    auto tables = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    // This statement stays open while an inner one reads each table. Nothing is written meanwhile,
    // so the list of tables can't shift during the walk.
    while (tables.step()) {
        const std::string table = tables.text(0);
        std::vector<std::string> kept;
        // Ordering by rowid gives a fixed order without knowing the keys of the table. It needs
        // each table to have a rowid; on a WITHOUT ROWID table the statement would fail.
        auto all = db.prepare("SELECT * FROM " + table + " ORDER BY rowid");
        while (all.step()) {
            std::string row;
            // The columns are taken as the table has them now, so a column added to a filled table
            // changes its dump. Comparing dumps suits only upgrades that leave the filled tables'
            // columns alone.
            for (int column = 0; column < all.columnCount(); ++column) {
                // NULL is written bare and other values in quotes, so NULL, an empty value and the
                // text NULL give three different dumps. Reading as blob lets the binary envelopes
                // be compared with the rest.
                row += all.isNull(column) ? std::string("NULL") : "'" + all.blob(column) + "'";
                row += '|';
            }
            kept.push_back(std::move(row));
        }
        // A table that loses its last row in an upgrade disappears from the map, and one that an
        // upgrade fills appears in it. Both make the comparison fail.
        if (!kept.empty()) rows[table] = std::move(kept);
    }
    return rows;
}

// Writes a file as a release of `version` left it: that version's frozen
// statements and no more.
void buildAtVersion(SqliteConnection& db, int version) {
    // One transaction covers the statements and the version number, so the file never holds the
    // tables of one version under the number of another.
    db.exec("BEGIN");
    // Versions build on each other, so version 24 means running the statements of 1, 2 and so on
    // up to 24, in that order. Foreign keys are not switched on here, and tests may insert rows
    // whose targets are absent.
    for (int v = 1; v <= version; ++v) {
        for (const std::string_view statement : mainSchemaStatements(v)) db.exec(statement);
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
    db.exec("COMMIT");
}

// Turns the outcome of a statement into text, so that success and failure can both be compared
// with EXPECT_EQ. Only SqliteError is caught; another exception leaves the helper and fails the
// test.
std::string failureOf(SqliteConnection& db, std::string_view sql) {
    try {
        db.exec(sql);
    } catch (const SqliteError& failure) {
        // The tests compare this with bare texts such as a trigger's own message, so it must be
        // the database's message with nothing added.
        return failure.what();
    }
    // A fixed text no expected error uses. It makes a statement that wrongly succeeds fail the
    // comparison, and one test expects it for a commit that must pass.
    return "no failure";
}

// Gives each test files in a temporary folder and leaves migrating to the test, since several
// tests need a file in an older or unusual state first.
class StorageDatabaseTest : public test::TempFolderTest {
protected:
    // The connection is not migrated. Opening the same name again reaches the same file, which the
    // reopening test uses. Callers may pass c_str() of a temporary string, as it lives until the
    // full expression that makes the call has ended.
    SqliteConnection openFile(const char* name) { return SqliteConnection::open(path(name).toStdString()); }
};

TEST_F(StorageDatabaseTest, NewFileGetsTheWholeCurrentSchema) {
    auto db = openFile("new.sqlite");
    // SQLite reports user_version 0 for a file that was never given one, so this is the path for a
    // new file.
    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    // Foreign key enforcement belongs to the connection and not to the file, so migrate has to
    // switch it on for each connection it is given.
    EXPECT_EQ(countOf(db, "PRAGMA foreign_keys"), 1);

    // The two counts work as a pair: this one finds the row with the right values, and the next
    // shows that there is no second row.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_sync_state WHERE id=1 AND applied_revision='0' "
                          "AND acknowledged_revision='0'"),
              1);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_sync_state"), 1);
    // Again a pair of counts. The three cursors must be NULL, not empty text, which IS NULL would
    // not match.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_catalogue_state WHERE id=1 AND cursor IS NULL "
                          "AND stage_cursor IS NULL AND stage_after IS NULL"),
              1);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_catalogue_state"), 1);
    // No row is seeded here, unlike the two state tables above, so code that reads these tables in
    // a new file must cope with finding nothing.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM main_metadata"), 0);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_medical_parts"), 0);
}

// What each version adds, by name; a statement in the wrong version shows here.
TEST_F(StorageDatabaseTest, EachVersionAddsItsOwnObjects) {
    // Position 0 holds version 1, so version n is at n-1. The empty entry belongs to version 21,
    // whose statements bring in no new name. It has to stay, or each later version would be
    // compared with its neighbour's list.
    const std::vector<Names> added = {
        {"main_metadata", "local_documents", "local_outbox", "local_requests", "stock_baselines", "local_effects",
         "local_effects_lot"},
        {"immutable_outbox", "immutable_request", "immutable_effect"},
        {"local_cloud_receipts", "immutable_final_receipt", "local_sync_state", "local_feed_records",
         "immutable_feed_record"},
        {"local_checkpoint_requests", "immutable_checkpoint_request", "local_checkpoint_stage",
         "local_checkpoint_pages", "local_checkpoint_installations", "local_replica_rows",
         "immutable_checkpoint_manifest", "immutable_checkpoint_page", "immutable_checkpoint_install",
         "immutable_replica_row"},
        {"local_business_gates", "local_runtime_state", "local_full_sync_runs", "local_full_sync_attempts",
         "local_full_sync_history", "local_full_sync_actions", "immutable_sync_attempt", "immutable_sync_action"},
        {"local_required_work", "local_required_history", "immutable_required_identity"},
        {"local_source_incorporation_reports", "immutable_source_report"},
        {"local_payment_commands", "immutable_payment_command"},
        {"local_count_editor_requests", "immutable_count_editor_request"},
        {"local_initialization_items", "immutable_initialization_item", "retained_initialization_item"},
        {"local_count_settlements", "immutable_count_settlement", "retained_count_settlement"},
        {"local_count_editor_outcomes", "immutable_count_edit_outcome", "retained_count_edit_outcome"},
        {"local_sale_intents", "immutable_sale_intent", "retained_sale_intent"},
        {"local_payment_captures", "immutable_payment_capture", "retained_payment_capture"},
        {"local_order_number_days", "local_order_numbers", "immutable_order_number", "retained_order_number"},
        {"local_receipt_intents", "immutable_receipt_intent", "retained_receipt_intent", "local_receipt_metadata",
         "immutable_receipt_metadata", "retained_receipt_metadata"},
        {"local_paid_return_refunds", "immutable_return_refund", "retained_return_refund",
         "local_paid_return_intents", "immutable_paid_return_intent", "retained_paid_return_intent",
         "local_paid_return_state", "local_paid_return_authorizations", "immutable_return_authorization",
         "retained_return_authorization", "local_paid_return_history", "immutable_return_history",
         "retained_return_history"},
        {"local_main_command_intents", "immutable_main_command_intent", "retained_main_command_intent",
         "local_bucket_effects", "immutable_bucket_effect"},
        {"local_source_effect_applications", "immutable_source_application", "retained_source_application",
         "local_source_applied_reports", "immutable_source_applied_report"},
        {"local_medical_products", "local_medical_products_usage_type", "local_medical_ingredients",
         "local_medical_effects", "local_medical_usage_types", "local_medical_parts", "local_medical_products_next",
         "local_medical_products_next_usage_type", "local_medical_ingredients_next", "local_medical_effects_next",
         "local_medical_usage_types_next"},
        {},
        {"local_medical_interactions", "local_medical_interactions_subject",
         "local_medical_interactions_object_ingredient", "local_medical_interactions_object_effect",
         "local_medical_interactions_next", "local_medical_interactions_next_subject",
         "local_medical_interactions_next_object_ingredient", "local_medical_interactions_next_object_effect",
         "local_medical_enzyme_roles", "local_medical_enzyme_roles_next", "local_medical_tag_names",
         "local_medical_tag_names_next", "local_medical_tag_rules", "local_medical_tag_rules_next",
         "local_medical_effect_tags", "local_medical_effect_tags_next"},
        {"local_shift_counts"},
        {"local_catalogue_rows", "local_catalogue_rows_group", "local_catalogue_stage",
         "local_catalogue_stage_group", "local_catalogue_state"},
        {"local_outbox_unapplied", "local_payment_captures_order", "local_requests_order", "local_replica_rows_id",
         "local_replica_rows_stock", "local_replica_rows_product", "local_replica_rows_pharmacy_product",
         "local_catalogue_rows_id", "local_catalogue_rows_product", "local_catalogue_rows_pharmacy_product"},
        {"local_replica_rows_batch", "local_receipt_metadata_stock"},
        {"local_order_number_marks", "local_unmarked_order_documents", "local_unmarked_order_rows",
         "unmarked_order_document", "unmarked_order_document_change", "unmarked_order_row"},
        {"local_report_orders", "local_report_orders_day", "local_report_order_view", "report_order_document",
         "report_order_document_change", "report_order_document_removal", "local_replica_rows_expiry"},
        {"local_replica_rows_expiring"},
        {"local_return_orders", "local_return_orders_approval", "local_return_order_view", "return_order_document",
         "return_order_document_change", "return_order_document_removal", "return_order_approval"},
        {"local_medical_live_slots"},
        {"local_documents_transfer_receipts"},
        {"local_counter_choices", "local_counter_choice_state", "counter_choice_replica_insert",
         "counter_choice_replica_update", "counter_choice_replica_delete", "counter_choice_catalogue_insert",
         "counter_choice_catalogue_update", "counter_choice_catalogue_delete", "counter_choice_document_insert",
         "counter_choice_document_update", "counter_choice_document_delete", "counter_choice_initialization_insert",
         "counter_choice_initialization_update", "counter_choice_initialization_delete",
         "counter_choice_receipt_insert", "counter_choice_receipt_update", "counter_choice_receipt_delete",
         "counter_choice_installation_insert", "counter_choice_installation_update",
         "counter_choice_installation_delete", "counter_choice_catalogue_state", "counter_choice_checkpoint"},
    };
    // The loop below indexes the list by version without a bounds check, so a wrong length has to
    // end the test here instead of being reported and passed over.
    ASSERT_EQ(added.size(), 33u);

    auto db = openFile("stepwise.sqlite");
    Names before;
    // The statements run directly and not through migrate, so the names present before and after a
    // single version can be seen. A new version needs a new list entry and a higher bound here and
    // in the assertion above.
    for (int version = 1; version <= 33; ++version) {
        for (const std::string_view statement : mainSchemaStatements(version)) db.exec(statement);
        const Names after = objectNames(db);
        Names fresh;
        // set_difference needs both ranges sorted alike, which std::set provides. It yields names
        // present now and absent before, so a statement that changes an existing table without
        // making a new name adds nothing.
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::inserter(fresh, fresh.end()));
        // Version 20, for example, is compared with entry 19. EXPECT lets the loop go on, so a
        // statement that sits one version too early shows up as two mismatches, one in each
        // version.
        EXPECT_EQ(fresh, added[static_cast<std::size_t>(version - 1)]) << "version " << version;
        before = after;
    }
}

TEST_F(StorageDatabaseTest, EveryEarlierVersionUpgradesToTheSameSchemaAsANewFile) {
    // The new file is the yardstick, so the expected schema isn't repeated here as text.
    auto reference = openFile("reference.sqlite");
    StorageDatabase::migrate(reference);
    const auto expected = schemaOf(reference);

    // The upper bound is the version before the current one and has to rise with it, or the newest
    // upgrade step would go untested.
    for (int from = 1; from <= 32; ++from) {
        // Each start version gets a file of its own, so no run sees what an earlier one left.
        auto db = openFile(("v" + std::to_string(from) + ".sqlite").c_str());
        buildAtVersion(db, from);
        StorageDatabase::migrate(db);
        EXPECT_EQ(userVersion(db), 33) << "from " << from;
        // This compares the SQL text as well as the names. SQLite rewrites the stored text when a
        // table is altered, so an upgraded table must end up worded just like the one in a new
        // file.
        EXPECT_EQ(schemaOf(db), expected) << "from " << from;
        EXPECT_EQ(countOf(db, "PRAGMA foreign_keys"), 1) << "from " << from;
    }
}

TEST_F(StorageDatabaseTest, AVersion24FileKeepsItsRowsAndFindsThemByTheirMembersThroughIndexes) {
    auto db = openFile("v24.sqlite");
    buildAtVersion(db, 24);
    // Stage, installation and rows are written in the order in which they refer to each other,
    // which makes cp-1 a complete installed checkpoint when enforcement begins.
    db.exec("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES('cp-1','{}')");
    db.exec("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES('cp-1','t')");
    // The JSON id AB-1 differs from the key u-1, so finding it shows that the lookup goes by the
    // member and not by the key column. The last row holds an array: json_extract finds no member
    // there and gives NULL, which the indexes must tolerate when they are built over existing
    // rows.
    db.exec("INSERT INTO local_replica_rows VALUES"
            "('cp-1','catalog.packaging_units','u-1','{\"id\":\"AB-1\",\"product_id\":\"p-1\"}'),"
            "('cp-1','inventory.inventory_lots','l-1','{\"id\":\"l-1\",\"branch_batch_stock_id\":\"s-1\"}'),"
            "('cp-1','catalog.pharmacy_product_tax_rules','t-1','{\"pharmacy_product_id\":\"pp-1\"}'),"
            "('cp-1','identity.branches','b-1','[]')");
    db.exec("INSERT INTO local_catalogue_rows VALUES('catalog.packaging_units','u-2','g','{\"id\":\"u-2\"}')");

    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_replica_rows"), 4);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_catalogue_rows"), 1);
    struct Lookup {
        const char* table;
        const char* where;
        const char* index;
    };
    // Each condition matches exactly one inserted row. The first shows the case rule: the stored
    // AB-1 becomes ab-1 through lower and equals the literal. Lookups that apply lower need an
    // index on the lowered expression, while the others compare the member as it is stored.
    const std::vector<Lookup> lookups = {
        {"local_replica_rows", "lower(json_extract(raw_json,'$.id'))='ab-1'", "local_replica_rows_id"},
        {"local_replica_rows", "json_extract(raw_json,'$.branch_batch_stock_id')='s-1'", "local_replica_rows_stock"},
        {"local_replica_rows", "json_extract(raw_json,'$.product_id')='p-1'", "local_replica_rows_product"},
        {"local_replica_rows", "json_extract(raw_json,'$.pharmacy_product_id')='pp-1'",
         "local_replica_rows_pharmacy_product"},
        {"local_catalogue_rows", "lower(json_extract(raw_json,'$.id'))='u-2'", "local_catalogue_rows_id"},
    };
    for (const Lookup& lookup : lookups) expectOneRowThrough(db, lookup.table, lookup.where, lookup.index);
}

TEST_F(StorageDatabaseTest, AVersion25FileFindsStocksByBatchAndProvisionalLotsByStockThroughIndexes) {
    auto db = openFile("v25.sqlite");
    buildAtVersion(db, 25);
    // The receipt rows below name op-1 as their operation, so its envelope is put in place first.
    db.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-1','1',x'7b7d')");
    // No installation is written for cp-1. The insert still passes, because enforcement is off on
    // this connection until migrate turns it on. The row s-2 has no manufacturing_batch_id, so its
    // indexed value is NULL and the batch lookup must pass it by.
    db.exec("INSERT INTO local_replica_rows VALUES"
            "('cp-1','inventory.branch_batch_stocks','s-1','{\"id\":\"s-1\",\"manufacturing_batch_id\":\"b-1\"}'),"
            "('cp-1','inventory.branch_batch_stocks','s-2','{\"id\":\"s-2\"}')");
    // Only l-1 should match the lookup below: its S-1 equals s-1 once both sides are lowered, l-2
    // names another stock, and the third row is of another kind.
    db.exec("INSERT INTO local_receipt_metadata VALUES"
            "('inventory.inventory_lots','l-1','{\"id\":\"l-1\",\"branch_batch_stock_id\":\"S-1\"}','op-1'),"
            "('inventory.inventory_lots','l-2','{\"id\":\"l-2\",\"branch_batch_stock_id\":\"s-2\"}','op-1'),"
            "('catalog.manufacturing_batches','b-1','{\"id\":\"b-1\"}','op-1')");
    // Taken after the inserts and before migrate. The later comparison shows that adding indexes
    // and tables neither changed these rows nor filled a new table.
    const auto before = rowsOf(db);

    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    EXPECT_EQ(rowsOf(db), before);
    expectOneRowThrough(db, "local_replica_rows", "json_extract(raw_json,'$.manufacturing_batch_id')='b-1'",
                        "local_replica_rows_batch");
    // The condition on kind is part of the query under test. Both sides of the comparison go
    // through lower, so the caller's spelling of the id doesn't matter.
    expectOneRowThrough(db, "local_receipt_metadata",
                        "kind='inventory.inventory_lots' AND "
                        "lower(json_extract(raw_json,'$.branch_batch_stock_id'))=lower('s-1')",
                        "local_receipt_metadata_stock");
}

TEST_F(StorageDatabaseTest, AVersion31FileFindsTheReceiptsOfATransferThroughTheirIndex) {
    auto db = openFile("v31.sqlite");
    buildAtVersion(db, 31);
    // Three rows tell the two conditions apart: r-1 meets both, r-2 names another transfer, and
    // r-3 names the same transfer under another kind. A lookup that ignored either condition would
    // count 2.
    db.exec("INSERT INTO local_documents(kind,id,raw_json) VALUES"
            "('MAIN_LOCAL_TRANSFER_RECEIPT','r-1','{\"stock_transfer_id\":\"t-1\",\"operation_id\":\"op-1\"}'),"
            "('MAIN_LOCAL_TRANSFER_RECEIPT','r-2','{\"stock_transfer_id\":\"t-2\",\"operation_id\":\"op-2\"}'),"
            "('MAIN_LOCAL_RECEIPT','r-3','{\"stock_transfer_id\":\"t-1\",\"operation_id\":\"op-3\"}')");
    const auto before = rowsOf(db);

    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    EXPECT_EQ(rowsOf(db), before);
    expectOneRowThrough(db, "local_documents",
                        "kind='MAIN_LOCAL_TRANSFER_RECEIPT' AND json_extract(raw_json,'$.stock_transfer_id')='t-1'",
                        "local_documents_transfer_receipts");
}

TEST_F(StorageDatabaseTest, UpgradeFromVersionOneKeepsRowsAndMarksOutboxPending) {
    auto db = openFile("v1.sqlite");
    // Version 1 has neither the cloud_state column nor the trigger that protects envelopes, so
    // both must arrive with the upgrade.
    buildAtVersion(db, 1);
    // The columns are named because the table has fewer of them at version 1 than later. The
    // upgrade has to supply incorporated_sequence itself.
    db.exec("INSERT INTO main_metadata(id,scope_key,last_sequence) VALUES(1,'p/b/t','2')");
    db.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-1','1',x'7b7d'),"
            "('op-2','2',x'7b7d')");
    db.exec("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) "
            "VALUES('e-1','lot-1','-1.000000','1','op-1')");
    db.exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('MAIN_LOCAL_ORDER','o-1','{}')");

    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    // Neither insert gave a state. Both envelopes must come out as PENDING, or the upgrade would
    // treat work that was never sent as settled.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_outbox WHERE cloud_state='PENDING'"), 2);
    // The values written before must stand unchanged beside the new incorporated_sequence, which
    // starts at '0'.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM main_metadata WHERE scope_key='p/b/t' AND last_sequence='2' "
                          "AND incorporated_sequence='0'"),
              1);
    // The delta is compared as text with its six decimals, so a conversion to a number on the way
    // would show.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_effects WHERE delta='-1.000000'"), 1);
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_documents"), 1);
    // The upgraded outbox is protected like a new one.
    EXPECT_EQ(failureOf(db, "UPDATE local_outbox SET envelope=x'00' WHERE operation_id='op-1'"),
              "Immutable outbox envelope");
}

// A file as version 24 left it, with envelopes in every cloud state, results
// naming orders and payment captures: the upgrade keeps every row as it was and
// the readers that now go through the new indexes answer what they did.
TEST_F(StorageDatabaseTest, UpgradeFromVersionTwentyFourKeepsEveryRowAndItsAnswers) {
    auto db = openFile("v24.sqlite");
    buildAtVersion(db, 24);
    // The five envelopes cover the three cloud states. Of the open ones, op-4 has a receipt that
    // is still APPLYING and op-5 has none. Two requests name o-1, and one result holds the number
    // 7 as its order_id instead of text.
    db.exec(R"(
        INSERT INTO main_metadata(id,scope_key,last_sequence,incorporated_sequence) VALUES(1,'p/b/t','10','1');
        INSERT INTO local_outbox(operation_id,local_sequence,envelope,cloud_state) VALUES
            ('op-1','1',x'7b7d','APPLIED'),('op-2','2',x'7b7d','APPLIED'),('op-3','3',x'7b7d','REJECTED'),
            ('op-4','9',x'7b7d','PENDING'),('op-5','10',x'7b7d','PENDING');
        INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) VALUES
            ('op-1',201,'APPLIED','{}'),('op-2',201,'APPLIED','{}'),
            ('op-3',409,'REJECTED','{"error_code":"STOCK_CONFLICT"}'),('op-4',202,'APPLYING','{}');
        INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) VALUES
            ('A','r-1','h','{"order_id":"o-1"}','op-1'),('A','r-2','h','{"order_id":"o-1"}','op-2'),
            ('A','r-3','h','{"order_id":"o-2"}','op-3'),('A','r-4','h','{"order_id":"o-3"}','op-4'),
            ('A','r-5','h','{"order_id":7}','op-5'),('B','r-5','h','{"status":"OPEN"}','op-5');
        INSERT INTO local_payment_captures(id,order_id,operation_id,raw_json) VALUES
            ('c-1','o-1','op-2','{"n":1}'),('c-2','o-3','op-4','{"n":2}'),('c-3','o-1','op-2','{"n":3}');
    )");
    const auto before = rowsOf(db);

    StorageDatabase::migrate(db);

    expectWholeCurrentSchema(db);
    EXPECT_EQ(rowsOf(db), before);
    // Pending here means not yet APPLIED: the rejected op-3 counts along with op-4 and op-5, which
    // makes 3.
    EXPECT_EQ(SyncStore::pendingCountInTransaction(db), 3);
    // Two uploads lack a final answer, op-4 with its 202 receipt and op-5 without a receipt; the
    // rejected op-3 has been answered. The transaction object is a temporary and is destroyed
    // before the next statement runs.
    EXPECT_EQ(StorageTransaction(db).unansweredUploads(), 2);
    // c-1 and c-3 belong to o-1 and share op-2, so an order may have several captures under one
    // operation.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_payment_captures WHERE order_id='o-1'"), 2);

    // One order id with the whole status the reader must give for it.
    struct Case {
        const char* order;
        OrderSyncState state;
        int operations;
        int pending;
    };
    // For o-1, op-2 is named by a request and by two captures yet counts once, giving 2 operations
    // with op-1. The rejected op-3 of o-2 still counts as pending. The id 7 finds nothing, because
    // a number in the result is not taken as the text 7.
    const Case cases[] = {
        {"o-1", OrderSyncState::applied, 2, 0},
        {"o-2", OrderSyncState::rejected, 1, 1},
        {"o-3", OrderSyncState::pending, 1, 1},
        {"7", OrderSyncState::unknown, 0, 0},
    };
    // All cases read the same upgraded database, and the order id in each message tells which one
    // failed.
    for (const Case& c : cases) {
        const OrderSyncStatus status = OrderSyncStatusReader::readInTransaction(db, c.order);
        EXPECT_EQ(status.state, c.state) << c.order;
        EXPECT_EQ(status.syncOperations, c.operations) << c.order;
        EXPECT_EQ(status.syncPending, c.pending) << c.order;
    }
}

TEST_F(StorageDatabaseTest, OnlyVersionsNineToElevenGetLegacyCountEditOutcomes) {
    // The start version and the number of outcome rows expected after the upgrade.
    struct Case {
        int from;
        std::int64_t outcomes;
    };
    // Requests exist from version 9 and outcomes from version 12. A file from 9 to 11 can
    // therefore hold a request whose result was never recorded, and it gets one row. From 12 on
    // the outcomes table is already there, and the upgrade must add nothing to it.
    const Case cases[] = {{9, 1}, {10, 1}, {11, 1}, {12, 0}, {13, 0}};
    for (const Case& c : cases) {
        auto db = openFile(("count" + std::to_string(c.from) + ".sqlite").c_str());
        buildAtVersion(db, c.from);
        // One request has no response and the other has one. Only the open request may receive an
        // outcome, so the expected number is 1 and not 2.
        db.exec("INSERT INTO local_count_editor_requests(request_id,count_id,kind,raw_request,raw_response) "
                "VALUES('r-open','c-1','IMPORT','{}',NULL),('r-done','c-1','IMPORT','{}','{}')");
        StorageDatabase::migrate(db);
        EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_count_editor_outcomes"), c.outcomes) << c.from;
        // Equal to the count above, this shows that the single row is the one for r-open and that
        // it claims nothing about a response. For versions 12 and 13 both counts are 0.
        EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_count_editor_outcomes WHERE request_id='r-open' "
                              "AND state='UNKNOWN' AND detail='Legacy unconfirmed attempt' "
                              "AND http_status IS NULL AND raw_response IS NULL"),
                  c.outcomes)
            << c.from;
    }

    // Version 8 has no request table, so there is nothing to insert first. The upgrade passes
    // through the versions that create requests and outcomes and must not invent a row on the way.
    auto before = openFile("count8.sqlite");
    buildAtVersion(before, 8);
    StorageDatabase::migrate(before);
    EXPECT_EQ(countOf(before, "SELECT count(*) FROM local_count_editor_outcomes"), 0);
}

TEST_F(StorageDatabaseTest, MedicalColumnUpgradesForceTheirPartToDownloadAgain) {
    // A start version, the medical part recorded in the file, and the version text that part must
    // show after the upgrade.
    struct Case {
        int from;
        const char* part;
        const char* expected;
    };
    // PRODUCTS is marked when coming from 20 but not from 21, so its mark belongs to the step to
    // version 21. USAGE_TYPES is still marked when coming from 21, so its mark comes in a later
    // step. INGREDIENTS keeps p-7 in either step's presence, as a mark touches only the part whose
    // table gained a column.
    const Case cases[] = {
        {20, "PRODUCTS", "before-name_ar"},
        {20, "USAGE_TYPES", "before-systemic"},
        {21, "USAGE_TYPES", "before-systemic"},
        {21, "PRODUCTS", "p-7"},
        {20, "INGREDIENTS", "p-7"},
    };
    for (const Case& c : cases) {
        // The part belongs in the file name because three cases start from version 20 and would
        // otherwise share one file.
        auto db = openFile((std::string("medical") + std::to_string(c.from) + c.part + ".sqlite").c_str());
        buildAtVersion(db, c.from);
        auto insert = db.prepare("INSERT INTO local_medical_parts(part,version,downloaded_at,row_count) "
                                 "VALUES(?,'p-7','2024-01-01T00:00:00Z',3)");
        insert.bindText(1, c.part).run();
        StorageDatabase::migrate(db);
        auto read = db.prepare("SELECT version FROM local_medical_parts WHERE part=?");
        read.bindText(1, c.part);
        // ASSERT, because the next line reads a column and needs a row to read from.
        ASSERT_TRUE(read.step());
        EXPECT_EQ(read.text(0), c.expected) << c.from << " " << c.part;
    }
}

TEST_F(StorageDatabaseTest, MedicalUpgradeAfterASwapKeepsEveryIndexOnItsTable) {
    auto db = openFile("swapped.sqlite");
    buildAtVersion(db, 20);
    // The row marks which physical table it is in, so the checks at the end can tell the two twins
    // apart by content.
    db.exec("INSERT INTO local_medical_products(product_id,effect_ids,ingredients,version) "
            "VALUES('live','[]','[]','1')");
    // An earlier build's medical download swapped a table with its twin by renaming them.
    db.exec("ALTER TABLE local_medical_products RENAME TO local_medical_products_old");
    // The _old name is only a parking place, since two tables can't bear the same name at any
    // moment. A rename takes the rows and indexes along but leaves the index names as they were,
    // so after three renames the names of tables and indexes no longer pair up.
    db.exec("ALTER TABLE local_medical_products_next RENAME TO local_medical_products");
    db.exec("ALTER TABLE local_medical_products_old RENAME TO local_medical_products_next");
    StorageDatabase::migrate(db);
    // The full number shows that no index was lost and none was made twice, even though the names
    // are crossed.
    EXPECT_EQ(countOf(db, indexesQuery), 27);
    // The row is now found under the _next name, where the third rename put its table. That
    // name_ar can be queried at all shows that the column was added to this twin too.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM local_medical_products_next WHERE product_id='live' "
                          "AND name_ar IS NULL"),
              1);
    // The index with the plain name still sits on the table now called _next. The upgrade must
    // accept this crossing; a step that assumed matching names could meet an index that already
    // exists.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                          "name='local_medical_products_usage_type' AND tbl_name='local_medical_products_next'"),
              1);
}

TEST_F(StorageDatabaseTest, VersionsOutsideTheKnownRangeAreRefusedUnchanged) {
    // 34 is the first version beyond the current one, 100 lies far beyond it, and -1 lies below
    // the 0 of a new file.
    for (const int version : {34, 100, -1}) {
        auto db = openFile(("future" + std::to_string(version) + ".sqlite").c_str());
        db.exec("CREATE TABLE kept(id INTEGER)");
        db.exec("PRAGMA user_version = " + std::to_string(version));
        // The exception is caught by hand because its text is checked too. ADD_FAILURE records the
        // miss and lets the checks on the file below still run.
        try {
            StorageDatabase::migrate(db);
            ADD_FAILURE() << "version " << version << " opened";
        } catch (const UnsupportedError& failure) {
            EXPECT_STREQ(failure.what(), "Unsupported local storage migration");
        }
        EXPECT_EQ(userVersion(db), version);
        // Only the table made above remains, so the refusal comes before any schema statement has
        // taken lasting effect.
        EXPECT_EQ(countOf(db, "SELECT count(*) FROM sqlite_master"), 1);
        // A refusal must not leave a transaction open, or the caller's next BEGIN on this
        // connection would fail.
        EXPECT_FALSE(db.inTransaction());
    }
    // Refused are a start at 0, which is a new file and no upgrade, an upgrade to the same
    // version, a target past 33 and a step backwards. The first pair names the element type and
    // the bare braces after it take that type.
    for (const auto& [from, to] : {std::pair{0, 33}, {33, 33}, {32, 34}, {5, 4}}) {
        EXPECT_THROW(StorageDatabase::upgradeStatements(from, to), UnsupportedError) << from << "->" << to;
    }
}

TEST_F(StorageDatabaseTest, CurrentFileOpensWithoutRunningAnyStep) {
    auto db = openFile("current.sqlite");
    StorageDatabase::migrate(db);
    // A step that ran again would fail on the existing tables or bring this one back.
    db.exec("DROP TABLE local_shift_counts");
    // Closed first, so that the checks below look at what the file holds through a connection with
    // fresh settings.
    db.close();

    auto reopened = openFile("current.sqlite");
    // The new connection starts with enforcement off, although the earlier one had it on. This
    // makes the last check of the test meaningful.
    EXPECT_EQ(countOf(reopened, "PRAGMA foreign_keys"), 0);
    StorageDatabase::migrate(reopened);
    // 74 tables less the dropped one. The stored version is still 33, so migrate runs no step and
    // does not repair the missing table.
    EXPECT_EQ(countOf(reopened, tablesQuery), 73);
    // The setting must come on even when there is nothing to upgrade, which is the usual case when
    // an existing file is opened.
    EXPECT_EQ(countOf(reopened, "PRAGMA foreign_keys"), 1);
}

TEST_F(StorageDatabaseTest, FailingUpgradeKeepsNothingAndTheStoredVersion) {
    auto db = openFile("broken.sqlite");
    // Version 22 is the last one without local_shift_counts, so the blocking table can be created
    // by hand here.
    buildAtVersion(db, 22);
    // Stands in the way of version 23's first statement.
    db.exec("CREATE TABLE local_shift_counts(x)");
    db.exec("INSERT INTO local_medical_parts(part,version,downloaded_at,row_count) VALUES('USAGE_TYPES','v','t',1)");

    // The type matters: this is the database's own error passed on, not the UnsupportedError for
    // an unknown version.
    EXPECT_THROW(StorageDatabase::migrate(db), SqliteError);

    EXPECT_FALSE(db.inTransaction());
    // The number must stay at 22 together with the old schema. A higher number would make the next
    // attempt skip steps whose objects do not exist.
    EXPECT_EQ(userVersion(db), 22);
    // This table belongs to version 24, so its absence shows that the run did not go on past the
    // failing step.
    EXPECT_EQ(countOf(db, "SELECT count(*) FROM sqlite_master WHERE name='local_catalogue_rows'"), 0);

    // Once the obstacle is gone the next open tries again and succeeds.
    db.exec("DROP TABLE local_shift_counts");
    // The second attempt uses the same connection, which works only because the first left no
    // transaction open and no half-made objects.
    StorageDatabase::migrate(db);
    EXPECT_EQ(userVersion(db), 33);
    EXPECT_EQ(countOf(db, tablesQuery), 74);
}

// ---- Keys, references and evidence protection of a current file ----

class CurrentSchemaTest : public test::MigratedDatabaseTest {
protected:
    // The base class runs first, since the insert needs its database. The envelope op-1 serves as
    // the target for rows in many tests below, so they don't have to create one each.
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        db_.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-1','1',x'7b7d')");
    }
    std::string failure(std::string_view sql) { return failureOf(db_, sql); }
};

TEST_F(CurrentSchemaTest, DeferredOutboxReferencesAreCheckedAtCommit) {
    db_.exec("BEGIN");
    // The effect names op-2 before its envelope exists. That is allowed inside a transaction,
    // because this reference is checked at COMMIT and not at the insert.
    db_.exec("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) "
             "VALUES('e-1','lot-1','1.000000','2','op-2')");
    db_.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-2','2',x'7b7d')");
    db_.exec("COMMIT");
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 1);

    db_.exec("BEGIN");
    db_.exec("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) "
             "VALUES('e-2','lot-1','1.000000','3','op-3')");
    // A COMMIT that fails on a deferred reference leaves the transaction open in SQLite, so the
    // ROLLBACK that follows is needed before another BEGIN.
    EXPECT_EQ(failure("COMMIT"), "FOREIGN KEY constraint failed");
    db_.exec("ROLLBACK");
    // Still the single effect of the first transaction; e-2 is gone with the rollback.
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 1);

    // Results and receipts refer at once.
    EXPECT_EQ(failure("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
                      "VALUES('a','r','h','{}','missing')"),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(failure("INSERT INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
                      "VALUES('missing',200,'APPLIED','{}')"),
              "FOREIGN KEY constraint failed");
}

// Every reference written in the same transaction as its target: the row may
// come first and the target later; a target that never comes fails the commit.
TEST_F(CurrentSchemaTest, EveryDeferredReferenceWaitsForTheCommit) {
    // The stage row for cp-2 has to be there in advance, because the last case installs that
    // checkpoint and tests only the reference from replica rows to the installation.
    db_.exec(R"(
        INSERT INTO local_effects VALUES('eff-base','lot-1','1.000000','1','op-1');
        INSERT INTO local_checkpoint_stage VALUES('cp-1','{}');
        INSERT INTO local_checkpoint_stage VALUES('cp-2','{}');
    )");
    struct Case {
        const char* row;     // refers to a target that does not exist yet
        const char* target;  // the target it refers to
    };
    // Successful rows stay in the database, so the cases use different ids, op-2 to op-7 among
    // them, to keep out of each other's way. The target of the bucket effect is itself an effect,
    // which points to op-1 from SetUp.
    const Case cases[] = {
        {"INSERT INTO local_effects VALUES('eff-2','lot-1','1.000000','2','op-2')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-2','2',x'7b7d')"},
        {"INSERT INTO local_bucket_effects VALUES('eff-3','0.000000','1.000000')",
         "INSERT INTO local_effects VALUES('eff-3','lot-1','1.000000','1','op-1')"},
        {"INSERT INTO local_initialization_items VALUES('prod-1','cmd-1','op-3','{}')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-3','3',x'7b7d')"},
        {"INSERT INTO local_receipt_metadata VALUES('inventory.inventory_lots','lot-9','{}','op-4')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-4','4',x'7b7d')"},
        {"INSERT INTO local_payment_captures VALUES('cap-1','order-1','op-5','{}')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-5','5',x'7b7d')"},
        {"INSERT INTO local_paid_return_refunds VALUES('ref-1','ret-1','op-6','{}')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-6','6',x'7b7d')"},
        {"INSERT INTO local_shift_counts VALUES('shift-1',1,'sc-1','10.00','2024-01-01T00:00:00Z','10.00','op-7')",
         "INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-7','7',x'7b7d')"},
        {"INSERT INTO local_replica_rows VALUES('cp-2','identity.branches','b-1','{}')",
         "INSERT INTO local_checkpoint_installations VALUES('cp-2','2024-01-01T00:00:00Z')"},
    };
    // Each case runs twice. First the row alone must fail at COMMIT, which shows that the
    // reference is enforced; then the row followed by its target must pass, which shows that it
    // waits. A reference checked at once would throw at the first insert.
    for (const Case& c : cases) {
        db_.exec("BEGIN");
        db_.exec(c.row);
        EXPECT_EQ(failure("COMMIT"), "FOREIGN KEY constraint failed") << c.row;
        // The rollback also removes the row, so the second round can insert it again without
        // breaking a key.
        db_.exec("ROLLBACK");

        db_.exec("BEGIN");
        db_.exec(c.row);
        db_.exec(c.target);
        EXPECT_EQ(failure("COMMIT"), "no failure") << c.row;
    }
}

TEST_F(CurrentSchemaTest, OrderNumbersAreUniqueAndShiftCountsAreReplaced) {
    db_.exec("INSERT INTO local_order_numbers VALUES('req-1','order-1','2024-01-01','B1','B1-0001')");
    // Each of the three attempts repeats just one value of the stored row, here req-1, while the
    // other two are new. The message therefore names the column under test and no other constraint
    // can answer first.
    EXPECT_EQ(failure("INSERT INTO local_order_numbers VALUES('req-1','order-2','2024-01-01','B1','B1-0002')"),
              "UNIQUE constraint failed: local_order_numbers.request_id");
    EXPECT_EQ(failure("INSERT INTO local_order_numbers VALUES('req-2','order-1','2024-01-01','B1','B1-0002')"),
              "UNIQUE constraint failed: local_order_numbers.order_id");
    EXPECT_EQ(failure("INSERT INTO local_order_numbers VALUES('req-2','order-2','2024-01-01','B1','B1-0001')"),
              "UNIQUE constraint failed: local_order_numbers.order_number");

    // The day is the whole conflict key. A second counter for the same date replaces the first
    // instead of adding a row, as the steps from 1 to 2 below show.
    const char* upsertDay =
        "INSERT INTO local_order_number_days(business_date,branch_code,last_counter) VALUES('2024-01-01','B1',?) "
        "ON CONFLICT(business_date) DO UPDATE SET last_counter=excluded.last_counter";
    db_.prepare(upsertDay).bindText(1, "1").run();
    db_.prepare(upsertDay).bindText(1, "2").run();
    EXPECT_EQ(scalar("SELECT last_counter FROM local_order_number_days"), "2");

    // The second save names op-2, and outside an open transaction its reference is checked as soon
    // as the insert ends, so the envelope must exist by now.
    db_.exec("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES('op-2','2',x'7b7d')");
    // In the update part, excluded stands for the row that could not be inserted. Each column
    // other than the key is listed, because one left out would keep its value from the older
    // count.
    const char* saveCount =
        "INSERT INTO local_shift_counts(shift_id,revision,shift_count_id,counted_cash,saved_at,expected_cash,"
        "operation_id) VALUES('shift-1',?,?,?,?,?,?) ON CONFLICT(shift_id) DO UPDATE SET "
        "revision=excluded.revision,shift_count_id=excluded.shift_count_id,counted_cash=excluded.counted_cash,"
        "saved_at=excluded.saved_at,expected_cash=excluded.expected_cash,operation_id=excluded.operation_id";
    db_.prepare(saveCount).bindInt64(1, 1).bindText(2, "sc-1").bindText(3, "10.00").bindText(4, "t1")
        .bindText(5, "12.00").bindText(6, "op-1").run();
    db_.prepare(saveCount).bindInt64(1, 2).bindText(2, "sc-2").bindText(3, "11.50").bindText(4, "t2")
        .bindText(5, "11.00").bindText(6, "op-2").run();
    EXPECT_EQ(count("SELECT count(*) FROM local_shift_counts"), 1);
    // All six values differ between the two saves, so a column missing from the update would show
    // the value of sc-1 here.
    EXPECT_EQ(scalar("SELECT revision||'|'||shift_count_id||'|'||counted_cash||'|'||saved_at||'|'||expected_cash"
                     "||'|'||operation_id FROM local_shift_counts"),
              "2|sc-2|11.50|t2|11.00|op-2");
}

TEST_F(CurrentSchemaTest, BusinessGatesHaveOneHolderEach) {
    db_.exec("INSERT INTO local_business_gates(name,owner) VALUES('PAYMENT_CONFIGURATION','c-1')");
    // A plain insert is how a gate is taken exclusively: the key on name turns the second taker
    // away while the first still holds it.
    EXPECT_EQ(failure("INSERT INTO local_business_gates(name,owner) VALUES('PAYMENT_CONFIGURATION','c-2')"),
              "UNIQUE constraint failed: local_business_gates.name");

    // An upsert on the same table hands the gate over instead of refusing, so whether a gate can
    // be taken from its holder depends on the statement used and not on the table.
    const char* takeDay =
        "INSERT INTO local_business_gates(name,owner) VALUES('DAY',?) "
        "ON CONFLICT(name) DO UPDATE SET owner=excluded.owner";
    db_.prepare(takeDay).bindText(1, "day-1").run();
    db_.prepare(takeDay).bindText(1, "day-2").run();
    EXPECT_EQ(scalar("SELECT owner FROM local_business_gates WHERE name='DAY'"), "day-2");

    // The owner is part of the condition, so a former holder can't release a gate that has passed
    // to another. Here day-1 has been replaced by day-2, and the delete touches 0 rows.
    db_.prepare("DELETE FROM local_business_gates WHERE name='DAY' AND owner=?").bindText(1, "day-1").run();
    EXPECT_EQ(db_.changes(), 0);
    // The gates PAYMENT_CONFIGURATION and DAY are both still held.
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates"), 2);
}

TEST_F(CurrentSchemaTest, AppendOnlyEvidenceRefusesUpdateAndDelete) {
    // Each statement commits by itself, so even deferred references are checked after each one and
    // targets must come first: stage before installation, installation before replica row, request
    // before outcome. The operations op-8 and op-9 have no envelope, so the two intent tables that
    // name them accept that.
    db_.exec(R"(
        INSERT INTO local_requests VALUES('actor','req','hash','{}','op-1');
        INSERT INTO local_effects VALUES('eff-1','lot-1','1.000000','1','op-1');
        INSERT INTO local_bucket_effects VALUES('eff-1','0.000000','1.000000');
        INSERT INTO local_feed_records VALUES('ch-1','1','{}');
        INSERT INTO local_checkpoint_requests VALUES('cp-1','{}');
        INSERT INTO local_checkpoint_stage VALUES('cp-1','{}');
        INSERT INTO local_checkpoint_pages VALUES('cp-1',1,'{}');
        INSERT INTO local_checkpoint_installations VALUES('cp-1','2024-01-01T00:00:00Z');
        INSERT INTO local_replica_rows VALUES('cp-1','identity.branches','b-1','{}');
        INSERT INTO local_initialization_items VALUES('prod-1','cmd-1','op-1','{}');
        INSERT INTO local_count_settlements VALUES('count-1','run-1','{}');
        INSERT INTO local_count_editor_requests VALUES('creq-1','count-1','IMPORT','{}',NULL);
        INSERT INTO local_count_editor_outcomes(request_id,state) VALUES('creq-1','PREPARED');
        INSERT INTO local_sale_intents VALUES('actor','req','ORDER_STATE','{}','op-1');
        INSERT INTO local_payment_captures VALUES('cap-1','order-1','op-1','{}');
        INSERT INTO local_order_numbers VALUES('req','order-1','2024-01-01','B1','B1-0001');
        INSERT INTO local_receipt_intents VALUES('actor','req','op-9','4','{}','{}');
        INSERT INTO local_receipt_metadata VALUES('inventory.inventory_lots','lot-1','{}','op-1');
        INSERT INTO local_paid_return_refunds VALUES('ref-1','ret-1','op-1','{}');
        INSERT INTO local_paid_return_intents VALUES('ret-1','order-1','s-1','{}','h');
        INSERT INTO local_paid_return_authorizations VALUES('auth-1','ret-1','{}');
        INSERT INTO local_paid_return_history(preparation_id,kind,raw_json) VALUES('ret-1','STARTED','{}');
        INSERT INTO local_main_command_intents VALUES('actor','cmd-1',0,'op-8','identity','{}');
        INSERT INTO local_source_effect_applications
            VALUES('se-1','{}','h','{}','lot-1','1.000000','0.000000','s-1','2024-01-01T00:00:00Z','0');
    )");

    // A table with one protected column, the message that an update must raise, and the message
    // for a delete where deleting is refused too.
    struct Case {
        const char* table;
        const char* column;
        const char* updateMessage;
        const char* deleteMessage;  // nullptr: the owner may delete
    };
    // Where the last entry is nullptr, only the update is tried. These texts are the triggers' own
    // messages, so changing one in the schema means changing it here.
    const Case cases[] = {
        {"local_requests", "result_json", "Immutable retained result", nullptr},
        {"local_effects", "delta", "Immutable original stock effect", nullptr},
        {"local_bucket_effects", "hold_delta", "Immutable bucket effect", nullptr},
        {"local_feed_records", "raw_json", "Immutable feed record", nullptr},
        {"local_checkpoint_requests", "raw_request", "Immutable checkpoint request", nullptr},
        {"local_checkpoint_stage", "raw_manifest", "Immutable checkpoint manifest", nullptr},
        {"local_checkpoint_pages", "raw_page", "Immutable checkpoint page", nullptr},
        {"local_checkpoint_installations", "installed_at", "Immutable installation receipt", nullptr},
        {"local_replica_rows", "raw_json", "Immutable checkpoint generation", nullptr},
        {"local_initialization_items", "raw_json", "Immutable initialization evidence",
         "Initialization evidence must be retained"},
        {"local_count_settlements", "raw_proof", "Immutable Count settlement proof",
         "Count settlement proof must be retained"},
        {"local_count_editor_outcomes", "detail", "Immutable Count edit outcome",
         "Count edit outcomes must be retained"},
        {"local_sale_intents", "identity_json", "Immutable sale intent", "Sale intent must be retained"},
        {"local_payment_captures", "raw_json", "Immutable payment capture", "Payment evidence must be retained"},
        {"local_order_numbers", "order_number", "Immutable order number", "Order number allocation must be retained"},
        {"local_receipt_intents", "raw_payload", "Immutable original receipt intent",
         "Receipt intent must be retained"},
        {"local_receipt_metadata", "raw_json", "Immutable provisional receipt identity",
         "Receipt identity must be retained"},
        {"local_paid_return_refunds", "raw_json", "Immutable refund evidence", "Refund evidence must be retained"},
        {"local_paid_return_intents", "raw_intent", "Immutable paid return intent",
         "Paid return intent must be retained"},
        {"local_paid_return_authorizations", "raw_json", "Immutable return authorization",
         "Return authorization must be retained"},
        {"local_paid_return_history", "raw_json", "Immutable return history", "Return history must be retained"},
        {"local_main_command_intents", "raw_application", "Immutable Main command intent",
         "Main command intent must be retained"},
        {"local_source_effect_applications", "raw_payload", "Immutable original source application",
         "Source effect evidence must be retained"},
    };
    for (const Case& c : cases) {
        const std::string table = c.table;
        // No WHERE is needed, as the table holds a single row. That row has to exist, because a
        // row trigger does not fire for a statement that matches nothing.
        EXPECT_EQ(failure("UPDATE " + table + " SET " + c.column + "='changed'"), c.updateMessage) << table;
        if (c.deleteMessage != nullptr) {
            EXPECT_EQ(failure("DELETE FROM " + table), c.deleteMessage) << table;
        }
        // Besides raising the message, the refusal must undo the statement, so the new value must
        // not be found and the row must still be there.
        EXPECT_EQ(count("SELECT count(*) FROM " + table + " WHERE " + c.column + "='changed'"), 0) << table;
        EXPECT_EQ(count("SELECT count(*) FROM " + table), 1) << table;
    }
}

TEST_F(CurrentSchemaTest, OutboxAndReceiptsChangeOnlyWhereAllowed) {
    // Both the envelope and its sequence are fixed, since they are what was agreed on for sending.
    // The cloud_state is the part that may move, as the next update shows.
    EXPECT_EQ(failure("UPDATE local_outbox SET envelope=x'00'"), "Immutable outbox envelope");
    EXPECT_EQ(failure("UPDATE local_outbox SET local_sequence='7'"), "Immutable outbox envelope");
    db_.exec("UPDATE local_outbox SET cloud_state='APPLIED'");
    // SQLite puts the text of the constraint into the message, so this literal follows the wording
    // in the CREATE TABLE statement.
    EXPECT_EQ(failure("UPDATE local_outbox SET cloud_state='LOST'"), "CHECK constraint failed: cloud_state IN ('PENDING','APPLIED','REJECTED')");

    // APPLYING is not final, so the receipt may still move on to APPLIED. From then on even a
    // change to raw_json alone is refused.
    db_.exec("INSERT INTO local_cloud_receipts VALUES('op-1',202,'APPLYING','{}')");
    db_.exec("UPDATE local_cloud_receipts SET status='APPLIED',http_status=200");
    EXPECT_EQ(failure("UPDATE local_cloud_receipts SET status='REJECTED'"), "Immutable finalized cloud receipt");
    EXPECT_EQ(failure("UPDATE local_cloud_receipts SET raw_json='[]'"), "Immutable finalized cloud receipt");
    // Replacing a final receipt goes through a delete.
    db_.exec("DELETE FROM local_cloud_receipts");

    // Of one work item, the latest content and the state may change, while work_id and
    // identity_json stay as first written.
    db_.exec("INSERT INTO local_required_work VALUES('COMMAND','k-1','w-1','{}','{}','OPEN')");
    db_.exec("UPDATE local_required_work SET raw_latest='{\"a\":1}',state='DONE'");
    EXPECT_EQ(failure("UPDATE local_required_work SET work_id='w-2'"), "Immutable required-work identity");
    EXPECT_EQ(failure("UPDATE local_required_work SET identity_json='[]'"), "Immutable required-work identity");

    // Both statements run in one call. The first supplies the request that the outcome refers to,
    // so the only thing wrong with the second is its state.
    EXPECT_EQ(failure("INSERT INTO local_count_editor_requests VALUES('r','c','IMPORT','{}',NULL);"
                      "INSERT INTO local_count_editor_outcomes(request_id,state) VALUES('r','DONE')"),
              "CHECK constraint failed: state IN ('PREPARED','UNKNOWN','REJECTED','CONFIRMED')");
}

// Columns filled once: NULL to a value and the same value again pass; any
// other change of them or of the protected columns fails.
TEST_F(CurrentSchemaTest, WriteOnceColumnsAcceptOnlyTheirFirstValue) {
    // The columns under test start as NULL here, which is the only value from which they may still
    // be filled.
    db_.exec(R"(
        INSERT INTO local_full_sync_runs VALUES('run-1','{}',0,'REQUEST_PENDING',NULL);
        INSERT INTO local_full_sync_actions VALUES('a-1','run-1',0,'REFRESH','{}',NULL);
        INSERT INTO local_full_sync_attempts VALUES('run-1',0,NULL,NULL,NULL);
        INSERT INTO local_count_editor_requests VALUES('r-1','count-1','IMPORT','{}',NULL);
        INSERT INTO local_source_incorporation_reports VALUES('rep-1','se-1','s-1',0,'{}',NULL);
        INSERT INTO local_source_effect_applications
            VALUES('se-1','{}','h','{}','lot-1','1.000000','0.000000','s-1','2024-01-01T00:00:00Z','0');
        INSERT INTO local_source_applied_reports VALUES('rep-2','se-1','s-1',0,'{}',NULL);
        INSERT INTO local_payment_commands VALUES('ch-1','{}','{}',NULL,NULL);
    )");
    struct Case {
        const char* table;
        const char* column;
        const char* protectedChange;  // an assignment to a column that never changes
        const char* message;
    };
    // nullptr means that no protected assignment is tried for that table. The payment command
    // appears twice because its two answers are filled independently, in either case without
    // disturbing the other.
    const Case cases[] = {
        {"local_full_sync_actions", "raw_response", "kind='CONSUME'", "Immutable Full Sync action"},
        {"local_full_sync_attempts", "pause_json", nullptr, "Immutable Full Sync submission"},
        {"local_full_sync_attempts", "complete_json", nullptr, "Immutable Full Sync submission"},
        {"local_count_editor_requests", "raw_response", "count_id='count-2'", "Immutable Count editor request/result"},
        {"local_source_incorporation_reports", "raw_response", "attempt=1", "Immutable original source report"},
        {"local_source_applied_reports", "raw_response", "session_id='s-2'", "Immutable source APPLIED report"},
        {"local_payment_commands", "ack_json", "raw_command='[]'", "Immutable payment command evidence"},
        {"local_payment_commands", "feed_json", "identity_json='[]'", "Immutable payment command evidence"},
    };
    // The four updates walk through the rule: NULL to first passes, first again passes so that a
    // repeated save does no harm, second fails, and going back to NULL fails as well.
    for (const Case& c : cases) {
        const std::string update = std::string("UPDATE ") + c.table + " SET " + c.column + "=";
        db_.exec(update + "'first'");
        db_.exec(update + "'first'");
        EXPECT_EQ(failure(update + "'second'"), c.message) << c.table << "." << c.column;
        EXPECT_EQ(failure(update + "NULL"), c.message) << c.table << "." << c.column;
        if (c.protectedChange != nullptr) {
            EXPECT_EQ(failure(std::string("UPDATE ") + c.table + " SET " + c.protectedChange), c.message)
                << c.table;
        }
        // The first value must have outlived the refused updates.
        EXPECT_EQ(scalar(std::string("SELECT ") + c.column + " FROM " + c.table), "first") << c.table;
    }
    // The attempt's checkpoint may come and go.
    db_.exec("UPDATE local_full_sync_attempts SET checkpoint_id='cp-1'");
    // Going back to NULL is refused for the columns in the list above, so this column must stay
    // outside the trigger's condition.
    db_.exec("UPDATE local_full_sync_attempts SET checkpoint_id=NULL");
}

// The returns page's rows are what their view makes of the documents after
// every insert, change and removal, whatever the document holds.
TEST_F(CurrentSchemaTest, ListedReturnRowsFollowTheirOrderDocuments) {
    // Reads the stored table or the view through the same columns, so the two results can be
    // compared directly. quote turns NULL into the text NULL; without it a single NULL column
    // would make the whole joined row NULL.
    const auto rows = [this](const char* from) {
        std::vector<std::string> kept;
        auto all = db_.prepare(std::string("SELECT quote(document_rowid)||quote(id)||quote(status)||quote(problem)||"
                                           "quote(approval_actor)||quote(approval_request_id)||quote(approval_kept)||"
                                           "quote(receipt_order)||"
                                           "quote(order_number)||quote(business_date) FROM ") +
                               from + " ORDER BY document_rowid");
        while (all.step()) kept.push_back(all.text(0));
        return kept;
    };
    // The view works its rows out anew from the documents and so serves as the expected value for
    // the stored table. The number is checked as well, because two empty results would also be
    // equal.
    const auto expectInStep = [&](const std::string& step, std::size_t listed) {
        EXPECT_EQ(rows("local_return_orders"), rows("local_return_order_view")) << step;
        EXPECT_EQ(rows("local_return_orders").size(), listed) << step;
    };
    // Two adjacent literals form one JSON text. Its actor a and request r point to a
    // local_requests row that does not exist yet.
    const char* closed = R"({"status":"CLOSED","approval_actor":"a","approval_request_id":"r",)"
                         R"("receipt":{"order":{"order_number":"N-1","business_date":"2025-03-01"}}})";
    auto add = db_.prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)");
    // The set mixes a complete order, an open one, text that is not JSON, an order with gaps, and
    // the complete text again under another kind. The insert must succeed for each, so the upkeep
    // of the list may not fail on unreadable text.
    for (const auto& [kind, id, document] : {std::tuple{"MAIN_LOCAL_ORDER", "closed", closed},
                                             {"MAIN_LOCAL_ORDER", "open", R"({"status":"OPEN"})"},
                                             {"MAIN_LOCAL_ORDER", "broken", "not json"},
                                             {"MAIN_LOCAL_ORDER", "numbered", R"({"status":"RETURNED_FULLY","receipt":{"order":{"order_number":7}}})"},
                                             {"POS_ORDER", "echo", closed}}) {
        add.bindText(1, kind).bindText(2, id).bindText(3, document).run();
        // A statement that has run must be reset before it can take new values for the next
        // document.
        add.reset();
    }
    expectInStep("added", 3);
    // No request by actor a with id r is stored yet, so the approval the document names can't be
    // confirmed.
    EXPECT_EQ(scalar("SELECT approval_kept FROM local_return_orders WHERE id='closed'"), "0");
    // Only local_requests changes here and no document is touched, yet the listed row must turn
    // from 0 to 1. The list therefore has to be kept in step from the requests side too.
    db_.exec("INSERT INTO local_requests(actor_key,request_id,intent_hash,result_json,operation_id) "
             "VALUES('a','r','hash','{}','op-1')");
    expectInStep("its approval kept", 3);
    EXPECT_EQ(scalar("SELECT approval_kept FROM local_return_orders WHERE id='closed'"), "1");
    // The parts are joined without separators: N-1, then 2025-03-01, then 1 because problem is
    // NULL.
    EXPECT_EQ(scalar("SELECT order_number||business_date||(problem IS NULL) FROM local_return_orders WHERE id='closed'"),
              "N-12025-03-011");
    // This order has no approval_actor, and its order_number is a number instead of text. The row
    // is listed all the same, with the missing member named as the problem.
    EXPECT_EQ(scalar("SELECT problem FROM local_return_orders WHERE id='numbered'"), "approval_actor");

    db_.exec(R"(UPDATE local_documents SET raw_json='{"status":"RETURNED_PARTIALLY","receipt":{}}' WHERE id='open')");
    db_.exec(R"(UPDATE local_documents SET raw_json='{"status":"APPROVED"}' WHERE id='broken')");
    // The three are now closed, open and numbered, as the next steps bear out: taking closed away
    // leaves two, and deleting the other two leaves none. The order changed to APPROVED is thus
    // not listed.
    expectInStep("changed", 3);
    // The content stays the same and only the kind changes, so the row has to leave the list
    // because of what the document no longer is.
    db_.exec("UPDATE local_documents SET kind='POS_ORDER' WHERE id='closed' AND kind='MAIN_LOCAL_ORDER'");
    expectInStep("moved away", 2);
    db_.exec("DELETE FROM local_documents WHERE id IN ('open','numbered')");
    // Documents remain in the table, among them broken and echo, but none of them belongs in the
    // list.
    expectInStep("removed", 0);
}

}  // namespace
}  // namespace tovera
