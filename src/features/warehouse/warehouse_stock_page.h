#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "features/auth/login_bound_page.h"
#include "features/warehouse/warehouse_stock_controller.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class NoticeBanner;
class StatusChip;
class TextView;
class TvButton;

// The page on which stock enters one warehouse: a supplier receipt or the
// starting stock. It shows its controller and refreshes on every change; a
// keystroke only refreshes what follows the typed values.
class WarehouseStockPage : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseStockPage(WarehouseStockController& controller, QWidget* parent = nullptr);
    ~WarehouseStockPage() override;

private:
    using Field = WarehouseStockController::Field;

    void rebuild();
    void refreshFigures();
    void syncFields();
    QWidget* content(bool wide);
    QWidget* entryPanel();
    QWidget* receiptBlock();
    QWidget* pickedBlock();
    // The warehouse branch's currency, which its money fields are in.
    QString currency() const;
    QWidget* linesPanel();
    NoticeBanner* problemNotice() const;
    QWidget* field(Field which, const QString& label, const QString& hint = {});
    QLineEdit* edit(Field which) const { return edits_[static_cast<std::size_t>(which)]; }
    void confirmSave();

    WarehouseStockController& controller_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    std::array<QLineEdit*, WarehouseStockController::kFields> edits_{};
    bool typing_ = false;
    // What follows the typed values in the current build.
    QPointer<TvButton> addButton_;
    QPointer<TvButton> saveButton_;
    QPointer<TextView> invoiceNote_;
    QPointer<TextView> invoiceBad_;
    QPointer<TextView> lineTooLarge_;
    QPointer<StatusChip> difference_;
};

// The stock page of one warehouse for the signed-in user: a page of its own
// for every login, receiving or recording starting stock.
class WarehouseStockHost : public LoginBoundHost {
    Q_OBJECT
public:
    WarehouseStockHost(HumanAuthController& session, OwnerBranch branch, bool receiving, QWidget* parent = nullptr);
};

}  // namespace tovera
