/*
 * Runs a CheckpointStore over a real storage database and a CheckpointDownloader against a fake
 * cloud, and checks which checkpoint records are kept and which are refused. A capture goes from
 * the fake cloud through the downloader into the store, manifest first and then pages; other tests
 * call the store directly to reach a single check. Results are read back through the store or by
 * SQL on its tables, and refusals are compared as text. The database outlives a store, so a test
 * can restart in the middle and go on with what was staged.
 */
#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/full_sync/staging_test_support.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {
namespace {

// Drops order and duplicates, so a test that cares about repeated fetches has to compare sizes as
// well.
std::set<int> asSet(const std::vector<int>& numbers) { return {numbers.begin(), numbers.end()}; }

// Page numbers start at 0: a checkpoint of three pages gives {0, 1, 2}.
std::set<int> allPages(const CheckpointPages& pages) {
    std::set<int> numbers;
    for (std::size_t n = 0; n < pages.pageCount(); ++n) numbers.insert(static_cast<int>(n));
    return numbers;
}

// Holds one storage and one store at a time, both replaced by restart(), while the fake cloud and
// its recorded requests last for the whole test. Tests therefore note the request count before a
// step and look at what came after it.
class CheckpointStagingTest : public MainStorageFixture {
protected:
    // The base fixture is set up before the storage opens and torn down after it closes, so the
    // storage lives within the base fixture's lifetime.
    void SetUp() override {
        MainStorageFixture::SetUp();
        open();
    }
    void TearDown() override {
        close();
        MainStorageFixture::TearDown();
    }

    void open() {
        storage_ = openStorage();
        store_ = std::make_unique<CheckpointStore>(*storage_, stagingSchemas(), installCheckpointSnapshots);
    }
    // The store is built on *storage_, so it goes first. The storage's own close() runs to its end
    // before the object is destroyed, and the null check allows a call when no storage is open.
    void close() {
        store_.reset();
        if (storage_) runTask(storage_->close());
        storage_.reset();
    }
    // A new store over the same database file, as after the Main was killed.
    void restart() {
        close();
        open();
    }

    // Gives the cloud one capture answer and a handler for the pages, where an override replaces
    // the answer of the page with its number. The downloader is new on each call, so whatever a
    // second call can skip must come from the store. A refusal leaves through runTask, and pages
    // staged before it may remain.
    CheckpointManifest captureAndStage(const CheckpointPages& pages, std::map<int, FakeAnswer> overrides = {}) {
        cloud_.answer(pages.captureAnswer());
        cloud_.handleWith(pages.pageAnswerer(std::move(overrides)));
        CheckpointDownloader downloader(*store_, client_, activeMainLogin(scope()));
        return runTask(downloader.captureAndStage(context_, false));
    }

    // Looks at the checkpoint of context_ alone; a page kept under another checkpoint id would not
    // show here.
    std::set<int> stagedNumbers() {
        std::set<int> numbers;
        for (const auto& [number, text] : stagedPageTexts(*storage_, context_.checkpointId())) numbers.insert(number);
        return numbers;
    }
    // The value comes back as text, so a count is compared with "0" and not with 0. The lambda
    // holds its own copy of the SQL.
    std::optional<std::string> scalar(const std::string& sql) {
        return runTask(storage_->read([sql](StorageTransaction& transaction) {
            return scalarOf(transaction.connection(), sql);
        }));
    }
    // Writes to the tables past the store's checks. Tests use it to plant a kept page that
    // stagePage() would refuse.
    void inJob(std::function<void(SqliteConnection&)> step) {
        runTask(storage_->serialized([step](StorageTransaction& transaction) { step(transaction.connection()); }));
    }

