/*
 * Exercises the sale catalogue that a snapshot puts together from an installed checkpoint, the
 * pending receipts and the local documents. Each test writes to the store in a job of its own and
 * then reads through a snapshot taken in another, or in the same job where a job must see its own
 * writes. The first tests settle which layer wins and in what order records come. The later ones
 * repeat reads around commits, rollbacks and partial writes, because decoded rows and receipts are
 * kept between snapshots and must never be served stale.
 */
#include "main_runtime/sales/local_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "main_runtime/data/main_display.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/pending_receipt.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// Two hours east of UTC, whatever the computer says.
class PlusTwoZone final : public LocalZone {
public:
    // The wall clock's count is read as if it were UTC and two hours are taken off, so
    // 2024-01-01T02:00:00 becomes 2024-01-01T00:00:00Z. The customer change cases count on exactly
    // this offset.
    UtcDateTime toUtc(LocalDateTime wallClock) const override {
        return UtcDateTime(wallClock.time_since_epoch()) - std::chrono::hours(2);
    }
};

class LocalSaleCatalogueTest : public SeededMainTest {
protected:
    // What `read` answers of the snapshot, inside the job the snapshot is valid in.
    template <typename Read>
    auto fromSnapshot(Read read) {
        // The result leaves the job, while the snapshot is valid only inside it. A reader passed
        // in here must therefore return values that stand on their own, not references into the
        // snapshot.
        return runTask(storage_->read([this, read](StorageTransaction& transaction) {
            return read(catalogue().snapshotInTransaction(transaction));
        }));
    }
    std::vector<Json> records(const std::string& kind) {
        return fromSnapshot([kind](const SaleCatalogueSnapshot& snapshot) { return snapshot.records(kind); });
    }
    // Every call builds a new catalogue object over the same storage. What is kept between reads
    // must therefore outlive the catalogue that first decoded it, which the tests of kept rows
    // rely on.
    LocalSaleCatalogue catalogue() { return LocalSaleCatalogue(*storage_, zone_); }

    // A receipt row of a command at `sequence`.
    void recordReceipt(const std::string& kind, const Json& row, int sequence) {
        // The arguments are captured by value for the job. The operation id is derived from the
        // sequence, so receipts at different sequences belong to different operations.
        inJob([=](StorageTransaction& transaction) {
            putPendingReceipt(transaction.connection(), kind, row, countedId(7, sequence), sequence);
        });
    }

    // A null phone is turned into the text "null", so that a table of cases can expect either
    // outcome as a plain string. It reads the first customer, the one the seed installs.
    std::string customerPhone() {
        const Json customer = records("pos.customers").front();
        return customer.at("phone_normalized").is_null() ? "null" : customer.at("phone_normalized").get<std::string>();
    }

    PlusTwoZone zone_;
};

TEST_F(LocalSaleCatalogueTest, TheSeededCheckpointSellsItsLines) {
    install();
    fromSnapshot([](const SaleCatalogueSnapshot& snap) {
        EXPECT_EQ(snap.checkpointId(), sample::kCheckpoint);
        EXPECT_EQ(snap.records("inventory.inventory_lots").size(), 3u);
        // A line is asked for by stock and packaging unit together. The strip's factor comes back
        // with six decimals, 10.000000.
        const SaleCatalogueLine line = snap.line(kCentralStock, kStrip);
        EXPECT_EQ(line.conversionFactor().toWire(), "10.000000");
        // No loyalty snapshot is stored here, and without one the switch reads as off. The test
        // that lays one over expects the opposite.
        EXPECT_FALSE(snap.medicinesAllowed());
        return 0;
    });
}

TEST_F(LocalSaleCatalogueTest, RefusesAMissingOrForeignCheckpoint) {
    try {
        // Nothing has been installed yet: the fixture leaves the checkpoint out until a test calls
        // install().
        fromSnapshot([](const SaleCatalogueSnapshot& snap) { return snap.checkpointId(); });
        FAIL() << "read without checkpoint";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), "Installed catalogue checkpoint required");
    }
    inJob([](StorageTransaction& transaction) {
        // The stage row, the installation row and the metadata's checkpoint id are all written by
        // hand. With all three in place the read gets past the refusal of a missing checkpoint and
        // reaches the check of whose checkpoint it is.
        Json manifest = sealedManifest(MainStoreScope(sample::kPharmacyId, sample::kBranch, sample::kTerminalId),
                                       sample::kCheckpoint, sample::kRun, sample::kSession, 0, "0");
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
            .bindText(1, sample::kCheckpoint)
            .bindText(2, WireJson::javascript(manifest))
            .run();
        db.prepare("INSERT INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,'x')")
            .bindText(1, sample::kCheckpoint)
            .run();
        db.prepare("UPDATE main_metadata SET checkpoint_id=? WHERE id=1").bindText(1, sample::kCheckpoint).run();
    });
    try {
        fromSnapshot([](const SaleCatalogueSnapshot& snap) { return snap.checkpointId(); });
        FAIL() << "foreign checkpoint read";
    } catch (const FormatException& error) {
        // A missing checkpoint is refused as a state of the store, a foreign one as bad data, so
        // the two raise different exception types.
        EXPECT_EQ(error.message(), "Foreign catalogue checkpoint");
    }
}

