#pragma once

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/catalogue/lookup_lists.h"
#include "protocol/counts/count_policy.h"
#include "protocol/counts/stock_count_readback.h"
#include "protocol/directives/recall_issue.h"
#include "protocol/receiving/warehouse_transfer_receipt.h"
#include "protocol/identity/inbox_notifications.h"
#include "protocol/identity/pharmacy_settings.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/interaction_warning.h"
#include "protocol/medical/medical_features.h"
#include "protocol/medical/product_medical.h"
#include "protocol/reports/report_filters.h"
#include "protocol/reports/sales_reports.h"
#include "protocol/reports/stock_reports.h"
#include "protocol/sales/call_center_order.h"
#include "protocol/sales/call_center_refresh.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/identity/user_identity.h"
#include "protocol/returns/paid_return_approval.h"
#include "protocol/returns/return_request.h"
#include "protocol/sales/delivery_fee.h"
#include "protocol/sales/loyalty_records.h"
#include "protocol/sales/payment_configuration.h"
#include "protocol/transfers/stock_transfer.h"
#include "protocol/transfers/stock_transfer_release.h"
#include "protocol/transfers/transfer_catalogue.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"
#include "transport/cloud_transport.h"

namespace tovera {

// What one user-account call answered: its status and its body, decoded for
// the JSON kind or as text for the plain kind.
struct HumanAnswer {
    int status = 0;
    Json body;  // null for an empty JSON-kind body
};

// What a lot search looks for; texts are trimmed and empty ones left out.
struct LotSearch {
    std::string query;
    std::optional<std::string> code;
    std::optional<std::string> batch;
};

struct HumanLoginRequest {
    std::string accountNumber;
    std::string username;
    std::string password;

    // {"accountNumber", "username", "password"}.
    Json toJson() const;
};

// The loyalty settings a change names; the others stay as they are.
struct LoyaltySettingsChange {
    std::optional<bool> enabled;
    std::optional<std::string> earnAmount;
    std::optional<std::string> pointValue;
    std::optional<std::int64_t> minPoints;
    std::optional<std::int64_t> expiryMonths;
    std::optional<bool> medicinesAllowed;
};

// A delivery fee's distance range; a none bound is cleared.
struct DeliveryFeeRange {
    std::optional<std::string> fromKm;
    std::optional<std::string> toKm;
};

struct DeliveryFeeChange {
    std::optional<std::string> name;
    std::optional<std::string> price;
    std::optional<std::string> status;
    std::optional<DeliveryFeeRange> range;
};

struct DeliveryFeeRefund {
    bool refund = false;
    std::int64_t rowVersion = 0;
};

// Where a payment method's money arrives: "CASH", "BANK", or none to clear it.
struct PaymentArrival {
    std::optional<std::string> kind;
    std::optional<std::string> moneyAccountId;  // sent only for "BANK"
};

struct PaymentMethodChange {
    std::optional<std::string> name;
    std::optional<std::string> kind;
    std::optional<std::string> status;
    std::optional<PaymentArrival> arrival;
};

// The user-account side's one client of the cloud service. It holds no
// sign-in state: every call takes the signed-in user's answer. It never
// retries; a call in doubt is settled by the caller reading the server's state.
class HumanCloudClient {
public:
    enum class AnswerKind { json, plain };

    explicit HumanCloudClient(std::string origin, CloudTransport::Settings settings = {});
    // A call still waiting ends as unreachable, so no page or controller that
    // asked waits for ever on a client that is gone.
    ~HumanCloudClient();

    const std::string& origin() const noexcept { return origin_; }
    // Shared with the accounting client, with the same time-outs and language.
    CloudTransport& client() { return *client_; }

    // One call: any 2xx is returned; any other status is the problem read from
    // the body; a transport failure is logged and becomes the status-0 problem
    // "Unable to reach the configured cloud service". `data` goes out byte for byte.
    QCoro::Task<HumanAnswer> request(std::string path, std::string verb, std::optional<std::string> token = {},
                                     std::optional<std::string> data = {}, AnswerKind kind = AnswerKind::json);

