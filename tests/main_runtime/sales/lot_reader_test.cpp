/*
 * Seeds a database with one stock of three lots and checks what the lot readers make of it: which
 * lots a stock offers, in what order, and with which figures, expiry and sellable flag. A lot's
 * figures come from layers: the installed row, a newer projected document over it, and the local
 * effects whose sequence the checkpoint has not yet incorporated. The tests write those layers
 * through jobs, read them back through a storage read, and compare decimal quantities as their
 * six-place wire text. Settings on the seed are made before install(), which puts the seeded rows
 * in place; extra rows, documents and effects follow it. Later tests cover reads by expiry window
 * and by lot id, where the order of the rows matters as much as their content.
 */
#include "main_runtime/sales/lot_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "main_runtime/sales/bucket_overlay.h"
#include "main_runtime/sales/counter_stock.h"
#include "main_runtime/sales/sale_lot_rows.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

using Buckets = std::pair<std::string, std::string>;

class SaleLotsTest : public SeededMainTest {
protected:
    // The counter's lots of the central stock, counted, and what reading the own stock's lots fails with.
    std::pair<std::size_t, std::string> centralLotsAndOwnFailure() {
        // Both stocks are read through one CounterStock in one transaction, the own stock first.
        // The central count is therefore taken after a possible failure, which shows that the
        // failure leaves the other stock readable.
        return runTask(storage_->read([this](StorageTransaction& transaction) {
            MainSaleLots saleLots(*storage_);
            CounterStock stock(transaction, saleLots, "2025-03-01");
            std::string failure = "loaded";
            try {
                stock.lots(kOwnStock);
            } catch (const std::exception& error) {
                // The text differs with what went wrong, so callers only compare it with "loaded",
                // which stays when nothing was thrown.
                failure = error.what();
            }
            return std::pair(stock.lots(kCentralStock).size(), failure);
        }));
    }

    // Builds a new reader on each call, so a test can write between two loads and compare the
    // results.
    std::vector<FefoLot> load(const std::string& stockId = kCentralStock) {
        MainSaleLots lots(*storage_);
        return runTask(lots.load(stockId));
    }

