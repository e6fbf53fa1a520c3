/*
 * Builds the database, order service and requests that payment tests run against. SetUp seeds
 * terminals and a customer, installs them, then creates the service with callbacks that read the
 * fixture's own members, so a test steers the service by assigning to them. A test calls approve
 * before pay or close, since both address the one order id used here and grandPlus counts from the
 * total approve records. The remaining helpers read outcomes back from storage: documents, outbox
 * envelopes and capture rows.
 */
#include "main_runtime/sales/payment_fixture.h"

#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/members.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The actor that `at` gives the Main terminal. It carries two ids after its prefix, where other
// terminals get "LAN/" and their terminal id.
const std::string kCounterActor = "MAIN_DEVICE/" + countedId(0x1, 1) + "/" + countedId(0x2, 1);

Json terminal(const std::string& id, const std::string& role, const Json& mainTerminal) {
    // A null mainTerminal marks the Main itself; a child terminal names the Main it belongs to.
    return Json{{"id", id},
                {"pharmacy_id", sample::kPharmacyId},
                {"branch_id", sample::kBranchId},
                {"status", "ACTIVE"},
                {"role", role},
                {"main_terminal_id", mainTerminal}};
}

}  // namespace

Json methodObject(unsigned long long n, const std::string& name, const std::string& kind) {
    return Json{{"id", countedId(0x1d, n)}, {"name", name}, {"kind", kind}};
}

