#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace tovera {

class HumanCloudClient;
class HumanLoginResponse;
class OwnerBranch;
class ProblemDetails;

// What accounting reads of the user-account sign-in: who is signed in under
// which login, the branches the account works with and its rights. The root
// app answers from its sign-in controller; `changed` follows every change.
class AccountingSession : public QObject {
    Q_OBJECT
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;

    using QObject::QObject;

    // None without a service origin.
    virtual HumanCloudClient* client() const = 0;
    // None while nobody is signed in; a new sign-in is a new login.
    virtual const Login& login() const = 0;
    virtual const std::vector<OwnerBranch>& branches() const = 0;
    virtual bool opens(const std::string& section) const = 0;
    virtual bool canAccounting(const std::string& permission) const = 0;
    // A 401 met under `login`: it ends that session when it is still the one in force.
    virtual QCoro::Task<void> sessionProblem(Login login, ProblemDetails problem) = 0;

signals:
    void changed();
};

}  // namespace tovera
