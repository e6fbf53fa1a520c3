#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The user-account side of the cloud service, with state, served through a
// FakeCloud: one pharmacy with its account number, its owner and staff
// accounts with passwords, sections and branches, and the branches
// themselves. It signs accounts in with tokens it issues and can revoke, and
// checks on every call the bearer token and that the path's pharmacy is the
// token's. Owner routes answer 403 to staff; a taken user name answers 409.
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
        std::string locationType = "RETAIL";
        std::string status = "ACTIVE";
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

    // Starts with the owner "Amal" and one active retail branch "Downtown".
    explicit FakeHumanService(FakeCloud& cloud);
    ~FakeHumanService();
    FakeHumanService(const FakeHumanService&) = delete;
    FakeHumanService& operator=(const FakeHumanService&) = delete;

    // Returns the new branch's identifier.
    std::string addBranch(std::string name, std::string locationType = "RETAIL", std::string status = "ACTIVE");
    // Returns the new account's identifier.
    std::string addStaff(std::string username, std::string password, std::vector<std::string> sections,
                         std::vector<std::string> branchIds = {});
    const std::vector<Branch>& branches() const { return branches_; }
    const std::vector<Account>& accounts() const { return accounts_; }
    const Account* account(const std::string& username) const;

    // Every token issued so far, in order.
    const std::vector<std::string>& issuedTokens() const { return issued_; }
    bool live(const std::string& token) const { return tokens_.count(token) != 0; }
    // Every issued token answers 401 from now on; with the platform code "SIGNED_OUT_BY_PLATFORM".
    void revokeAll(bool byPlatform = false);

    void answerSections(SectionsAnswer answer) { sectionsAnswer_ = answer; }
    // The next request to `path` (exact, without query) is applied and its
    // answer delivered `how` (closeAfterRequest: applied, answer lost).
    void deliverNext(std::string path, FakeAnswer::Delivery how) { deliveries_[std::move(path)] = how; }
    // The next request to `path` gets `answer` and changes nothing.
    void refuseNext(std::string path, FakeAnswer answer) { refusals_.insert_or_assign(std::move(path), std::move(answer)); }

    // Unread notifications the inbox lists.
    void setUnread(int count) { unread_ = count; }
    // The overview answer's body; a default week when none is set.
    void setOverview(Json overview) { overview_ = std::move(overview); }

    std::string pharmacyPath() const;

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer route(const RecordedRequest& request, const Account& caller);
    FakeAnswer login(const RecordedRequest& request);
    FakeAnswer sections(const Account& caller) const;
    FakeAnswer addAccount(const RecordedRequest& request);
    FakeAnswer changeAccount(const RecordedRequest& request, const std::string& id);
    FakeAnswer inbox() const;
    Json branchJson(const Branch& branch) const;
    Json accountJson(const Account& account) const;
    Json userJson(const Account& account) const;
    Json branchesOf(const Account& account) const;
    std::string newId();

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    std::vector<Branch> branches_;
    std::vector<Account> accounts_;
    std::map<std::string, std::string> tokens_;  // token to account id
    std::vector<std::string> issued_;
    std::set<std::string> revoked_;
    bool revokedByPlatform_ = false;
    SectionsAnswer sectionsAnswer_ = SectionsAnswer::given;
    std::map<std::string, FakeAnswer::Delivery> deliveries_;
    std::map<std::string, FakeAnswer> refusals_;
    int unread_ = 0;
    std::optional<Json> overview_;
    int nextId_ = 1;
};

}  // namespace tovera::test