    // Skips the downloader and the cloud. Decoding happens here too, so a refusal can come from
    // the decoder as well as from the store.
    void stageManifest(const CheckpointPages& pages, const CheckpointContext& context) {
        runTask(store_->stageManifest(CheckpointManifest::decode(pages.manifestText()), context));
    }
    // Takes the checkpoint id from the context, so the two agree; a test that needs them to differ
    // calls the store itself.
    void stagePage(const std::string& text, const CheckpointContext& context) {
        runTask(store_->stagePage(context.checkpointId(), CheckpointPage::decode(text), context));
    }

    std::unique_ptr<MainStorage> storage_;
    // Declared after storage_, so it is also destroyed before it if close() was not reached.
    std::unique_ptr<CheckpointStore> store_;
    FakeCloud cloud_;
    // Its initialiser reads the origin and TLS settings of cloud_, so cloud_ has to be declared
    // first.
    MainCloudClient client_{cloud_.origin(),
                            CloudTransport::Settings{std::make_shared<ManualTransportClock>(), cloud_.clientTls()}};
    // Built when the fixture is constructed, before SetUp(), so scope() must not depend on
    // SetUp(). It can be replaced, as the restart test does with the retained request.
    CheckpointContext context_ = stagingContext(scope());
};

// Follows one checkpoint from capture to the stored rows, then repeats the capture to show that
// kept pages are not fetched again.
TEST_F(CheckpointStagingTest, ACheckpointStagesWholeAndAgainWithoutFetchingAnyPage) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    ASSERT_GT(pages.pageCount(), 5u);

    const CheckpointManifest manifest = captureAndStage(pages);
    EXPECT_EQ(manifest.storedText(), pages.manifestText());
    std::vector<int> fetched = requestedPages(cloud_);
    // The order in which pages were asked for is not part of the check. The sorted list stays a
    // vector, so a page fetched twice would show as an extra element, which a set would hide.
    std::sort(fetched.begin(), fetched.end());
    const std::set<int> every = allPages(pages);
    EXPECT_EQ(fetched, std::vector<int>(every.begin(), every.end())) << "each page fetched once";

    const std::map<int, std::string> texts = stagedPageTexts(*storage_, context_.checkpointId());
    ASSERT_EQ(texts.size(), pages.pageCount());
    for (const auto& [number, text] : texts) EXPECT_EQ(text, pages.pageText(static_cast<std::size_t>(number)));
    EXPECT_EQ(scalar("SELECT raw_manifest FROM local_checkpoint_stage"), pages.manifestText());
    // The request is kept in the same text form that the context gives when written again, so the
    // comparison is exact.
    EXPECT_EQ(scalar("SELECT raw_request FROM local_checkpoint_requests"), WireJson::javascript(context_.toJson()));
    const auto retained = runTask(store_->retainedRequest(context_.checkpointId()));
    ASSERT_TRUE(retained.has_value());
    EXPECT_EQ(WireJson::javascript(retained->toJson()), WireJson::javascript(context_.toJson()));
    // An id that was never retained gives an empty result and not a failure.
    EXPECT_FALSE(runTask(store_->retainedRequest(testUuid(9999))).has_value());
    for (const CheckpointPageDescriptor& descriptor : manifest.pages()) {
        const auto staged = runTask(store_->stagedPage(context_, descriptor));
        ASSERT_TRUE(staged.has_value());
        EXPECT_EQ(staged->hash(), descriptor.hash());
    }

    // The second run gets the same manifest and finds its pages in the store, which leaves one new
    // request.
    const std::size_t before = cloud_.requests().size();
    captureAndStage(pages);
    EXPECT_EQ(cloud_.requests().size(), before + 1) << "only the capture is asked again";
}

