#pragma once

#include <QString>

#include <functional>

namespace tovera {

class ListItemCard;
class TextView;

// The small display parts the bills-due, statement and ageing pages share.
namespace accounting {

// A table cell; an amount is end-aligned in the money direction.
TextView* payablesCell(const QString& text, bool amount = false, bool bold = false);
// The amount at the end of a phone card, 15 px, in the money direction.
TextView* cardAmount(const QString& text, bool bold);
// A phone card keyed `key`; a tap runs `onTap` when given.
ListItemCard* payablesCard(const QString& key, const QString& name, const QString& detail, TextView* trailing,
                           std::function<void()> onTap);

}  // namespace accounting
}  // namespace tovera