void PaymentEventTest::SetUp() {
    SeededMainTest::SetUp();
    // These rows have to be in the seed before install() runs. The last terminal belongs to
    // sample::kOther, which gives tests an active secondary in the same branch whose Main is a
    // different one.
    seed.with("identity.terminals", terminal(sample::kTerminalId, "MAIN", nullptr))
        .with("identity.terminals", terminal(kSecondary, "SECONDARY", sample::kTerminalId))
        .with("identity.terminals", terminal(kPaymentTerminal, "PAYMENT", sample::kTerminalId))
        .with("identity.terminals", terminal(kOtherMainsChild, "SECONDARY", sample::kOther))
        .with("pos.customers", Json{{"id", kWalkIn}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"},
                                    {"updated_at", "2024-01-01T00:00:00Z"}, {"phone_normalized", nullptr},
                                    {"is_walk_in", true}});
    install();
    policy_ = Json{{"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kBranchId}, {"enabled", false},
                   {"payment_terminal_id", nullptr},      {"applied_change_id", nullptr}, {"effective_version", "0"}};
    // Both callbacks capture `this` and read the members when called, so assigning policy_,
    // callCenter_ or issuedAt_ after SetUp changes the next answer. Capturing copies would freeze
    // the values set here.
    PaymentEventPorts ports{
        .execution = [this](const StorageTransaction&, const MainSaleContext&, const std::string&) {
            return PaymentExecutionAuthority{callCenter_, ProtocolInstant::parse(issuedAt_)};
        },
        .appliedPolicy = [this](const StorageTransaction&) {
            return EffectivePaymentPolicy(policy_, sample::kPharmacyId, sample::kBranchId);
        }};
    // Issued ids come from a counter raised before use, so the first is countedId(0x5, 1) and a
    // test can predict them. The catalogue check runs in the transaction the service passes in and
    // at the context's own instant.
    service_ = std::make_unique<MainOrderService>(
        *storage_, [this] { return countedId(0x5, ++issuedIds_); },
        [this](const StorageTransaction& transaction, const MainSaleContext& context, const CommercialOrder& order) {
            MainCatalogueAuthority(*storage_).verifyInTransaction(transaction, order, context.at());
        },
        LeaseCheck{}, std::move(ports));
}

MainSaleContext PaymentEventTest::at(const std::string& time, const std::string& terminal) {
    // The actor follows from the terminal, so a test switches from the counter to a LAN device by
    // passing another terminal id.
    const std::string actor = terminal == sample::kTerminalId ? kCounterActor : "LAN/" + terminal;
    return MainSaleContext(actor, terminal, "2025-03-01", kDayOpening, "2025-03-01",
                           ProtocolInstant::parse(instant(time)));
}

CommercialOrder PaymentEventTest::quote(const std::vector<SaleLineRequest>& lines, const std::string& customerId) {
    return runTask(storage_->read([&](StorageTransaction& transaction) {
        const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(*storage_).snapshotInTransaction(transaction);
        // The quote is evaluated at 09:00:00, ahead of the opening at 09:20 and the approval at
        // 09:30. Lines and order come from one builder because an order refuses lines evaluated at
        // another instant.
        const MainQuoteBuilder builder(catalogue, ProtocolInstant::parse(instant("09:00:00")));
        std::vector<QuotedSaleLine> quoted;
        for (const SaleLineRequest& line : lines) quoted.push_back(builder.line(line));
        return builder.order({.businessDate = "2025-03-01", .customerId = customerId, .orderId = kPaidOrder,
                              .orderNumber = std::nullopt, .orderType = "PICK_UP"},
                             quoted);
    }));
}

void PaymentEventTest::approve(const std::vector<SaleLineRequest>& lines, const std::string& customerId) {
    // Opening and approving take request numbers 90 and 91, so a test's own requests need other
    // numbers. The approval passes version "1" for the order just opened.
    runTask(service_->open(quote(lines, customerId), at("09:20:00"), requestId(90)));
    const StoredLocalResult approval = runTask(service_->approve(at("09:30:00"), "1", kPaidOrder, requestId(91)));
    // The total is taken from the approval's envelope and kept as whole money units of 0.0001, so
    // later amounts can be derived without rounding.
    grand_ = Money(approval.envelope().payload().at("order").at("grand_total").get<std::string>()).units();
}

void PaymentEventTest::approveOneBox(const std::string& customerId) {
    approve({{.id = countedId(0x9, 1), .discount = "0", .saleQuantity = "1", .stockId = kCentralStock,
              .packagingUnitId = kBox}},
            customerId);
}

// One unit is 0.0001, so grandPlus(-1) is the largest amount still short of the total. Before
// approve has run, grand_ is zero and the result is just `units`.
std::string PaymentEventTest::grandPlus(long long units) const { return moneyText(grand_ + units); }

PaymentCapture PaymentEventTest::cash(const std::string& amount, unsigned long long id, const std::string& time) {
    return PaymentCapture::cash(amount, instant(time), captureId(id));
}

PaymentCapture PaymentEventTest::share(const Json& method, const std::string& amount, const std::string& allocated,
                                       unsigned long long id, std::optional<Json> extra, const std::string& time,
                                       bool givesChange) {
    return PaymentCapture::share({.amount = amount,
                                  .capturedAt = instant(time),
                                  .givesChange = givesChange,
                                  .extra = std::move(extra),
                                  .id = captureId(id),
                                  .method = method,
                                  .percentLabel = std::nullopt,
                                  .allocated = allocated});
}

StoredLocalResult PaymentEventTest::pay(std::vector<PaymentCapture> captures, const std::string& version,
                                        unsigned long long request, const MainSaleContext& context) {
    // The change id and effective version come from the same policy_ that the appliedPolicy
    // callback answers with, so request and service agree by default. To send a stale policy, a
    // test must call the service directly.
    const std::optional<std::string> change = textOrNone(policy_, "applied_change_id");
    return runTask(service_->capture(context, version, kPaidOrder, change, policy_.at("effective_version"),
                                     std::move(captures), requestId(request)));
}

StoredLocalResult PaymentEventTest::close(const std::string& version, unsigned long long request,
                                          const MainSaleContext& context) {
    const std::optional<std::string> change = textOrNone(policy_, "applied_change_id");
    return runTask(
        service_->closeOrder(context, version, kPaidOrder, change, policy_.at("effective_version"), requestId(request)));
}

std::string PaymentEventTest::failureOf(const std::function<QCoro::Task<StoredLocalResult>()>& step) {
    try {
        // The step is both started and run inside the try, so a failure at either point is
        // reported. Exceptions of other types escape and fail the test.
        runTask(step());
        return "done";
    } catch (const ToveraFailure& failure) {
        return std::string(failure.typeName()) + ": " + failure.message();
    } catch (const CreditPaymentRefused& refused) {
        // A credit refusal is identified by its code, not by message text.
        return std::string("CreditPaymentRefused: ") + refused.code();
    }
}

Json PaymentEventTest::document(const std::string& kind, const std::string& id) {
    const auto text = runTask(LocalDocuments::read(*storage_, kind, id));
    // A document that does not exist comes back as a null Json, so a test can assert absence
    // without a separate call.
    return text ? Json::parse(*text) : Json();
}

std::vector<OperationEnvelope> PaymentEventTest::outbox() { return runTask(storage_->outbox()); }

std::vector<std::string> PaymentEventTest::outboxOperations() {
    std::vector<std::string> operations;
    for (const OperationEnvelope& envelope : outbox()) {
        // Each entry is the operation type and schema version joined by a slash, in the order the
        // outbox returns them.
        operations.push_back(envelope.operation().operationType() + "/" + envelope.operation().schemaVersion());
    }
    return operations;
}

long long PaymentEventTest::capturesStored() {
    return runTask(storage_->read([](StorageTransaction& transaction) {
        auto row = transaction.connection().prepare("SELECT count(*) FROM local_payment_captures");
        // A count query yields exactly one row even for an empty table, so one step is enough. The
        // count covers the whole table, not just kPaidOrder.
        row.step();
        return row.int64(0);
    }));
}

void PaymentEventTest::storeLoyaltySnapshot(const Json& settings, const Json& customers) {
    // The snapshot is built through fromDirective, so the settings and customers a test supplies
    // must be in the directive's form. Its as_of is 08:00, earlier than the quote and the
    // payments.
    const Json directive{{"type", "LOYALTY_SNAPSHOT"}, {"schema_version", "1"}, {"fingerprint", std::string(64, 'a')},
                         {"as_of", "2025-03-01T08:00:00Z"}, {"settings", settings}, {"payment_method", nullptr},
                         {"customers", customers}};
    runTask(saveLoyaltySnapshot(*storage_, LoyaltySnapshot::fromDirective(directive)));
}

}  // namespace tovera::test
