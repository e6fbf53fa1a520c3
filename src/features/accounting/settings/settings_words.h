#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/settings/settings_parts.h"
#include "ui/tovera_language.h"

// Words and small texts that several settings pages share.
namespace tovera {
struct AccountChoice;
}

namespace tovera::settings {

// A product category's words; "OTHER" and anything unknown are "Other".
QString categoryName(const QString& category);
// January to December, English and Arabic.
const std::array<Words, 12>& monthNames();
// A rate fraction as a percent with "%": "0.14" is "14%".
QString ratePercent(const QString& fraction);
// A wire amount as a field shows it: no trailing fraction zeros, no grouping; empty for none.
QString plainAmount(const std::optional<std::string>& amount);
// A typed amount as wire text, "0" when empty or unreadable.
QString typedMoneyOr(const QString& text);

// The choices of the mode, of the sales entries and of a yes-or-no VAT registration.
std::vector<ValueChoice<QString>> modeChoices();
std::vector<ValueChoice<QString>> salesChoices();
std::vector<ValueChoice<bool>> vatChoices();

// An account as its code, a blank and its name (the Arabic one in Arabic when it has one).
QString accountChoiceText(const AccountChoice& account);
// The first of the accounts with the code, or none.
const AccountChoice* accountWithCode(const std::vector<AccountChoice>& accounts, const std::string& code);

// "the settings": where to look after a change whose answer was lost.
QString settingsListWords();
// The labels of the VAT registration number and day, the day's placeholder
// and the fixed line on how stock is costed.
QString vatNumberLabel();
QString vatSinceLabel();
QString chooseDateWords();
QString stockCostLine();
// "locked", the suffix of the start day.
QString lockedWords();

}  // namespace tovera::settings