    // The body as an object: "Object required".
    static Json object(const HumanAnswer& answer);
    // A bare array of objects: "Row list required".
    static std::vector<Json> rows(const HumanAnswer& answer);
    // The objects under "items": "Item list required".
    static std::vector<Json> items(const HumanAnswer& answer);
    // An object of the user's own pharmacy, compared exactly: "Pharmacy row required".
    static const Json& row(const HumanAnswer& answer, const HumanLoginResponse& login);
    // "/api/v1/inventory/branches/<branch>" for a valid branch identifier.
    static std::string branchPath(const std::string& branchId);

    // ---- Identity and pharmacy settings ----

    QCoro::Task<HumanLoginResponse> login(HumanLoginRequest request);
    // None for a 404 or an answer without a "sections" list.
    QCoro::Task<std::optional<MySections>> mySections(HumanLoginResponse login);
    QCoro::Task<std::vector<OwnerBranch>> listOwnerBranches(HumanLoginResponse login);
    QCoro::Task<std::vector<UserAccount>> userAccounts(HumanLoginResponse login);
    QCoro::Task<UserAccount> addUserAccount(HumanLoginResponse login, std::vector<std::string> branchIds,
                                            std::string displayName, std::string password,
                                            std::vector<std::string> sections, std::string username);
    QCoro::Task<UserAccount> changeUserAccount(HumanLoginResponse login, std::string accountId,
                                               std::optional<bool> active, std::vector<std::string> branchIds,
                                               std::optional<std::string> displayName,
                                               std::optional<std::string> password,
                                               std::vector<std::string> sections);
    QCoro::Task<PaidReturnApproval> paidReturnApproval(HumanLoginResponse login);
    QCoro::Task<PaidReturnApproval> setPaidReturnApproval(HumanLoginResponse login, bool needsApproval,
                                                          std::int64_t expectedRowVersion);
    QCoro::Task<FirstExpiryFirstOut> firstExpiryFirstOut(HumanLoginResponse login);
    QCoro::Task<FirstExpiryFirstOut> setFirstExpiryFirstOut(HumanLoginResponse login, bool forced,
                                                            std::int64_t expectedRowVersion);
    QCoro::Task<NewDayTime> newDayTime(HumanLoginResponse login);
    QCoro::Task<NewDayTime> setNewDayTime(HumanLoginResponse login, std::string time,
                                          std::int64_t expectedRowVersion);

    // ---- Counts, warehouse receiving and transfers ----

