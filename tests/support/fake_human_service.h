#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

class FakeHumanCallCenter;
class FakeHumanInbox;
class FakeHumanPeople;
class FakeHumanPricing;
class FakeHumanWarehouse;

// The user-account side of the cloud service, with state, served through a
// FakeCloud: one pharmacy with its account number, its owner and staff
// accounts with passwords, sections and branches, and the branches
// themselves. It signs accounts in with tokens it issues and can revoke, and
// checks on every call the bearer token and that the path's pharmacy is the
// token's. Owner routes answer 403 to staff, as do the overview, count review
// and pharmacy settings to an account without their section or outside the
// branch; a request field the route does not know answers 400; a taken user
// name answers 409. A scripted refusal is served only to a valid token.
// Requests to other routes go on to the handler set before it, then the script.
class FakeHumanService {
public:
    static constexpr const char* kPharmacy = "22222222-2222-4222-8222-22222222222a";
    static constexpr const char* kAccountNumber = "1001";
    static constexpr const char* kOwnerName = "owner";
    static constexpr const char* kOwnerPassword = "owner-password";

    struct Branch {
        std::string id;
        std::string name;
        std::string locationType = "RETAIL_BRANCH";
        std::string status = "ACTIVE";
        // The branch's "addressCountryCode", which names its currency.
        std::optional<std::string> countryCode;
    };

    struct Account {
        std::string id;
        std::string username;
        std::string password;
        std::string displayName;
        bool owner = false;
        std::string status = "ACTIVE";
        std::vector<std::string> sections;
        std::vector<std::string> branchIds;
    };

    enum class SectionsAnswer { given, notFound, malformed };

    // A change of a branch's Payment terminal policy the service was asked for.
    struct PaymentChange {
        std::string id;
        bool enabled = false;
        std::optional<std::string> terminalId;
        std::int64_t desiredVersion = 0;
        // "PENDING" until the Main applies it, then "APPLIED".
        std::string state = "PENDING";
        // "PENDING", "SENT", "FAILED" or "ACKNOWLEDGED".
        std::string commandState = "PENDING";
    };

    // A branch's Payment terminals, policy in force and every change asked for.
    struct PaymentPolicy {
        std::vector<std::pair<std::string, std::optional<std::string>>> terminals;
        bool enabled = false;
        std::optional<std::string> terminalId;
        std::optional<std::string> appliedChangeId;
        std::int64_t version = 0;
        std::vector<PaymentChange> changes;
        const PaymentChange* pending() const;
    };

    // A count resolution policy of the pharmacy (no branch) or a branch.
    struct CountPolicy {
        std::string id;
        std::string policy;
        bool active = true;
        std::string configuredBy;
        std::int64_t rowVersion = 1;
    };

    // Starts with the owner "Amal" and one active retail branch "Downtown", of the pharmacy `pharmacyId`;
    // the branch is `firstBranchId`, or a new id when none is given.
    explicit FakeHumanService(FakeCloud& cloud, std::string pharmacyId = kPharmacy, std::string firstBranchId = {});
    ~FakeHumanService();
    FakeHumanService(const FakeHumanService&) = delete;
    FakeHumanService& operator=(const FakeHumanService&) = delete;

    // Returns the new branch's identifier.
    std::string addBranch(std::string name, std::string locationType = "RETAIL_BRANCH", std::string status = "ACTIVE");
    // Returns the new account's identifier.
    std::string addStaff(std::string username, std::string password, std::vector<std::string> sections,
                         std::vector<std::string> branchIds = {});
    const std::string& pharmacyId() const { return pharmacyId_; }
    const std::vector<Branch>& branches() const { return branches_; }
    void setBranchCountry(const std::string& branchId, std::string countryCode);
    const std::vector<Account>& accounts() const { return accounts_; }
    const Account* account(const std::string& username) const;
    // The account a live token signs in, or null.
    const Account* holderOf(const std::string& token) const;
    // The account whose bearer token the request carries, or null; and its display name, empty for none.
    const Account* caller(const RecordedRequest& request) const;
    std::string callerName(const RecordedRequest& request) const;
    // The branch is one of the pharmacy's and the owner's or the user's.
    bool worksIn(const Account& user, const std::string& branchId) const;
    // The owner opens every section, staff those ticked for them.
    static bool opens(const Account& user, const std::string& section);

    // Every token issued so far, in order.
    const std::vector<std::string>& issuedTokens() const { return issued_; }
    bool live(const std::string& token) const { return tokens_.count(token) != 0; }
    // Every issued token answers 401 from now on; with the platform code "SIGNED_OUT_BY_PLATFORM".
    void revokeAll(bool byPlatform = false);