TEST_F(LocalSaleCatalogueTest, PendingReceiptsReplaceTheirRecordOnlyPastTheIncorporatedSequence) {
    // Receipts count only when their sequence is greater than this one. Of the three recorded
    // below, sequence 1 is passed over, while 2 and 3 are laid over the installed rows.
    seed.incorporatedThrough("1");
    install();
    Json incorporated = SaleCatalogueRecords::centralBatch(kCentralBatch);
    incorporated["official_printed_price"] = "70.0000";
    recordReceipt("catalog.manufacturing_batches", incorporated, 1);
    // This lot carries the id of an installed one, so it takes that lot's place and the number of
    // lots stays at three.
    Json lot = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-01-31", "5.000000");
    recordReceipt("inventory.inventory_lots", lot, 2);
    const Json newKind{{"id", countedId(5, 1)}, {"name", "Supplier"}};
    recordReceipt("inventory.receipt_sources", newKind, 3);

    // The receipt at sequence 1 said 70.0000. It is already incorporated, so the installed price
    // of 55.0000 stands.
    EXPECT_EQ(records("catalog.manufacturing_batches").front().at("official_printed_price"), "55.0000");
    const auto lots = records("inventory.inventory_lots");
    ASSERT_EQ(lots.size(), 3u);
    // The replacing record does not take the old position: the installed lot drops out and the
    // receipt's lot goes to the end.
    EXPECT_EQ(lots.back(), lot);
    // Found by its stock as well, once, after the installed lots.
    const auto byStock = fromSnapshot([](const SaleCatalogueSnapshot& snap) {
        return snap.recordsByMember("inventory.inventory_lots", RowMember::stockId, {kCentralStock});
    });
    EXPECT_EQ(byStock, lots);
    // No installed row has this kind, so the receipt alone makes up the list.
    EXPECT_EQ(records("inventory.receipt_sources"), std::vector<Json>{newKind});
}

TEST_F(LocalSaleCatalogueTest, LocalDocumentsAddOnlyRecordsOfNewIds) {
    install();
    putDocument("TRANSFER_BATCH", "t1", SaleCatalogueRecords::centralBatch(upperAscii(kCentralBatch)));
    // This id is already installed, so the document adds nothing, and the customer count below
    // rises by two and not by three.
    putDocument("MAIN_TERMINAL_CUSTOMER", "c1", {{"id", kCustomer}, {"status", "ACTIVE"}});
    putDocument("MAIN_CALL_CENTER_CUSTOMER", "c2", {{"id", countedId(6, 2)}, {"status", "ACTIVE"}});
    putDocument("MAIN_TERMINAL_SUPPLIER", "s1", {{"id", countedId(5, 2)}, {"name", "Own supplier"}});
    // The walk-in customer is not a document of its own. It sits inside the branch display and is
    // still expected among the customers.
    putDocument("MAIN_BRANCH_DISPLAY", sample::kBranchId, {{"walk_in_customer", {{"id", countedId(6, 3)}}}});

    // Identifiers compare as exact texts: another letter case is another batch.
    EXPECT_EQ(records("catalog.manufacturing_batches").size(), 3u);
    const auto customers = records("pos.customers");
    ASSERT_EQ(customers.size(), 3u);
    // The installed customer stays first. The call center's customer and then the walk-in customer
    // follow it.
    EXPECT_EQ(customers[1].at("id"), countedId(6, 2));
    EXPECT_EQ(customers[2].at("id"), countedId(6, 3));
    EXPECT_EQ(records("inventory.suppliers").size(), 1u);
}