    // At most 100 counts of the branch: "Expected the branch Count list".
    QCoro::Task<std::vector<PendingCount>> pendingCounts(HumanLoginResponse login, std::string branchId);
    QCoro::Task<std::vector<Json>> openCounts(HumanLoginResponse login, std::string branchId);
    QCoro::Task<Json> readCount(HumanLoginResponse login, std::string countId);
    QCoro::Task<StockCountReadback> countReview(HumanLoginResponse login, std::string countId, std::string branchId);
    // "APPROVE" or "CANCEL", with an optional reason of 1 to 2000 characters.
    QCoro::Task<StockCountReadback> decideCount(HumanLoginResponse login, std::string countId, std::string branchId,
                                                std::string decision, std::string expectedRowVersion,
                                                std::string mainTerminalId, std::optional<std::string> reason);
    QCoro::Task<Json> startInitialCount(HumanLoginResponse login, std::string branchId, std::string countId);
    QCoro::Task<Json> importStartingStock(HumanLoginResponse login, std::string countId, std::string importId,
                                          std::string expectedRowVersion, std::vector<Json> rows);
    QCoro::Task<Json> recordCountLine(HumanLoginResponse login, std::string countId, std::string entryId,
                                      std::string expectedRowVersion, std::string countedBaseQuantity,
                                      std::string branchBatchStockId);
    // Seals when not yet pending review, then approves a count that is.
    QCoro::Task<Json> sealAndApproveCount(HumanLoginResponse login, std::string countId, std::string rowVersion,
                                          bool alreadyPendingReview);
    QCoro::Task<Json> cancelCount(HumanLoginResponse login, std::string countId, std::string expectedRowVersion);
    // The pharmacy's default policy without a branch; none when no policy is set.
    QCoro::Task<std::optional<CountResolutionPolicy>> countPolicy(HumanLoginResponse login,
                                                                  std::optional<std::string> branchId);
    QCoro::Task<CountResolutionPolicy> setCountPolicy(HumanLoginResponse login, CountPolicyRequest request,
                                                      std::optional<std::string> branchId);
    QCoro::Task<Json> receiveIntoWarehouse(HumanLoginResponse login, std::optional<std::string> invoiceTotal,
                                           std::vector<Json> lines, std::string receiptId, std::string receiptNumber,
                                           std::string supplierId, std::string receivingBranchId);
    // The identifier of the warehouse batch.
    QCoro::Task<std::string> warehouseBatch(HumanLoginResponse login, std::string branchId,
                                            std::string pharmacyProductId, std::string batchNumber);
    QCoro::Task<std::vector<TransferListItem>> stockTransfers(HumanLoginResponse login);
    QCoro::Task<StockTransferDetail> stockTransfer(HumanLoginResponse login, std::string transferId);
    QCoro::Task<CreatedStockTransfer> createStockTransfer(HumanLoginResponse login, StockTransferRequest request);
    QCoro::Task<Json> approveStockTransfer(HumanLoginResponse login, std::string transferId);
    QCoro::Task<Json> dispatchStockTransfer(HumanLoginResponse login, std::string transferId);
    QCoro::Task<Json> cancelStockTransfer(HumanLoginResponse login, std::string transferId,
                                          StockTransferCancelRequest request);
    QCoro::Task<StockTransferReleaseResult> releaseStockTransfer(HumanLoginResponse login, std::string transferId,
                                                                 StockTransferReleaseRequest request);
    QCoro::Task<StockTransferTerminalStatus> stockTransferTerminalStatus(HumanLoginResponse login,
                                                                         std::string transferId);
    QCoro::Task<WarehouseTransferReceipt> receiveWarehouseStockTransfer(HumanLoginResponse login,
                                                                        std::string transferId,
                                                                        OwnerBranch destination,
                                                                        WarehouseTransferReceiptRequest request);

    // ---- Lots, waste, recall, suppliers and storage places ----

    // "Bounded lot search required" for a text longer than its bound.
    QCoro::Task<std::vector<Json>> lotDiscounts(HumanLoginResponse login, std::string branchId, LotSearch search,
                                                bool discountedOnly, std::optional<std::string> stockId);
    QCoro::Task<void> setLotDiscount(HumanLoginResponse login, std::string lotId, std::string requestId,
                                     std::optional<std::string> expectedPercent, std::optional<std::string> percent);
    QCoro::Task<std::vector<Json>> lotPrices(HumanLoginResponse login, std::string branchId, LotSearch search);
    // A none expected price is sent as null: the lot had no price.
    QCoro::Task<void> changeLotPrice(HumanLoginResponse login, std::string lotId, std::string requestId,
                                     std::optional<std::string> expectedPrice, std::string boxSellingPrice,
                                     std::optional<std::string> reason);
    QCoro::Task<std::vector<WasteLotChoice>> branchLots(HumanLoginResponse login, std::string branchId,
                                                        LotSearch search);
    QCoro::Task<std::vector<RecentWaste>> branchWaste(HumanLoginResponse login, std::string branchId);
    QCoro::Task<WasteOperation> waste(HumanLoginResponse login, std::string wasteId, std::string branchId);
    QCoro::Task<WasteOperation> createWaste(HumanLoginResponse login, WasteCreateRequest request);
    QCoro::Task<WasteConfirmation> confirmWaste(HumanLoginResponse login, std::string wasteId, std::string branchId,
                                                WasteConfirmRequest request);
    QCoro::Task<WasteCancellation> cancelWaste(HumanLoginResponse login, std::string wasteId, std::string branchId,
                                               WasteCancelRequest request);
    QCoro::Task<WasteRetryResult> retryWaste(HumanLoginResponse login, std::string wasteId,
                                             WasteRetryRequest request);
    // Any 2xx; the caller verifies that the recall was issued as asked.
    QCoro::Task<RecallIssueResponse> issueRecall(HumanLoginResponse login, RecallIssueRequest request);
    // "<product name> · <batch number>", or none.
    QCoro::Task<std::optional<std::string>> recallBatchLabel(HumanLoginResponse login, std::string batchId);
    QCoro::Task<std::vector<Json>> suppliers(HumanLoginResponse login);
    QCoro::Task<Json> addSupplier(HumanLoginResponse login, std::string requestId, std::string legalName,
                                  std::optional<std::string> phone);
    QCoro::Task<std::vector<Json>> supplierReturns(HumanLoginResponse login, std::optional<std::string> branchId);
    QCoro::Task<std::vector<Json>> supplierReturnLots(HumanLoginResponse login, std::string branchId,
                                                      std::string query, std::optional<std::string> supplierId);
    // The request id tells a body sent again from a new return.
    QCoro::Task<Json> returnToSupplier(HumanLoginResponse login, std::string branchId, std::string requestId,
                                       std::vector<Json> lines, std::optional<std::string> notes,
                                       std::string supplierId);
    QCoro::Task<std::vector<Json>> storagePlaces(HumanLoginResponse login, std::string branchId);
    QCoro::Task<std::vector<Json>> storagePlaceProducts(HumanLoginResponse login, std::string branchId,
                                                        std::string query, std::optional<std::string> placeId);
    QCoro::Task<Json> addStoragePlace(HumanLoginResponse login, std::string branchId, std::string requestId,
                                      std::string name);
    QCoro::Task<Json> renameStoragePlace(HumanLoginResponse login, std::string branchId, std::string placeId,
                                         std::string name);
    QCoro::Task<void> removeStoragePlace(HumanLoginResponse login, std::string branchId, std::string placeId);
    QCoro::Task<void> setProductStoragePlace(HumanLoginResponse login, std::string branchId, std::string productId,
                                             std::optional<std::string> placeId);