    // Turns a refusal into its message, and a load that succeeds into "loaded". Only ToveraFailure
    // is caught: an exception of another type escapes and fails the test instead of passing for a
    // refusal.
    std::string failureOf(const std::string& stockId = kCentralStock) {
        try {
            load(stockId);
            return "loaded";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // A bucket effect of the lot at `sequence`, with its outbox row.
    void addBucketEffect(const std::string& lotId, int sequence, const std::string& hold, const std::string& quarantine,
                         const std::string& delta = "0.000000") {
        // The sequence also numbers the operation and effect ids, so each call within a test takes
        // a sequence of its own. The physical delta goes to local_effects and the hold and
        // quarantine deltas to local_bucket_effects, joined by the effect id. With the default
        // delta of zero an effect moves the buckets and leaves the physical quantity as it was.
        inJob([=](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            const std::string operation = countedId(7, sequence);
            const std::string effect = countedId(8, sequence);
            db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,'{}')")
                .bindText(1, operation)
                .bindText(2, std::to_string(sequence))
                .run();
            db.prepare("INSERT INTO local_effects(effect_id,lot_id,delta,local_sequence,operation_id) VALUES(?,?,?,?,?)")
                .bindText(1, effect)
                .bindText(2, lotId)
                .bindText(3, delta)
                .bindText(4, std::to_string(sequence))
                .bindText(5, operation)
                .run();
            db.prepare("INSERT INTO local_bucket_effects(effect_id,hold_delta,quarantine_delta) VALUES(?,?,?)")
                .bindText(1, effect)
                .bindText(2, hold)
                .bindText(3, quarantine)
                .run();
        });
    }

    // Gives the hold and quarantine texts, in that order. Without `through` every pending effect
    // counts; with it, only those up to and including that sequence.
    Buckets bucketsThrough(const Json& base, const Json& projected,
                                                       std::optional<int> through) {
        return runTask(storage_->read([=](StorageTransaction& transaction) {
            std::optional<ProtocolInt64> sequence;
            if (through) sequence = ProtocolInt64::fromValue(*through);
            const auto [hold, quarantine] = MainBucketOverlay::buckets(transaction, base, projected, sequence);
            return std::pair(hold.toWire(), quarantine.toWire());
        }));
    }

    // Returns a copy, so a caller may pass the temporary result of load() and keep the lot. An
    // absent id throws, which ends the test with that id as the message.
    static FefoLot lotOf(const std::vector<FefoLot>& lots, const std::string& id) {
        const auto lot = std::find_if(lots.begin(), lots.end(), [&](const FefoLot& l) { return l.lotId() == id; });
        if (lot == lots.end()) throw std::out_of_range(id);
        return *lot;
    }
};

TEST_F(SaleLotsTest, SeededLotsAllocateFirstExpiryFirstOut) {
    install();
    const std::vector<FefoLot> lots = load();
    ASSERT_EQ(lots.size(), 3u);
    const FefoLot& late = lotOf(lots, kLateLot);
    EXPECT_EQ(late.physical().toWire(), "40.000000");
    EXPECT_EQ(late.expiry(), std::optional<std::string>("2026-09-30"));
    EXPECT_TRUE(late.sellable());

    // The earliest expiry is used up before the next lot is touched: 35 takes all 20 of the early
    // lot, then 15 of the middle one. The late lot gets no portion at all, not a portion of zero.
    const std::vector<FefoPortion> portions = Fefo::allocate(lots, "2025-03-01", "35.000000", kCentralStock);
    ASSERT_EQ(portions.size(), 2u);
    EXPECT_EQ(portions[0].lot.lotId(), kEarlyLot);
    EXPECT_EQ(portions[0].baseUnitQuantity.toWire(), "20.000000");
    EXPECT_EQ(portions[1].lot.lotId(), kMiddleLot);
    EXPECT_EQ(portions[1].baseUnitQuantity.toWire(), "15.000000");
    EXPECT_TRUE(load(kOwnStock).empty());
}

// A recall stops selling when it is ACTIVE and names either this pharmacy or none. A null
// pharmacy_id stands for all pharmacies, while a recall of another pharmacy or a closed one leaves
// the lots sellable.
TEST_F(SaleLotsTest, ActiveRecallsOfThisPharmacyStopSelling) {
    struct Case {
        const char* name;
        Json pharmacy;
        const char* status;
        bool sellable;
    };
    const std::vector<Case> cases = {
        {"this pharmacy", sample::kPharmacyId, "ACTIVE", false},
        {"every pharmacy", nullptr, "ACTIVE", false},
        {"another pharmacy", sample::kOther, "ACTIVE", true},
        {"closed", sample::kPharmacyId, "CLOSED", true},
    };
    install();
    for (const Case& c : cases) {
        inJob([&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // Removes the recall of the case before, so that each case sees its own recall alone
            // and the record key 'r' is free again.
            db.exec("DELETE FROM local_replica_rows WHERE kind='inventory.batch_recalls'");
            // The recall names the manufacturing batch, not a lot, so one recall row decides for
            // all the lots of the central stock.
            const Json recall{{"id", countedId(2, 1)}, {"manufacturing_batch_id", kCentralBatch}, {"status", c.status},
                              {"pharmacy_id", c.pharmacy}};
            db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                       "VALUES(?,'inventory.batch_recalls','r',?)")
                .bindText(1, sample::kCheckpoint)
                .bindText(2, WireJson::javascript(recall))
                .run();
        });
        for (const FefoLot& lot : load()) EXPECT_EQ(lot.sellable(), c.sellable) << c.name;
    }
}

