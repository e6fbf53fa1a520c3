#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"

namespace tovera {
class TextView;
struct Words;
}  // namespace tovera

// The tab strip of the supplier lists, the figure tile of the accounting pages
// and the small parts the supplier lists share.
namespace tovera::accounting {

// "Suppliers", "Bills", "Payments" and "Credit notes", keyed
// "supplier-tab-<index>": the selected one is marked and does nothing, the
// others open their list. On a phone the four share one row.
class SupplierTabs : public QWidget {
    Q_OBJECT
public:
    SupplierTabs(int selected, const AccountingLinks& links, QWidget* parent = nullptr);
};

// A figure tile: the value on one line, shrunk to fit and laid out in the
// money direction (in the accent colour for the warn tone), its label and,
// when given, its basis. The value carries `key`.
QWidget* supplierKpi(const QString& label, const QString& value, const QString& basis, const QString& key,
                     std::optional<TvTone> tone = std::nullopt, bool phone = false);

// Tiles in rows of equal width: all in one row 20 apart, or two a row 12 apart on a phone.
QWidget* supplierKpiRow(const std::vector<QWidget*>& tiles, bool phone);

// A page action that opens `route`; without `enabled` it stays visible and greyed out.
TvButton* routeButton(TvButtonKind kind, const Words& label, const QString& key, const QString& route,
                      const AccountingLinks& links, bool enabled = true);

// An amount already worded, at the end of its cell and laid out in the money direction; on one
// line, it never wraps (the end of a phone card).
TextView* amountCell(const QString& text, QFont::Weight weight = QFont::Normal, bool oneLine = false);

}  // namespace tovera::accounting
