// Arbitrary bytes as the answers the user account's calls read: identity and
// pharmacy settings, reports, point-of-sale settings, customers, the call
// centre and the catalogue. Once parsed, every reader takes the answer whole
// and each of its members; only the project's own failures may come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "own_failures.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/identity/pharmacy_settings.h"
#include "protocol/identity/user_identity.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/interaction_warning.h"
#include "protocol/medical/medical_features.h"
#include "protocol/reports/sales_reports.h"
#include "protocol/reports/stock_reports.h"
#include "protocol/returns/paid_return_approval.h"
#include "protocol/returns/return_request.h"
#include "protocol/sales/call_center_order.h"
#include "protocol/sales/call_center_refresh.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/delivery_fee.h"
#include "protocol/sales/loyalty_records.h"
#include "protocol/sales/payment_configuration.h"
#include "protocol/transfers/transfer_catalogue.h"

namespace {

using namespace tovera;
using fuzz::ownFailuresOnly;

// The entry point gives the raw text to the three call centre readers, then parses it once and
// runs four groups of readers over the parsed value and its direct members. The readers share that
// one value, held const, and their results are dropped, so what counts is the failures that
// escape. Each reader call has an ownFailuresOnly of its own. The ids are fixed, so the same bytes
// are read for the same ids in each run.
const std::string kPharmacy = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const std::string kBranch = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
const std::string kProduct = "9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a";
const std::string kRequest = "3d4e5f6a-7b8c-4d9e-bfa0-2b3c4d5e6f7a";

void readIdentity(const Json& value) {
    ownFailuresOnly([&] { HumanLoginResponse::fromJson(value); });
    ownFailuresOnly([&] { MySections::fromJson(value); });
    ownFailuresOnly([&] { OwnerBranch::decodeList(value); });
    // Tried as a list and, on the next line, as one account, so an answer of either shape meets
    // its reader.
    ownFailuresOnly([&] { UserAccount::decodeList(value); });
    ownFailuresOnly([&] { UserAccount::fromJson(value); });
    ownFailuresOnly([&] { PaidReturnApproval::fromJson(value); });
    ownFailuresOnly([&] { FirstExpiryFirstOut::fromJson(value); });
    ownFailuresOnly([&] { NewDayTime::fromJson(value); });
}

void readReports(const Json& value) {
    ownFailuresOnly([&] { OverviewReport::fromJson(value); });
    ownFailuresOnly([&] { SalesReport::fromJson(value); });
    ownFailuresOnly([&] { ProfitabilityReport::fromJson(value); });
    ownFailuresOnly([&] { TransfersReport::fromJson(value); });
    ownFailuresOnly([&] { ReceivingReport::fromJson(value); });
    ownFailuresOnly([&] { ExpirationReport::fromJson(value); });
    ownFailuresOnly([&] { LoyaltyReport::fromJson(value); });
    ownFailuresOnly([&] { ReceivingEntries::fromJson(value); });
}

void readSales(const Json& value) {
    // The constructor is the reader here. The further arguments also keep this an expression: a
    // type name followed by (value); alone would declare a new variable called value and read
    // nothing.
    ownFailuresOnly([&] { PaymentConfiguration(value, kPharmacy, kBranch); });
    ownFailuresOnly([&] { LoyaltySettings::fromJson(value); });
    ownFailuresOnly([&] { LoyaltySettingChange::listOf(value); });
    ownFailuresOnly([&] { DeliveryFee::listOf(value); });
    ownFailuresOnly([&] { ReturnRequest::fromJson(value); });
    ownFailuresOnly([&] { CustomerLoyalty::fromJson(value); });
    ownFailuresOnly([&] { CreditCompany::fromJson(value); });
}

void readCatalogue(const Json& value) {
    // Both scopes are tried on the same value, which makes six reads in this loop: product, unit
    // and batch for each scope.
    for (const std::string_view scope : {"CENTRAL", "PHARMACY"}) {
        ownFailuresOnly([&] { TransferCatalogProduct(value, scope, kPharmacy); });
        ownFailuresOnly([&] { TransferCatalogUnit(value, scope, kPharmacy, kProduct); });
        ownFailuresOnly([&] { TransferCatalogBatch(value, scope, kPharmacy, kProduct); });
    }
    ownFailuresOnly([&] { LocalProduct(value, kPharmacy); });
    ownFailuresOnly([&] { PharmacyMedicalFeatures::fromJson(value); });
    ownFailuresOnly([&] { InteractionCheckAnswer::fromServer(value, {kProduct, kRequest}); });
    ownFailuresOnly([&] { AlternativesAnswer::fromJson(value); });
}

// Runs for the whole answer and again for each member, so a reader added to one of the four groups
// gets both without a change in the entry point.
void readAll(const Json& value) {
    readIdentity(value);
    readReports(value);
    readSales(value);
    readCatalogue(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The call centre's answers are read from their text.
    ownFailuresOnly([&] { CallCenterOrderView(text, kBranch, {.requestId = kRequest}); });
    // Runs before the parse, so text that parseJsonText refuses still reaches the call centre
    // readers.
    ownFailuresOnly([&] { CallCenterHumanRefresh(text, kBranch, kRequest); });
    ownFailuresOnly([&] { CallCenterBranchStatus(text, kBranch); });
    Json answer;
    try {
        answer = parseJsonText(text);
    } catch (const ToveraFailure&) {
        // Text that does not parse is an ordinary end of the run. Another kind of exception from
        // the parser is not caught here and ends the process.
        return 0;
    }
    readAll(answer);
    // One level only: for [{"x":1},2] readAll runs three times, on the array, on {"x":1} and on 2,
    // but not on the 1 inside.
    if (answer.is_object() || answer.is_array()) {
        for (const auto& [key, member] : answer.items()) readAll(member);
    }
    return 0;
}