// Covers the three outcomes of a projected document: with the row's own version it is ignored,
// with a higher version its members win, and with a different stock the load is refused.
TEST_F(SaleLotsTest, ANewerProjectionOverridesTheRow) {
    install();
    Json projection = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-12-31", "20.000000");
    projection["on_hold_projection"] = "2.000000";
    putDocument("INVENTORY_LOT", kEarlyLot, projection);
    // The document already carries another expiry and a hold, yet the installed row's date is
    // read, because an equal row_version does not count as newer.
    EXPECT_EQ(lotOf(load(), kEarlyLot).expiry(), std::optional<std::string>("2026-03-31"));  // same version

    projection["row_version"] = "2";
    putDocument("INVENTORY_LOT", kEarlyLot, projection);
    const std::vector<FefoLot> lots = load();
    const FefoLot& projected = lotOf(lots, kEarlyLot);
    EXPECT_EQ(projected.expiry(), std::optional<std::string>("2026-12-31"));
    EXPECT_EQ(projected.onHold().toWire(), "2.000000");

    // A projection may change a lot's figures but not move it to another stock. Loading the
    // central stock fails as a whole here; the lot is not silently dropped from it.
    projection["branch_batch_stock_id"] = kOwnStock;
    putDocument("INVENTORY_LOT", kEarlyLot, projection);
    EXPECT_EQ(failureOf(), "Projected lot ancestry differs");
}

// The projected buckets are used only while no effect is pending. Once one is, the buckets are
// counted again from the base row, so the projected hold of 9 no longer plays a part.
TEST_F(SaleLotsTest, PendingBucketEffectsCountFromTheBaseRow) {
    seed.incorporatedThrough("1");
    install();
    const Json base = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-03-31", "20.000000");
    Json projected = base;
    projected["on_hold_projection"] = "9.000000";
    EXPECT_EQ(bucketsThrough(base, projected, std::nullopt), Buckets("9.000000", "0.000000"));

    addBucketEffect(kEarlyLot, 1, "7.000000", "7.000000");  // incorporated already
    addBucketEffect(kEarlyLot, 2, "3.000000", "1.500000");
    addBucketEffect(kEarlyLot, 3, "-1.000000", "0.000000");
    // From a base of zero, effects 2 and 3 give a hold of 3 - 1 = 2 and a quarantine of 1.5 + 0 =
    // 1.5. Effect 1 is within the incorporated sequence, so the base row stands for it already;
    // counting it would add 7 to both.
    EXPECT_EQ(bucketsThrough(base, projected, std::nullopt), Buckets("2.000000", "1.500000"));
    // Stopping at sequence 2 leaves out the -1 of effect 3, so the hold is 3.
    EXPECT_EQ(bucketsThrough(base, projected, 2), Buckets("3.000000", "1.500000"));
    EXPECT_EQ(lotOf(load(), kEarlyLot).onHold().toWire(), "2.000000");

    // Takes the quarantine to 1.5 - 2 = -0.5. A bucket below zero is refused, not clamped to zero,
    // and the whole load fails with it.
    addBucketEffect(kEarlyLot, 4, "0.000000", "-2.000000");
    EXPECT_EQ(failureOf(), "Pending bucket effects exceed their original baseline");
}

