/*
 * Runs MedicalDownload against a seeded storage, with a scripted source in place of the network. A
 * test fills the manifests, bodies or scripted replies of ScriptedService, calls refresh(), and
 * then checks three things: the returned result, the list of parts asked for, and the rows found
 * by separate read transactions. Each medical table has a live and a staging counterpart, and a
 * swap exchanges their roles, so the helpers look the current name up through MedicalSlots before
 * counting. Time comes from a ManualClock, which lets the retry rules be checked without waiting.
 */
#include "main_runtime/medical/medical_download.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "support/medical_parts.h"
#include "main_runtime/medical/medical_staging.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

using namespace std::chrono_literals;

Json manifestOf(const std::vector<std::pair<std::string, std::string>>& parts) {
    Json list = Json::array();
    for (const auto& [part, version] : parts) list.push_back({{"part", part}, {"version", version}});
    return {{"parts", list}};
}

std::vector<std::pair<std::string, std::string>> allAt(const std::string& version) {
    std::vector<std::pair<std::string, std::string>> parts;
    for (std::string_view part : kMedicalParts) parts.emplace_back(std::string(part), version);
    return parts;
}

// An empty code leaves the problem body an empty object, so the failure carries its status alone.
// Status 0 stands for a request that got no answer.
std::exception_ptr problem(int status, const std::string& code = "") {
    return std::make_exception_ptr(
        ProblemFailure(ProblemDetails::fromJson(status, code.empty() ? Json::object() : Json{{"code", code}})));
}

// A service that answers from the bodies it holds, or with a scripted reply per part.
class ScriptedService {
public:
    // Bodies are keyed by part name, so a test can change the rows of one part and leave the other
    // six as they are.
    ScriptedService() {
        for (const MedicalPartBody& body : sevenMedicalParts("p-1", "p-2")) bodies[body.part] = body;
    }

    // Both callbacks capture this, so the service has to outlive the download that holds the
    // source. The tests declare the service before the download for that reason.
    MedicalSource source() {
        return MedicalSource{
            .manifest = [this]() -> QCoro::Task<std::optional<MedicalManifest>> {
                ++manifestReads;
                // Queued manifests win over manifestFailure, which is reached only while the queue
                // is empty. With neither set, the answer is nullopt: no snapshot offered.
                if (!manifests.empty()) {
                    std::optional<Json> next = manifests.front();
                    // The last manifest stays in the queue and answers every later read. With {A,
                    // B} the first read gets A and all following reads get B, so a single entry
                    // also serves a second refresh.
                    if (manifests.size() > 1) manifests.pop_front();
                    if (!next) co_return std::nullopt;
                    co_return MedicalManifest::fromJson(*next);
                }
                if (manifestFailure) std::rethrow_exception(manifestFailure);
                co_return std::nullopt;
            },
            .part = [this](std::string part, std::string version,
                           std::optional<std::string> held) -> QCoro::Task<MedicalPartReply> {
                // Recorded before the callback and the scripted reply, so an ask that ends in a
                // failure is counted too. An entry reads "EFFECTS@v1 held v0", or just
                // "EFFECTS@v1" when no version is held.
                asked.push_back(part + "@" + version + (held ? " held " + *held : ""));
                // Runs while the download is still waiting for its reply, which lets a test close
                // it in the middle of a part.
                if (onAsk) onAsk(part);
                auto script = scripts.find(part);
                // Each scripted reply is used once. When the queue of a part runs dry, the next
                // ask falls through to its body.
                if (script != scripts.end() && !script->second.empty()) {
                    auto reply = script->second.front();
                    script->second.pop_front();
                    if (auto* failure = std::get_if<std::exception_ptr>(&reply)) std::rethrow_exception(*failure);
                    co_return std::get<MedicalPartReply>(reply);
                }
                // The body is rendered at the version asked for, so one set of rows can serve v1,
                // v2 and v3 in turn. A part without a body makes at() throw.
                co_return decodeMedicalPart(bodies.at(part).text(version), part, version);
            },
        };
    }

    std::deque<std::optional<Json>> manifests;
    std::exception_ptr manifestFailure;
    std::map<std::string, MedicalPartBody> bodies;
    std::map<std::string, std::deque<std::variant<MedicalPartReply, std::exception_ptr>>> scripts;
    std::function<void(const std::string&)> onAsk;
    std::vector<std::string> asked;
    int manifestReads = 0;
};

