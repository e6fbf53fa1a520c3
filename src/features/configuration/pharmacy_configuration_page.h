#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "protocol/identity/user_identity.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

class HumanAuthController;
class LoyaltySettingsController;

// Panels kept by identity across redraws, so that a panel keeps its state
// while its identity stays; a redraw that no longer asks for one deletes it.
class KeptPanels {
public:
    void begin() { used_.clear(); }
    // Moves the kept panels under `holder`, so that deleting the frame they
    // were shown in leaves them for the next one.
    void holdIn(QWidget* holder);
    QWidget* keep(const QString& identity, const std::function<QWidget*()>& make);
    // Deletes, after the current event, the panels this redraw did not ask for.
    void end();

private:
    std::map<QString, QPointer<QWidget>> panels_;
    std::set<QString> used_;
};

// The owner's page of pharmacy-wide and per-branch settings. It holds no
// setting of its own: the panels read and write theirs; the page places
// them and offers the reads of the session controller. It redraws on every
// change of the controller.
class PharmacyConfigurationPage : public QWidget {
    Q_OBJECT
public:
    explicit PharmacyConfigurationPage(HumanAuthController& controller, QWidget* parent = nullptr);
    ~PharmacyConfigurationPage() override;

    static Words kindWords(const std::string& locationType);
    static Words statusWords(const std::string& status);

private:
    void refresh();
    QWidget* content(PageContentSize size);
    QWidget* pharmacyColumn();
    QWidget* branchColumn(int width);
    QWidget* branchCard(const OwnerBranch& branch);
    std::optional<QString> branchName(const std::optional<std::string>& id) const;
    // The loyalty settings of the sign-in answer in force, made and first read for each new one.
    LoyaltySettingsController* loyalty();
    void endLoyalty();

    HumanAuthController& controller_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    // What the page body was built for; a change of either builds it anew.
    std::optional<std::pair<bool, std::optional<QString>>> bodyFor_;
    QPointer<QWidget> contentHost_;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* contentHeld_ = nullptr;
    PageContentSize size_;
    KeptPanels panels_;
    QPointer<LoyaltySettingsController> loyalty_;
    std::shared_ptr<const HumanLoginResponse> loyaltyFor_;
};

}  // namespace tovera
