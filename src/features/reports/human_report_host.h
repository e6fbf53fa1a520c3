#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/auth/login_bound_page.h"
#include "protocol/reports/report_filters.h"

class QVBoxLayout;

namespace tovera {

class HumanAuthController;

// "/human/reports" and the warehouse workspace's expiration page: the report
// screen bound to the login in force and the branches it is limited to, with
// a report controller of its own that ends with them. A new sign-in or
// another branch list makes a new screen; without a sign-in or a client, "Sign
// in to a configured cloud service.". Kinds follow the user's report rights.
class HumanReportHost : public QWidget {
    Q_OBJECT
public:
    // `report` is the only kind shown, when given; `branchIds` limits the
    // user's branches to those, when given.
    HumanReportHost(HumanAuthController& auth, std::optional<UserReport> report = std::nullopt,
                    std::optional<std::vector<std::string>> branchIds = std::nullopt, QWidget* parent = nullptr);

    void setBranchIds(std::optional<std::vector<std::string>> branchIds);
    // None while the sign-in text shows.
    LoginBoundPage* page() const { return page_; }

private:
    void refresh();
    LoginBoundPage* makePage(const HumanAuthController::Login& login);

    HumanAuthController& auth_;
    std::optional<UserReport> report_;
    std::optional<std::vector<std::string>> branchIds_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QPointer<LoginBoundPage> page_;
    // What the page is bound to: the login object and the branch ids joined.
    HumanAuthController::Login boundLogin_;
    std::optional<std::string> boundBranches_;
    bool showsSignIn_ = false;
};

}  // namespace tovera