TEST_F(LocalSaleCatalogueTest, CustomerChangesApplyOnlyWhenLater) {
    install();
    struct Case {
        const char* name;
        Json updatedAt;
        std::string phone;
    };
    // The customer was updated at 2024-01-01T00:00:00Z; offset-less times are two hours east.
    const std::vector<Case> cases = {
        {"same instant", "2024-01-01T00:00:00Z", "null"},
        {"a microsecond later", "2024-01-01T00:00:00.000001Z", "0100"},
        {"local time at the same instant", "2024-01-01T02:00:00", "null"},
        {"local time a second later", "2024-01-01T02:00:01", "0100"},
        {"unreadable", "yesterday", "null"},
        {"missing", nullptr, "null"},
    };
    // Each round writes the document under the same id, so a case replaces the one before it.
    // Expecting "null" again after a round that gave "0100" also shows that a change is laid over
    // at reading and does not alter the installed customer.
    for (const Case& c : cases) {
        // The customer is named in upper case here, and the change must still find it, unlike
        // added records, whose ids compare as exact texts.
        Json change{{"id", upperAscii(kCustomer)}, {"phone_normalized", "0100"}};
        // The missing case leaves the member out altogether instead of writing a null.
        if (!c.updatedAt.is_null()) change["updated_at"] = c.updatedAt;
        putDocument("MAIN_CUSTOMER_CHANGE", "change", change);
        // Only a strictly later time applies. The local time 02:00:00 is 00:00:00Z, the customer's
        // own instant, and changes nothing, while 02:00:01 is one second later and does. A time
        // that cannot be read counts as not later and does not fail the read.
        EXPECT_EQ(customerPhone(), c.phone) << c.name;
    }
    // Only the two fields change; the record keeps its key order.
    putDocument("MAIN_CUSTOMER_CHANGE", "change",
                {{"id", kCustomer}, {"phone_normalized", "0100"}, {"updated_at", "2024-01-01T02:00:01"}});
    const Json applied = records("pos.customers").front();
    // Both sides are compared as written text, so the order of the keys counts. The new updated_at
    // is kept as the change wrote it, without an offset, although it was converted to UTC for the
    // comparison.
    EXPECT_EQ(WireJson::javascript(applied),
              WireJson::javascript(Json{{"id", kCustomer}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"},
                                        {"updated_at", "2024-01-01T02:00:01"}, {"phone_normalized", "0100"}}));
}

TEST_F(LocalSaleCatalogueTest, LotChangesAndTheMedicinesSwitchAreLaidOver) {
    install();
    // The seeded price of this stock gives way to the 60.0000 of the change. The discount below
    // names the same stock, so both overlays meet on one record.
    putDocument("LOT_PRICE_CHANGE", "p1",
                {{"id", "p1"}, {"branch_batch_stock_id", kCentralStock}, {"old_price", "50.0000"},
                 {"new_price", "60.0000"}, {"row_version", "5"}, {"applied_at", "2025-03-02T00:00:00Z"},
                 {"changed_at", "2025-03-02T00:00:00Z"}});
    putDocument("LOT_DISCOUNT_CHANGE", "d1", {{"branch_batch_stock_id", kCentralStock}, {"percent", "10"}, {"version", "1"}});
    putDocument("MAIN_LOYALTY_SNAPSHOT", sample::kBranchId,
                {{"type", "LOYALTY_SNAPSHOT"},
                 {"schema_version", "1"},
                 {"fingerprint", std::string(64, 'a')},
                 {"as_of", "2025-03-01T00:00:00Z"},
                 {"settings",
                  {{"enabled", true}, {"medicines_allowed", true}, {"earn_amount", "1.0000"}, {"point_value", "1.0000"},
                   {"min_points", "1"}, {"expiry_months", 1}}},
                 {"payment_method", nullptr},
                 {"customers", Json::array()}});

    fromSnapshot([](const SaleCatalogueSnapshot& snap) {
        EXPECT_EQ(snap.line(kCentralStock, kBox).boxSellingPrice()->toWire(), "60.0000");
        // The price must reach the typed line and the raw stock record alike, since readers use
        // either one.
        EXPECT_EQ(snap.records("inventory.branch_batch_stocks").front().at("box_selling_price"), "60.0000");
        // The discount stays the text the document held and is not turned into a money or number
        // value.
        EXPECT_EQ(snap.lotDiscount(kCentralStock), std::optional<std::string>("10"));
        EXPECT_TRUE(snap.medicinesAllowed());
        return 0;
    });
}

