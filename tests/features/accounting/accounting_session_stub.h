#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_session.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

// The sign-in as accounting reads it, set by the test: who is signed in, the
// branches, the sections ("accounting", "accounting_post", ...) and the
// rights worked out from them as the user-account sign-in does.
class StubAccountingSession : public AccountingSession {
public:
    explicit StubAccountingSession(HumanCloudClient* client = nullptr) : client_(client) {}

    HumanCloudClient* client() const override { return client_; }
    const Login& login() const override { return login_; }
    const std::vector<OwnerBranch>& branches() const override { return branches_; }
    bool opens(const std::string& section) const override {
        return login_ && (login_->user().isOwner() || sections_.contains(section));
    }
    bool canAccounting(const std::string& permission) const override {
        if (!login_) return false;
        if (login_->user().isOwner()) return true;
        if (!opens("accounting")) return false;
        return permission == "view" || sections_.contains("accounting_" + permission);
    }
    QCoro::Task<void> sessionProblem(Login, ProblemDetails) override {
        ++problems;
        co_return;
    }

    void signIn(Login login, std::set<std::string> sections = {}) {
        login_ = std::move(login);
        sections_ = std::move(sections);
        emit changed();
    }
    void signOut() {
        login_.reset();
        emit changed();
    }
    void setBranches(std::vector<OwnerBranch> branches) {
        branches_ = std::move(branches);
        emit changed();
    }

    int problems = 0;

private:
    HumanCloudClient* client_;
    Login login_;
    std::vector<OwnerBranch> branches_;
    std::set<std::string> sections_;
};

inline OwnerBranch sampleBranch(const std::string& id, const std::string& name,
                                const std::optional<std::string>& country = std::nullopt) {
    Json branch = {{"id", id},     {"pharmacyId", "22222222-2222-4222-8222-22222222222a"},
                   {"code", "B-1"}, {"name", name},
                   {"locationType", "RETAIL_BRANCH"}, {"status", "ACTIVE"}};
    if (country) branch["addressCountryCode"] = *country;
    return OwnerBranch::fromJson(branch);
}

inline AccountingSession::Login sampleLogin(bool owner, const std::string& name = "Amal") {
    const Json answer = {{"token", "token-" + name},
                         {"user",
                          {{"id", owner ? "33333333-3333-4333-8333-333333333331" : "33333333-3333-4333-8333-333333333332"},
                           {"pharmacyId", "22222222-2222-4222-8222-22222222222a"},
                           {"displayName", name},
                           {"usernameNormalized", "user"},
                           {"status", "ACTIVE"},
                           {"emailNormalized", nullptr},
                           {"createdAt", "2026-01-01T00:00:00.000Z"},
                           {"updatedAt", "2026-01-01T00:00:00.000Z"},
                           {"lastLoginAt", nullptr},
                           {"isOwner", owner}}}};
    return std::make_shared<const HumanLoginResponse>(HumanLoginResponse::fromJson(answer));
}

// A workspace for controls that send nothing: its client points at no service.
class OfflineWorkspace {
public:
    enum class Rights { none, viewer, owner };

    explicit OfflineWorkspace(std::optional<std::string> country, Rights rights = Rights::none)
        : client_("https://127.0.0.1:9"), session_(&client_) {
        if (country) session_.setBranches({sampleBranch("b0000000-0000-4000-8000-000000000001", "Downtown", country)});
        if (rights != Rights::none) session_.signIn(sampleLogin(rights == Rights::owner), {"accounting"});
        workspace_ = std::make_unique<AccountingWorkspace>(session_, AccountingHttp(client_, session_.login()));
    }

    operator AccountingWorkspace&() { return *workspace_; }
    AccountingWorkspace& workspace() { return *workspace_; }

private:
    HumanCloudClient client_;
    StubAccountingSession session_;
    std::unique_ptr<AccountingWorkspace> workspace_;
};

}  // namespace tovera::test