TEST_F(SaleLotsTest, ReceiptLotsJoinUntilTheCheckpointHoldsThemAndNeverReplaceAnEarlierRow) {
    seed.incorporatedThrough("2");
    install();
    const std::string received = countedId(9, 10);
    const std::string incorporated = countedId(9, 11);
    struct Receipt {
        std::string key;
        Json row;
        int sequence;
    };
    // With the checkpoint at sequence 2, the first receipt is already incorporated and stays out.
    // The second joins the lots. The third has the id of an installed lot and the fourth repeats
    // the second's id under another key, so both lose to the earlier row.
    const std::vector<Receipt> receipts = {
        {incorporated, SeededMainDatabase::lot(incorporated, kCentralStock, "2026-01-31", "1.000000"), 2},
        {received, SeededMainDatabase::lot(received, kCentralStock, "2026-02-28", "1.000000"), 3},
        {kEarlyLot, SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2027-01-31", "1.000000"), 4},
        {received + "-again", SeededMainDatabase::lot(received, kCentralStock, "2027-02-28", "1.000000"), 5},
    };
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        for (const Receipt& receipt : receipts) {
            const std::string operation = countedId(7, receipt.sequence);
            // A receipt row holds no sequence itself. Its operation id leads to the outbox row,
            // whose sequence tells whether the receipt is still pending.
            db.prepare("INSERT INTO local_outbox(operation_id,local_sequence,envelope) VALUES(?,?,'{}')")
                .bindText(1, operation)
                .bindText(2, std::to_string(receipt.sequence))
                .run();
            db.prepare("INSERT INTO local_receipt_metadata(kind,id,raw_json,operation_id) "
                       "VALUES('inventory.inventory_lots',?,?,?)")
                .bindText(1, receipt.key)
                .bindText(2, WireJson::javascript(receipt.row))
                .bindText(3, operation)
                .run();
        }
    });

    const std::vector<FefoLot> lots = load();
    std::vector<std::string> ids;
    for (const FefoLot& lot : lots) ids.push_back(lot.lotId());
    // The received lot expires on 2026-02-28, before any installed one, and still comes last:
    // load() keeps installed rows ahead of receipts and does not sort by expiry.
    EXPECT_EQ(ids, (std::vector<std::string>{kEarlyLot, kMiddleLot, kLateLot, received}))
        << "installed rows first, then the one pending receipt lot, once";
    EXPECT_EQ(lotOf(lots, kEarlyLot).expiry(), std::optional<std::string>("2026-03-31")) << "the installed row wins";
    EXPECT_EQ(lotOf(lots, received).expiry(), std::optional<std::string>("2026-02-28")) << "the earlier receipt wins";
}

TEST_F(SaleLotsTest, AStockMustBeOneRowOfThisBranch) {
    // Moves the own stock to another branch before install, so its row exists but is out of scope
    // for the branch that reads.
    seed.change([](SaleCatalogueRecords& records) {
        records.record("inventory.branch_batch_stocks", kOwnStock)["branch_id"] = sample::kBranch;
    });
    install();
    // Adds a second row with the central stock's id under another record key. The reader does not
    // choose between the two; it refuses the stock just as it refuses one of another branch.
    inJob([](StorageTransaction& transaction) {
        const Json twin = SaleCatalogueRecords::stock(kCentralStock, kCentralBatch, "51.0000");
        transaction.connection()
            .prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                     "VALUES(?,'inventory.branch_batch_stocks','twin',?)")
            .bindText(1, sample::kCheckpoint)
            .bindText(2, WireJson::javascript(twin))
            .run();
    });
    EXPECT_EQ(failureOf(kCentralStock), "Installed scoped sale stock required");
    EXPECT_EQ(failureOf(kOwnStock), "Installed scoped sale stock required");
    const SaleLotRows rows = runTask(storage_->read([](StorageTransaction& t) { return MainSaleLots::rows(t); }));
    // The listing leaves out both stocks without failing, whereas loading either by its id throws.
    EXPECT_TRUE(rows.stockIds(sample::kPharmacyId, sample::kBranchId).empty());
}