// The fake service captures once the request names no more than the credit snapshot and the
// product names. Until then it refuses, and the downloader must drop one dataset key and ask
// again, for either refusal status.
TEST_F(CheckpointStagingTest, AnOlderServiceIsAskedForFewerDatasetsUntilItCaptures) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    for (const int refusal : {400, 409}) {
        // Keeps the database, so the second round meets the checkpoint staged by the first.
        // Counting from `before` keeps the first round's requests out of the second's list.
        restart();
        const std::size_t before = cloud_.requests().size();
        const FakeCloud::Handler capture = pages.captureAnswerer({"credit_snapshot", "product_names"}, refusal);
        const FakeCloud::Handler page = pages.pageAnswerer();
        // The capture handler gives an empty answer for a request that is not its own, and the
        // page handler then takes it.
        cloud_.handleWith([capture, page](const RecordedRequest& request) {
            std::optional<FakeAnswer> answer = capture(request);
            return answer ? answer : page(request);
        });
        CheckpointDownloader downloader(*store_, client_, activeMainLogin(scope()));
        EXPECT_EQ(runTask(downloader.captureAndStage(context_, false)).storedText(), pages.manifestText()) << refusal;

        std::vector<std::string> asked;
        for (std::size_t i = before; i < cloud_.requests().size(); ++i) {
            const RecordedRequest& request = cloud_.request(i);
            // The expected list holds captures alone, so requests with another method are passed
            // over.
            if (request.method != "POST") continue;
            std::string keys;
            const Json body = Json::parse(request.body);
            for (const auto& [key, value] : body.items()) {
                // These three keys identify the request and are left out; the rest name what is
                // asked for. They are joined in body order, so the comparison also fixes the order
                // of the keys.
                if (key != "checkpoint_id" && key != "run_id" && key != "after_sequence") keys += key + " ";
            }
            asked.push_back(keys);
        }
        // Four captures with five, four, three and two keys: the last key is dropped each time,
        // and the fourth request is the one that succeeds.
        EXPECT_EQ(asked, (std::vector<std::string>{
                             "credit_snapshot product_names management_payouts lot_discounts loyalty ",
                             "credit_snapshot product_names management_payouts lot_discounts ",
                             "credit_snapshot product_names management_payouts ",
                             "credit_snapshot product_names ",
                         }))
            << refusal;
    }
}

// Breaks off one page in the middle of its body, restarts the store, and checks that the second
// run asks for exactly the pages the first did not keep.
TEST_F(CheckpointStagingTest, AfterACutPageARestartedStoreFetchesOnlyThePagesStillMissing) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    FakeAnswer cut = pages.pageAnswer(2);
    cut.delivered(FakeAnswer::Delivery::closeMidBody);
    const std::string failure = refusalOf([&] { captureAndStage(pages, {{2, cut}}); });
    // A position of 0 means the text starts with this name; the rest of the message is left open.
    EXPECT_EQ(failure.rfind("ProblemFailure", 0), 0u) << failure;
    const std::set<int> kept = stagedNumbers();
    EXPECT_FALSE(kept.contains(2));
    // How many other pages were staged before the failure is not fixed, so the test reads the kept
    // set and works out the missing pages from it.
    EXPECT_LT(kept.size(), pages.pageCount());

    restart();
    const auto retained = runTask(store_->retainedRequest(context_.checkpointId()));
    ASSERT_TRUE(retained.has_value());
    // The second run goes on with the request read back from the database, as a restarted process
    // would have to.
    context_ = *retained;
    const std::size_t before = cloud_.requests().size();
    captureAndStage(pages);

    const std::vector<int> all = requestedPages(cloud_);
    // Takes the pages asked for since the restart from the end of the list; the 1 is the repeated
    // capture, which is no page. With six pages and 0 and 1 kept, five new requests leave the last
    // four entries: 2, 3, 4 and 5.
    const std::vector<int> resumed(all.end() - static_cast<std::ptrdiff_t>(cloud_.requests().size() - before - 1),
                                   all.end());
    std::set<int> missing;
    for (int number : allPages(pages)) {
        if (!kept.contains(number)) missing.insert(number);
    }
    // The size is checked apart from the set, because asSet() would hide a repeated page.
    EXPECT_EQ(resumed.size(), missing.size()) << "a page fetched twice";
    EXPECT_EQ(asSet(resumed), missing);
    EXPECT_EQ(stagedNumbers(), allPages(pages));
}

