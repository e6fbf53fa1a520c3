#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/sale_setup_intents.h"
#include "protocol/catalogue/local_catalogue.h"
#include "protocol/core/json.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// A product of the central catalogue as the pharmacy names it; a name is
// present only when it is not blank.
struct CentralProductNames {
    std::string catalogueProductId;
    // The pharmacy's own row of the product, where its names are saved.
    std::string rowId;
    std::string catalogueName;
    std::optional<std::string> ownName;
    std::optional<std::string> ownNameAr;
};

// The products offered for a pharmacy-only product whose creation is in doubt.
struct PendingProductChoice {
    std::string entryId;
    std::vector<LocalProduct> candidates;
};

// The state of the sale setup page for one signed-in login: the journal's
// creations, the chosen pharmacy-only product with its units, the chosen
// central product, and the problem code of the last operation. One
// operation runs at a time; after each the journal is read again.
class SaleSetupController : public QObject {
    Q_OBJECT
public:
    using Login = std::shared_ptr<const HumanLoginResponse>;

    struct Setup {
        HumanCloudClient& client;
        HumanSaleSetupIntents& journal;
        Login login;
        std::function<bool()> isCurrent;
        std::function<QCoro::Task<void>(ProblemDetails)> onAuthenticationRequired;
        std::function<std::string()> newId;
    };

    explicit SaleSetupController(Setup setup);

    bool busy() const noexcept { return busy_; }
    bool loaded() const noexcept { return loaded_; }
    bool disposed() const noexcept { return disposed_; }
    bool active() const;
    const std::optional<std::string>& problem() const noexcept { return problem_; }
    const std::vector<StoredSaleSetup>& entries() const noexcept { return entries_; }
    const std::optional<LocalProduct>& product() const noexcept { return product_; }
    const std::vector<LocalPackaging>& packaging() const noexcept { return packaging_; }
    const std::optional<PendingProductChoice>& pendingChoice() const noexcept { return pendingChoice_; }
    // A unit in doubt whose fresh reading listed no compatible unit: the user may say it was not created.
    const std::optional<std::string>& absentPackaging() const noexcept { return absentPackaging_; }
    const std::optional<CentralProductNames>& chosenCentral() const noexcept { return chosenCentral_; }
    bool descriptionUncertain() const noexcept { return descriptionUncertain_; }
    bool canCreatePackaging() const;
    bool canCreateProduct() const;
    std::optional<Json> productRow() const;
    const HumanLoginResponse& login() const noexcept { return *login_; }
    HumanCloudClient& client() const noexcept { return client_; }

    QCoro::Task<void> load();
    QCoro::Task<void> loadProduct(std::string productId);
    void clearProductSelection();
    QCoro::Task<void> createPackaging(std::string displayName, std::string factor, bool isBaseUnit, bool isSellable,
                                      std::string unitCode);
    QCoro::Task<void> createProduct(std::string category, std::string ownCode, std::string description, bool expires,
                                    bool hasBatchNumbers, std::string englishName, std::string arabicName);
    QCoro::Task<void> saveNames(std::string arabicName, std::string englishName);
    QCoro::Task<void> saveDescription(std::string text);
    // Not an operation of its own: busy and the problem stay; failures reach the caller.
    QCoro::Task<std::vector<CentralProductNames>> findCentral(std::string text);
    void pickCentral(CentralProductNames names);
    void clearCentral();
    QCoro::Task<void> saveCentralNames(std::string arabicName, std::string englishName);
    void openCentralNames();
    QCoro::Task<void> observePackaging(std::string entryId);
    QCoro::Task<void> settlePackagingNotCreated(std::string entryId);
    QCoro::Task<void> observeProduct(std::string entryId);
    QCoro::Task<void> settleProduct(std::string entryId, std::optional<LocalProduct> product);

    void dispose();
    // Disposes the controller and deletes it once no operation of it runs.
    void release();

signals:
    void changed();

private:
    // Counts a running coroutine, so a released controller outlives it.
    class Hold {
    public:
        explicit Hold(SaleSetupController& owner);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SaleSetupController& owner_;
    };

    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> reload();
    void notify();
    QCoro::Task<void> open(StoredSaleSetup entry);
    void namesFailure();
    QCoro::Task<std::vector<CentralProductNames>> findCopies(std::string text);
    QCoro::Task<std::vector<CentralProductNames>> findInCatalogue(std::string text);
    // The entry in doubt of `kind`, else `required`.
    QCoro::Task<StoredSaleSetup> uncertainEntry(std::string entryId, std::string kind, std::string required);
    void forgetProduct();

    HumanCloudClient& client_;
    HumanSaleSetupIntents& journal_;
    Login login_;
    std::function<bool()> isCurrent_;
    std::function<QCoro::Task<void>(ProblemDetails)> onAuthenticationRequired_;
    std::function<std::string()> newId_;

    bool busy_ = false;
    bool loaded_ = false;
    bool disposed_ = false;
    bool released_ = false;
    int running_ = 0;
    std::optional<std::string> problem_;
    std::vector<StoredSaleSetup> entries_;
    std::optional<LocalProduct> product_;
    std::vector<LocalPackaging> packaging_;
    std::optional<PendingProductChoice> pendingChoice_;
    std::optional<std::string> absentPackaging_;
    std::optional<CentralProductNames> chosenCentral_;
    std::optional<std::map<std::string, Json>> centralRows_;
    bool descriptionUncertain_ = false;
};

}  // namespace tovera