// Reads the same lots in two ways, from states gathered for many ids at once and from the
// transaction for one stock, and expects equal figures. Early has pending effects, middle a newer
// projection and late neither, so a figure given to the wrong lot would show.
TEST_F(SaleLotsTest, LotsReadTogetherKeepEachLotsOwnFigures) {
    seed.incorporatedThrough("1");
    install();
    addBucketEffect(kEarlyLot, 1, "7.000000", "7.000000", "-9.000000");  // incorporated already
    addBucketEffect(kEarlyLot, 2, "3.000000", "1.500000", "-5.000000");
    Json projection = SeededMainDatabase::lot(kMiddleLot, kCentralStock, "2026-12-31", "30.000000");
    projection["row_version"] = "2";
    projection["on_hold_projection"] = "2.000000";
    putDocument("INVENTORY_LOT", kMiddleLot, projection);

    struct Case {
        const std::string& lot;
        const char* physical;
        const char* onHold;
        const char* quarantine;
        const char* expiry;
    };
    // Early is 20 - 5 = 15, since the -9 of effect 1 is already incorporated. Middle takes its
    // hold and expiry from the projection, and late keeps its installed figures.
    const std::vector<Case> cases = {
        {kEarlyLot, "15.000000", "3.000000", "1.500000", "2026-03-31"},
        {kMiddleLot, "30.000000", "2.000000", "0.000000", "2026-12-31"},
        {kLateLot, "40.000000", "0.000000", "0.000000", "2026-09-30"},
    };
    // The seeded lots among more ids than one statement could bind one by one.
    std::vector<std::string> asked;
    for (int n = 1; n <= 1500; ++n) asked.push_back(countedId(0xb, n));
    // The real ids sit in the middle of the list and in another order than the cases, so the
    // figures have to be matched by lot id and not by position.
    asked.insert(asked.begin() + 700, {kLateLot, kEarlyLot, kMiddleLot});

    const auto [together, alone, working] = runTask(storage_->read([&](StorageTransaction& transaction) {
        MainSaleLots saleLots(*storage_);
        const SaleLotRows rows = MainSaleLots::rows(transaction);
        const SaleLotStates states(transaction, asked);
        std::map<std::string, std::string> quantities;
        for (const Case& c : cases) {
            // Joins the working quantity from the gathered states and the one from the transaction
            // in a single text, such as "15.000000 15.000000" for early, so one comparison covers
            // both.
            quantities[c.lot] = states.working.of(c.lot).toWire() + " " + transaction.workingQuantity(c.lot).toWire();
        }
        return std::tuple(saleLots.loadFrom(rows, states, kCentralStock),
                          saleLots.loadFrom(transaction, rows, kCentralStock), quantities);
    }));
    ASSERT_EQ(together.size(), cases.size());
    ASSERT_EQ(alone.size(), cases.size());
    for (const Case& c : cases) {
        for (const std::vector<FefoLot>* lots : {&together, &alone}) {
            const FefoLot lot = lotOf(*lots, c.lot);
            EXPECT_EQ(lot.physical().toWire(), c.physical) << c.lot;
            EXPECT_EQ(lot.onHold().toWire(), c.onHold) << c.lot;
            EXPECT_EQ(lot.quarantine().toWire(), c.quarantine) << c.lot;
            EXPECT_EQ(lot.expiry(), std::optional<std::string>(c.expiry)) << c.lot;
        }
        EXPECT_EQ(working.at(c.lot), c.physical + std::string(" ") + c.physical) << c.lot;
    }
}

// Early is named at both ends of the list. Its effect must still count once: 20 - 5 = 15 and a
// hold of 3, where counting it twice would give 10 and 6.
TEST_F(SaleLotsTest, ALotAskedForTwiceCountsItsBaselineAndEffectsOnce) {
    seed.incorporatedThrough("1");
    install();
    addBucketEffect(kEarlyLot, 2, "3.000000", "1.500000", "-5.000000");
    const std::vector<std::string> asked{kEarlyLot, kLateLot, kMiddleLot, kEarlyLot};
    const std::vector<FefoLot> lots = runTask(storage_->read([&](StorageTransaction& transaction) {
        return MainSaleLots(*storage_).loadFrom(MainSaleLots::rows(transaction), SaleLotStates(transaction, asked),
                                                kCentralStock);
    }));
    const FefoLot early = lotOf(lots, kEarlyLot);
    EXPECT_EQ(early.physical().toWire(), "15.000000");
    EXPECT_EQ(early.onHold().toWire(), "3.000000");
    EXPECT_EQ(early.quarantine().toWire(), "1.500000");
    EXPECT_EQ(lotOf(lots, kLateLot).physical().toWire(), "40.000000");
}

