#pragma once

#include <QObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/identity/user_identity.h"
#include "protocol/reports/sales_reports.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

// The bilingual name of a stock movement kind.
Words movementName(const std::string& type);

// A gross amount as a whole number of ten-thousandths, read from its text:
// the leading digits and up to four after the point; zero for a text that
// does not start with a digit. Only the sales bars' lengths use it.
std::int64_t barUnits(const std::string& amount);

// The overview's state: the chosen branch (none for all), the last report,
// the running read and the last failure's words. Only the latest read
// changes it; a failed read keeps the last report.
class OverviewInsightsController : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<OverviewReport>(std::optional<std::string>)>;

    // Staff with branches start on their first branch; the owner on all of them.
    OverviewInsightsController(Loader loader, const std::vector<OwnerBranch>& branches, bool owner,
                               QObject* parent = nullptr);

    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    const std::optional<OverviewReport>& report() const noexcept { return report_; }
    bool loading() const noexcept { return loading_; }
    const std::optional<Words>& problem() const noexcept { return problem_; }
    // Grows on every change.
    int revision() const noexcept { return revision_; }

    QCoro::Task<void> load();
    // Another branch (none for all) loads; the one already chosen does nothing.
    QCoro::Task<void> choose(std::optional<std::string> branchId);

signals:
    void changed();

private:
    void notify();

    Loader loader_;
    std::optional<std::string> branchId_;
    std::optional<OverviewReport> report_;
    bool loading_ = false;
    std::optional<Words> problem_;
    int loadCount_ = 0;
    int revision_ = 0;
};

struct OverviewInsightsSetup {
    // Both languages: the page draws them again in each new look.
    Words title;
    Words subtitle;
    OverviewInsightsController::Loader loader;
    std::vector<OwnerBranch> branches;
    // The session's failure ("auth-error"), shown above the figures; read again on every refresh.
    std::function<std::optional<QString>()> failure;
    bool owner = false;
};

// The user-account home: the last seven days in figures, by branch.
class OverviewInsights : public QWidget {
    Q_OBJECT
public:
    explicit OverviewInsights(OverviewInsightsSetup setup, QWidget* parent = nullptr);

    OverviewInsightsController& controller() const noexcept { return *controller_; }
    // Redraws when the controller's state or the failure changed since the last drawing.
    void refresh();

private:
    struct Drawn {
        int revision = 0;
        std::optional<QString> failure;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };

    QWidget* body() const;
    QWidget* actions() const;
    std::vector<QWidget*> tiles() const;
    QWidget* salesPanel() const;
    QWidget* kindsPanel() const;
    QWidget* latestPanel() const;

    OverviewInsightsSetup setup_;
    OverviewInsightsController* controller_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    std::optional<Drawn> drawn_;
};

}  // namespace tovera