TEST_F(LocalSaleCatalogueTest, ReadsTheCheckpointGenerationInForceAtEachRead) {
    install();
    EXPECT_EQ(fromSnapshot([](const SaleCatalogueSnapshot& snap) { return snap.customer(kCustomer).at("status"); }),
              "ACTIVE");
    // A checkpoint generation written again under the same id is what the next read finds.
    seed.change([](SaleCatalogueRecords& r) { r.record("pos.customers", kCustomer)["status"] = "INACTIVE"; });
    // Everything the first installation left is cleared and the changed seed is installed within
    // one job. The new generation has the same checkpoint id, so that id alone cannot tell a
    // reader that the rows have changed.
    inJob([this](StorageTransaction& transaction) {
        transaction.connection().exec(
            "UPDATE main_metadata SET checkpoint_id=NULL; DELETE FROM local_replica_rows; "
            "DELETE FROM local_checkpoint_installations; DELETE FROM local_checkpoint_stage");
        seed.installInto(transaction);
    });
    // The refusal is the proof that the new rows were read: customer() throws for an inactive
    // customer, while a stale read would return the active one without complaint.
    EXPECT_THROW(fromSnapshot([](const SaleCatalogueSnapshot& snap) { return snap.customer(kCustomer); }), StateError);
}

// The decoded installed rows are kept across reads, so every way they can
// move must reach the next read: a commit, the job's own write, a rollback.
TEST_F(LocalSaleCatalogueTest, KeptDecodedRowsFollowEveryWriteOfTheInstalledRows) {
    install();
    const auto decodedLots = [this] {
        return fromSnapshot([](const SaleCatalogueSnapshot& snap) { return snap.decodedRecords("inventory.inventory_lots"); });
    };
    // Puts a "mark" member into the JSON of every installed lot, so that a later read shows which
    // write it has seen. Running it in a job that fails must leave no trace of its mark.
    const auto markLots = [](StorageTransaction& transaction, const std::string& mark) {
        transaction.connection()
            // Installed rows are never updated in place: written again, as a reinstall does.
            .prepare("INSERT OR REPLACE INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                     "SELECT checkpoint_id,kind,record_key,json_set(raw_json,'$.mark',?) FROM local_replica_rows "
                     "WHERE kind='inventory.inventory_lots'")
            .bindText(1, mark)
            .run();
    };
    // Rows never marked give "none". The first lot speaks for all of them, because one statement
    // marks them together.
    const auto markOf = [](const std::vector<Json>& lots) { return lots.front().value("mark", std::string("none")); };

    // This result is used again at the end of the test, after the rows have been rewritten, so it
    // must go on holding the lots it was read with.
    const auto first = decodedLots();
    EXPECT_EQ(first, decodedLots()) << "read again while unchanged";
    EXPECT_EQ(markOf(*first), "none");

    inJob([&](StorageTransaction& transaction) { markLots(transaction, "committed"); });
    EXPECT_EQ(markOf(*decodedLots()), "committed");

    // The exception thrown at the end rolls the job back. Before that, the job reads its own
    // uncommitted mark, which gives the catalogue the chance to keep rows that will never be
    // committed.
    EXPECT_THROW(inJob([&](StorageTransaction& transaction) {
                     markLots(transaction, "rolled back");
                     EXPECT_EQ(markOf(catalogue().snapshotInTransaction(transaction).records("inventory.inventory_lots")),
                               "rolled back")
                         << "the job's own write";
                     throw StateError("roll back");
                 }),
                 StateError);
    const auto after = decodedLots();
    // The mark of the last commit must be back. Answering "rolled back" here would mean that rows
    // decoded inside the failed job had been kept.
    EXPECT_EQ(markOf(*after), "committed");
    EXPECT_EQ(after->size(), first->size());
}

