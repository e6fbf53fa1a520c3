/*
 * Drives the count editor against an in-memory cloud whose next sends can be scripted to time out,
 * lose the answer or refuse. Edits go from the editor through its send callback into that cloud,
 * which raises its version once for each distinct request, and the readback callback gives the
 * count as it then stands. The tests compare the outcome a caller sees, the state stored under the
 * request id, and what the cloud received or applied. Requests usually take their version from the
 * cloud when they are built, so the order of building and sending matters.
 */
#include "main_runtime/counts/count_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "main_runtime/sample_commands.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCountId = testUuid(610001);

// What the next send does: answer, fail before the service saw it, apply and
// lose the answer, or refuse with an HTTP status.
enum class Send { answer, timeout, lost, refuse422, refuse408, refuse409 };

// The cloud count the editor edits: each request id is applied once, and a
// repeat of an applied one answers the count as it stands.
class CloudCount {
public:
    explicit CloudCount(MainStoreScope scope) : scope_(std::move(scope)) {}

    // Built afresh from the current status and version, so a readback after an applied edit
    // already shows the raised row_version.
    std::string answer() const {
        Json count{{"id", kCountId},
                   {"count_type", "FULL"},
                   {"status", status},
                   {"business_date", "2025-03-01"},
                   {"row_version", std::to_string(version)},
                   {"pharmacy_id", scope_.pharmacyId()},
                   {"branch_id", scope_.branchId()},
                   {"terminal_id", scope_.terminalId()},
                   {"workflow_version", 2}};
        if (!lines.is_null()) count["lines"] = lines;
        return WireJson::javascript(count);
    }

    // One script entry is used up per send, and an empty script answers normally. A timeout or a
    // refusal throws before the applied set is touched, so version and status stay as they were; a
    // lost answer throws only after the work is done.
    std::string send(const std::string& kind, const std::string& rawRequest) {
        ++sends;
        const Send next = script.empty() ? Send::answer : script.front();
        if (!script.empty()) script.pop_front();
        // Status 0 means no HTTP answer came. A lost answer throws the same failure, so the editor
        // can't tell from it whether the edit was applied.
        if (next == Send::timeout) throw ProblemFailure(ProblemDetails::fromJson(0, Json::object()));
        if (next == Send::refuse422 || next == Send::refuse408 || next == Send::refuse409) {
            const int status = next == Send::refuse422 ? 422 : next == Send::refuse408 ? 408 : 409;
            throw ProblemFailure(ProblemDetails::fromJson(status, Json{{"detail", "refused"}}, "{\"detail\":\"refused\"}"));
        }
        // The whole request text is the key, not just its id. A resend therefore counts as a
        // repeat only when it is identical; one changed character would raise the version again
        // and add a second member to the set.
        if (applied.insert(rawRequest).second) {
            ++version;
            if (kind == "SEAL") status = "PENDING_REVIEW";
        }
        if (next == Send::lost) throw ProblemFailure(ProblemDetails::fromJson(0, Json::object()));
        return answer();
    }

    std::string status = "DRAFT";
    // The count's lines as its detail gives them; none leaves the key out.
    Json lines;
    int version = 1;
    // Counts each call, including those that time out or are refused, so an unchanged number
    // proves that the editor settled the matter without the cloud.
    int sends = 0;
    std::deque<Send> script;
    std::set<std::string> applied;

private:
    MainStoreScope scope_;
};

class CountEditorTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        cloud_ = std::make_unique<CloudCount>(storage_->scope());
        const MainStoreScope scope = storage_->scope();
        // The first callback reads the count, the second sends a raw request. Both look up the
        // cloud through the fixture at call time, so a test may change its script, lines or status
        // after the editor is built.
        editor_ = std::make_unique<MainCountEditor>(
            *storage_,
            [this, scope](std::string) -> QCoro::Task<StockCountReadback> {
                co_return StockCountReadback(cloud_->answer(), scope.pharmacyId(), scope.branchId(), scope.terminalId());
            },
            [this](std::string, std::string kind, std::string raw) -> QCoro::Task<std::string> {
                co_return cloud_->send(kind, raw);
            });
        exec("INSERT INTO local_business_gates(name,owner) VALUES('COUNT','" + kCountId + "')");
    }

    // Entry n gets entry id 620000+n and stock id 630000+n, so different numbers count different
    // stock lines. The version is fixed at the call: line(1) built at version 1 still carries "1"
    // after an applied edit has moved the cloud to 2.
    CountEntryRequest line(int entry, const std::string& counted = "3") const {
        return CountEntryRequest({}, testUuid(620000 + entry), std::to_string(cloud_->version), false, std::nullopt,
                                 counted, testUuid(630000 + entry));
    }

    // The failure's text, or "recorded".
    std::string recordLine(const CountEntryRequest& request) {
        // The specific failures come before ToveraFailure so that a test sees a conflict or an
        // HTTP status as such. A timeout and a lost answer both read "HTTP 0".
        try {
            runTask(editor_->record(kCountId, request));
        } catch (const RequestIntentConflict&) {
            return "RequestIntentConflict";
        } catch (const ProblemFailure& failure) {
            return "HTTP " + std::to_string(failure.problem().status());
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "recorded";
    }

    std::string stateOf(int entry) { return runTask(editor_->state(testUuid(620000 + entry))); }

    // Declared before the editor and so destroyed after it, because the editor's callbacks use it.
    std::unique_ptr<CloudCount> cloud_;
    std::unique_ptr<MainCountEditor> editor_;
};

TEST_F(CountEditorTest, AConfirmedLineAnswersFromItsStoredResultAndKeepsTheNewerCountDocument) {
    const CountEntryRequest first = line(1);
    EXPECT_EQ(recordLine(first), "recorded");
    EXPECT_EQ(stateOf(1), "CONFIRMED");
    // The count moved on in another way; the stored document must not go back to version 2.
    Json newer = Json::parse(cloud_->answer());
    newer["row_version"] = "9";
    putDocument("STOCK_COUNT", kCountId, newer);

    const int sends = cloud_->sends;
    EXPECT_EQ(recordLine(first), "recorded");
    EXPECT_EQ(cloud_->sends, sends);
    EXPECT_EQ(count("SELECT count(*) FROM local_count_editor_outcomes WHERE state='CONFIRMED'"), 1);
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.row_version') FROM local_documents WHERE kind='STOCK_COUNT'"), "9");

    // Same entry id, version and stock as the first request, but 4 counted instead of 3. Only the
    // content differs, so a known id must be compared with its stored request before the stored
    // result may answer.
    const CountEntryRequest changed =
        CountEntryRequest({}, first.entryId(), "1", false, std::nullopt, "4", testUuid(630001));
    EXPECT_EQ(recordLine(changed), "RequestIntentConflict");
}

// A refusal counts as final only if no earlier attempt could have reached the service. 408 is left
// out because a request timeout doesn't settle what became of the edit.
TEST_F(CountEditorTest, OnlyAFirstSendRefusedWithA4xxOtherThan408IsRejected) {
    cloud_->script = {Send::refuse422};
    const CountEntryRequest refused = line(1);
    EXPECT_EQ(recordLine(refused), "HTTP 422");
    EXPECT_EQ(stateOf(1), "REJECTED");
    EXPECT_EQ(recordLine(line(2)), "recorded");  // a rejected edit blocks nothing
    // The script is empty here, so a send would have been answered. The failure text shows that
    // the editor stopped the repeat by itself.
    EXPECT_EQ(recordLine(refused), "Rejected Count edit requires an explicit new request identity");

    cloud_->script = {Send::refuse408};
    EXPECT_EQ(recordLine(line(3)), "HTTP 408");
    EXPECT_EQ(stateOf(3), "UNKNOWN");
}

