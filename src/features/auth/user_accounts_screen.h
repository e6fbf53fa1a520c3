#pragma once

#include <QObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/account_dialog.h"
#include "features/auth/auth_controller.h"
#include "protocol/identity/user_identity.h"

class QVBoxLayout;

namespace tovera {

class PageBody;
class UserAccountsModel;

// The user-account calls of the service the accounts page makes.
class UserAccountsBackend {
public:
    virtual ~UserAccountsBackend() = default;
    virtual QCoro::Task<std::vector<UserAccount>> accounts() = 0;
    virtual QCoro::Task<UserAccount> add(std::string username, std::string displayName, std::string password,
                                         std::vector<std::string> sections, std::vector<std::string> branchIds) = 0;
    virtual QCoro::Task<UserAccount> change(std::string id, std::optional<std::string> displayName,
                                            std::optional<std::string> password, std::vector<std::string> sections,
                                            std::vector<std::string> branchIds, std::optional<bool> active) = 0;
};

// The backend over the user-account client and the one sign-in it was made with.
class CloudUserAccountsBackend final : public UserAccountsBackend {
public:
    CloudUserAccountsBackend(HumanCloudClient& client, HumanAuthController::Login login)
        : client_(client), login_(std::move(login)) {}

    QCoro::Task<std::vector<UserAccount>> accounts() override;
    QCoro::Task<UserAccount> add(std::string username, std::string displayName, std::string password,
                                 std::vector<std::string> sections, std::vector<std::string> branchIds) override;
    QCoro::Task<UserAccount> change(std::string id, std::optional<std::string> displayName,
                                    std::optional<std::string> password, std::vector<std::string> sections,
                                    std::vector<std::string> branchIds, std::optional<bool> active) override;

private:
    HumanCloudClient& client_;
    HumanAuthController::Login login_;
};

// One operation at a time; the whole list is read again after every change.
class UserAccountsController : public QObject {
    Q_OBJECT
public:
    explicit UserAccountsController(std::unique_ptr<UserAccountsBackend> backend, QObject* parent = nullptr);

    const std::vector<UserAccount>& accounts() const noexcept { return accounts_; }
    const std::exception_ptr& problem() const noexcept { return problem_; }
    bool busy() const noexcept { return busy_; }
    bool loaded() const noexcept { return loaded_; }

    QCoro::Task<bool> load();
    QCoro::Task<bool> add(UserAccountForm form);
    // Sends the name, the password and the state only when they changed.
    QCoro::Task<bool> change(UserAccount account, UserAccountForm form);
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action);
    void notify();

    std::unique_ptr<UserAccountsBackend> backend_;
    std::vector<UserAccount> accounts_;
    std::exception_ptr problem_;
    bool busy_ = false;
    bool loaded_ = false;
    bool disposed_ = false;
};

// The words of an account's sections, branches and state.
QString accountSections(const UserAccount& account);
QString accountBranches(const UserAccount& account, const std::vector<OwnerBranch>& branches);
QString sectionName(const std::string& code);
QString accountsProblemWords(const std::exception_ptr& problem);

// "User accounts": every account of the pharmacy, with "New user account" and "Change".
class UserAccountsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableFrom = 680;

    UserAccountsPage(UserAccountsController& controller, std::vector<OwnerBranch> branches, QWidget* parent = nullptr);
    ~UserAccountsPage() override;

    void setBranches(std::vector<OwnerBranch> branches);
    QCoro::Task<void> open(std::optional<UserAccount> account);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the page was built for: anything else builds it again, while the
    // rows and the busy state change in place.
    struct Shape {
        QString problem;
        std::optional<QString> message;
        bool loaded = false;
        bool table = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    void refresh();
    Shape shape() const;
    QWidget* body();
    QWidget* list(bool table);

    UserAccountsController& controller_;
    std::unique_ptr<UserAccountsModel> model_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    PageBody* body_ = nullptr;
    QWidget* create_ = nullptr;
    std::optional<Words> message_;
    std::optional<Shape> built_;
};

// The accounts page of the signed-in owner. A new sign-in gets a new controller.
class UserAccountsHost : public QWidget {
    Q_OBJECT
public:
    explicit UserAccountsHost(HumanAuthController& controller, QWidget* parent = nullptr);
    ~UserAccountsHost() override;

private:
    void refresh();

    HumanAuthController& auth_;
    HumanAuthController::Login login_;
    UserAccountsController* accounts_ = nullptr;
    UserAccountsPage* page_ = nullptr;
    QVBoxLayout* layout_;
};

}  // namespace tovera