    void answerSections(SectionsAnswer answer) { sectionsAnswer_ = answer; }
    // The next request to `path` (exact, without query) is applied and its
    // answer delivered `how` (closeAfterRequest: applied, answer lost).
    void deliverNext(std::string path, FakeAnswer::Delivery how) { deliveries_[std::move(path)] = how; }
    // Forgets the delivery asked for the next request to `path`; true when no request had taken it yet.
    bool forgetDelivery(const std::string& path) { return deliveries_.erase(path) != 0; }
    // The next request to `path` with a valid token gets `answer` and changes nothing.
    void refuseNext(std::string path, FakeAnswer answer) { refusals_.insert_or_assign(std::move(path), std::move(answer)); }

    // The customers, suppliers and loyalty settings of the pharmacy.
    FakeHumanPeople& people() { return *people_; }
    const FakeHumanPeople& people() const { return *people_; }
    // The call centre's branch status, stock views, orders and insurers.
    FakeHumanCallCenter& callCenter() { return *callCenter_; }

    // The lots' prices and discounts and the payment methods.
    FakeHumanPricing& pricing() { return *pricing_; }

    // The notifications of the pharmacy's inbox.
    FakeHumanInbox& inbox() { return *inbox_; }
    // The warehouse receipts, batches and counts, and the storage places.
    FakeHumanWarehouse& warehouse() { return *warehouse_; }
    // The overview answer's body; a default week when none is set.
    void setOverview(Json overview) { overview_ = std::move(overview); }

    std::string pharmacyPath() const;

    // Returns the new Payment terminal's identifier.
    std::string addPaymentTerminal(const std::string& branchId, std::optional<std::string> name = std::nullopt);
    const PaymentPolicy& paymentPolicy(const std::string& branchId) { return payments_[branchId]; }
    // The branch's Main reports the pending change's command in `state`.
    void setPaymentCommand(const std::string& branchId, std::string state);
    // The branch's Main applies the pending change.
    void applyPaymentChange(const std::string& branchId);

    // None is the pharmacy default.
    void setCountPolicy(std::optional<std::string> branchId, CountPolicy policy);
    const CountPolicy* countPolicy(const std::optional<std::string>& branchId) const;
    // How many count-policy changes the service applied.
    int countPolicyChanges() const { return countPolicyChanges_; }

    // A count the branch's Main sealed for review, with `lines` as its detail
    // lines; returns its identifier. It takes one decision at its row version.
    std::string addSealedCount(const std::string& branchId, Json lines = Json::array(),
                               std::string status = "PENDING_REVIEW");
    // A count a branch's Main sealed, as the service's count desk holds it (its id, row version, Main terminal and
    // lines); it takes one decision at its row version.
    void takeSealedCount(Json count);
    // Told each decision the service applied, with the count as the decision left it and "APPROVE" or "CANCEL".
    void followCountDecisions(std::function<void(const Json&, const std::string&)> follower) {
        countDecided_ = std::move(follower);
    }
    // The count as the service holds it now.
    const Json& reviewCount(const std::string& countId) const { return reviewCounts_.at(countId); }
    // The count as another device changes it.
    Json& changeReviewCount(const std::string& countId) { return reviewCounts_.at(countId); }
    // How many decisions the service applied to the count.
    int countDecisions(const std::string& countId) const;
    // A pharmacy-wide setting at `path` as another user left it: its value key and "row_version".
    void setSwitchSetting(const std::string& path, const Json& setting);

    // The medical switch "alternatives" or "warnings" as the service operator set it.
    void setMedicalFeature(const std::string& feature, bool enabled, bool lockedByAdmin);
    // How many changes of the medical switches the service applied.
    int medicalFeatureChanges() const { return medicalFeatureChanges_; }
    std::string medicalFeaturesPath() const;
    // A delivery fee at row version 1; returns its identifier.
    std::string addDeliveryFee(std::string name, std::string price, std::optional<std::string> fromKm = std::nullopt,
                               std::optional<std::string> toKm = std::nullopt, std::string status = "ACTIVE");
    // Every fee as the service holds it, in the order it lists them.
    const std::vector<Json>& deliveryFees() const { return deliveryFees_; }
    // A fee as the service holds it, or null.
    const Json* feeAt(const std::string& id) const;

