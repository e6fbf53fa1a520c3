/*
 * Builds the small widgets shared by the supplier pages: the tab strip, figure tiles, navigating
 * buttons and amount cells. SupplierTabs doesn't build its buttons itself but hands PhoneSwitch a
 * builder, which calls tabStrip with the phone flag. The free functions return widgets without a
 * parent, so the layout a caller adds them to takes ownership. Navigation goes through a copy of
 * links.navigate held by each button.
 */
#include "features/accounting/suppliers/supplier_tiles.h"

#include <QBoxLayout>
#include <QFontMetrics>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/tile_rows_layout.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {
namespace {

struct Tab {
    Words label;
    QString route;
};

// A tab's position here is both the `selected` index callers pass and the number in its key: 2 is
// Payments, "supplier-tab-2". Reordering the list changes both.
std::vector<Tab> tabs() {
    return {{suppliersWords(), QStringLiteral("/accounting/suppliers")},
            {billsWords(), QStringLiteral("/accounting/suppliers/bills")},
            {paymentsWords(), QStringLiteral("/accounting/suppliers/payments")},
            {creditNotesWords(), QStringLiteral("/accounting/suppliers/credit-notes")}};
}

QWidget* tabStrip(int selected, const AccountingLinks& links, bool phone) {
    auto* strip = new QWidget;
    QLayout* layout = nullptr;
    if (phone) {
        auto* line = new QHBoxLayout(strip);
        line->setSpacing(8);
        layout = line;
    } else {
        layout = new WrapLayout(strip, 8);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    const std::vector<Tab> all = tabs();
    for (int index = 0; index < static_cast<int>(all.size()); ++index) {
        const Tab& tab = all[static_cast<std::size_t>(index)];
        std::function<void()> go;
        // The selected tab keeps an empty function. The others copy the route, because `all` is
        // gone by the time a button is clicked.
        if (index != selected) go = [navigate = links.navigate, route = tab.route] { navigate(route); };
        auto* button = new ToggleButton(index == selected, QStringLiteral("supplier-tab-%1").arg(index),
                                        ToveraLanguage::tr(tab.label), std::move(go),
                                        phone ? ToggleButton::Size{.height = 38, .width = 0} : ToggleButton::Size{.height = 44, .width = 160});
        if (phone) {
            // Clears any explicit minimum width, so that the equal stretch below can divide a
            // narrow row.
            button->setMinimumWidth(0);
            // The cast holds because the phone branch above made a QHBoxLayout; plain QLayout has
            // no addWidget with a stretch.
            static_cast<QHBoxLayout*>(layout)->addWidget(button, 1);
        } else {
            layout->addWidget(button);
        }
    }
    return strip;
}

}  // namespace

SupplierTabs::SupplierTabs(int selected, const AccountingLinks& links, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    // Captures `links` by value, as the builder can outlive the reference given to this
    // constructor.
    layout->addWidget(new banks::PhoneSwitch([selected, links](bool phone) { return tabStrip(selected, links, phone); }));
}

QWidget* supplierKpi(const QString& label, const QString& value, const QString& basis, const QString& key,
                     std::optional<TvTone> tone, bool phone) {
    // Only warn reaches the tile; a missing tone or a different one, such as error, gives the
    // plain tile.
    auto* tile = new KpiTile(value, label, tone == TvTone::warn ? std::optional(TvTone::warn) : std::nullopt);
    tile->setValueSize(phone ? 18 : 26);
    tile->setValueDirection(moneyDirection());
    if (!key.isEmpty()) tile->setValueKey(key);
    // The basis goes inside the tile, under its label and above the room left.
    if (auto* column = qobject_cast<QVBoxLayout*>(tile->value()->parentWidget()->layout()); column && !basis.isEmpty()) {
        // Index 2 counts on the value and the label being the first two items of the column.
        // Without a QVBoxLayout there, the basis is left out.
        column->insertWidget(2, noteText(basis));
    }
    return tile;
}

QWidget* supplierKpiRow(const std::vector<QWidget*>& tiles, bool phone) {
    auto* holder = new QWidget;
    // The callback gives the tiles per row: for five tiles, 2 on a phone and 5 otherwise.
    auto* layout = new TileRowsLayout(holder, phone ? 12 : 20, [phone](int, int count) { return phone ? 2 : count; });
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* tile : tiles) layout->addWidget(tile);
    return holder;
}

TvButton* routeButton(TvButtonKind kind, const Words& label, const QString& key, const QString& route,
                      const AccountingLinks& links, bool enabled) {
    auto* button = new TvButton(actionStyle(kind, 46), ToveraLanguage::tr(label));
    button->setObjectName(key);
    button->setEnabled(enabled);
    // The button is also the connection's context, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, button, [navigate = links.navigate, route] { navigate(route); });
    return button;
}

TextView* amountCell(const QString& text, QFont::Weight weight, bool oneLine) {
    const TvTextStyle style{15, weight, &ToveraColors::text};
    auto* view = new TextView(text, style);
    // Measured in the font the view is given, with 2 pixels to spare, so a text 70 wide asks for
    // at least 72.
    if (oneLine) view->setMinimumWidth(QFontMetrics(style.font()).horizontalAdvance(text) + 2);
    view->setTextDirection(moneyDirection());
    view->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return view;
}

}  // namespace tovera::accounting
