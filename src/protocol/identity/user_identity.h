#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// The answers a signed-in user's workspace reads about itself: the sign-in
// answer, the sections and branches the user may open, and the staff accounts.
// Their keys travel in lower camel case.
namespace tovera {

// The signed-in user of a sign-in answer.
class HumanUser {
public:
    static HumanUser fromJson(const Json& user);

    const std::string& id() const noexcept { return id_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& displayName() const noexcept { return displayName_; }
    bool isOwner() const noexcept { return isOwner_; }

private:
    HumanUser(std::string id, std::string pharmacyId, std::string displayName, bool isOwner);

    std::string id_;
    std::string pharmacyId_;
    std::string displayName_;
    bool isOwner_;
};

// The service's answer to a user's sign-in. The token is a secret: never logged.
class HumanLoginResponse {
public:
    static HumanLoginResponse fromJson(const Json& answer);

    const std::string& token() const noexcept { return token_; }
    const HumanUser& user() const noexcept { return user_; }

private:
    HumanLoginResponse(std::string token, HumanUser user);

    std::string token_;
    HumanUser user_;
};

// The currency of an ISO 3166 alpha-2 country code (any case, white space
// around it ignored); none for anything else.
std::optional<std::string> currencyOfCountry(const Json& value);

// One branch of the pharmacy, with the whole branch object kept.
class OwnerBranch {
public:
    // A list of branch objects: "Expected direct branch array", "Expected branch object".
    static std::vector<OwnerBranch> decodeList(const Json& value);
    static OwnerBranch fromJson(const Json& branch);

    const std::string& id() const noexcept { return id_; }
    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const std::string& code() const noexcept { return code_; }
    const std::string& name() const noexcept { return name_; }
    const std::string& locationType() const noexcept { return locationType_; }
    const std::string& status() const noexcept { return status_; }
    const std::optional<double>& latitude() const noexcept { return latitude_; }
    const std::optional<double>& longitude() const noexcept { return longitude_; }
    const Json& object() const noexcept { return object_; }

    // The currency of the branch's "addressCountryCode".
    std::optional<std::string> currency() const;

private:
    OwnerBranch(std::string id, std::string pharmacyId, std::string code, std::string name, std::string locationType,
                std::string status, std::optional<double> latitude, std::optional<double> longitude, Json object);

    std::string id_;
    std::string pharmacyId_;
    std::string code_;
    std::string name_;
    std::string locationType_;
    std::string status_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    Json object_;
};

// The currency the pharmacy's money is shown in: that of the branch `branchId`
// when its country is known, else that of the first branch whose country is
// known, else "EGP".
std::string pharmacyCurrency(const std::vector<OwnerBranch>& branches, const std::string& branchId = {});

// The sections a user may open (each key once, in the answer's order) and the
// pharmacy's branches.
class MySections {
public:
    static MySections fromJson(const Json& answer);

    const std::vector<std::string>& sections() const noexcept { return sections_; }
    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }

private:
    MySections(std::vector<std::string> sections, std::vector<OwnerBranch> branches);

    std::vector<std::string> sections_;
    std::vector<OwnerBranch> branches_;
};

// One staff account of the pharmacy.
class UserAccount {
public:
    // "Expected user accounts", "Expected a user account".
    static std::vector<UserAccount> decodeList(const Json& value);
    static UserAccount fromJson(const Json& account);

    const std::string& id() const noexcept { return id_; }
    const std::string& username() const noexcept { return username_; }
    const std::string& displayName() const noexcept { return displayName_; }
    const std::string& status() const noexcept { return status_; }
    bool isOwner() const noexcept { return isOwner_; }
    // In the answer's order, repeats kept.
    const std::vector<std::string>& sections() const noexcept { return sections_; }
    const std::vector<std::string>& branchIds() const noexcept { return branchIds_; }

    bool active() const noexcept { return status_ == "ACTIVE"; }

private:
    UserAccount(std::string id, std::string username, std::string displayName, std::string status, bool isOwner,
                std::vector<std::string> sections, std::vector<std::string> branchIds);

    std::string id_;
    std::string username_;
    std::string displayName_;
    std::string status_;
    bool isOwner_;
    std::vector<std::string> sections_;
    std::vector<std::string> branchIds_;
};

}  // namespace tovera