class MedicalDownloadTest : public SeededMainTest {
protected:
    void SetUp() override {
        SeededMainTest::SetUp();
        // The download takes a reference to the storage, so it is built after the base SetUp and
        // released before the base TearDown.
        download_ = std::make_unique<MedicalDownload>(*storage_, service_.source(), clock_);
    }
    void TearDown() override {
        download_.reset();
        SeededMainTest::TearDown();
    }

    MedicalRefreshResult refresh() { return runTask(download_->refresh()); }
    // Counts the change events from now on.
    std::shared_ptr<int> countChanges() {
        // The connection lasts until the download is reset in TearDown, after the test's locals
        // are gone. Sharing ownership with the lambda keeps the counter alive that long.
        auto changes = std::make_shared<int>(0);
        QObject::connect(download_.get(), &MedicalDownload::changed, [changes] { ++*changes; });
        return changes;
    }

    std::int64_t count(const std::string& sql) {
        return runTask(storage_->read([sql](StorageTransaction& transaction) {
            SqliteStatement statement = transaction.connection().prepare(sql);
            statement.step();
            return statement.int64(0);
        }));
    }
    // The table readers read for a part's table, and the one a download fills, as they are now.
    std::string live(const std::string& table) {
        // The name changes with every swap of the table. Ask again after each refresh instead of
        // keeping an earlier answer, unless the test compares the two names.
        return runTask(storage_->read(
            [table](StorageTransaction& transaction) { return MedicalSlots::read(transaction.connection()).live(table); }));
    }
    std::string staging(const std::string& table) {
        return runTask(storage_->read([table](StorageTransaction& transaction) {
            return MedicalSlots::read(transaction.connection()).staging(table);
        }));
    }
    // The name and the count come from two separate reads. That holds because no refresh runs
    // between them.
    std::int64_t liveRows(const std::string& table) { return count("SELECT COUNT(*) FROM " + live(table)); }
    std::int64_t stagedRows(const std::string& table) { return count("SELECT COUNT(*) FROM " + staging(table)); }
    std::map<std::string, std::string> versions() {
        return runTask(storage_->read([](StorageTransaction& transaction) { return MedicalStore(transaction).partVersions(); }));
    }

    ScriptedService service_;
    ManualClock clock_;
    std::unique_ptr<MedicalDownload> download_;
};

std::vector<std::string> failedParts(const MedicalRefreshResult& result) {
    std::vector<std::string> parts;
    for (const auto& [part, error] : result.failed) parts.push_back(part);
    return parts;
}

std::vector<std::string> allParts() { return {std::begin(kMedicalParts), std::end(kMedicalParts)}; }

TEST_F(MedicalDownloadTest, AppliesEveryChangedPartThenConfirmsTheHeldVersionsWithoutAsking) {
    const std::shared_ptr<int> changed = countChanges();
    service_.manifests = {manifestOf([] {
        auto parts = allAt("v1");
        // RECIPES is not among the known parts and has no body here, so the result below must list
        // only the seven and the extra entry must not count as a failure.
        parts.emplace_back("RECIPES", "v1");
        return parts;
    }())};
    const MedicalRefreshResult first = refresh();
    EXPECT_FALSE(first.failure);
    EXPECT_EQ(first.applied, allParts());
    EXPECT_TRUE(first.failed.empty());
    // One event covers the whole refresh, not one for each of the seven parts.
    EXPECT_EQ(*changed, 1);
    EXPECT_EQ(liveRows("local_medical_products"), 2);
    EXPECT_EQ(count("SELECT row_count FROM local_medical_parts WHERE part='EFFECT_TAGS'"), 3);
    EXPECT_EQ(liveRows("local_medical_tag_rules"), 1);
    // Neither count can be negative, so a sum of 0 means both staging tables are empty.
    EXPECT_EQ(stagedRows("local_medical_products") + stagedRows("local_medical_effect_tags"), 0);
    EXPECT_EQ(count("SELECT systemic FROM " + live("local_medical_usage_types")), 1);

    // Emptied so that the check below sees only the asks of the second refresh. The manifest still
    // offers v1, which is now held for every part.
    service_.asked.clear();
    const MedicalRefreshResult second = refresh();
    EXPECT_EQ(second.unchanged, allParts());
    EXPECT_TRUE(service_.asked.empty());
    EXPECT_EQ(*changed, 1);
}