// A lot's baseline, projection and effects are read together: each effect counts once beside the projection.
TEST_F(SaleLotsTest, ALotsProjectionAndEachOfItsEffectsAreReadTogether) {
    seed.incorporatedThrough("1");
    install();
    addBucketEffect(kEarlyLot, 2, "3.000000", "1.500000", "-5.000000");
    addBucketEffect(kEarlyLot, 3, "1.000000", "0.500000", "-2.000000");
    Json projection = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-12-31", "20.000000");
    projection["row_version"] = "2";
    putDocument("INVENTORY_LOT", kEarlyLot, projection);
    const FefoLot early = lotOf(load(), kEarlyLot);
    // Both effects are pending, so the physical quantity is 20 - 5 - 2 = 13, the hold 3 + 1 = 4
    // and the quarantine 1.5 + 0.5 = 2. The expiry still comes from the projection, whose version
    // is higher.
    EXPECT_EQ(early.physical().toWire(), "13.000000");
    EXPECT_EQ(early.onHold().toWire(), "4.000000");
    EXPECT_EQ(early.quarantine().toWire(), "2.000000");
    EXPECT_EQ(early.expiry(), std::optional<std::string>("2026-12-31"));
}

TEST_F(SaleLotsTest, AnUnreadableFigureFailsOnlyItsOwnStock) {
    install();
    const std::string ownLot = countedId(9, 4);
    installRow("inventory.inventory_lots", SeededMainDatabase::lot(ownLot, kOwnStock, "2026-06-30", "5.000000"));
    inJob([&](StorageTransaction& transaction) {
        // Replaces a baseline the lot may already have with a text that is no decimal. Only
        // reading the own stock needs that figure, so the three central lots still load.
        transaction.connection()
            .prepare("INSERT OR REPLACE INTO stock_baselines(lot_id,quantity) VALUES(?,'five')")
            .bindText(1, ownLot)
            .run();
    });
    const auto [central, own] = centralLotsAndOwnFailure();
    EXPECT_EQ(central, 3u);
    EXPECT_NE(own, "loaded");
}

// The lots' local rows are read for every stock at once: an id that is not UTF-8 (a lone
// surrogate the reader accepts) is no lot of the others.
TEST_F(SaleLotsTest, ALotIdThatIsNotUtf8FailsOnlyItsOwnStock) {
    install();
    // ED A0 80 is the three-byte form of the surrogate U+D800, which well-formed UTF-8 excludes.
    // The rest of the id stays ordinary, so the lot differs from others only in those bytes.
    const std::string ownLot = countedId(9, 4).substr(0, 33) + "\xED\xA0\x80";
    installRow("inventory.inventory_lots", SeededMainDatabase::lot(ownLot, kOwnStock, "2026-06-30", "5.000000"));
    const auto [central, own] = centralLotsAndOwnFailure();
    EXPECT_EQ(central, 3u);
    EXPECT_NE(own, "loaded");
}