    // ---- Point of sale ----

    QCoro::Task<PaymentConfiguration> paymentConfiguration(HumanLoginResponse login, std::string branchId);
    // The answer must carry the request's intent: "Payment result does not match frozen intent".
    QCoro::Task<PendingPaymentChange> requestPaymentConfiguration(HumanLoginResponse login, std::string branchId,
                                                                  PaymentChangeRequest request);
    QCoro::Task<std::vector<Json>> managementPayouts(HumanLoginResponse login, std::string branchId);
    QCoro::Task<Json> drawManagementPayout(HumanLoginResponse login, std::string branchId, std::string requestId,
                                           std::string amount, std::optional<std::string> categoryId,
                                           std::optional<std::string> reason, std::optional<std::string> shiftId);
    QCoro::Task<Json> payoutChecks(HumanLoginResponse login);
    QCoro::Task<void> dismissPayoutDifference(HumanLoginResponse login, std::string differenceId);
    QCoro::Task<std::vector<Json>> expenseCategories(HumanLoginResponse login);
    QCoro::Task<LoyaltySettings> loyaltySettings(HumanLoginResponse login);
    QCoro::Task<std::vector<LoyaltySettingChange>> loyaltySettingChanges(HumanLoginResponse login);
    QCoro::Task<LoyaltySettings> setLoyaltySettings(HumanLoginResponse login, std::int64_t expectedRowVersion,
                                                    std::string requestId, LoyaltySettingsChange change,
                                                    bool acceptMedicinesWarning);
    QCoro::Task<std::vector<Json>> deliveryFees(HumanLoginResponse login);
    QCoro::Task<std::vector<DeliveryFee>> activeDeliveryFees(HumanLoginResponse login);
    QCoro::Task<Json> addDeliveryFee(HumanLoginResponse login, std::string requestId, std::string name,
                                     std::string price, DeliveryFeeRange range);
    QCoro::Task<Json> changeDeliveryFee(HumanLoginResponse login, std::string feeId, std::int64_t expectedRowVersion,
                                        DeliveryFeeChange change);
    QCoro::Task<DeliveryFeeRefund> deliveryFeeRefund(HumanLoginResponse login);
    QCoro::Task<DeliveryFeeRefund> setDeliveryFeeRefund(HumanLoginResponse login, bool refund,
                                                        std::int64_t expectedRowVersion);
    QCoro::Task<std::vector<Json>> paymentMethods(HumanLoginResponse login);
    QCoro::Task<std::vector<Json>> paymentMethodBankAccounts(HumanLoginResponse login);
    QCoro::Task<Json> addPaymentMethod(HumanLoginResponse login, std::string requestId, std::string name,
                                       std::string kind, std::optional<PaymentArrival> arrival);
    QCoro::Task<Json> changePaymentMethod(HumanLoginResponse login, std::string methodId,
                                          std::int64_t expectedRowVersion, PaymentMethodChange change);
    QCoro::Task<void> removePaymentMethod(HumanLoginResponse login, std::string methodId);
    QCoro::Task<std::vector<ReturnRequest>> paidReturnRequests(HumanLoginResponse login, bool decided = false);
    // The request identifier is not checked as a UUID; it is percent-encoded into the path.
    QCoro::Task<ReturnRequest> decidePaidReturnRequest(HumanLoginResponse login, std::string requestId, bool approve,
                                                       std::optional<std::string> reason);