TEST_F(MedicalDownloadTest, EachSwapTurnsTheOtherTableLiveWithoutTouchingTheSchema) {
    service_.manifests = {manifestOf({{"PRODUCTS", "v1"}})};
    ASSERT_EQ(refresh().applied, std::vector<std::string>{"PRODUCTS"});
    // SQLite raises schema_version whenever the schema changes, so an equal number at the end
    // shows that the swaps created, dropped and renamed nothing. It is read after the first
    // download, as is the live table name.
    const std::int64_t schema = count("PRAGMA schema_version");
    const std::string first = live("local_medical_products");
    for (const std::string version : {"v2", "v3"}) {
        // Each round adds one row to the body and offers a new version. The two original rows grow
        // to 3 at v2 and 4 at v3.
        service_.bodies["PRODUCTS"].rows.push_back(medicalProductRow("added-" + version, "asa"));
        service_.manifests = {manifestOf({{"PRODUCTS", version}})};
        ASSERT_EQ(refresh().applied, std::vector<std::string>{"PRODUCTS"}) << version;
        // Reads through MedicalStore rather than a table name, which shows that ordinary readers
        // follow the swap to the new rows.
        const bool read = runTask(storage_->read([version](StorageTransaction& transaction) {
            return MedicalStore(transaction).product("added-" + version).has_value();
        }));
        EXPECT_TRUE(read) << version;
        EXPECT_EQ(stagedRows("local_medical_products"), 0) << version;
    }
    EXPECT_EQ(liveRows("local_medical_products"), 4);
    // With two tables A and B, v1 live in A puts v2 in B and v3 back in A.
    EXPECT_EQ(live("local_medical_products"), first) << "two swaps bring the first table back";
    EXPECT_EQ(count("PRAGMA schema_version"), schema) << "a swap renames no table";
}

TEST_F(MedicalDownloadTest, ALargePartIsStagedInManyTurnsOverLeftoverStagingRows) {
    // A reference into the service's own body, so the rows added here are what the source will
    // send.
    auto& products = service_.bodies["PRODUCTS"].rows;
    for (int at = 0; at < 1000; ++at) products.push_back(medicalProductRow("bulk-" + std::to_string(at), "asa"));
    inJob([](StorageTransaction& transaction) {
        // A crash before an earlier swap left rows behind.
        transaction.connection().exec(
            "INSERT INTO local_medical_products_next(product_id,effect_ids,ingredients,version) VALUES"
            "('stale','[]','[]','v0')");
    });
    service_.manifests = {manifestOf({{"PRODUCTS", "v2"}})};
    EXPECT_EQ(refresh().applied, std::vector<std::string>{"PRODUCTS"});
    // 1000 bulk rows and the 2 original ones. A stale row carried through the swap would make it
    // 1003.
    EXPECT_EQ(liveRows("local_medical_products"), 1002);
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + live("local_medical_products") + " WHERE product_id='stale'"), 0);
    EXPECT_EQ(stagedRows("local_medical_products"), 0);
}

TEST_F(MedicalDownloadTest, ARefreshClearsStagingLeftBehindAPartAlreadyCurrent) {
    service_.manifests = {manifestOf({{"PRODUCTS", "v1"}})};
    EXPECT_EQ(refresh().applied, std::vector<std::string>{"PRODUCTS"});
    inJob([](StorageTransaction& transaction) {
        // A stop after the swap and before its cleanup leaves the previous rows in staging.
        SqliteConnection& db = transaction.connection();
        // The first refresh has already swapped the tables, so the staging name is looked up
        // instead of written out.
        db.exec("INSERT INTO " + MedicalSlots::read(db).staging("local_medical_products") +
                "(product_id,effect_ids,ingredients,version) VALUES('previous','[]','[]','v0')");
    });
    service_.asked.clear();
    // The held version matches the manifest, so nothing is downloaded, yet the leftover row must
    // still go. Cleanup therefore cannot depend on a part being applied.
    EXPECT_EQ(refresh().unchanged, std::vector<std::string>{"PRODUCTS"});
    EXPECT_TRUE(service_.asked.empty());
    EXPECT_EQ(stagedRows("local_medical_products"), 0);
    EXPECT_EQ(liveRows("local_medical_products"), 2);
}

