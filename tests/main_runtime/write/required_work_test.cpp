/*
 * Runs required work discovery against a scripted cloud and checks what ends up in the local
 * store, then tests the store's rules and the ordering helpers directly. A test queues its answers
 * first, because the fake cloud hands them out in the order they were queued, and then starts a
 * refresh that sends requests through the real client. What was asked is read back from the
 * recorded requests, and what was learned is read through the store or with plain SQL on the same
 * storage. The last two tests need no cloud: they build items in memory and pass them to free
 * functions.
 */
#include "main_runtime/sync/required_work_discovery.h"
#include "main_runtime/write/required_work_store.h"

#include <gtest/gtest.h>

#include "main_runtime/main_login_sample.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/sync/required_work_samples.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {
namespace {

std::string text(const Json& value) { return WireJson::javascript(value); }

// Member order matters here: client_ takes the origin and TLS settings of cloud_ in its
// initializer, so cloud_ has to be declared, and therefore built, before it. The store cannot be
// built the same way because storage_ is still empty until SetUp has run, which is why it is held
// by pointer.
class RequiredWorkTest : public WritePathTest {
protected:
    RequiredWorkDiscovery discovery(const MainLoginResponse& login) {
        return RequiredWorkDiscovery(*store_, client_, login);
    }
    void SetUp() override {
        // The base step opens storage_, which the next line dereferences, so the two cannot be
        // swapped.
        WritePathTest::SetUp();
        store_ = std::make_unique<RequiredWorkStore>(*storage_);
    }
    void refresh(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        // The login carries the fixture's own scope, so discovery accepts it. The object is a
        // named local so that it outlives the task that runs on it.
        RequiredWorkDiscovery work = discovery(activeMainLogin(scope()));
        runTask(work.refresh(), bound);
    }
    void answer(const Json& body) { cloud_.answer(FakeAnswer::json(200, text(body))); }
    // A full page of pending commands whose ids are counted from `first`.
    void answerFullPage(std::int64_t first) {
        Json page = Json::array();
        // With `first` at 100 the page holds testUuid(100) to testUuid(199). Callers rely on that
        // last id, since it is the one the next request continues from.
        for (std::int64_t i = 0; i < 100; ++i) page.push_back(commandObject(scope(), testUuid(first + i), "PENDING"));
        answer(page);
    }
    void remember(RemoteRequiredWork item) { runTask(store_->remember(std::move(item))); }
    RemoteRequiredWork command(const Json& object) { return RemoteRequiredWork::command(text(object), scope(), true); }
    // Path and query of each request, in the order recorded, so one comparison checks which calls
    // were made, their sequence and that there were no extra ones.
    std::vector<std::string> targets() const {
        std::vector<std::string> sent;
        for (const RecordedRequest& request : cloud_.requests()) sent.push_back(request.target);
        return sent;
    }