    // ---- Catalogue and medical knowledge ----

    // One page of central products: "Bounded catalogue query required".
    QCoro::Task<std::vector<TransferCatalogProduct>> searchTransferProducts(HumanLoginResponse login,
                                                                            std::string query,
                                                                            std::int64_t offset = 0);
    QCoro::Task<std::vector<TransferCatalogProduct>> searchLocalProducts(HumanLoginResponse login,
                                                                         std::string query);
    // A central product by its GTIN, else the one local product of that code.
    QCoro::Task<std::optional<TransferCatalogProduct>> productByCode(HumanLoginResponse login, std::string code);
    // Scope "CENTRAL" or "PHARMACY": "Known catalogue scope required".
    QCoro::Task<TransferCatalogProduct> transferProduct(HumanLoginResponse login, std::string scope,
                                                        std::string productId);
    QCoro::Task<std::vector<TransferCatalogUnit>> transferPackaging(HumanLoginResponse login, std::string scope,
                                                                    std::string productId);
    QCoro::Task<std::vector<TransferCatalogBatch>> transferBatches(HumanLoginResponse login, std::string scope,
                                                                   std::string productId);
    // The pharmacy's product row identifier by catalogue product identifier.
    QCoro::Task<std::map<std::string, std::string>> pharmacyProductIds(HumanLoginResponse login);
    QCoro::Task<std::vector<Json>> pharmacyProductRows(HumanLoginResponse login);
    QCoro::Task<std::vector<Json>> searchPharmacyProductRows(HumanLoginResponse login, std::string query,
                                                             std::int64_t offset);
    QCoro::Task<Json> updateProductNames(HumanLoginResponse login, std::string productId, std::string localName,
                                         std::string localNameAr);
    QCoro::Task<std::vector<LocalProduct>> localProducts(HumanLoginResponse login, std::string query);
    QCoro::Task<LocalProduct> localProduct(HumanLoginResponse login, std::string localProductId);
    QCoro::Task<LocalProduct> createLocalProduct(HumanLoginResponse login, LocalProductRequest request);
    QCoro::Task<LocalProduct> updateLocalProductDescription(HumanLoginResponse login, std::string localProductId,
                                                            std::string description);
    QCoro::Task<std::vector<LocalPackaging>> localPackaging(HumanLoginResponse login, std::string localProductId);
    QCoro::Task<LocalPackaging> createLocalPackaging(HumanLoginResponse login, std::string localProductId,
                                                     LocalPackagingRequest request);
    QCoro::Task<PharmacyMedicalFeatures> medicalFeatures(HumanLoginResponse login);
    // ArgumentError "Name a switch to change" when neither is given.
    QCoro::Task<PharmacyMedicalFeatures> setMedicalFeatures(HumanLoginResponse login, std::optional<bool> alternatives,
                                                            std::optional<bool> warnings);
    QCoro::Task<ProductMedical> productMedical(HumanLoginResponse login, std::string productId,
                                               std::string englishName);
    // 2 to 50 different products: ArgumentError "Send 2 to 50 different products".
    QCoro::Task<InteractionCheckAnswer> interactionCheck(HumanLoginResponse login, std::string branchId,
                                                         std::vector<std::string> productIds);
    QCoro::Task<AlternativesAnswer> alternatives(HumanLoginResponse login, std::string branchId,
                                                 std::string productId);