TEST_F(MedicalDownloadTest, PartAnswersAndTheirOutcomes) {
    inJob([](StorageTransaction& transaction) {
        // Makes v0 the held version of EFFECTS. The ask then carries "held v0", and the second
        // manifest, which offers v0, matches what is already stored.
        transaction.connection().exec("INSERT INTO local_medical_parts VALUES('EFFECTS','v0','2024-01-01T00:00:00Z',1)");
    });
    service_.manifests = {manifestOf({{"PRODUCTS", "v1"},
                                      {"INGREDIENTS", "v1"},
                                      {"EFFECTS", "v1"},
                                      {"USAGE_TYPES", "v1"},
                                      {"INTERACTIONS", "v1"},
                                      {"ENZYME_ROLES", "v1"}}),
                          manifestOf({{"EFFECTS", "v0"}})};
    // One outcome per part: PRODUCTS and INGREDIENTS fail for good, EFFECTS forces a second
    // manifest read, USAGE_TYPES is confirmed as current, and INTERACTIONS ends the walk.
    // ENZYME_ROLES has no script because it must never be asked for.
    service_.scripts["PRODUCTS"] = {MedicalPartReply(MedicalPartMissing{})};
    service_.scripts["INGREDIENTS"] = {problem(422, "BAD")};
    service_.scripts["EFFECTS"] = {MedicalPartReply(MedicalPartVersionChanged{})};
    service_.scripts["USAGE_TYPES"] = {MedicalPartReply(MedicalPartNotModified{})};
    service_.scripts["INTERACTIONS"] = {MedicalPartReply(MedicalDataUnavailable{})};
    // Has to exist before the refresh, since it captures what is logged during it.
    const FailureLogCapture log;
    const MedicalRefreshResult result = refresh();
    EXPECT_EQ(failedParts(result), (std::vector<std::string>{"PRODUCTS", "INGREDIENTS"}));
    EXPECT_EQ(result.unchanged, (std::vector<std::string>{"EFFECTS", "USAGE_TYPES"})) << "the re-read manifest offers the held version";
    EXPECT_TRUE(result.applied.empty());
    // Neither a missing part nor a 422 is expected to change on a quick second try, so the two
    // failures do not ask for one.
    EXPECT_FALSE(result.needsRetry());
    EXPECT_EQ(service_.asked[2], "EFFECTS@v1 held v0");
    // The five are the parts up to INTERACTIONS. EFFECTS appears once, because the second manifest
    // settles it without another ask.
    EXPECT_EQ(service_.asked.size(), 5u) << "the walk stops at the unavailable part";
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().channel, "tovera.medical");
    EXPECT_EQ(log.entries().back().summary, "Medical data refresh kept Main's copy: PRODUCTS NOT_FOUND, INGREDIENTS 422 BAD");
}

TEST_F(MedicalDownloadTest, AVersionThatKeepsChangingIsKeptAfterThreeRereads) {
    service_.manifests = {manifestOf({{"EFFECTS", "v1"}}), manifestOf({{"EFFECTS", "v2"}})};
    // Four replies cover the first ask and one after each of the three re-reads. A fifth ask would
    // get the ordinary body and apply it, so a missing limit would show as a part applied.
    service_.scripts["EFFECTS"] = std::deque<std::variant<MedicalPartReply, std::exception_ptr>>(
        4, MedicalPartReply(MedicalPartVersionChanged{}));
    const MedicalRefreshResult result = refresh();
    ASSERT_EQ(result.failed.size(), 1u);
    // An exception_ptr can be rethrown repeatedly: here to check the type, and below to read the
    // reason.
    EXPECT_THROW(std::rethrow_exception(result.failed[0].second), MedicalPartKept);
    try {
        std::rethrow_exception(result.failed[0].second);
    } catch (const MedicalPartKept& kept) {
        EXPECT_EQ(kept.reason(), "SNAPSHOT_VERSION_CHANGED");
    }
    EXPECT_EQ(service_.asked.size(), 4u);
}