    std::unique_ptr<RequiredWorkStore> store_;
    FakeCloud cloud_;
    MainCloudClient client_{cloud_.origin(),
                            CloudTransport::Settings{std::make_shared<ManualTransportClock>(), cloud_.clientTls()}};
};

const std::string kOperations = "/api/v1/sync/terminal-operations";
const std::string kDirectives = "/api/v1/sync/retail-directives";

// Two items are already stored and the cloud lists two new ones plus a source effect. Listings
// only supply ids of commands and directives: each of these is then read by its own id, and the
// state from that read is the one that counts.
TEST_F(RequiredWorkTest, ARefreshReadsRecordedAndPendingWorkAgainByIdAndRecordsTheLatestState) {
    const std::string recordedCommand = testUuid(1);
    const std::string newCommand = testUuid(2);
    const std::string recordedDirective = testUuid(3);
    const std::string newDirective = testUuid(4);
    remember(command(commandObject(scope(), recordedCommand, "SENT")));
    remember(RemoteRequiredWork::directive(text(nestedDirective(scope(), recordedDirective, "DELIVERED")), scope(),
                                           true));

    // The answers follow the order of the calls: command listing, one read per command, source
    // effects, directive listing, one read per directive. The recorded command is missing from the
    // listing of pending ones and is still read, which is how its move from SENT to ACKNOWLEDGED
    // is noticed.
    answer(Json::array({commandObject(scope(), newCommand, "PENDING")}));
    answer(commandObject(scope(), recordedCommand, "ACKNOWLEDGED"));
    answer(commandObject(scope(), newCommand, "PENDING"));
    answer(Json::array({sourceEffectObject(scope(), testUuid(5), "PENDING")}));
    // The new directive is listed ahead of the recorded one, yet the recorded one is read first,
    // so known ids go before newly listed ones. The listing also still says DELIVERED for it,
    // while the read by id says CANCELLED, and the latter must win.
    answer(Json::array({flatDirective(scope(), newDirective, "DELIVERED"),
                        flatDirective(scope(), recordedDirective, "DELIVERED")}));
    answer(nestedDirective(scope(), recordedDirective, "CANCELLED"));
    answer(nestedDirective(scope(), newDirective, "DELIVERED"));
    refresh();

    const std::string terminal = "?terminal_id=" + scope().terminalId();
    EXPECT_EQ(targets(), (std::vector<std::string>{kOperations + terminal, kOperations + "/" + recordedCommand,
                                                   kOperations + "/" + newCommand, "/api/v1/sync/source-effects/",
                                                   kDirectives, kDirectives + "/" + recordedDirective,
                                                   kDirectives + "/" + newDirective}));
    std::vector<std::pair<std::string, std::string>> recorded;
    // Items come back grouped by kind: commands, directives, then the source effect, although
    // source effects were fetched before the directives.
    for (const RemoteRequiredWork& item : runTask(store_->all())) recorded.emplace_back(item.id(), item.state());
    EXPECT_EQ(recorded, (std::vector<std::pair<std::string, std::string>>{{recordedCommand, "ACKNOWLEDGED"},
                                                                          {newCommand, "PENDING"},
                                                                          {recordedDirective, "CANCELLED"},
                                                                          {newDirective, "DELIVERED"},
                                                                          {testUuid(5), "PENDING"}}));
    std::vector<std::string> open;
    for (const RemoteRequiredWork& item : runTask(store_->unresolved())) open.push_back(item.id());
    // The acknowledged command and the cancelled directive are settled and drop out, which leaves
    // three of the five items.
    EXPECT_EQ(open, (std::vector<std::string>{newCommand, newDirective, testUuid(5)}));
    EXPECT_EQ(count("SELECT count(*) FROM local_required_history WHERE work_key='" + recordedCommand + "/1'"), 2);
    // Two history rows each for the recorded command and directive, whose state changed, and one
    // each for the new command, the new directive and the source effect: 2 + 2 + 1 + 1 + 1 = 7.
    // Reading the new command as PENDING after it was listed as PENDING adds no second row.
    EXPECT_EQ(count("SELECT count(*) FROM local_required_history"), 7);
}

// A page of 100 may have a successor, so discovery asks again with the last id it saw,
// testUuid(199). The empty page ends the listing, and the 503 then stops the refresh at the first
// read by id, which saves scripting a hundred more answers.
TEST_F(RequiredWorkTest, AFullPageOfCommandsAsksForTheNextAfterItsLastId) {
    answerFullPage(100);
    answer(Json::array());
    cloud_.answer(FakeAnswer::empty(503));
    EXPECT_EQ(refusalOf([&] { refresh(); }), "ProblemFailure: HTTP 503: Request failed (HTTP 503)");
    ASSERT_EQ(cloud_.requests().size(), 3u);
    EXPECT_EQ(cloud_.request(1).target,
              kOperations + "?terminal_id=" + scope().terminalId() + "&after_id=" + testUuid(199));
    EXPECT_EQ(cloud_.request(2).target, kOperations + "/" + testUuid(100));
}

// Covers both ways a listing can fail to finish. In either case the refresh ends with an error
// before a single command is stored, so a partial listing leaves no trace.
TEST_F(RequiredWorkTest, PagingThatRepeatsOrNeverEndsRemembersNoCommand) {
    answerFullPage(100);
    // The same page again ends on testUuid(199), the id just asked after, so continuing would
    // loop.
    answerFullPage(100);
    EXPECT_EQ(refusalOf([&] { refresh(); }), "StateError: Command pagination did not advance");

    // A hundred pages of a hundred take a while under the sanitizers; the bound
    // only ends a hang, so it leaves room for a loaded machine.
    for (std::int64_t page = 0; page < 100; ++page) answerFullPage(1000 + page * 100);
    EXPECT_EQ(refusalOf([&] { refresh(std::chrono::minutes(10)); }), "StateError: Command discovery remains bounded");
    EXPECT_EQ(cloud_.requests().size(), 102u);
    EXPECT_EQ(count("SELECT count(*) FROM local_required_work"), 0);
}

TEST_F(RequiredWorkTest, ADiscoveryOfAnotherMainAsksNothing) {
    // Pharmacy and branch are the fixture's own, so the third part alone has to cause the refusal.
    // No answer is queued because the check comes before the first request.
    const MainStoreScope other(scope().pharmacyId(), scope().branchId(), testUuid(77));
    RequiredWorkDiscovery foreign = discovery(activeMainLogin(other));
    EXPECT_EQ(refusalOf([&] { runTask(foreign.refresh()); }), "StateError: Foreign work discovery scope");
    EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(RequiredWorkTest, AnItemKeepsItsIdentityAndANewPayloadVersionIsAnotherItem) {
    const std::string id = testUuid(10);
    remember(command(commandObject(scope(), id, "PENDING")));
    Json changed = commandObject(scope(), id, "SENT");
    // Same id and version but another payload hash, which makes it a different intent under an
    // existing key. The refusal must also discard the accompanying move to SENT, so the state
    // stays PENDING and the history keeps its single row.
    changed["payload_hash"] = std::string(64, 'e');
    EXPECT_EQ(refusalOf([&] { remember(command(changed)); }), "RequestIntentConflict: RequestIntentConflict");
    EXPECT_EQ(scalar("SELECT state FROM local_required_work"), "PENDING");
    EXPECT_EQ(count("SELECT count(*) FROM local_required_history"), 1);

    remember(command(commandObject(scope(), id, "PENDING", "WASTE", 2)));
    EXPECT_EQ(count("SELECT count(*) FROM local_required_work WHERE work_id='" + id + "'"), 2);
    // Two versions are stored under one work id, but the id is reported once, so a refresh would
    // read that command a single time.
    EXPECT_EQ(runTask(store_->knownIds(RequiredWorkKind::command)), std::vector<std::string>{id});
    EXPECT_TRUE(runTask(store_->knownIds(RequiredWorkKind::directive)).empty());
    // The database refuses a changed identity whoever writes it.
    EXPECT_THROW(exec("UPDATE local_required_work SET identity_json='{}'"), ToveraFailure);
}

// Each inserted row has '[]' as its raw text, which is valid JSON but not an object, so decoding
// it is bound to fail. A case that raises no error therefore proves that the row was skipped
// before decoding.
TEST_F(RequiredWorkTest, SettledRowsAreSkippedUndecodedWhileAnOpenRowThatNoLongerDecodesStillRefuses) {
    const std::string pending = testUuid(40);
    remember(command(commandObject(scope(), pending, "PENDING", "WASTE")));
    struct Case {
        std::string kind;
        std::string state;
        std::string refusal;  // empty: the row is skipped
    };
    // Which state settles a row depends on its kind: ACKNOWLEDGED settles a command but leaves a
    // source effect open, for which APPLIED is the settled state. An unknown kind refuses even in
    // a state that would settle a command.
    const std::vector<Case> cases{
        {"command", "ACKNOWLEDGED", ""},
        {"command", "CANCELLED", ""},
        {"directive", "CANCELLED", ""},
        {"sourceEffect", "APPLIED", ""},
        {"sourceEffect", "ACKNOWLEDGED", "FormatException: Expected direct Full Sync object"},
        {"command", "SENT", "FormatException: Expected direct Full Sync object"},
        {"task", "ACKNOWLEDGED", "FormatException: Unsupported required work kind"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind + " " + row.state);
        exec("INSERT INTO local_required_work(kind,work_key,work_id,identity_json,raw_latest,state) VALUES('" +
             row.kind + "','" + testUuid(41) + "/1','" + testUuid(41) + "','{}','[]','" + row.state + "')");
        if (row.refusal.empty()) {
            const std::vector<RemoteRequiredWork> unresolved = runTask(store_->unresolved());
            ASSERT_EQ(unresolved.size(), 1u);
            EXPECT_EQ(unresolved.front().id(), pending);
        } else {
            EXPECT_EQ(refusalOf([&] { runTask(store_->unresolved()); }), row.refusal);
        }
        // Every case reuses testUuid(41), and a leftover row that refuses would make the later
        // cases fail too.
        exec("DELETE FROM local_required_work WHERE work_id='" + testUuid(41) + "'");
    }
}

TEST_F(RequiredWorkTest, ExpiryWorkAwaitsAWasteCommandOnItsOwnLotOnly) {
    const std::string lot = testUuid(700);
    const auto directive = [&](const std::string& kind) {
        return RemoteRequiredWork::directive(text(flatDirective(scope(), testUuid(20), "DELIVERED", kind, lot)),
                                             scope(), false);
    };
    const auto waste = [&](const std::string& type, const std::string& wasteLot) {
        return command(commandObject(scope(), testUuid(21), "PENDING", type, 1, {{"inventory_lot_id", wasteLot}}));
    };
    EXPECT_TRUE(expiryWriteOffWork(directive("EXPIRY_MANUAL")));
    EXPECT_FALSE(expiryWriteOffWork(directive("RECALL")));
    EXPECT_TRUE(expiryAwaitsWaste(directive("EXPIRY_SWEEP"), {waste("WASTE", lot)}));
    EXPECT_FALSE(expiryAwaitsWaste(directive("EXPIRY_SWEEP"), {waste("WASTE", testUuid(701))}));
    // The type has to match exactly: WASTE_HOLD on the right lot does not count. The line above
    // varies only the lot and the one below only the directive's kind, so each condition is tested
    // alone.
    EXPECT_FALSE(expiryAwaitsWaste(directive("EXPIRY_SWEEP"), {waste("WASTE_HOLD", lot)}));
    EXPECT_FALSE(expiryAwaitsWaste(directive("RECALL"), {waste("WASTE", lot)}));
}

TEST_F(RequiredWorkTest, RecallsComeFirstThenEarlierThenSmallerIds) {
    const auto directive = [&](std::int64_t n, const std::string& kind) {
        return RemoteRequiredWork::directive(text(flatDirective(scope(), testUuid(n), "DELIVERED", kind)), scope(),
                                             false);
    };
    // Both recalls share 10:00Z, so the smaller id, 31, goes first. Among the others, 09:00+02:00
    // is 07:00Z and precedes 08:00Z, so 34 comes before 32; comparing the texts would give the
    // reverse.
    const std::map<std::string, std::string> times{{testUuid(31), "2025-03-01T10:00:00Z"},
                                                   {testUuid(32), "2025-03-01T08:00:00Z"},
                                                   {testUuid(33), "2025-03-01T10:00:00Z"},
                                                   {testUuid(34), "2025-03-01T09:00:00+02:00"}};
    const auto timeOf = [&](const RemoteRequiredWork& item) { return ProtocolInstant::parse(times.at(item.id())); };
    std::vector<std::string> order;
    for (const RemoteRequiredWork& item :
         orderDirectives({directive(32, "EXPIRY_SWEEP"), directive(33, "RECALL"), directive(31, "RECALL"),
                          directive(34, "EXPIRY_MANUAL")},
                         timeOf)) {
        order.push_back(item.id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{testUuid(31), testUuid(33), testUuid(34), testUuid(32)}));
}

}  // namespace
}  // namespace tovera::test