TEST_F(CountEditorTest, AnUncertainEditBlocksNewEditsUntilRecoverReSendsItUnchanged) {
    // The two entries serve two sends of the same request: the first leaves it uncertain, the
    // second is refused.
    cloud_->script = {Send::timeout, Send::refuse409};
    const CountEntryRequest uncertain = line(1);
    EXPECT_EQ(recordLine(uncertain), "HTTP 0");
    EXPECT_EQ(recordLine(uncertain), "HTTP 409");
    EXPECT_EQ(stateOf(1), "UNKNOWN");  // after one uncertain attempt a 4xx proves nothing
    EXPECT_EQ(recordLine(line(2)), "Recover original uncertain Count edits before a new mutation");

    // The first recover applies the edit but loses the answer, so it throws and the edit stays
    // pending. The second sends the same text again, which the cloud finds in its applied set and
    // answers with the count at version 2.
    cloud_->script = {Send::lost};
    EXPECT_THROW(runTask(editor_->recover(kCountId)), ProblemFailure);
    runTask(editor_->recover(kCountId));
    EXPECT_EQ(stateOf(1), "CONFIRMED");
    // The set holds request texts, so one member shows that both resends were identical and that
    // the blocked line(2) never arrived.
    EXPECT_EQ(cloud_->applied.size(), 1u);
    EXPECT_TRUE(runTask(editor_->pending(kCountId)).empty());
    EXPECT_EQ(recordLine(line(2)), "recorded");
}

// The first seal times out before the cloud does the work, so its request stays stored. The second
// call brings another id and version "5", but the stored request goes out instead: 640001 ends up
// confirmed and the table still holds a single SEAL row.
TEST_F(CountEditorTest, ARetainedSealIsResentWithItsOwnIdAndVersion) {
    cloud_->script = {Send::timeout};
    EXPECT_THROW(runTask(editor_->seal(kCountId, testUuid(640001), "1")), ProblemFailure);
    const StockCountReadback sealed = runTask(editor_->seal(kCountId, testUuid(640002), "5"));
    EXPECT_EQ(sealed.status(), "PENDING_REVIEW");
    EXPECT_EQ(runTask(editor_->state(testUuid(640001))), "CONFIRMED");
    EXPECT_EQ(count("SELECT count(*) FROM local_count_editor_requests WHERE kind='SEAL'"), 1);
}

TEST_F(CountEditorTest, ImportedRowsAreThoseOfConfirmedManualImports) {
    const Json row = {{"pharmacy_product_id", testUuid(650001)}, {"opening_base_quantity", "0"}, {"row", 1}};
    // Echoes the import's own id, source kind and content hash. The version is read when the
    // answer is built, after the send has raised it, so the first import answers 2.
    const auto answerFor = [this](const CountInitializationImport& import) {
        return WireJson::javascript(Json{{"import_id", import.importId()},
                                         {"count_id", kCountId},
                                         {"row_version", std::to_string(cloud_->version)},
                                         {"source_kind", import.source().kind()},
                                         {"source_content_hash", import.source().contentHash()},
                                         {"normalized_input_hash", std::string(64, 'a')},
                                         {"entry_ids", Json::array()},
                                         {"zero_witnesses", Json::array()},
                                         {"row_mapping", Json::array()}});
    };
    // Replaces the fixture's editor, since an import is answered with an import result and not
    // with a count document.
    editor_ = std::make_unique<MainCountEditor>(
        *storage_,
        [this](std::string) -> QCoro::Task<StockCountReadback> {
            const MainStoreScope scope = storage_->scope();
            co_return StockCountReadback(cloud_->answer(), scope.pharmacyId(), scope.branchId(), scope.terminalId());
        },
        [this, answerFor](std::string, std::string kind, std::string raw) -> QCoro::Task<std::string> {
            // The count document it returns is dropped. The call is made for its script, its
            // failures and the version it raises.
            cloud_->send(kind, raw);
            const Json body = Json::parse(raw);
            // The source is rebuilt from the request as sent, so the hash in the answer comes from
            // what the editor really transmitted. Taking the first row is enough because the
            // manual imports here have just one.
            const CountInitializationSource source = body["source_kind"] == "MANUAL"
                                                         ? CountInitializationSource::manual({body["rows"][0]})
                                                         : CountInitializationSource::csvText(body["csv"].get<std::string>());
            co_return answerFor(CountInitializationImport(body["import_id"].get<std::string>(),
                                                          body["expected_row_version"].get<std::string>(), source));
        });
    const CountInitializationImport manual(testUuid(660001), "1", CountInitializationSource::manual({row}));
    EXPECT_EQ(runTask(editor_->import(kCountId, manual)).version().value(), 2);
    const CountInitializationImport csv(testUuid(660002), "2", CountInitializationSource::csvText("a,b"));
    runTask(editor_->import(kCountId, csv));
    cloud_->script = {Send::timeout};
    const CountInitializationImport unconfirmed(testUuid(660003), "3", CountInitializationSource::manual({row}));
    EXPECT_THROW(runTask(editor_->import(kCountId, unconfirmed)), ProblemFailure);

    const auto imported = runTask(editor_->importedRows(kCountId));
    // Three imports were made, but only one qualifies: the CSV import is confirmed yet not manual,
    // and the last manual one timed out.
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(WireJson::javascript(imported[0][0]), WireJson::javascript(row));

    runTask(editor_->recover(kCountId));  // rebuilds the manual source from the stored request
    // The script is empty by now, so the resend is answered and the third import's row list joins
    // the first.
    EXPECT_EQ(runTask(editor_->importedRows(kCountId)).size(), 2u);
}