// Each case goes through the same timeline: due before the first refresh, not due right after it,
// due at two minutes only if the failure is worth retrying, and due in every case once six more
// hours pass. No answer and a 502 are worth retrying; a 401, no snapshot and a missing part are
// not.
TEST_F(MedicalDownloadTest, DueAfterTwoMinutesOnlyForAFailureWorthRetrying) {
    struct Case {
        const char* name;
        std::function<void(ScriptedService&)> script;
        bool dueAfterTwoMinutes;
    };
    const std::vector<Case> cases{
        {"no answer to the manifest", [](ScriptedService& s) { s.manifestFailure = problem(0); }, true},
        {"a refused login", [](ScriptedService& s) { s.manifestFailure = problem(401); }, false},
        {"no snapshot offered", [](ScriptedService&) {}, false},
        {"a part answered 502",
         [](ScriptedService& s) {
             s.manifests = {manifestOf({{"EFFECTS", "v1"}})};
             s.scripts["EFFECTS"] = {problem(502)};
         },
         true},
        {"a missing part",
         [](ScriptedService& s) {
             s.manifests = {manifestOf({{"EFFECTS", "v1"}})};
             s.scripts["EFFECTS"] = {MedicalPartReply(MedicalPartMissing{})};
         },
         false},
    };
    for (const Case& c : cases) {
        // A new service, clock and download for each case keep scripts and due times apart. The
        // storage is shared, but no case applies a part, so no held version leaks into the next
        // one.
        ScriptedService service;
        c.script(service);
        ManualClock clock;
        MedicalDownload download(*storage_, service.source(), clock);
        EXPECT_TRUE(download.due()) << c.name;
        runTask(download.refresh());
        EXPECT_FALSE(download.due()) << c.name;
        clock.advance(2min);
        EXPECT_EQ(download.due(), c.dueAfterTwoMinutes) << c.name;
        clock.advance(6h);
        EXPECT_TRUE(download.due()) << c.name;
        download.close();
        // Closing overrides the clock: the same download was due one step earlier.
        EXPECT_FALSE(download.due()) << c.name;
    }
}

TEST_F(MedicalDownloadTest, ClosingWhileAPartIsStagedKeepsTheLivePart) {
    service_.manifests = {manifestOf({{"PRODUCTS", "v1"}, {"EFFECTS", "v1"}})};
    const std::shared_ptr<int> changed = countChanges();
    // Closes the download after PRODUCTS is asked for and before its rows arrive. The rows still
    // come back, but they must not go live.
    service_.onAsk = [this](const std::string&) { download_->close(); };
    const MedicalRefreshResult result = refresh();
    // The part cut short is reported as failed, while EFFECTS, never asked for, appears in no
    // list.
    EXPECT_EQ(failedParts(result), std::vector<std::string>{"PRODUCTS"});
    EXPECT_EQ(service_.asked.size(), 1u) << "the walk stops before the next part";
    EXPECT_TRUE(versions().empty());
    EXPECT_EQ(*changed, 0);
    // A refresh on a closed download still completes, with no part confirmed.
    EXPECT_TRUE(runTask(download_->refresh()).unchanged.empty());
}

TEST_F(MedicalDownloadTest, AnEmptyPartIsAppliedAndAWrongPartIsRefused) {
    // No rows is a valid answer: the part is applied, its version is recorded and the old row
    // inserted below disappears from the live table.
    service_.bodies["ENZYME_ROLES"].rows.clear();
    inJob([](StorageTransaction& transaction) {
        transaction.connection().exec("INSERT INTO local_medical_enzyme_roles VALUES('old','CYP3A','SUBSTRATE')");
    });
    // Decoded as v9 with a matching body, so decoding succeeds. The mismatch appears only when the
    // download, having asked for v1, receives these rows, and it must refuse them.
    MedicalPartRows other = decodeMedicalPart(service_.bodies["EFFECTS"].text("v9"), "EFFECTS", "v9");
    service_.scripts["EFFECTS"] = {MedicalPartReply(other)};
    service_.manifests = {manifestOf({{"ENZYME_ROLES", "v3"}, {"EFFECTS", "v1"}})};
    const MedicalRefreshResult result = refresh();
    EXPECT_EQ(result.applied, std::vector<std::string>{"ENZYME_ROLES"});
    EXPECT_EQ(liveRows("local_medical_enzyme_roles"), 0);
    EXPECT_EQ(versions().at("ENZYME_ROLES"), "v3");
    ASSERT_EQ(failedParts(result), std::vector<std::string>{"EFFECTS"});
    EXPECT_THROW(std::rethrow_exception(result.failed[0].second), FormatException);
}

}  // namespace
}  // namespace tovera::test
