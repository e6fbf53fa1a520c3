#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "features/loyalty/cloud_customer_points.h"
#include "protocol/core/json.h"

class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace tovera {

class CustomerPointsPage;
class NoticeBanner;
class PeopleController;
class ScheduledTimer;
class Scheduler;
class TextView;
class ToveraPanel;
class TvButton;
class TvRowsTable;

// The customers of the pharmacy: searched by name or phone 400 ms after the
// last keystroke (or at once on Enter), added and changed with the customer
// form (its account section only for a user who may set accounts, `creditOpen`),
// deleted after a confirmation, their discount switched in the list; a tapped
// customer shows their points in place of the list.
class CustomersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;

    CustomersPage(PeopleController& controller, CloudCustomerPoints points, bool creditOpen, Scheduler& scheduler,
                  QWidget* parent = nullptr);
    ~CustomersPage() override;

    // The words of a customer row, in the language in force.
    static QString discountWords(const Json& row);
    static QString accountWords(const Json& row);
    static QString pointsState(const Json& row);
    static QString statusWords(const Json& row);
    static QString phoneWords(const Json& row);
    // Trailing fraction zeros and a bare point dropped.
    static QString plainDecimal(const QString& text);

    TvRowsTable* table() const noexcept { return table_; }
    const std::optional<std::string>& pointsOf() const noexcept { return pointsOf_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void searchTyped();
    void submitSearch();
    void refresh();
    void retranslate();
    void arrange();
    void showRows();
    void pressed(const QString& rowKey, const QString& partKey);
    const Json* rowOf(const QString& id) const;
    QCoro::Task<void> add();
    QCoro::Task<void> edit(Json row);
    QCoro::Task<void> remove(Json row);
    QCoro::Task<void> switchDiscount(Json row, bool on);

    PeopleController& controller_;
    CloudCustomerPoints points_;
    bool creditOpen_;
    Scheduler& scheduler_;
    std::unique_ptr<ScheduledTimer> debounce_;
    std::optional<std::string> pointsOf_;
    std::optional<bool> wide_;

    QVBoxLayout* outer_;
    QWidget* list_;
    QVBoxLayout* column_;
    QWidget* title_ = nullptr;
    QProgressBar* busy_;
    QLineEdit* search_;
    TvButton* add_;
    NoticeBanner* accountNote_;
    NoticeBanner* problem_;
    ToveraPanel* empty_;
    TextView* emptyText_;
    TvRowsTable* table_ = nullptr;
    QPointer<CustomerPointsPage> pointsPage_;
};

}  // namespace tovera
