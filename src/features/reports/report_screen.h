#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/lot_discounts/cloud_lot_discounts.h"
#include "features/lot_discounts/discounted_lot.h"
#include "features/reports/cloud_report_source.h"
#include "features/reports/report_periods.h"
#include "protocol/reports/report_filters.h"
#include "protocol/reports/stock_reports.h"

class QVBoxLayout;

namespace tovera {

class FilterButton;
class NoticeBanner;
class ReceivingReportView;
class ReportController;
class ToggleButton;
class TvButton;

// The loaded lot-discount report: the lots in the order of the answer.
struct DiscountedLots {
    std::vector<DiscountedLot> lots;
};

// The custom period's picker: the chosen range, or none when cancelled.
using PickReportDates = std::function<QCoro::Task<std::optional<DayRange>>(QWidget*, std::optional<DayRange>)>;

struct ReportScreenInputs {
    // The kinds the user may read; none is no limit.
    std::optional<std::set<UserReport>> allowed;
    // Without it the lot-discount kind is not offered.
    std::optional<CloudLotDiscounts> lotDiscountReader;
    // Without it no report offers to change a lot's discount.
    std::optional<CloudLotDiscounts> lotDiscountEditor;
    // The only kind shown, when given.
    std::optional<UserReport> fixedReport;
    ReportController& controller;
    CloudReportSource source;
    // The branches the user may report on, in display order.
    std::vector<OwnerBranch> branches;
    PickReportDates pickDates;
};

// The user-account Reports page: one cloud report at a time, picked with a
// row of kind buttons and filtered by branches, period, supplier and category
// from a toolbar; Apply reads the pharmacy's business date and loads through
// the controller. Filters change nothing until Apply, except the receiving
// report's own controls, which load at once. Keeps its toolbar, notices and
// the shown report view across renders; a new report makes a new view.
class ReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportScreen(ReportScreenInputs inputs, QWidget* parent = nullptr);
    ~ReportScreen() override;

    // Selects the kind, clears the controller (and the category for sales and
    // transfers) and applies.
    QCoro::Task<void> selectKind(UserReport kind);
    QCoro::Task<void> apply();
    // The receiving entries of one product; a late answer for another is dropped.
    QCoro::Task<void> openProduct(ReceivedProduct product);
    void back();
    QCoro::Task<void> choosePeriod();
    QCoro::Task<void> chooseBranches();
    QCoro::Task<void> chooseSupplier();
    // With `applyAfter`, a choice loads at once.
    QCoro::Task<void> chooseCategory(bool applyAfter);
    // The discount dialog of a lot; a change applies again.
    QCoro::Task<void> changeDiscount(std::string branchId, std::string stockId, std::optional<QString> branchName);
    QCoro::Task<void> setReceivingSource(ReceivingSource source);

    const std::vector<UserReport>& shownReports() const noexcept { return shown_; }
    UserReport kind() const noexcept { return kind_; }
    bool singleBranch() const;
    // `one` for one-branch kinds (empty when none), else `many`.
    std::vector<std::string> selection() const;
    ReportPeriod period() const noexcept { return period_; }
    const std::optional<DayRange>& range() const noexcept { return range_; }
    const std::optional<std::string>& category() const noexcept { return category_; }
    const std::optional<std::string>& supplierId() const noexcept { return supplierId_; }
    ReceivingSource receivingSource() const noexcept { return receivingSource_; }
    const std::vector<SupplierChoice>& suppliers() const noexcept { return suppliers_; }
    const std::optional<ReportFilters>& applied() const noexcept { return applied_; }
    const std::optional<ReceivedProduct>& openedProduct() const noexcept { return openedProduct_; }
    const std::optional<ReceivingEntries>& entries() const noexcept { return entries_; }
    bool entriesLoading() const noexcept { return entriesLoading_; }
    // The business date when read, else the device's date.
    std::chrono::local_days today() const;
    // The period button's text.
    QString periodLabel() const;

    // "sales", "profitability", ..., "lotDiscounts", "loyalty".
    static QString kindKey(UserReport kind);
    static Words kindName(UserReport kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Toolbar;

    QCoro::Task<void> start();
    QCoro::Task<void> readSuppliers();
    // Title, subtitle, toolbar, notices and the kept content, again for a new language.
    void build();
    void render();
    void renderReport();
    QWidget* reportView();
    QWidget* receivingControls();
    QWidget* lotDiscountPanel(const DiscountedLots& lots);
    void dropView();
    // A category button; its choice applies when `applyAfter`.
    FilterButton* categoryButton(bool applyAfter);
    bool editable() const { return editor_.has_value(); }

    std::optional<std::set<UserReport>> allowed_;
    std::optional<CloudLotDiscounts> reader_;
    std::optional<CloudLotDiscounts> editor_;
    std::optional<UserReport> fixed_;
    ReportController& controller_;
    CloudReportSource source_;
    std::vector<OwnerBranch> branches_;
    PickReportDates pickDates_;

    std::vector<UserReport> shown_;
    UserReport kind_;
    std::vector<std::string> many_;
    std::optional<std::string> one_;
    ReportPeriod period_ = ReportPeriod::thisMonth;
    std::optional<DayRange> range_;
    std::optional<std::string> category_;
    std::optional<std::string> supplierId_;
    ReceivingSource receivingSource_ = ReceivingSource::supplier;
    std::vector<SupplierChoice> suppliers_;
    std::optional<ReceivedProduct> openedProduct_;
    std::optional<ReceivingEntries> entries_;
    bool entriesLoading_ = false;
    std::optional<ReportFilters> applied_;
    std::optional<std::chrono::local_days> businessDay_;
    bool started_ = false;

    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    Toolbar* toolbar_;
    std::vector<std::pair<UserReport, ToggleButton*>> kindButtons_;
    FilterButton* branchesButton_;
    FilterButton* periodButton_;
    FilterButton* supplierButton_;
    FilterButton* categoryButton_;
    TvButton* applyButton_;
    QWidget* notices_;
    NoticeBanner* noBranches_;
    NoticeBanner* failure_;
    QPointer<QWidget> content_;
    // Only the newest page body may take the content (an older one goes later).
    int builds_ = 0;
    QWidget* busy_;
    QWidget* loaded_;
    QVBoxLayout* loadedLayout_;
    QPointer<QWidget> view_;
    QPointer<ReceivingReportView> receivingView_;
    QPointer<ToggleButton> supplierTab_;
    QPointer<ToggleButton> transferTab_;
    QPointer<FilterButton> receivingCategory_;
    // Counts the loads and clears seen, so a new report gets a new view.
    int reportStamp_ = 0;
    int viewStamp_ = -1;
};

}  // namespace tovera
