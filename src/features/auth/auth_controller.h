#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/auth/credential_vault.h"
#include "features/journals/count_policy_intents.h"
#include "features/journals/count_review_intents.h"
#include "features/journals/payment_intents.h"
#include "features/main/auth_failure.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"
#include "transport/human_cloud_client.h"

namespace tovera {

class HumanPayoutIntents;
class HumanRecallIntents;
class HumanSaleSetupIntents;
class SecureStore;
class StartingStockAttempts;
class HumanTransferIntents;
class HumanWasteIntents;
class SupplierReturnIntents;

// The command journals the root app hands to the session, none without a
// service origin; they outlive the controller.
struct HumanJournals {
    HumanPaymentIntents* payment = nullptr;
    CountPolicyIntents* countPolicy = nullptr;
    CountReviewIntents* countReview = nullptr;
    HumanTransferIntents* transfers = nullptr;
    HumanSaleSetupIntents* saleSetup = nullptr;
    HumanRecallIntents* recall = nullptr;
    HumanWasteIntents* waste = nullptr;
    SupplierReturnIntents* supplierReturns = nullptr;
    HumanPayoutIntents* payouts = nullptr;
    StartingStockAttempts* startingStock = nullptr;
};

// The one user-account session of the process: who is signed in, the
// branches the account works with and the sections it opens. It always starts
// signed out. Every operation that changes the session takes a new
// generation; a result, failure or end of busy of an older generation is
// dropped. Operations never fail towards the screens: the outcome is in the
// state, announced by `changed`.
class HumanAuthController : public QObject {
    Q_OBJECT
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;

    // `client` is null when the build has no service origin; it and `store` outlive the controller.
    HumanAuthController(HumanCloudClient* client, SecureStore& store, HumanJournals journals = {},
                        QObject* parent = nullptr);
    ~HumanAuthController() override;

    HumanCloudClient* client() const noexcept { return client_; }
    const HumanJournals& journals() const noexcept { return journals_; }
    // The answer of the sign-in in force; a page compares the one it kept by identity.
    const Login& response() const noexcept { return response_; }
    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }
    // None while not loaded, or when the service could not give them.
    const std::optional<std::set<std::string>>& sections() const noexcept { return sections_; }
    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }
    const std::optional<AuthFailure>& failure() const noexcept { return failure_; }
    // The failure's words in English, or none.
    std::optional<QString> error() const { return localizedError("en"); }
    std::optional<QString> localizedError(const QString& languageCode) const;

    bool signedIn() const noexcept { return response_ != nullptr; }
    bool isOwner() const noexcept { return response_ && response_->user().isOwner(); }
    // A staff account whose sections the service did not give: it opens nothing until they are read again.
    bool sectionsUnreadable() const noexcept { return response_ && !isOwner() && !sections_; }

    // Rights of the signed-in account.
    bool opens(const std::string& code) const;
    bool canAccounting(const std::string& permission) const;
    bool canReport(const std::string& code) const;

    QCoro::Task<void> login(HumanLoginRequest request);
    // The owner's branch list read again; failures other than service problems
    // and malformed answers reach the caller.
    QCoro::Task<void> refreshBranches();
    // Reads the sections again, for a staff account whose sections could not be read.
    QCoro::Task<void> reloadSections();
    QCoro::Task<void> logout();
    // A page's call met `problem` under `login`: a 401 for the session in force ends it.
    QCoro::Task<void> handleSetupAuthentication(Login login, ProblemDetails problem);
    void dispose();

    // ---- A branch's Payment terminal policy ----

    const std::optional<std::string>& paymentBranch() const noexcept { return paymentBranch_; }
    const std::optional<PaymentConfiguration>& paymentConfiguration() const noexcept { return paymentConfiguration_; }
    const std::optional<StoredHumanPaymentIntent>& paymentIntent() const noexcept { return paymentIntent_; }
    // Reads the branch's configuration and retained change, and settles a
    // change the service no longer shows as pending.
    QCoro::Task<void> readPaymentConfiguration(std::string branchId);
    QCoro::Task<void> requestEnabledPaymentPolicy(std::string terminalId);
    QCoro::Task<void> requestDisabledPaymentPolicy();
    // Sends the retained change again, never a new one.
    QCoro::Task<void> retryPaymentIntent();

    // ---- The count resolution policy of the pharmacy (no branch) or a branch ----

    const std::optional<std::string>& countPolicyBranch() const noexcept { return countPolicyBranch_; }
    const std::optional<CountResolutionPolicy>& countPolicy() const noexcept { return countPolicy_; }
    const std::optional<StoredCountPolicyIntent>& countPolicyIntent() const noexcept { return countPolicyIntent_; }
    // The policy was read or saved and a new change may be built on it.
    bool countPolicyLoaded() const noexcept { return countPolicyLoaded_; }
    // A read was asked for; the page shows the policy panel from then on.
    bool countPolicyOpened() const noexcept { return countPolicyOpened_; }
    QCoro::Task<void> readCountPolicy(std::optional<std::string> branchId);
    // With a policy, retains and sends a new change built on the policy read;
    // without one, sends the retained change again.
    QCoro::Task<void> submitCountPolicy(std::optional<std::string> policy, bool isActive);
    // Sends the retained change again.
    QCoro::Task<void> replayCountPolicy();

    // ---- Review of a branch's sealed counts ----

    const std::optional<std::vector<PendingCount>>& pendingCounts() const noexcept { return pendingCounts_; }
    const std::optional<std::string>& pendingCountsBranch() const noexcept { return pendingCountsBranch_; }
    bool pendingCountsLoading() const noexcept { return pendingCountsLoading_; }
    bool pendingCountsFailed() const noexcept { return pendingCountsFailed_; }
    const std::optional<StockCountReadback>& countReview() const noexcept { return countReview_; }
    const std::optional<StoredCountReviewIntent>& countReviewIntent() const noexcept { return countReviewIntent_; }
    // Runs beside the other flows; only the latest branch asked for changes the list.
    QCoro::Task<void> loadPendingCounts(std::string branchId);
    QCoro::Task<void> readCountReview(std::string branchId, std::string countId);
    // "APPROVE" or "CANCEL" on the opened count; with `recover`, the retained
    // decision is sent again instead of a new one.
    QCoro::Task<void> reviewCount(std::string decision, std::optional<std::string> reason = std::nullopt,
                                  bool recover = false);