TEST_F(CheckpointStagingTest, APageWhoseRowsDoNotGiveItsHashIsRefusedAndNotKept) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    Json tampered = pages.page(1);
    // The row changes but the hash stated in the page does not, so the rows no longer give that
    // hash.
    tampered["rows"][0]["total"] = "9.0000";
    const std::string failure =
        refusalOf([&] { captureAndStage(pages, {{1, FakeAnswer::json(200, WireJson::javascript(tampered))}}); });
    EXPECT_EQ(failure, "FormatException: Checkpoint page shape/count/hash mismatch");
    EXPECT_FALSE(stagedNumbers().contains(1));

    // Hashed right but not the page the manifest declares.
    const std::string other = WireJson::javascript(checkpointPage(1, "pos.orders", Json::array({orderRow(5)})));
    // This test stages no manifest of its own, so the declared one is from the failed capture
    // above: refusing a page does not take its manifest away.
    EXPECT_EQ(refusalOf([&] { stagePage(other, context_); }),
              "FormatException: Page does not match declared manifest");
    EXPECT_FALSE(stagedNumbers().contains(1));
}

// For manifests, requests and pages alike, a kept record may be met again by an equal one, but a
// differing one under the same identity is refused and does not replace it.
TEST_F(CheckpointStagingTest, ASecondCopyThatDiffersFromTheKeptOneIsRefused) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    stageManifest(pages, context_);
    stagePage(pages.pageText(0), context_);
    stagePage(pages.pageText(0), context_);
    EXPECT_EQ(stagedNumbers(), std::set<int>{0}) << "the same page again is kept once";

    CheckpointPages changed = stagingCheckpoint(context_);
    // The context and so the checkpoint id stay the same; one changed manifest key is enough for a
    // conflict, both directly and through the downloader.
    changed.manifestKey("branch_revision", "2");
    EXPECT_EQ(refusalOf([&] { stageManifest(changed, context_); }), "CheckpointRecordConflict: ");
    EXPECT_EQ(refusalOf([&] { captureAndStage(changed); }), "CheckpointRecordConflict: ");
    EXPECT_EQ(scalar("SELECT raw_manifest FROM local_checkpoint_stage"), pages.manifestText());

    // Neither context equals the kept request, though the second names the same checkpoint id and
    // differs in its last value, 4.
    for (const CheckpointContext& differing : std::vector<CheckpointContext>{
             stagingContext(scope(), 1, 1), CheckpointContext(scope(), testUuid(60), testUuid(70),
                                                              context_.checkpointId(), 0, ProtocolInt64::parse("4"))}) {
        EXPECT_EQ(refusalOf([&] { runTask(store_->retainRequest(differing)); }), "CheckpointRecordConflict: ");
    }

    // A kept page of another hash under the same number.
    const std::string keptOther = WireJson::javascript(checkpointPage(0, "identity.branches", Json::array({Json{{"id", scope().branchId()}}})));
    inJob([&](SqliteConnection& db) {
        // Needs no condition, because page 0 is the only page this test has staged.
        db.exec("DELETE FROM local_checkpoint_pages");
        db.prepare("INSERT INTO local_checkpoint_pages(checkpoint_id,page_number,raw_page) VALUES(?,0,?)")
            .bindText(1, context_.checkpointId())
            .bindText(2, keptOther)
            .run();
    });
    // The arriving page is the one the manifest declares, yet it does not overwrite the differing
    // kept row.
    EXPECT_EQ(refusalOf([&] { stagePage(pages.pageText(0), context_); }), "CheckpointRecordConflict: ");
}

