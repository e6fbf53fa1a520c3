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
#include "features/main/auth_failure.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"
#include "transport/human_cloud_client.h"

namespace tovera {

class SecureStore;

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
    HumanAuthController(HumanCloudClient* client, SecureStore& store, QObject* parent = nullptr);
    ~HumanAuthController() override;

    HumanCloudClient* client() const noexcept { return client_; }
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
    QCoro::Task<void> endOrKeep(int generation, ProblemDetails problem);
    // Removes the stored token; false, logged, when the vault fails.
    QCoro::Task<bool> clearStoredToken();

    HumanCloudClient* client_;
    SecureCredentialVault vault_;
    OwnerQueue vaultQueue_;
    Login response_;
    std::vector<OwnerBranch> branches_;
    std::optional<std::set<std::string>> sections_;
    bool busy_ = false;
    std::optional<AuthFailure> failure_;
    int generation_ = 0;
    bool disposed_ = false;
};

}  // namespace tovera