// The decoded pending receipts are kept from one snapshot to the next, so a
// receipt the Main's sequence has passed, a new receipt and a rolled back one
// must each reach the next snapshot's lookups.
TEST_F(LocalSaleCatalogueTest, KeptPendingReceiptsFollowEveryChangeOfTheirRows) {
    install();
    const std::string lotsKind = "inventory.inventory_lots";
    // Works on a snapshot it is given, so the same question can be asked through a read of its own
    // and inside a job that is still writing. The ids keep the order in which the lots were found.
    const auto lotIdsIn = [lotsKind](const SaleCatalogueSnapshot& snap) {
        std::vector<std::string> ids;
        for (const Json& lot : snap.recordsByMember(lotsKind, RowMember::stockId, {kCentralStock})) {
            ids.push_back(lot.at("id").get<std::string>());
        }
        return ids;
    };
    const auto lotIds = [this, &lotIdsIn] { return fromSnapshot(lotIdsIn); };
    const std::vector<std::string> installed = lotIds();
    // Builds the expected answer: the installed lots first, then the receipts' lots in the order
    // of their sequences.
    const auto with = [&installed](std::vector<std::string> laidOver) {
        std::vector<std::string> all = installed;
        all.insert(all.end(), laidOver.begin(), laidOver.end());
        return all;
    };
    const auto receiveLot = [](SqliteConnection& db, const std::string& id, int sequence) {
        putPendingReceipt(db, "inventory.inventory_lots",
                          SeededMainDatabase::lot(id, kCentralStock, "2027-01-31", "5.000000"), countedId(7, sequence),
                          sequence);
    };
    const std::string first = countedId(9, 20);
    const std::string second = countedId(9, 21);
    inJob([&](StorageTransaction& transaction) {
        receiveLot(transaction.connection(), first, 1);
        receiveLot(transaction.connection(), second, 2);
    });
    EXPECT_EQ(lotIds(), with({first, second}));
    EXPECT_EQ(lotIds(), with({first, second})) << "asked again unchanged";

    // Only the metadata moves here, the receipt rows stay where they are. The first lot, at
    // sequence 1, is no longer past the incorporated sequence and drops out. The installed rows do
    // not have it either, so its id disappears from the answer.
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec("UPDATE main_metadata SET incorporated_sequence='1' WHERE id=1");
    });
    EXPECT_EQ(lotIds(), with({second})) << "the first incorporated";
    const std::string third = countedId(9, 22);
    // Sequence 3 arrives after receipts have already been kept, so it must join the second lot
    // without a reinstall.
    inJob([&](StorageTransaction& transaction) { receiveLot(transaction.connection(), third, 3); });
    EXPECT_EQ(lotIds(), with({second, third}));

    const std::string rolledBack = countedId(9, 23);
    EXPECT_THROW(inJob([&](StorageTransaction& transaction) {
                     receiveLot(transaction.connection(), rolledBack, 4);
                     EXPECT_EQ(lotIdsIn(catalogue().snapshotInTransaction(transaction)),
                               with({second, third, rolledBack}))
                         << "the job's own write";
                     throw StateError("roll back");
                 }),
                 StateError);
    // The fourth lot was seen inside the failed job and must be gone after the rollback, with the
    // two committed ones untouched.
    EXPECT_EQ(lotIds(), with({second, third}));
}

// A receipt's transaction records its rows and only then its outbox entry
// (another writer may go the other way round): the pending receipts kept
// between snapshots follow each write on its own.
TEST_F(LocalSaleCatalogueTest, KeptPendingReceiptsFollowTheRowsAndTheOutboxEntryApart) {
    install();
    struct Case {
        const char* what;
        bool outboxFirst;
    };
    // Counts up across both cases, which share one store. Each case gets its own operation and its
    // own lot id, 31 and then 32, so what the first case leaves behind cannot answer for the
    // second.
    int sequence = 0;
    for (const Case& c : {Case{"rows first", false}, Case{"outbox entry first", true}}) {
        ++sequence;
        const std::string operation = countedId(7, sequence);
        const Json lot = SeededMainDatabase::lot(countedId(9, 30 + sequence), kCentralStock, "2027-01-31", "5.000000");
        inJob([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // Takes a new snapshot on every call within the same transaction, so it is asked once
            // between the two writes and once after them.
            const auto laidOverLots = [&] {
                return catalogue().snapshotInTransaction(transaction).recordsById("inventory.inventory_lots",
                                                                                 {lot.at("id").get<std::string>()});
            };
            // Both writers are held as std::function because the conditional below needs one
            // common type, and two capturing lambdas have none.
            const std::function<void()> writeRow = [&] {
                putReceiptRow(db, "inventory.inventory_lots", lot, operation);
            };
            const std::function<void()> writeOutboxEntry = [&] { putReceiptOutboxEntry(db, operation, sequence); };
            (c.outboxFirst ? writeOutboxEntry : writeRow)();
            // Half a receipt must not show, whichever half came first. This read also lets the
            // catalogue keep a state without the lot, which the second write then has to overturn.
            EXPECT_TRUE(laidOverLots().empty()) << c.what;
            (c.outboxFirst ? writeRow : writeOutboxEntry)();
            EXPECT_EQ(laidOverLots(), std::vector<Json>{lot}) << c.what;
        });
    }
}

