#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

class QWidget;

namespace tovera {
template <class T>
class PickField;
class TextView;
struct AccountNode;
struct Crumb;
struct FixedAsset;
class ToggleButton;
}  // namespace tovera

// What every fixed-asset page, the asset-types tab and the asset reports share:
// the numbers behind the breadcrumbs, the account rules, the account texts,
// the word tables of the service's codes and a few text helpers.
namespace tovera::assets {

// A server code and its words, in the order choices are offered.
using WordTable = std::vector<std::pair<std::string, Words>>;

const WordTable& assetStatusWords();
// A disposal's method in lower case, to follow a status word.
const WordTable& disposalWords();
// A disposal's method as the name of its kind; the order of the kind buttons.
const WordTable& disposalKindWords();
const WordTable& depreciationMethodWords();
const WordTable& setByWords();
const WordTable& chargesWords();

// The tone of an asset's status chip: active ok, waiting info, paused warn, declined error, others neutral.
TvTone assetStatusTone(const std::string& status);

// The word of the code in the language in force, or the code itself when the table lacks it.
QString words(const WordTable& table, const std::string& code);
// A drop-down of the table's codes in words; `offered` keeps some of them.
PickField<std::string>* wordsPick(const WordTable& table, const std::optional<std::string>& value,
                                  std::function<void(const std::string&)> onChanged, const QString& key,
                                  const std::function<bool(const std::string&)>& offered = {});

// Stores the asset's number for the breadcrumbs (until the sign-in ends) and
// redraws them, when it is new.
void rememberAsset(const FixedAsset& asset);
// The same for a page of assets, with one redraw.
void rememberAssets(const std::vector<FixedAsset>& assets);
// The asset's crumb: its number once known, else "Asset"; with a link to its page.
Crumb assetCrumb(const std::string& id, bool link = true);
QString assetPagePath(const std::string& id);

// A fixed-asset cost code: 120 to 128 and a fourth digit (the 129x hold depreciation).
bool isFixedAssetCode(const std::string& code);
// Type "ASSET" and a fixed-asset cost code.
bool isAssetAccount(const AccountNode& node);
// A code starting 129 and a fourth digit, whatever the type.
bool isAccumulatedAccount(const AccountNode& node);
bool isExpenseAccount(const AccountNode& node);
// Depth first, a node before its children: those without children, not
// archived and coded longer than 3 characters.
std::vector<const AccountNode*> leafAccounts(const std::vector<AccountNode>& roots);
// The first of the flat list with that code; children are not searched.
const AccountNode* accountByCode(const std::vector<const AccountNode*>& accounts, const std::string& code);

// The code and the name in the language in force: in Arabic an Arabic name
// keeps the code apart left to right, another name isolates the whole text.
QString codeAndName(const QString& code, const QString& name);
QString accountLabel(const AccountNode& node);
// An account known by its code and perhaps the name a record sent with it:
// in English the sent name at once, else the chart's label, else the code and name.
QString accountText(const std::vector<AccountNode>& roots, const std::string& code,
                    const std::optional<std::string>& name = std::nullopt);

// A text written by the service (a basis, a hint, a reason), isolated in Arabic.
QString serverText(const QString& text);
// "Straight line · Effective life 60 months · monthly"; the method word alone for "NONE".
QString methodLine(const std::string& charges, const std::optional<std::int64_t>& lifeMonths, const std::string& method,
                   const std::optional<std::string>& ratePercent, const std::string& setBy);
// The status word, with the next charge of an active asset or the disposal of
// a disposed one; the long form names the full day.
QString assetChipText(const FixedAsset& asset, bool longForm = false);
// Each text trimmed and ended with a full stop unless it ends with a mark;
// the empty ones dropped; one space between.
QString sentences(const std::vector<QString>& texts);
// A value line keyed `key` with the basis under it as a note, when there is one.
QWidget* basisValue(const QString& text, const std::optional<QString>& basis, const QString& key = {});
// A value of label and value rows, in their value style.
TextView* rowValue(const QString& text);
// How an asset came into the books: "OPENING", "PAID" or "BILL" in words, another origin as sent.
QString originWords(const std::string& origin);
// One side of a two-choice toggle; pressing the selected side does nothing.
ToggleButton* choiceButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           int height);

}  // namespace tovera::assets
