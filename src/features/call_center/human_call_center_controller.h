#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "features/call_center/human_call_center_journal.h"
#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/identity/user_identity.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/interaction_warning.h"
#include "protocol/medical/medical_features.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sales/box_pricing.h"
#include "protocol/sales/call_center_order.h"
#include "protocol/sales/call_center_refresh.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sales/delivery_fee.h"
#include "protocol/sales/loyalty_records.h"
#include "protocol/transfers/transfer_catalogue.h"

namespace tovera {

class Clock;
class HumanCloudClient;
class Scheduler;

// One line of the order being built; never stored.
struct CallCenterCartLine {
    std::string stockId;
    std::string unitId;
    std::string quantity;
    CallCenterLineLabel label;
    std::optional<TransferCatalogProduct> product;
    // The quantity at the branch's price of the batch in its unit; none when the branch has no price for it.
    std::optional<Money> amount;
};

// The step of the user a page's problem came from: the page says it beside that step's button or choice.
// `branch` is the branch's choice and its stock check, `findCustomer` and `findMedicine` a search and the
// pick of what it found, `request` a press on a sent request's card.
enum class CallCenterStep { other, branch, findCustomer, addCustomer, findMedicine, addLine, send, request };

// One sellable stock row of the chosen medicine at the chosen branch.
struct CallCenterChoice {
    TransferCatalogBatch batch;
    CallCenterInventoryRow row;
};

// The call centre's way to the cloud service, acting for one sign-in.
class CloudCallCenterPort {
public:
    using Medicine = std::tuple<TransferCatalogProduct, std::vector<TransferCatalogUnit>, std::vector<TransferCatalogBatch>>;

    CloudCallCenterPort(HumanCloudClient& client, HumanLoginResponse login)
        : client_(client), login_(std::move(login)) {}

    HumanCloudClient& client() const noexcept { return client_; }
    const HumanLoginResponse& login() const noexcept { return login_; }

    QCoro::Task<std::vector<CreditCompany>> insuranceCompanies();
    QCoro::Task<std::vector<DeliveryFee>> deliveryFees();
    QCoro::Task<PharmacyMedicalFeatures> medicalFeatures();
    QCoro::Task<CallCenterBranchStatus> status(std::string branchId);
    QCoro::Task<CallCenterHumanRefresh> requestStockCheck(std::string branchId, std::string requestId);
    QCoro::Task<CallCenterHumanRefresh> stockCheck(std::string branchId, std::string refreshId);
    QCoro::Task<CallCenterOrderView> sendOrder(std::string branchId, CallCenterOrderIntent intent);
    QCoro::Task<CallCenterOrderView> order(std::string branchId, std::string requestId);
    // The central products first, then the pharmacy's own; no pharmacy
    // search when the central one fails.
    QCoro::Task<std::vector<TransferCatalogProduct>> searchMedicines(std::string text);
    QCoro::Task<Medicine> medicine(std::string scope, std::string productId);
    QCoro::Task<AlternativesAnswer> alternatives(std::string branchId, std::string productId);
    QCoro::Task<ProductMedical> productDetails(TransferCatalogProduct product);
    QCoro::Task<InteractionCheckAnswer> interactionCheck(std::string branchId, std::vector<std::string> productIds);
    QCoro::Task<std::vector<CallCenterCustomer>> searchCustomers(std::string text);
    // The created customer's identifier.
    QCoro::Task<std::string> createCustomer(std::string name, std::optional<std::string> phone, std::string requestId);

private:
    HumanCloudClient& client_;
    HumanLoginResponse login_;
};

// What the host hands a controller besides its port and journal.
struct HumanCallCenterSetup {
    // The user's retail branches, (id, name), in the order of their branch list.
    std::function<std::vector<std::pair<std::string, std::string>>()> branchChoices;
    // True while the signed-in login is still the controller's.
    std::function<bool()> isCurrent;
    // The currency the branch's money is shown in (pharmacyCurrency).
    std::function<std::string(const std::string& branchId)> currencyOf;
    std::function<QCoro::Task<CustomerLoyalty>(std::string customerId)> readPoints;
    const Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
};

// The order a call-centre user builds for one customer at one branch, and
// every step of it against the service: branch and stock check, customer,
// medicines and batches, lines, order type and fee, insurance, sending through
// the journal and settling sent requests. One run operation at a time; one
// asked for meanwhile is dropped.
class HumanCallCenterController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPollWait{2};
    static constexpr int kPollLimit = 30;
    static constexpr std::chrono::milliseconds kWarningsDelay{400};
    static constexpr std::chrono::seconds kIngredientsTimeout{3};

    struct PendingCustomer {
        std::string id;
        std::string name;
        std::optional<std::string> phone;
    };

    HumanCallCenterController(CloudCallCenterPort port, HumanCallCenterJournal& journal, HumanCallCenterSetup setup,
                              QObject* parent = nullptr);
    ~HumanCallCenterController() override;