TEST_F(CheckpointStagingTest, RecordsOfAnotherScopeOrOutsideTheManifestAreRefused) {
    const CheckpointPages pages = stagingCheckpoint(context_);
    // Pharmacy and branch are the fixture's own; another terminal id alone makes the scope
    // foreign.
    const MainStoreScope foreignScope(scope().pharmacyId(), scope().branchId(), testUuid(77));
    const CheckpointContext foreign = stagingContext(foreignScope);
    EXPECT_EQ(refusalOf([&] { runTask(store_->retainRequest(foreign)); }),
              "FormatException: Foreign checkpoint request scope");
    EXPECT_EQ(refusalOf([&] { stageManifest(stagingCheckpoint(foreign), foreign); }),
              "FormatException: Foreign local checkpoint scope");
    // The scope is right here, but the pages were built for context_, so the manifest does not
    // match this request.
    EXPECT_EQ(refusalOf([&] { stageManifest(pages, stagingContext(scope(), 1, 3)); }),
              "FormatException: Checkpoint request/session/scope/attempt mismatch");

    // Staged now so that the refusals below come from the page checks and not from an absent
    // manifest.
    stageManifest(pages, context_);
    EXPECT_EQ(refusalOf([&] {
                  // The page and the context belong together, but the id passed beside them is
                  // another one.
                  runTask(store_->stagePage(testUuid(9999), CheckpointPage::decode(pages.pageText(0)), context_));
              }),
              "FormatException: Foreign checkpoint page scope");
    EXPECT_EQ(refusalOf([&] { stagePage(pages.pageText(0), foreign); }),
              "FormatException: Foreign checkpoint page scope");
    // Numbers start at 0, so the page count is the first number the manifest does not declare:
    // with six pages that is 6.
    const int beyond = static_cast<int>(pages.pageCount());
    EXPECT_EQ(refusalOf([&] {
                  stagePage(WireJson::javascript(checkpointPage(beyond, "pos.orders", Json::array({orderRow(1)}))),
                            context_);
              }),
              "FormatException: Undeclared checkpoint page");
    // This manifest is decoded but not staged. Its last page lies past the end of the shorter
    // staged one, so asking for it must fail and not just find nothing.
    CheckpointPages longer = stagingCheckpoint(context_, 2000);
    const CheckpointManifest longerManifest = CheckpointManifest::decode(longer.manifestText());
    EXPECT_EQ(refusalOf([&] { runTask(store_->stagedPage(context_, longerManifest.pages().back())); }),
              "FormatException: Undeclared retained page");
    // Nothing was staged for this context, so the lookup fails on the manifest, although the
    // descriptor is for page 0.
    EXPECT_EQ(refusalOf([&] { runTask(store_->stagedPage(stagingContext(scope(), 2), longerManifest.pages()[0])); }),
              "StateError: Checkpoint manifest is not staged");
    EXPECT_TRUE(stagedNumbers().empty());
}

// The credit and loyalty datasets come without their snapshot blocks, while the unknown one comes
// with both, which shows that the blocks do not make an unknown kind acceptable.
TEST_F(CheckpointStagingTest, DatasetsOutsideWhatTheMainAcceptsAreRefused) {
    struct Case {
        std::string kind;
        bool withBlocks;
    };
    for (const Case& refused : {Case{"credit.payment_methods", false}, Case{"loyalty.customers", false},
                                Case{"pos.unknown", true}}) {
        SCOPED_TRACE(refused.kind);
        CheckpointPages pages(context_);
        pages.dataset(refused.kind, {Json{{"id", testUuid(1)}}});
        if (refused.withBlocks) {
            pages.manifestKey("credit_snapshot", Json::object()).manifestKey("loyalty_snapshot", Json::object());
        }
        EXPECT_EQ(refusalOf([&] { stageManifest(pages, context_); }), "UnsupportedCheckpointDataset: ");
    }
    // The refusal comes before the manifest is written, so three attempts leave no row.
    EXPECT_EQ(scalar("SELECT count(*) FROM local_checkpoint_stage"), "0");
}

