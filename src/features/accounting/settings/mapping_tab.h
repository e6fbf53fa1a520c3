#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/settings/mapping_rows.h"

class QVBoxLayout;

namespace tovera::settings {

// The mapping in Custom mode: which account each kind of transaction posts
// to, a line changed from today on through its dialog, and beside it the
// entry a recent document would post under the rules in force, saving nothing.
class MappingBody : public QWidget {
    Q_OBJECT
public:
    MappingBody(const AccountingScope& scope, MappingData mapping, std::function<QCoro::Task<void>()> reloadMapping,
                QWidget* parent = nullptr);

    // The mapping read again after a change; the accounts, documents and preview stay.
    void setMapping(MappingData mapping);

private:
    QWidget* content();
    QWidget* table(bool phone);
    QWidget* previewPanel();
    QWidget* shownPreview() const;
    QString accountText(const MappingRow& row) const;
    void change(const MappingRow& row);
    void refresh();

    AccountingScope scope_;
    MappingData mapping_;
    std::function<QCoro::Task<void>()> reloadMapping_;
    std::vector<AccountChoice> accounts_;
    std::vector<PreviewDocument> documents_;
    std::optional<std::size_t> selected_;
    std::optional<EntryPreview> preview_;
    QVBoxLayout* tableSlot_ = nullptr;
    QWidget* tableHeld_ = nullptr;
    QVBoxLayout* previewSlot_ = nullptr;
    QWidget* previewHeld_ = nullptr;
};

// "/accounting/settings/mapping": the lines in Custom mode, else a way to the General tab.
QWidget* mappingTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