    const CloudCallCenterPort& port() const noexcept { return port_; }
    bool busy() const noexcept { return busy_; }
    bool checkingStock() const noexcept { return checkingStock_; }
    const std::optional<std::string>& problem() const noexcept { return problem_; }
    CallCenterStep problemStep() const noexcept { return problemStep_; }
    // The sent request whose card's press gave the problem, for CallCenterStep::request.
    const std::optional<std::string>& problemRequest() const noexcept { return problemRequest_; }
    const std::optional<SellFirstBatch>& sellFirstBatch() const noexcept { return sellFirstBatch_; }
    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    const std::optional<CallCenterBranchStatus>& branchStatus() const noexcept { return branchStatus_; }
    const std::optional<CallCenterHumanRefresh>& stockCheck() const noexcept { return stockCheck_; }
    const std::vector<CallCenterCustomer>& customers() const noexcept { return customers_; }
    const std::vector<CallCenterCustomer>& foundCustomers() const noexcept { return foundCustomers_; }
    const std::optional<std::string>& customerQuery() const noexcept { return customerQuery_; }
    const std::optional<PendingCustomer>& pendingCustomer() const noexcept { return pendingCustomer_; }
    const std::optional<std::string>& customerId() const noexcept { return customerId_; }
    const std::optional<CustomerLoyalty>& points() const noexcept { return points_; }
    const std::vector<TransferCatalogProduct>& medicines() const noexcept { return medicines_; }
    const std::optional<TransferCatalogProduct>& product() const noexcept { return product_; }
    const std::vector<TransferCatalogUnit>& units() const noexcept { return units_; }
    const std::vector<TransferCatalogBatch>& batches() const noexcept { return batches_; }
    const std::vector<CallCenterChoice>& choices() const noexcept { return choices_; }
    const std::vector<CallCenterCartLine>& lines() const noexcept { return lines_; }
    const std::optional<std::string>& orderType() const noexcept { return orderType_; }
    const std::vector<DeliveryFee>& deliveryFees() const noexcept { return deliveryFees_; }
    const std::optional<std::string>& deliveryFeeId() const noexcept { return deliveryFeeId_; }
    const std::vector<CreditCompany>& insuranceCompanies() const noexcept { return insuranceCompanies_; }
    const std::optional<std::string>& insuranceCompanyId() const noexcept { return insuranceCompanyId_; }
    const std::string& copay() const noexcept { return copay_; }
    const std::string& card() const noexcept { return card_; }
    const std::string& member() const noexcept { return member_; }
    const std::string& approval() const noexcept { return approval_; }
    const std::optional<bool>& alternativesOn() const noexcept { return alternativesOn_; }
    const std::optional<bool>& warningsOn() const noexcept { return warningsOn_; }
    const std::vector<InteractionWarning>& warnings() const noexcept { return warnings_; }
    const std::vector<SentCallCenterRequest>& requests() const noexcept { return requests_; }
    std::vector<std::pair<std::string, std::string>> branchChoices() const { return setup_.branchChoices(); }

    std::optional<DeliveryFee> deliveryFee() const;
    // The lines at the branch's prices and the delivery fee; none while a line has no price.
    std::optional<Money> total() const;
    const CreditCompany* insuranceCompany() const;
    // "COPAY", "CARD", "APPROVAL" or none.
    std::optional<std::string> insuranceMissing() const;
    // False also while the cart's last send is in doubt: it goes once, settled by its own id.
    bool canSend() const;
    // The request id of the cart's send whose answer never came, until its row settles.
    const std::optional<std::string>& sendInDoubt() const noexcept { return sendInDoubt_; }
    // The currency of the chosen branch's money, else of the pharmacy's.
    std::string currency() const;
    std::string currencyOf(const std::string& branchId) const;
    bool offersAlternatives() const;

    QCoro::Task<void> load();
    QCoro::Task<void> selectBranch(std::string branchId);
    QCoro::Task<void> checkStock();
    QCoro::Task<void> findCustomers(std::string text);
    QCoro::Task<void> pickCustomer(CallCenterCustomer customer);
    void selectCustomer(const std::string& customerId);
    QCoro::Task<void> addCustomer(std::string name, std::string phone);
    QCoro::Task<void> search(std::string text);
    QCoro::Task<void> selectMedicine(std::string scope, std::string productId);
    QCoro::Task<void> useAlternative(AlternativeItem item);
    // AlternativesOff turns the switch off and reaches the caller, as every failure does.
    QCoro::Task<AlternativesAnswer> alternatives(std::string branchId, std::string productId);
    bool addLine(const CallCenterChoice& choice, const TransferCatalogUnit& unit, const std::string& quantity);
    // StateError for an index outside the lines.
    void removeLine(std::size_t index);
    // "Order type must be Pick-up or Delivery" for another type.
    void chooseOrderType(const std::string& type);
    void chooseDeliveryFee(const std::string& feeId);
    void chooseInsurance(const std::optional<std::string>& companyId);
    struct InsuranceDetails {
        std::optional<std::string> copay;
        std::optional<std::string> card;
        std::optional<std::string> member;
        std::optional<std::string> approval;
    };
    void setInsuranceDetails(const InsuranceDetails& details);
    QCoro::Task<void> send();
    QCoro::Task<void> sendAgain(std::string requestId);
    QCoro::Task<void> checkRequest(std::string requestId);
    // The periodic re-check of one request: as checkRequest, but the page's
    // problem stays as the user's last step left it.
    QCoro::Task<void> recheckRequest(std::string requestId);
    void dispose();
    // Disposes the controller, which deletes itself once its running step has ended.
    void release();

signals:
    void changed();

private:
    using Step = std::function<QCoro::Task<void>()>;
    struct Lookup;
    // Whether a run clears and sets the page's problem, or leaves it alone.
    enum class Problem { owned, kept };