// The pages are built from the bad rows themselves, so their hashes fit and the refusal comes from
// the check of the row's dataset.
TEST_F(CheckpointStagingTest, ARowRefusedByItsDatasetCheckFailsItsPageWhichIsNotKept) {
    Json badOrder = orderRow(1);
    badOrder["pharmacy_id"] = scope().pharmacyId();
    badOrder["total"] = "1.23456";
    Json badPayout{{"id", testUuid(203)},    {"branch_id", scope().branchId()}, {"user_id", testUuid(204)},
                   {"category_id", nullptr}, {"user_name", "Owner"},           {"amount", "-1"},
                   {"reason", nullptr},      {"submitted_at", "2025-02-27"}};
    Json badDiscount{{"branch_batch_stock_id", testUuid(202)}, {"percent", "100"}, {"version", "3"}};
    Json badName{{"pharmacy_product_id", testUuid(201)}, {"central_product_id", nullptr}, {"name_en", " "},
                 {"name_ar", nullptr}};
    CheckpointPages pages(context_);
    pages.dataset("pos.orders", {badOrder})
        .dataset("pos.management_payouts", {badPayout})
        .dataset("inventory.lot_discounts", {badDiscount})
        .dataset("catalog.product_names", {badName});
    // Accepted, because the manifest declares pages and does not carry their rows; these are
    // checked when a page is staged.
    stageManifest(pages, context_);
    const std::vector<std::string> expected{"FormatException: Excess decimal scale",
                                            "FormatException: A management payout needs its amount",
                                            "FormatException: Invalid lot discount percent",
                                            "FormatException: A product names row needs its English name"};
    // Each dataset has a single row and so a single page, which makes page n the one that fails
    // with expected[n].
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(refusalOf([&] { stagePage(pages.pageText(n), context_); }), expected[n]);
    }
    EXPECT_TRUE(stagedNumbers().empty());
}

// Takes a page over the background threshold through staging and reading, and expects the same
// text and the same failure as for a short page.
TEST_F(CheckpointStagingTest, APageLongEnoughToBeDecodedInTheBackgroundStagesAndFailsAlike) {
    std::vector<Json> orders;
    for (std::int64_t n = 0; n < 250; ++n) {
        Json row = orderRow(n);
        row["pharmacy_id"] = scope().pharmacyId();
        // The notes alone add 250 times 1100, or 275,000 characters; the assertion below checks
        // that page 0 does reach the threshold.
        row["note"] = std::string(1100, 'n');
        orders.push_back(std::move(row));
    }
    CheckpointPages pages(context_);
    pages.dataset("pos.orders", orders).dataset("pos.orders", {orders.front()});
    ASSERT_GE(pages.pageText(0).size(), CheckpointStore::kBackgroundThreshold);
    const CheckpointManifest manifest = captureAndStage(pages);
    const auto staged = runTask(store_->stagedPage(context_, manifest.pages()[0]));
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(staged->storedText(), pages.pageText(0));

    // A kept text that no longer gives its hash fails with the decoder's own failure.
    Json tampered = pages.page(0);
    // One total changes under an unchanged hash, and the long notes stay, so the text keeps about
    // its length.
    tampered["rows"][1]["total"] = "0.0000";
    inJob([&](SqliteConnection& db) {
        // Removes just the long page; the manifest and the other kept rows stay, so the later
        // lookup gets as far as the page text.
        db.exec("DELETE FROM local_checkpoint_pages WHERE page_number=0");
        db.prepare("INSERT INTO local_checkpoint_pages(checkpoint_id,page_number,raw_page) VALUES(?,0,?)")
            .bindText(1, context_.checkpointId())
            .bindText(2, WireJson::javascript(tampered))
            .run();
    });
    // The hash is checked again when a page is read back, not just when it arrives.
    EXPECT_EQ(refusalOf([&] { runTask(store_->stagedPage(context_, manifest.pages()[0])); }),
              "FormatException: Checkpoint page shape/count/hash mismatch");
}

}  // namespace
}  // namespace tovera::test