signals:
    void changed();

private:
    bool current(int generation) const noexcept { return !disposed_ && generation == generation_; }
    void notify();
    QCoro::Task<void> vaultAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> storeToken(int generation, std::string token);
    QCoro::Task<void> loadSections(int generation, Login login);
    // Ends an operation of `generation`: its refusal, if any, ends or keeps
    // the session first, then the busy state clears.
    QCoro::Task<void> settle(int generation, std::optional<ProblemDetails> problem);
    // Keeps a refusal as the failure, or on a 401 ends the session and every
    // flow of it; returns the generation in force afterwards.
    QCoro::Task<int> endOrKeep(int generation, ProblemDetails problem);
    // Removes the stored token; false, logged, when the vault fails.
    QCoro::Task<bool> clearStoredToken();
    // Turns a policy flow's failure into the shown one; a service problem is
    // returned for the session's own handling. `unresolved` is what a refusal
    // of the flow's rules shows, none where such a refusal is unexpected.
    std::optional<ProblemDetails> flowFailure(int generation, std::exception_ptr failure,
                                              std::optional<AuthClientError> unresolved);
    // Ends a flow whose refusals have no rule of its own to break.
    QCoro::Task<void> settleRead(int generation, std::exception_ptr failure);
    QCoro::Task<void> submitPayment(bool prepare, std::optional<std::string> terminalId);
    // Forgets every owner flow's state; it does not notify.
    void clearPayment();

    HumanCloudClient* client_;
    HumanJournals journals_;
    SecureCredentialVault vault_;
    OwnerQueue vaultQueue_;
    Login response_;
    std::vector<OwnerBranch> branches_;
    std::optional<std::set<std::string>> sections_;
    bool busy_ = false;
    std::optional<AuthFailure> failure_;
    int generation_ = 0;
    bool disposed_ = false;

    std::optional<std::string> paymentBranch_;
    std::optional<PaymentConfiguration> paymentConfiguration_;
    std::optional<StoredHumanPaymentIntent> paymentIntent_;
    std::optional<std::string> countPolicyBranch_;
    std::optional<CountResolutionPolicy> countPolicy_;
    std::optional<StoredCountPolicyIntent> countPolicyIntent_;
    bool countPolicyLoaded_ = false;
    bool countPolicyOpened_ = false;
    std::optional<std::vector<PendingCount>> pendingCounts_;
    std::optional<std::string> pendingCountsBranch_;
    bool pendingCountsLoading_ = false;
    bool pendingCountsFailed_ = false;
    std::optional<StockCountReadback> countReview_;
    std::optional<StoredCountReviewIntent> countReviewIntent_;
};

}  // namespace tovera