// The rows of an expiry window come as every installed row does, whatever
// order they were written in, so lots of one date keep their order.
TEST_F(SaleLotsTest, ExpiringRowsKeepTheStoredOrderOfAllRows) {
    install();
    // Writes the rows in descending id order, so a read in order of writing would fail the sorted
    // check below. Of the eight, 3 and 6 expire in 2027 and fall outside the window, which leaves
    // at least six inside.
    for (int n = 8; n >= 1; --n) {
        const std::string expiry = n % 3 == 0 ? "2027-05-01" : "2026-06-30";
        installRow("inventory.inventory_lots",
                   SeededMainDatabase::lot(countedId(9, 0x20 + n), kCentralStock, expiry, "1.000000"));
    }
    const auto [expiring, stored] = runTask(storage_->read([](StorageTransaction& transaction) {
        const std::optional<SaleLotRows> among =
            saleLotRowsAmong(transaction, installedLotRowsExpiring(transaction, "2026-01-01", "2026-12-31"));
        std::vector<std::string> window;
        for (const Json& row : among.value().lots.at(kCentralStock)) window.push_back(stringField(row, "id"));
        const SaleLotRows rows = MainSaleLots::rows(transaction);
        std::vector<std::string> all;
        for (const Json& row : rows.lots.at(kCentralStock)) {
            const std::string expiry = stringField(row, "effective_expiry_date");
            // ISO dates of equal length sort as text in date order, so plain string comparison
            // applies the window here, both ends included.
            if (expiry >= "2026-01-01" && expiry <= "2026-12-31") all.push_back(stringField(row, "id"));
        }
        return std::pair(window, all);
    }));
    EXPECT_GE(expiring.size(), 6u);
    EXPECT_EQ(expiring, stored);
    EXPECT_TRUE(std::is_sorted(expiring.begin(), expiring.end()));
}

// An expiring read's rows: those stored inside the window, ends included, and
// every projected lot's wherever its row is stored, each once and in key order.
TEST_F(SaleLotsTest, ExpiringRowsAreTheWindowsAndEveryProjectedLotOnce) {
    struct Case {
        std::optional<std::string> expiry;
        bool projected;
        bool read;
    };
    const std::vector<Case> cases = {
        {"2031-01-01", false, true},   // the window's first day
        {"2031-12-31", false, true},   // its last day
        {"2030-12-31", false, false},  // the day before
        {"2032-01-01", false, false},  // the day after
        {"2031-06-15", true, true},    // projected and stored inside: still once
        {"2029-02-01", true, true},    // projected, stored outside
        {std::nullopt, false, false},  // no expiry
        {std::nullopt, true, true},    // no expiry, projected
    };
    install();
    std::vector<std::string> expected;
    // Written last first, so that key order is not the order of writing.
    for (std::size_t n = cases.size(); n-- > 0;) {
        const Case& lot = cases[n];
        const std::string id = countedId(9, 0xa0 + n);
        // The empty text is only a placeholder for a lot without an expiry; the three expiry
        // members are overwritten just below, so that the stored row says NONE consistently.
        Json row = SeededMainDatabase::lot(id, kCentralStock, lot.expiry.value_or(""), "1.000000");
        if (!lot.expiry) {
            row["effective_expiry_date"] = nullptr;
            row["original_expiry_value"] = nullptr;
            row["expiry_precision"] = "NONE";
        }
        installRow("inventory.inventory_lots", row);
        // The document's id is matched ignoring letter case, as lot ids are.
        std::string upper = id;
        for (char& c : upper) c = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
        if (lot.projected) putDocument("INVENTORY_LOT", upper, row);
        // The loop runs backwards, so inserting at the front restores ascending id order. The
        // expected ids are those of cases 0, 1, 4, 5 and 7.
        if (lot.read) expected.insert(expected.begin(), id);
    }
    const std::vector<std::string> read = runTask(storage_->read([](StorageTransaction& transaction) {
        std::vector<std::string> ids;
        for (const Json& row : installedLotRowsExpiring(transaction, "2031-01-01", "2031-12-31")) {
            ids.push_back(stringField(row, "id"));
        }
        return ids;
    }));
    EXPECT_EQ(read, expected);
}