    // ---- Reports and notifications ----

    QCoro::Task<OverviewReport> overview(HumanLoginResponse login, std::optional<std::string> branchId);
    // The pharmacy's business date, "YYYY-MM-DD".
    QCoro::Task<std::string> reportsBusinessDate(HumanLoginResponse login);
    QCoro::Task<SalesReport> salesReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<ProfitabilityReport> profitabilityReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<TransfersReport> transfersReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<ReceivingReport> receivingReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<ExpirationReport> expirationReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<LoyaltyReport> loyaltyReport(HumanLoginResponse login, ReportFilters filters);
    QCoro::Task<ReceivingEntries> receivingEntries(HumanLoginResponse login, ReportFilters filters,
                                                   std::string productId);
    // 1 to 200 notifications: "Inbox limit must be1–200".
    QCoro::Task<std::vector<HumanNotification>> notificationInbox(HumanLoginResponse login, int limit,
                                                                  bool unreadOnly);
    QCoro::Task<void> markNotificationRead(HumanLoginResponse login, std::string notificationId);

    // ---- Customers and the call centre ----

    QCoro::Task<std::vector<Json>> customers(HumanLoginResponse login, std::string query);
    // At most 200 characters: "Bounded customer search required". Active customers only.
    QCoro::Task<std::vector<CreatedCustomer>> searchCustomers(HumanLoginResponse login, std::string query);
    QCoro::Task<CreatedCustomer> createCustomer(HumanLoginResponse login, CustomerCreateRequest request);
    QCoro::Task<Json> addCustomer(HumanLoginResponse login, std::string requestId, Json fields);
    QCoro::Task<Json> changeCustomer(HumanLoginResponse login, std::string customerId, Json fields);
    QCoro::Task<void> deleteCustomer(HumanLoginResponse login, std::string customerId);
    QCoro::Task<std::vector<Json>> customerAddresses(HumanLoginResponse login, std::string customerId);
    QCoro::Task<Json> addCustomerAddress(HumanLoginResponse login, std::string customerId, Json fields);
    QCoro::Task<CustomerLoyalty> customerLoyalty(HumanLoginResponse login, std::string customerId);
    QCoro::Task<CallCenterOrderView> requestCallCenterOrder(HumanLoginResponse login, std::string branchId,
                                                            CallCenterOrderIntent intent);
    QCoro::Task<CallCenterOrderView> callCenterOrder(HumanLoginResponse login, std::string requestId,
                                                     std::string branchId);
    QCoro::Task<CallCenterHumanRefresh> requestCallCenterRefresh(HumanLoginResponse login, std::string branchId,
                                                                 std::string requestId);
    QCoro::Task<CallCenterHumanRefresh> callCenterRefresh(HumanLoginResponse login, std::string refreshId,
                                                          std::string branchId);
    QCoro::Task<CallCenterBranchStatus> callCenterStatus(HumanLoginResponse login, std::string branchId);
    QCoro::Task<std::vector<CreditCompany>> callCenterInsuranceCompanies(HumanLoginResponse login);

private:
    // POSTs {} to a transfer's action: the row of this transfer in this pharmacy.
    QCoro::Task<Json> transferAction(HumanLoginResponse login, std::string transferId, std::string action);
    // A report's answer object: "Report GET requires status200".
    QCoro::Task<Json> report(std::string token, std::string pharmacyId, UserReport kind, ReportFilters filters,
                             std::optional<std::string> productId = {});
    // A call-centre answer's text: exactly 200, else "Direct200 Call Center object required".
    QCoro::Task<std::string> callCenterRequest(std::string token, std::string path, std::string method = "GET",
                                               std::optional<std::string> data = {});
    // A call whose any-2xx answer must be an object, else the message.
    QCoro::Task<Json> objectCall(std::string token, std::string verb, std::string path, std::optional<Json> body,
                                 std::string message);
    // One call of the signed-in user, the body written in its key order.
    QCoro::Task<HumanAnswer> call(std::string token, std::string verb, std::string path,
                                  std::optional<Json> body = {}, AnswerKind kind = AnswerKind::json);

    std::string origin_;
    std::unique_ptr<CloudTransport> client_;
};

}  // namespace tovera
