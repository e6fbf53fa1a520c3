#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/settings.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {
class SubmitButton;
class TextView;
class ToggleButton;
}  // namespace tovera

namespace tovera::settings {

// Product keys in the order they were chosen.
class ChosenKeys {
public:
    bool contains(const std::string& key) const { return members_.contains(key); }
    bool empty() const noexcept { return order_.empty(); }
    std::size_t size() const noexcept { return order_.size(); }
    const std::vector<std::string>& keys() const noexcept { return order_; }
    void add(const std::string& key);
    void remove(const std::string& key);

private:
    std::vector<std::string> order_;
    std::set<std::string> members_;
};

// The rows of a page of products; a tap on a row that does not use the tax
// yet, or on its check box, tells its key.
QWidget* productRows(const std::vector<TaxProduct>& items, const ChosenKeys& chosen, const QString& taxName,
                     const std::function<void(const std::string& key)>& toggle);

// Choosing the products one tax applies to: found by name or barcode and by
// category, every change of the choice previewed by the service, saved in
// one request. The choice survives searches and category changes.
class AssignProducts : public QWidget {
    Q_OBJECT
public:
    AssignProducts(const AccountingScope& scope, const AccountingLinks& links, TaxView tax, QWidget* parent = nullptr);

private:
    void load();
    void preview();
    void toggle(const std::string& key);
    void selectShown(bool chosen);
    void showProducts();
    void showSummary();
    std::vector<std::string> selectable() const;

    AccountingScope scope_;
    AccountingLinks links_;
    TaxView tax_;
    QString taxName_;
    std::optional<std::string> category_;
    std::optional<std::string> search_;
    std::vector<TaxProduct> items_;
    std::int64_t total_ = 0;
    ChosenKeys chosen_;
    std::optional<AssignSummary> summary_;
    // Counts the previews asked, so an answer to an older choice is dropped.
    int previewsAsked_ = 0;
    bool loading_ = true;
    QLineEdit* searchField_;
    std::vector<std::pair<std::optional<std::string>, ToggleButton*>> categories_;
    QCheckBox* selectAll_;
    TextView* selectAllText_;
    TextView* chosenCount_;
    QVBoxLayout* listLayout_;
    QWidget* list_ = nullptr;
    QVBoxLayout* summaryLayout_;
    QWidget* summaryView_ = nullptr;
    SubmitButton* save_;
};

}  // namespace tovera::settings