// A file of the schema before the lots' covering index gets it on open and
// reads its expiring lots as before.
TEST_F(SaleLotsTest, AnUpgradedFileReadsItsExpiringLotsThroughTheNewIndex) {
    install();
    inJob([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Takes the file back to the older schema: the new index gives way to the former one,
        // objects of later schemas are dropped, and user_version is lowered to 28 so that the next
        // open upgrades it. All of it has to be written before reopen().
        db.exec("DROP INDEX local_replica_rows_expiring");
        db.exec("CREATE INDEX local_replica_rows_expiry ON "
                "local_replica_rows(checkpoint_id,json_extract(raw_json,'$.effective_expiry_date')) "
                "WHERE kind='inventory.inventory_lots'");
        db.exec("DROP TRIGGER return_order_document; DROP TRIGGER return_order_document_change;"
                "DROP TRIGGER return_order_document_removal; DROP TRIGGER return_order_approval; DROP VIEW local_return_order_view;"
                "DROP TABLE local_return_orders;");
        db.exec("DROP TABLE local_medical_live_slots; DROP INDEX local_documents_transfer_receipts;"
                "PRAGMA user_version = 28");
        dropCounterChoices(db);
    });
    reopen();
    const auto [ids, indexes] = runTask(storage_->read([](StorageTransaction& transaction) {
        std::vector<std::string> lots;
        for (const Json& row : installedLotRowsExpiring(transaction, "2026-01-01", "2026-06-30")) {
            lots.push_back(stringField(row, "id"));
        }
        std::vector<std::string> names;
        // The pattern matches both the former index name and the new one, so the single name
        // expected below shows that the upgrade created the new index and removed the former.
        auto index = transaction.connection().prepare(
            "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'local_replica_rows_expir%'");
        while (index.step()) names.push_back(index.text(0));
        return std::pair(lots, names);
    }));
    std::vector<std::string> expected = {kEarlyLot, kMiddleLot};
    // The rows come in key order, so the expected ids are sorted and nothing is assumed about how
    // the two constants compare.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(indexes, std::vector<std::string>{"local_replica_rows_expiring"});
}

TEST_F(SaleLotsTest, NamedLotsGiveTheirStocksForTheirExactIdsInStoredOrder) {
    install();
    // An upper-case id stored first and a lower-case one last, so that neither id order nor letter case is the order.
    const std::string upper = "FFFFFFFF-0000-4000-8000-000000000001";
    const std::string lower = "00000000-0000-4000-8000-0000000000ff";
    inJob([&](StorageTransaction& transaction) {
        auto add = transaction.connection().prepare(
            "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
            "VALUES(?,'inventory.inventory_lots',?,?)");
        // The record keys sort before and after UUID keys: '-' comes before any digit, and '~'
        // after any letter. Stored order thus puts the upper-case id first, although by id the one
        // starting with 0 would lead.
        for (const auto& [key, id] : {std::pair{"0-first", upper}, std::pair{"~-last", lower}}) {
            const Json row = SeededMainDatabase::lot(id, kCentralStock, "2026-05-31", "1.000000");
            add.bindText(1, sample::kCheckpoint).bindText(2, key).bindText(3, WireJson::javascript(row)).run();
            // Makes the one prepared statement ready to be bound and run again for the second row.
            add.reset();
        }
    });
    struct Case {
        const char* name;
        std::vector<std::string> asked;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"both, asked last first", {lower, upper}, {upper, lower}},
        {"an id in another letter case is not the lot", {lowerAscii(upper), "00000000-0000-4000-8000-0000000000FF"}, {}},
        {"a missing id is left out", {countedId(9, 99), lower}, {lower}},
    };
    for (const Case& c : cases) {
        const auto named = runTask(storage_->read([&](StorageTransaction& t) { return installedLotStocks(t, c.asked); }));
        // Finding no lot is still a value, an empty list, as the letter-case example expects; the
        // check also guards the dereference in the loop.
        ASSERT_TRUE(named.has_value()) << c.name;
        std::vector<std::string> ids;
        for (const InstalledLotStock& lot : *named) {
            ids.push_back(lot.lotId);
            EXPECT_EQ(lot.stockId, kCentralStock) << c.name;
        }
        EXPECT_EQ(ids, c.found) << c.name;
    }
}

}  // namespace
}  // namespace tovera::test
