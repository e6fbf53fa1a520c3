/*
 * Declares the checks between a received answer and the protocol object handed to the caller.
 * Functions given an HttpAnswer judge its status themselves; those given only text cannot, so the
 * caller must have settled the status before, for which directText serves. Two functions work on
 * the request side instead, preparing a stored count edit and checking a source effect report
 * before it goes out.
 */
#pragma once

#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/counts/count_initialization_source.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/directives/directive_boundary.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/directive_reports.h"
#include "protocol/directives/directive_technical_requests.h"
#include "protocol/sync/command_failure.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/required_work.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"
#include "transport/http_exchange.h"

namespace tovera {

// The readers of the answers to the Main's work calls: terminal operations,
// counts, transfers, waste, source effects and retail directives. They need
// no network.
class MainWorkAnswers {
public:
    // Only static functions, so nothing is kept from one call to the next.
    MainWorkAnswers() = delete;

    // Throws as a whole if one element cannot be read; an empty array gives an empty list.
    static std::vector<RemoteRequiredWork> commands(const std::string& text, const MainStoreScope& scope);
    static RemoteRequiredWork command(const std::string& text, const MainStoreScope& scope, const std::string& id);
    // Returns the whole body once its id and its ACKNOWLEDGED state have been confirmed.
    static Json paymentAcknowledgement(const HttpAnswer& answer, const std::string& id);
    // The request is needed as well as the answer, because the result is built from the two
    // together.
    static MainCommandFailureResult commandFailure(const HttpAnswer& answer, const MainCommandFailureRequest& request);

    // The text of a 200 answer, else the strict problem keeping the raw text.
    static std::string directText(const HttpAnswer& answer);
    static StockCountReadback countDetail(const std::string& text, const MainLoginResponse& login,
                                          const std::string& countId);
    // The body of a stored count-editor request and the path suffix of its kind.
    struct CountEdit {
        // Has no leading slash, as in "initialization/import"; whoever builds the path must add
        // the separator.
        std::string suffix;
        Json body;
    };
    // Throws UnsupportedError for a kind other than LINE, IMPORT or SEAL.
    static CountEdit countEdit(const std::string& kind, const std::string& storedRequest);

    static StockTransferDetail stockTransfer(const std::string& text, const MainLoginResponse& login,
                                             const std::string& transferId);
    static WasteOperation waste(const std::string& text, const MainLoginResponse& login, const std::string& wasteId);
    // Accepts a receipt only with status 200; another 2xx is a FormatException, not a problem.
    static WasteCancellationReceipt wasteCancellationReceipt(const HttpAnswer& answer,
                                                             const std::string& cancellationId,
                                                             const std::string& terminalId,
                                                             const WasteCancellationReceiptRequest& request);

    static std::vector<RemoteRequiredWork> sourceEffects(const std::string& text, const MainStoreScope& scope);
    // Refuses a report that may not be sent, before sending.
    static void checkSourceEffectReport(const Json& report);
    // Pass the same report that was sent: its payload hash is compared with the one in the answer.
    static RemoteRequiredWork sourceEffectReport(const HttpAnswer& answer, const MainStoreScope& scope,
                                                 const std::string& effectId, const Json& report);

    static std::vector<RemoteRequiredWork> directives(const std::string& text, const MainStoreScope& scope);
    static RemoteRequiredWork directive(const std::string& text, const MainStoreScope& scope, const std::string& id);
    static RetailDirectiveRecovery recovery(const std::string& text, const MainStoreScope& scope,
                                            const std::string& directiveId);
    static std::vector<DirectiveReport> reports(const std::string& text, const MainStoreScope& scope,
                                                const std::string& directiveId);
    // Expects the attempt after the one named in the request, in state PENDING.
    static DirectiveDeliveryRecord retried(const std::string& text, const MainStoreScope& scope,
                                           const std::string& directiveId, const DirectiveRetryRequest& request);
    // Expects the very attempt named in the request, in state FAILED.
    static DirectiveDeliveryRecord failed(const std::string& text, const MainStoreScope& scope,
                                          const std::string& directiveId, const DirectiveFailureRequest& request);
};

}  // namespace tovera