    QCoro::Task<void> run(Step step, Problem problem = Problem::owned, CallCenterStep origin = CallCenterStep::other,
                          std::optional<std::string> request = std::nullopt);
    QCoro::Task<void> check(std::string requestId, Problem problem);
    void clearCart();
    // Empties the cart once the row of its doubtful send shows the service holds it.
    void followSendInDoubt();
    void notify();
    bool live() const;
    QCoro::Task<void> wait(std::chrono::microseconds delay);
    void setProblemOf(const std::exception_ptr& failure);
    QCoro::Task<void> remember(CallCenterCustomer customer);
    void readPointsOf(const std::string& customerId);
    QCoro::Task<void> readPointsTask(std::string customerId);
    QCoro::Task<void> doCheckStock();
    QCoro::Task<void> doSelectMedicine(std::string scope, std::string productId);
    QCoro::Task<void> doSend();
    void workOutChoices();
    // The batch's box price in the chosen unit, for the quantity; none without a price or a single box unit.
    std::optional<Money> amountOf(const CallCenterChoice& choice, const TransferCatalogUnit& unit, const std::string& quantity) const;
    std::vector<std::string> orderProducts() const;
    void keepWarnings();
    QCoro::Task<void> interactionCheck(int generation, std::string branchId, std::vector<std::string> products);
    QCoro::Task<InteractionWarning> nameIngredients(InteractionWarning warning, std::vector<std::string> products);
    std::shared_ptr<Lookup> lookupOf(const std::string& productId);
    std::shared_ptr<Lookup> storedLookup(const std::string& id) const;
    Json intentJson() const;
    // Sends an order to the branch's Main through the port.
    HumanCallCenterJournal::Sender senderFor(std::string branchId) const;

    CloudCallCenterPort port_;
    HumanCallCenterJournal& journal_;
    HumanCallCenterSetup setup_;
    bool disposed_ = false;
    bool released_ = false;
    bool busy_ = false;
    bool checkingStock_ = false;
    std::optional<std::string> problem_;
    CallCenterStep problemStep_ = CallCenterStep::other;
    std::optional<std::string> problemRequest_;
    std::optional<SellFirstBatch> sellFirstBatch_;
    std::optional<std::string> branchId_;
    std::optional<CallCenterBranchStatus> branchStatus_;
    std::optional<CallCenterHumanRefresh> stockCheck_;
    std::vector<CallCenterCustomer> customers_;
    std::vector<CallCenterCustomer> foundCustomers_;
    std::optional<std::string> customerQuery_;
    std::optional<PendingCustomer> pendingCustomer_;
    std::optional<std::string> customerId_;
    std::optional<CustomerLoyalty> points_;
    std::vector<TransferCatalogProduct> medicines_;
    std::optional<TransferCatalogProduct> product_;
    std::vector<TransferCatalogUnit> units_;
    // Every packaging unit of the medicine, sold by itself or not: the box its prices are kept for may be either.
    std::vector<PricingUnit> pricingUnits_;
    std::vector<TransferCatalogBatch> batches_;
    std::vector<CallCenterChoice> choices_;
    std::vector<CallCenterCartLine> lines_;
    std::optional<std::string> orderType_;
    std::vector<DeliveryFee> deliveryFees_;
    std::optional<std::string> deliveryFeeId_;
    std::vector<CreditCompany> insuranceCompanies_;
    std::optional<std::string> insuranceCompanyId_;
    std::string copay_;
    std::string card_;
    std::string member_;
    std::string approval_;
    std::optional<bool> alternativesOn_;
    std::optional<bool> warningsOn_;
    std::vector<InteractionWarning> warnings_;
    std::vector<SentCallCenterRequest> requests_;
    std::optional<std::string> sendInDoubt_;
    int warningsGeneration_ = 0;
    std::optional<std::string> warningsKey_;
    std::map<std::string, std::shared_ptr<Lookup>> ingredientLookups_;
    std::set<std::string> ingredientsReady_;
};

}  // namespace tovera
