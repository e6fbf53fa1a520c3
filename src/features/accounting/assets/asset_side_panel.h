#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {
struct AccountNode;
struct PreviewEntry;
}  // namespace tovera

namespace tovera::assets {

class AssetFormState;
class AssetPreviewAsker;

// Beside the asset form: for a new asset what saving will do, as the
// service's preview says (the first charges of a purchase, or the
// depreciation up to the opening balances day), marked while a newer preview
// is asked; for an asset being edited what saving changes.
class AssetSidePanel : public QWidget {
    Q_OBJECT
public:
    AssetSidePanel(const AccountingScope& scope, const std::vector<AccountNode>& chart, bool phone,
                   QWidget* parent = nullptr);

    // Draws again only when what it shows has changed.
    void show(const AssetFormState& state, const AssetPreviewAsker& asker);

private:
    QWidget* editPanel(const AssetFormState& state) const;
    QWidget* previewPanel(const AssetFormState& state, const AssetPreviewAsker& asker) const;
    void addEntry(std::vector<QWidget*>& into, const PreviewEntry& entry, const QString& heading) const;

    AccountingScope scope_;
    const std::vector<AccountNode>& chart_;
    bool phone_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QString shown_;
};

}  // namespace tovera::assets