    // The Main terminal of every branch's counts.
    static constexpr const char* kMainTerminal = "d0000000-0000-4000-8000-000000000001";

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    // The refusal scripted for the path, taken; none when there is none.
    std::optional<FakeAnswer> takeRefusal(const std::string& path);
    // Whether the path is a branch's count list or a count of this service;
    // the Main's own counts go on to the next handler.
    bool servesCounts(const std::string& path) const;
    FakeAnswer route(const RecordedRequest& request, const Account& caller);
    FakeAnswer login(const RecordedRequest& request);
    FakeAnswer sections(const Account& caller) const;
    FakeAnswer addAccount(const RecordedRequest& request);
    FakeAnswer changeAccount(const RecordedRequest& request, const std::string& id);
    FakeAnswer overview(const RecordedRequest& request, const Account& caller) const;
    Json branchJson(const Branch& branch) const;
    Json accountJson(const Account& account) const;
    Json userJson(const Account& account) const;
    Json branchesOf(const Account& account) const;
    // The answer of a Payment terminal or count-policy route, or none for another path.
    std::optional<FakeAnswer> policyRoute(const RecordedRequest& request, const Account& caller);
    FakeAnswer paymentConfiguration(const RecordedRequest& request, const std::string& branchId);
    FakeAnswer countPolicyRoute(const RecordedRequest& request, const Account& caller,
                                const std::optional<std::string>& branchId);
    Json paymentEffectiveJson(const std::string& branchId, const PaymentPolicy& policy) const;
    Json paymentChangeJson(const std::string& branchId, const PaymentPolicy& policy, const PaymentChange& change) const;
    Json countPolicyJson(const std::optional<std::string>& branchId, const CountPolicy& policy) const;
    // A pharmacy-wide switch kept with a row version, or none for another path.
    // The pharmacy settings need the configuration section.
    std::optional<FakeAnswer> switchSettingRoute(const RecordedRequest& request, const Account& caller);
    // The answer of a count review route, or none for another path.
    std::optional<FakeAnswer> countReviewRoute(const RecordedRequest& request, const Account& caller);
    FakeAnswer decideCount(const RecordedRequest& request, Json& count, const std::string& decision);
    // The medical switches and the delivery fees, or none for another path.
    bool servesSettings(const std::string& path) const;
    std::optional<FakeAnswer> settingsRoute(const RecordedRequest& request, const Account& caller);
    FakeAnswer medicalFeaturesRoute(const std::string& method, const Json& body);
    // A fee is added once per request id; an overlap among fees in use is refused.
    FakeAnswer addFee(const Json& body);
    FakeAnswer changeFee(Json& fee, const Json& body);
    std::optional<FakeAnswer> feeOverlap(const Json& fee) const;
    Json* storedFee(const std::string& id);
    std::string newId();
    // The token is one this service issued, live or revoked.
    bool issuedHere(const std::string& token) const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    std::string pharmacyId_;
    std::vector<Branch> branches_;
    std::vector<Account> accounts_;
    std::map<std::string, std::string> tokens_;  // token to account id
    std::vector<std::string> issued_;
    std::set<std::string> revoked_;
    bool revokedByPlatform_ = false;
    SectionsAnswer sectionsAnswer_ = SectionsAnswer::given;
    std::map<std::string, FakeAnswer::Delivery> deliveries_;
    // Path of a switch setting to its object: the value key and "row_version".
    std::map<std::string, Json> switchSettings_;
    std::map<std::string, FakeAnswer> refusals_;
    std::optional<Json> overview_;
    int nextId_ = 1;
    std::map<std::string, PaymentPolicy> payments_;
    std::map<std::optional<std::string>, CountPolicy> countPolicies_;
    int countPolicyChanges_ = 0;
    std::map<std::string, Json> reviewCounts_;
    std::map<std::string, int> countDecisions_;
    std::function<void(const Json&, const std::string&)> countDecided_;
    std::map<std::string, Json> medicalFeatures_;
    int medicalFeatureChanges_ = 0;
    std::vector<Json> deliveryFees_;
    // Request id to the body it came with and the fee it made.
    std::map<std::string, std::pair<Json, std::string>> feeRequests_;
    std::unique_ptr<FakeHumanPeople> people_;
    std::unique_ptr<FakeHumanInbox> inbox_;
    std::unique_ptr<FakeHumanCallCenter> callCenter_;
    std::unique_ptr<FakeHumanPricing> pricing_;
    std::unique_ptr<FakeHumanWarehouse> warehouse_;
};

// The 400 a service answers a body with a member it does not know, or none.
std::optional<FakeAnswer> unknownField(const Json& body, std::initializer_list<const char*> known);

}  // namespace tovera::test
