// Arbitrary answers through the cloud clients' answer readers: one status and
// any body, every reader in turn; only the project's own failures may come out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "own_failures.h"
#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_initialization_preview.h"
#include "protocol/counts/count_initialization_source.h"
#include "protocol/counts/count_start_request.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "protocol/returns/paid_return_intent.h"
#include "protocol/sync/cloud_hints.h"
#include "protocol/sync/main_login_request.h"
#include "protocol/sync/operation_envelope.h"
#include "transport/main_cloud_answers.h"
#include "transport/main_commerce_answers.h"
#include "transport/main_server_clock.h"
#include "transport/main_work_answers.h"

namespace {

using namespace tovera;
using fuzz::ownFailuresOnly;

// The first input byte picks the status and content type of one HTTP answer and the rest becomes
// its body, which then passes through the cloud, work and commerce readers in turn. What those
// readers compare the answer with is built once from the ids here and shared, const, by all runs.
// The same body is finally used as a server time header and as an event stream, where the first
// byte serves again as a delay and as a split point. Each check has its own ownFailuresOnly, so
// the steps inside one wrapper end together at the first throw.
const std::string kPharmacy = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const std::string kBranch = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
const std::string kTerminal = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
const std::string kSession = "3d4e5f6a-7b8c-4d9e-bfa0-2b3c4d5e6f7a";
const std::string kId = "9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a";
// Round brackets matter: this is 64 times the letter a, whereas braces would make a string of two
// characters.
const std::string kHash(64, 'a');

// What the readers compare answers with, made once.
struct Asked {
    // The terminal and session parts spell their keys differently but name the same terminal,
    // pharmacy and branch. Change an id in both.
    MainLoginResponse login = MainLoginResponse::fromJson(
        {{"token", "t"},
         {"terminal", {{"id", kTerminal}, {"pharmacyId", kPharmacy}, {"branchId", kBranch}, {"role", "MAIN"},
                       {"mainTerminalId", nullptr}, {"branchLocationType", "RETAIL_BRANCH"}}},
         {"session", {{"id", kSession}, {"request_id", kId}, {"terminal_id", kTerminal}, {"pharmacy_id", kPharmacy},
                      {"branch_id", kBranch}, {"device_id", kId}, {"state", "ACTIVE"}, {"bootstrap_state", "READY"},
                      {"bootstrap_run_id", nullptr}, {"created_at", "2024-05-01T08:00:00Z"},
                      {"committed_local_sequence", "0"}, {"terminal_role", "MAIN"}}}});
    // Members are initialised in the order they are declared, and runContext and checkpoint below
    // copy or read scope, so it has to stay above them.
    MainStoreScope scope{kPharmacy, kBranch, kTerminal};
    OperationEnvelope envelope = OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal,
                                                           ProtocolInt64::parse("7"),
                                                           SupportedOperation::parse("ORDER_CLOSURE", "3"),
                                                           {{"order_id", "o-1"}});
    FullSyncContext runContext{scope, kSession, kId, FullSyncReason::user};
    CheckpointContext checkpoint{scope, kSession, kId, kId, 0, ProtocolInt64::parse("4")};
    MainLoginRequest loginRequest{"1", "u", "p", kId, kId};
    CountStartRequest countStart{kId, kId, kBranch, "FULL", {}};
    DayOpeningRequest dayOpening{std::string("2024-05-01"), kId, kId};
    MainCommandFailureRequest commandFailure{kId, kHash, "CODE", "message", 1, 0};
    WasteCancellationReceiptRequest wasteReceipt{kId, kHash, kHash, "VOIDED"};
    CountInitializationSource source = CountInitializationSource::csvText("a,b");
    Json report = {{"id", kId}, {"payload_hash", kHash}, {"expected_retry_count", 0}};
    // Names the same session, pharmacy, branch and terminal as runContext, so one body can agree
    // with both.
    FullSyncRun run = FullSyncRun::decode(WireJson::javascript(
        {{"id", kId}, {"session_id", kSession}, {"state", "REQUESTED"}, {"pharmacy_id", kPharmacy},
         {"branch_id", kBranch}, {"main_terminal_id", kTerminal}, {"reason", "USER"}, {"retry_count", 0},
         {"gate_held", true}}));
    CheckpointPageDescriptor page =
        CheckpointPageDescriptor::fromJson({{"number", 0}, {"count", 1}, {"kind", "pos.orders"}, {"hash", kHash}});
    PaidReturnIntent returnIntent{test::paidReturnIntentJson()};
    CustomerCreateRequest customer{"Mona Adel", kPharmacy, std::string("01001234567")};
    // The outer braces initialise the request, the next pair makes the JSON object and the inner
    // ones are its members.
    DirectiveRetryRequest directiveRetry{{{"request_id", kId}, {"payload_hash", kHash}, {"expected_retry_count", 1}}};
    DirectiveFailureRequest directiveFailure{{{"request_id", kId},
                                              {"payload_hash", kHash},
                                              {"expected_retry_count", 1},
                                              {"code", "CODE"},
                                              {"message", "message"},
                                              {"outcome", "UNKNOWN"}}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call, before the size check and outside any wrapper. If one of the values
    // in Asked is refused by its own reader, the exception leaves the entry point on the very
    // first input.
    static const Asked asked;
    // The order is part of how an input is read: moving or adding a status changes what the first
    // byte of a saved input picks.
    static constexpr std::array<int, 12> statuses{200, 201, 204, 202, 304, 400, 404, 409, 422, 500, 503, 0};
    // Without a first byte there is no status to pick, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0) return 0;
    HttpAnswer answer;
    // Byte 0x85 is 133, and 133 % 12 is 1, so the status is 201.
    answer.head.status = statuses[data[0] % statuses.size()];
    // The top bit picks the type, so 0x85 gives JSON and 0x05 plain text. Each half of the byte's
    // range covers all twelve remainders, so every status can come with either type.
    answer.head.headers.emplace_back("content-type", data[0] & 0x80 ? "application/json" : "text/plain");
    // An input of one byte gives an empty body, which the readers have to cope with too.
    answer.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A reference and not a copy, so readers given text and readers given answer see the same
    // bytes. Those given only text do not see the status or the content type.
    const std::string& text = answer.body;
    const Asked& a = asked;

    ownFailuresOnly([&] { MainCloudAnswers::login(answer, a.loginRequest); });
    ownFailuresOnly([&] { MainCloudAnswers::upload(answer, a.envelope); });
    ownFailuresOnly([&] { MainCloudAnswers::changes(answer, kBranch, ProtocolInt64::parse("3")); });
    ownFailuresOnly([&] { MainCloudAnswers::cursor(answer, a.login, ProtocolInt64::parse("3")); });
    ownFailuresOnly([&] { MainCloudAnswers::sessionTransition(answer, a.run); });
    ownFailuresOnly([&] { MainCloudAnswers::heartbeat(answer); });
    ownFailuresOnly([&] { MainCloudAnswers::tryPoorerCapture(answer); });
    ownFailuresOnly([&] { MainCloudAnswers::checkpointPage(answer, a.page); });
    ownFailuresOnly([&] { MainCloudAnswers::fullSyncRead(answer, a.runContext); });
    ownFailuresOnly([&] { MainCloudAnswers::refusedHints(answer.status(), text); });
    ownFailuresOnly([&] { MainCloudAnswers::catalogue(answer); });
    ownFailuresOnly([&] { MainCloudAnswers::mainDisplay(answer, kBranch); });
    ownFailuresOnly([&] { MainCloudAnswers::manifest(answer, a.checkpoint); });
    ownFailuresOnly([&] { MainCloudAnswers::fullSyncPost(answer, 200, a.runContext); });
    ownFailuresOnly([&] { MainCloudAnswers::activeFullSync(answer, a.login); });
    ownFailuresOnly([&] { MainCloudAnswers::openDay(answer, a.login, a.dayOpening); });
    ownFailuresOnly([&] { MainCloudAnswers::startCount(answer, a.login, a.countStart); });

    ownFailuresOnly([&] { MainWorkAnswers::commands(text, a.scope); });
    ownFailuresOnly([&] { MainWorkAnswers::command(text, a.scope, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::paymentAcknowledgement(answer, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::commandFailure(answer, a.commandFailure); });
    ownFailuresOnly([&] { MainWorkAnswers::countDetail(text, a.login, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::countEdit("LINE", text); });
    ownFailuresOnly([&] { CountInitializationPreview(text, a.source); });
    ownFailuresOnly([&] { MainWorkAnswers::stockTransfer(text, a.login, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::waste(text, a.login, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::wasteCancellationReceipt(answer, kId, kTerminal, a.wasteReceipt); });
    ownFailuresOnly([&] { MainWorkAnswers::sourceEffects(text, a.scope); });
    ownFailuresOnly([&] { MainWorkAnswers::sourceEffectReport(answer, a.scope, kId, a.report); });
    ownFailuresOnly([&] { MainWorkAnswers::directives(text, a.scope); });
    ownFailuresOnly([&] { MainWorkAnswers::directive(text, a.scope, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::retried(text, a.scope, kId, a.directiveRetry); });
    ownFailuresOnly([&] { MainWorkAnswers::failed(text, a.scope, kId, a.directiveFailure); });
    // The parse is inside the wrapper because this reader takes parsed JSON: text that does not
    // parse counts as a refusal of this one check, and the readers after it still get the raw
    // text.
    ownFailuresOnly([&] { MainWorkAnswers::checkSourceEffectReport(parseJsonText(text)); });
    ownFailuresOnly([&] { MainWorkAnswers::recovery(text, a.scope, kId); });
    ownFailuresOnly([&] { MainWorkAnswers::reports(text, a.scope, kId); });

    ownFailuresOnly([&] { MainCommerceAnswers::paidReturnText(answer, 201); });
    ownFailuresOnly([&] { MainCommerceAnswers::authorization(text, a.returnIntent, kId); });
    ownFailuresOnly([&] { MainCommerceAnswers::cancelled(text, a.returnIntent, a.login); });
    ownFailuresOnly([&] { MainCommerceAnswers::customerRow(answer, a.login); });
    ownFailuresOnly([&] { MainCommerceAnswers::createdCustomer(answer, a.login, a.customer); });
    ownFailuresOnly([&] { MainCommerceAnswers::createdRow(answer, "Expected the created row"); });
    ownFailuresOnly([&] { MainCommerceAnswers::createdSupplier(answer, a.login, kId); });
    ownFailuresOnly([&] { MainCommerceAnswers::mainProduct(answer); });
    ownFailuresOnly([&] { MainCommerceAnswers::centralProduct(text); });
    ownFailuresOnly([&] {
        // A new list for each input, so nothing put in it for one body is there for the next.
        std::vector<Json> payouts;
        MainCommerceAnswers::payoutPage(text, payouts);
    });
    ownFailuresOnly([&] { MainCommerceAnswers::pendingOrders(text, a.login); });
    ownFailuresOnly([&] { MainCommerceAnswers::pendingRefreshes(text, a.login); });
    ownFailuresOnly([&] { MainCommerceAnswers::medicalManifest(answer); });
    ownFailuresOnly([&] { MainCommerceAnswers::medicalPartStatus(answer); });
    ownFailuresOnly([&] { MainCommerceAnswers::creditSnapshot(answer); });
    ownFailuresOnly([&] { MainCommerceAnswers::loyaltySnapshot(answer); });
    ownFailuresOnly([&] { MainCommerceAnswers::incomingTransfers(text); });
    ownFailuresOnly([&] { MainCommerceAnswers::alsoAt(answer, {kId}); });

    // The body as the answer's x-server-time header, which sets the clock gap.
    ownFailuresOnly([&] {
        // A new clock for each input, so a gap set by one body cannot reach the next.
        MainServerClock clock;
        // A fixed time and not the present one, so that a saved input gives the same times when it
        // is run again.
        const WallTime sent{std::chrono::microseconds(1714550400000000)};
        // The first byte is the number of milliseconds between the two times: 5 puts them 5 ms
        // apart. The first is from 0 to 255 ms after the second, never before it.
        clock.observe(text, sent + std::chrono::milliseconds(data[0]), sent);
        // Asked after observe, so that it works with whatever the header has just set.
        clock.off();
    });

    // The event stream as chunks, split where the status byte says.
    ownFailuresOnly([&] {
        CloudHintDecoder hints([](const CloudHint&) {});
        // The + 1 keeps the divisor from being zero for an empty body and lets the split fall at
        // the very end. Byte 7 with a body of 4 gives 7 % 5 = 2, so two chunks of 2; byte 4 gives
        // 4 and an empty second chunk. The split never passes the end, where substr would throw.
        const std::size_t split = data[0] % (text.size() + 1);
        hints.feed(std::string_view(text).substr(0, split));
        // The cut can fall inside a line or a character of several bytes, so the decoder has to
        // carry the unfinished part over from the first chunk.
        hints.feed(std::string_view(text).substr(split));
        // Comes after the last chunk, since it marks the end of the stream; it is not reached if a
        // feed throws.
        hints.finish();
    });
    return 0;
}