// A line recorded with lot changes that miss its difference keeps the count from being sent, naming the line; once
// it is recorded again with changes that add up, the count is sent.
TEST_F(CountEditorTest, ACountHoldingALineWhoseLotChangesMissItsDifferenceIsNotSealed) {
    // The same stock id that line(1) uses, which ties the recorded entry to the second of the
    // cloud's lines below.
    const std::string stock = testUuid(630001);
    // The first line is uncounted and belongs to other stock. It puts the faulty line second, so
    // the position reported must be 2, counted from one.
    cloud_->lines = Json::array({{{"branch_batch_stock_id", testUuid(630009)},
                                  {"expected_base_quantity_snapshot", "4.000000"},
                                  {"counted_base_quantity", nullptr}},
                                 {{"branch_batch_stock_id", stock},
                                  {"product_name", "Calmol"},
                                  {"batch_number", "1001"},
                                  {"expected_base_quantity_snapshot", "90.000000"},
                                  {"counted_base_quantity", "190.000000"}}});
    // Recorded without lot changes: 190 counted against 90 expected is a difference of 100, while
    // the changes move 0.
    ASSERT_EQ(recordLine(line(1, "190")), "recorded");
    const int sent = cloud_->sends;
    try {
        runTask(editor_->seal(kCountId, testUuid(640001), std::to_string(cloud_->version)));
        ADD_FAILURE() << "sealed";
    } catch (const CountLineLotsOff& off) {
        EXPECT_EQ(off.position(), 2);
        EXPECT_EQ(off.product(), "Calmol");
        EXPECT_EQ(off.batch(), "1001");
        EXPECT_EQ(off.off().difference, Quantity("100").units());
        EXPECT_EQ(off.off().moved, 0);
    }
    // The check comes before the send: the cloud saw no seal and the count is still a draft.
    EXPECT_EQ(cloud_->sends, sent);
    EXPECT_EQ(cloud_->status, "DRAFT");

    // A new entry id for the same stock, now with an IN change of 100 that covers the difference
    // of 190 - 90.
    const CountEntryRequest mended({CountAllocationRequest::existing("IN", testUuid(650001), "100").toJson()},
                                   testUuid(620002), std::to_string(cloud_->version), false, std::nullopt, "190", stock);
    ASSERT_EQ(recordLine(mended), "recorded");
    // Uses the id of the stopped seal again with a newer version: 2 at that attempt, 3 now that
    // the mended line has been applied.
    runTask(editor_->seal(kCountId, testUuid(640001), std::to_string(cloud_->version)));
    EXPECT_EQ(cloud_->status, "PENDING_REVIEW");
}

}  // namespace
}  // namespace tovera
