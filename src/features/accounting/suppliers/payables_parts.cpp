/*
 * Builds the text cells and tappable cards for payables lists, giving every amount the direction
 * from moneyDirection() so it reads the same in English and Arabic layouts.
 */
#include "features/accounting/suppliers/payables_parts.h"

#include "ui/controls/list_item_card.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera::accounting {

TextView* payablesCell(const QString& text, bool amount, bool bold) {
    auto* cell = new TextView(text, {.size = 14, .weight = bold ? QFont::Bold : QFont::Normal, .color = &ToveraColors::text});
    // Plain text cells skip both calls and keep the direction and alignment TextView gives them.
    if (amount) {
        cell->setTextDirection(moneyDirection());
        cell->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    }
    return cell;
}

TextView* cardAmount(const QString& text, bool bold) {
    auto* amount = new TextView(text, {.size = 15, .weight = bold ? QFont::Bold : QFont::DemiBold, .color = &ToveraColors::text});
    amount->setTextDirection(moneyDirection());
    return amount;
}

ListItemCard* payablesCard(const QString& key, const QString& name, const QString& detail, TextView* trailing,
                           std::function<void()> onTap) {
    auto* card = new ListItemCard(name, detail, trailing);
    card->setObjectName(key);
    // An empty std::function tests false, so a card without an action gets no tap handler at all.
    if (onTap) card->setOnTap(std::move(onTap));
    return card;
}

}  // namespace tovera::accounting