// Snapshots after the first share the pending receipts' records, and a kind a
// local document or a price change adds to takes its own copy: every view of
// them reads as the first snapshot's, built afresh.
TEST_F(LocalSaleCatalogueTest, KeptPendingReceiptsGiveEveryViewAFreshReadGives) {
    install();
    const std::string lots = "inventory.inventory_lots";
    const std::string stocks = "inventory.branch_batch_stocks";
    const std::string batches = "catalog.manufacturing_batches";
    const std::string newStock = countedId(0xa, 7);
    const std::string newBatch = countedId(0xe, 7);
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        putPendingReceipt(db, batches, SaleCatalogueRecords::centralBatch(newBatch), countedId(7, 1), 1);
        putPendingReceipt(db, stocks, SaleCatalogueRecords::stock(newStock, newBatch, "40.0000"), countedId(7, 2), 2);
        // Sequences 3 to 6 give lots 43 to 46. The odd ones go to the installed central stock and
        // the even ones to the stock that itself exists only through a receipt.
        for (int n = 3; n <= 6; ++n) {
            const std::string& stock = n % 2 == 0 ? newStock : kCentralStock;
            putPendingReceipt(db, lots, SeededMainDatabase::lot(countedId(9, 40 + n), stock, "2027-01-31", "5.000000"),
                              countedId(7, n), n);
        }
    });
    // The three kinds are treated differently on purpose: batches gain a document, stocks gain a
    // price change, and lots come from installed rows and receipts alone.
    putDocument("TRANSFER_BATCH", "t1", SaleCatalogueRecords::centralBatch(countedId(0xe, 8)));
    // The changed stock comes from the receipt at sequence 2, so this overlay lies on top of
    // another one, taking 40.0000 to 45.0000.
    putDocument("LOT_PRICE_CHANGE", "p1",
                {{"id", "p1"}, {"branch_batch_stock_id", newStock}, {"old_price", "40.0000"},
                 {"new_price", "45.0000"}, {"row_version", "5"}, {"applied_at", "2025-03-02T00:00:00Z"},
                 {"changed_at", "2025-03-02T00:00:00Z"}});
    // Flattens everything a snapshot can be asked into one list of texts: whole kinds, laid over
    // records, a lookup by two stocks and a lookup by an upper-case id. Comparing two such lists
    // compares content, key order and record order together.
    const auto view = [&](const SaleCatalogueSnapshot& snap) {
        std::vector<std::string> texts;
        for (const std::string& kind : {lots, stocks, batches}) {
            for (const Json& record : snap.records(kind)) texts.push_back(WireJson::javascript(record));
            const std::vector<std::string>& laidOver = snap.laidOverRecords(kind);
            texts.insert(texts.end(), laidOver.begin(), laidOver.end());
        }
        for (const Json& lot : snap.recordsByMember(lots, RowMember::stockId, {newStock, kCentralStock})) {
            texts.push_back(WireJson::javascript(lot));
        }
        for (const Json& lot : snap.recordsById(lots, {upperAscii(countedId(9, 45))})) {
            texts.push_back(WireJson::javascript(lot));
        }
        return texts;
    };
    const std::vector<std::string> fresh = fromSnapshot(view);
    EXPECT_EQ(fromSnapshot(view), fresh) << "the second snapshot";
    EXPECT_EQ(fromSnapshot(view), fresh) << "the third snapshot";
    // The cases see the receipts, the document and the price change.
    const auto count = [&fresh](const std::string& part) {
        return std::count_if(fresh.begin(), fresh.end(),
                             [&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    EXPECT_GT(count(countedId(9, 46)), 0);
    EXPECT_GT(count(countedId(0xe, 8)), 0);
    EXPECT_GT(count("45.0000"), 0);
}

TEST_F(LocalSaleCatalogueTest, AMainDisplayThatIsNotAnObjectReadsAsNone) {
    // The text '[1]' is valid JSON but an array. It is inserted with plain SQL, and the reader
    // must answer with no display instead of failing.
    inJob([](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO local_documents(kind,id,raw_json) VALUES('MAIN_BRANCH_DISPLAY',?,'[1]')")
            .bindText(1, sample::kBranchId)
            .run();
    });
    EXPECT_EQ(runTask(readMainDisplay(*storage_)), std::nullopt);
}

}  // namespace
}  // namespace tovera::test
