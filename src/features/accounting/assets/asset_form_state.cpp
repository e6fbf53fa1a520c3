/*
 * Holds the asset form's values between the widgets that edit them and the requests that save
 * them. The constructor fills the fields from the loaded asset, or with defaults for a new one,
 * and the pick and set methods change one field and bring those that depend on it into line. The
 * checks read the same fields, which keep the text as typed and are trimmed and parsed only when
 * checked or sent. createBody sends the whole asset, while patchBody compares the fields with the
 * asset as read and sends only the differences.
 */
#include "features/accounting/assets/asset_form_state.h"

#include <QRegularExpression>

#include <algorithm>

#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::assets {
namespace {

QString say(const char16_t* english, const char16_t* arabic) { return expenses::say(english, arabic); }

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The anchored pattern has to cover the whole text, so "20%" fails the rate pattern instead of
// matching on its "20".
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// A whole number of months, 0 for anything else.
long long wholeMonths(const QString& text) {
    // Empty text, "12.5" and a number too large for long long all leave ok false and give 0. A
    // negative number comes through as itself; figureOk turns both away by asking for at least 1.
    bool ok = false;
    const long long value = trimmedText(text).toLongLong(&ok);
    return ok ? value : 0;
}

// A stored amount as the form shows it: two decimals, no grouping.
QString formAmount(const std::string& amount) { return accountingAmount(qtext(amount)).remove(u','); }

// The form shows a stored amount with two decimals: one with more is changed
// only when the user typed another value than the one shown.
bool changedAmount(const QString& typed, const std::string& stored) {
    // The stored side goes through formAmount as well, so decimals the user never saw do not count
    // as an edit.
    return accounting::units(trimmedText(typed)) != accounting::units(formAmount(stored));
}

// Blank text becomes none, which lets createBody leave the key out and patchBody tell a cleared
// field from an unchanged one.
std::optional<std::string> nonEmpty(const QString& text) {
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

Json idOrNull(const std::optional<std::string>& id) { return id ? Json(*id) : Json(nullptr); }

// An account reference with an empty id means no account. Turning it into none lets missing() ask
// for it and patchBody compare it with the user's choice.
std::optional<std::string> idOf(const AssetAccountRef& account) {
    if (account.id.empty()) return std::nullopt;
    return account.id;
}

}  // namespace

// None gives empty text, which figureOk refuses while the rate is the figure in use.
QString shortRate(const std::optional<std::string>& rate) {
    if (!rate) return {};
    QString text = qtext(*rate);
    // Without a point the zeros belong to the number itself: "20" must not be cut to "2".
    if (!text.contains(u'.')) return text;
    while (text.endsWith(u'0')) text.chop(1);
    // "20.0000" has lost its zeros by now and stands as "20.", so the point goes too.
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

// Members are set in the order the class declares them, not in the order of this list. purchase
// therefore copies today before today_ takes it over, and leaves_ is built from data_.chart once
// data_ is in place, so its pointers lead into the chart this object keeps.
AssetFormState::AssetFormState(AssetFormData data, std::string booksStart, std::string today)
    : purchase(today), data_(std::move(data)), booksStart_(std::move(booksStart)), today_(std::move(today)),
      leaves_(leafAccounts(data_.chart)) {
    // Defaults for a new asset, looked up by account code among the leaves. If the chart has no
    // such leaf the account stays none and missing() asks for it. For a loaded asset both are
    // overwritten below, even by none.
    if (const AccountNode* depreciation = accountByCode(leaves_, "7101")) expenseAccount = depreciation->id;
    if (const AccountNode* accumulated = accountByCode(leaves_, "1290")) accumulatedAccount = accumulated->id;
    if (!data_.asset) return;
    const FixedAsset& asset = *data_.asset;
    name = qtext(asset.name);
    number = qtext(asset.number);
    serialNumber = qtext(asset.serialNumber.value_or(""));
    description = qtext(asset.description.value_or(""));
    cost = formAmount(asset.cost);
    rate = shortRate(asset.ratePercent);
    life = asset.lifeMonths ? QString::number(*asset.lifeMonths) : QString();
    scrap = formAmount(asset.scrapValue);
    branch = asset.branchId.empty() ? std::nullopt : std::optional(asset.branchId);
    type = asset.typeId;
    paidFrom = asset.moneyAccountId;
    opening = asset.origin == "OPENING";
    purchase = asset.purchaseDate;
    // A start day taken from the asset is held on its own, so changing the purchase date later
    // does not move it. While start is none, startShown follows the purchase date.
    start = asset.depreciationStart;
    method = asset.method;
    setBy = asset.setBy;
    charges = asset.charges;
    assetAccount = idOf(asset.assetAccount);
    expenseAccount = idOf(asset.expenseAccount);
    accumulatedAccount = idOf(asset.accumulatedAccount);
}

bool AssetFormState::costOk() const { return accounting::validAmount(trimmedText(cost)); }

// Checks only the figure in use: a method of "NONE" needs no figure, and text left in the life
// field does not matter while setBy is "RATE", nor the rate while it is "LIFE".
bool AssetFormState::figureOk() const {
    if (method == "NONE") return true;
    if (setBy == "RATE") {
        const QString typed = trimmedText(rate);
        // The pattern takes up to three digits and four decimals, such as "12.5" or "33.3333". It
        // would also take "0", which the second test turns away.
        return matches(QStringLiteral("\\d{1,3}(\\.\\d{1,4})?"), typed) && accounting::units(typed) > 0;
    }
    return wholeMonths(life) >= 1;
}

// An empty scrap value passes because depreciationBody sends it as "0". A minus sign or a third
// decimal fails.
bool AssetFormState::scrapOk() const {
    const QString typed = trimmedText(scrap);
    return typed.isEmpty() || matches(QStringLiteral("\\d+(\\.\\d{1,2})?"), typed);
}

QStringList AssetFormState::missing() const {
    QStringList lines;
    if (trimmedText(name).isEmpty()) lines << say(u"Type the asset name.", u"اكتب اسم الأصل.");
    if (!type) lines << say(u"Pick the asset type.", u"اختر نوع الأصل.");
    if (!costOk()) lines << say(u"Type the cost.", u"اكتب التكلفة.");
    // The payment source is asked only of a new asset that was paid for; an opening balance has
    // none to name.
    if (!editing() && !opening && !paidFrom) lines << say(u"Pick where it was paid from.", u"اختر مصدر الدفع.");
    if (!figureOk()) {
        lines << (setBy == "RATE" ? say(u"Type the rate (% a year).", u"اكتب النسبة (% سنوياً).")
                                  : say(u"Type the effective life in months.", u"اكتب العمر الإنتاجي بالأشهر."));
    }
    if (!scrapOk()) lines << say(u"The scrap value is an amount.", u"قيمة الخردة مبلغ.");
    if (!assetAccount || !expenseAccount || !accumulatedAccount) lines << say(u"Pick the three accounts.", u"اختر الحسابات الثلاثة.");
    if (const std::optional<QString> problem = dateProblem()) lines << *problem;
    return lines;
}

// Gives the first problem found, not all of them. Days are compared as text, which works because
// "YYYY-MM-DD" sorts in calendar order. With books starting on 2025-01-01, an opening asset bought
// that day passes and one bought on 2025-01-02 does not; a paid asset bought on 2024-12-31 is
// refused.
std::optional<QString> AssetFormState::dateProblem() const {
    if (editing()) return std::nullopt;
    const QString day = accounting::day(qtext(booksStart_));
    if (opening && purchase > booksStart_) {
        return say(u"An asset in the opening balances was bought by the opening balances day %1.",
                   u"الأصل في الأرصدة الافتتاحية اشتُري بحلول يوم الأرصدة الافتتاحية %1.")
            .arg(day);
    }
    if (opening && startShown() > booksStart_) {
        return say(u"Its depreciation starts by the opening balances day %1.", u"يبدأ إهلاكه بحلول يوم الأرصدة الافتتاحية %1.").arg(day);
    }
    if (!opening && purchase < booksStart_) {
        return say(u"Bought before the opening balances day %1: add it as in the opening balances.",
                   u"اشتُري قبل يوم الأرصدة الافتتاحية %1: أضفه ضمن الأرصدة الافتتاحية.")
            .arg(day);
    }
    // Holds for both origins. It can only fail when a start day was set, since startShown
    // otherwise gives the purchase date itself.
    if (startShown() < purchase) {
        return say(u"Depreciation starts on or after the purchase date.", u"يبدأ الإهلاك في تاريخ الشراء أو بعده.");
    }
    return std::nullopt;
}

// A blank name does not hold the preview back, though missing() lists it. An asset being edited is
// never ready for one.
bool AssetFormState::previewReady() const {
    return !editing() && type && branch && costOk() && figureOk() && scrapOk() && assetAccount && expenseAccount &&
           accumulatedAccount && (opening || paidFrom) && !dateProblem();
}

// The pointers lead into data_, so they must not outlive this object.
std::vector<const AssetType*> AssetFormState::typeChoices() const {
    std::vector<const AssetType*> offered;
    for (const AssetType& each : data_.types) {
        // Keeping the current type on offer lets an asset whose type is archived still show it.
        if (!each.archived || each.id == type) offered.push_back(&each);
    }
    return offered;
}

std::vector<const MoneyAccount*> AssetFormState::paidFromChoices() const {
    std::vector<const MoneyAccount*> offered;
    for (const MoneyAccount& account : data_.money) {
        // A "BANK" account is offered whatever the branch, the other kinds only for the chosen
        // branch. With no branch picked, only bank accounts are left.
        if (!account.archived && (account.kind == "BANK" || (branch && account.branchId == branch))) offered.push_back(&account);
    }
    return offered;
}

bool AssetFormState::offersPaidFrom(const std::string& id) const {
    const std::vector<const MoneyAccount*> offered = paidFromChoices();
    return std::any_of(offered.begin(), offered.end(), [&id](const MoneyAccount* account) { return account->id == id; });
}

std::vector<std::string> AssetFormState::setByChoices() const {
    // The declining method works from a rate alone; pickMethod keeps setBy in step with this list.
    if (method == "DECLINING") return {"RATE"};
    return {"RATE", "LIFE"};
}

std::optional<std::string> AssetFormState::hint() const {
    if (!assetAccount) return std::nullopt;
    const auto chosen = std::find_if(leaves_.begin(), leaves_.end(), [this](const AccountNode* leaf) { return leaf->id == *assetAccount; });
    // A code of three characters or fewer has no four-digit prefix to compare.
    if (chosen == leaves_.end() || (*chosen)->code.size() <= 3) return std::nullopt;
    const std::string prefix = (*chosen)->code.substr(0, 4);
    // For a chosen account 12105 the prefix is "1210": a type on 1210 or 12107 matches, one on
    // 1220 does not. Types without a hint are passed over, and the order of the types decides
    // between several matches.
    for (const AssetType& each : data_.types) {
        if (each.hint && each.assetAccount.code.size() >= 4 && each.assetAccount.code.starts_with(prefix)) return each.hint;
    }
    return std::nullopt;
}

int AssetFormState::postedCount() const {
    if (!data_.asset) return 0;
    return static_cast<int>(std::count_if(data_.asset->schedule.begin(), data_.asset->schedule.end(),
                                          [](const ScheduleRow& row) { return row.state == "POSTED"; }));
}

void AssetFormState::pickType(const std::string& id) {
    type = id;
    const auto found = std::find_if(data_.types.begin(), data_.types.end(), [&id](const AssetType& each) { return each.id == id; });
    // The type itself changes in either case. With posted charges its figures are not copied, so
    // the depreciation already running keeps its own.
    if (found == data_.types.end() || posted()) return;
    // From here the type's defaults replace whatever was typed, and a type without a rate or life
    // empties that field. The expense and accumulated accounts are left alone.
    method = found->method;
    setBy = found->setBy;
    rate = shortRate(found->ratePercent);
    life = found->lifeMonths ? QString::number(*found->lifeMonths) : QString();
    charges = found->charges;
    assetAccount = idOf(found->assetAccount);
}

void AssetFormState::pickMethod(const std::string& code) {
    method = code;
    // Other methods leave setBy as it is, so going from "DECLINING" back to "STRAIGHT_LINE" stays
    // on "RATE" until the user changes it.
    if (code == "DECLINING") setBy = "RATE";
}

void AssetFormState::pickBranch(const std::string& id) {
    branch = id;
    // An account that cannot pay for the new branch would no longer be among the choices, yet
    // would still be sent. Dropping it makes missing() ask again for a paid asset.
    if (paidFrom && !offersPaidFrom(*paidFrom)) paidFrom.reset();
}

void AssetFormState::setOpening(bool on) {
    opening = on;
    if (on) {
        // Brings both days within what dateProblem accepts. With books starting on 2025-01-01, a
        // purchase on 2025-03-10 with a start on 2025-04-01 becomes a purchase on 2025-01-01 with
        // no start of its own, which then shows as 2025-01-01.
        if (purchase > booksStart_) purchase = booksStart_;
        if (startShown() > booksStart_) start.reset();
    } else if (purchase < booksStart_) {
        // A purchase before the books start cannot be a paid one, so it moves to today. The start
        // goes with it, as it might now fall before the purchase. A later purchase date is kept.
        purchase = today_;
        start.reset();
    }
}

Json AssetFormState::depreciationBody() const {
    Json body = Json::object();
    // The day in effect is sent even when the user set no start, so the purchase date is written
    // out here.
    body["depreciationStart"] = startShown();
    body["method"] = method;
    if (method != "NONE") {
        body["setBy"] = setBy;
        // Only the figure setBy names is sent; text left over in the other field stays out of the
        // body.
        if (setBy == "RATE") body["ratePercent"] = trimmedText(rate).toStdString();
        if (setBy == "LIFE") body["lifeMonths"] = wholeMonths(life);
    }
    const QString typedScrap = trimmedText(scrap);
    body["scrapValue"] = typedScrap.isEmpty() ? std::string("0") : expenses::twoDecimals(typedScrap);
    body["charges"] = charges;
    body["assetAccountId"] = idOrNull(assetAccount);
    body["expenseAccountId"] = idOrNull(expenseAccount);
    body["accumulatedAccountId"] = idOrNull(accumulatedAccount);
    return body;
}

Json AssetFormState::createBody() const {
    Json body = Json::object();
    body["name"] = trimmedText(name).toStdString();
    // A blank number is left out altogether, not sent as empty text.
    if (const std::optional<std::string> typed = nonEmpty(number)) body["number"] = *typed;
    body["branchId"] = idOrNull(branch);
    body["typeId"] = idOrNull(type);
    if (const std::optional<std::string> typed = nonEmpty(serialNumber)) body["serialNumber"] = *typed;
    if (const std::optional<std::string> typed = nonEmpty(description)) body["description"] = *typed;
    body["origin"] = opening ? "OPENING" : "PAID";
    body["purchaseDate"] = purchase;
    body["cost"] = expenses::twoDecimals(trimmedText(cost));
    if (!opening) body["moneyAccountId"] = idOrNull(paidFrom);
    const Json depreciation = depreciationBody();
    // The two bodies have no key in common, so the merge overwrites nothing set above.
    for (const auto& [key, value] : depreciation.items()) body[key] = value;
    return body;
}

// Call it only while editing() is true, as it reads the loaded asset directly.
Json AssetFormState::patchBody() const {
    const FixedAsset& asset = *data_.asset;
    const Json depreciation = depreciationBody();
    Json body = Json::object();
    // The version is sent even when nothing changed, so a body with this key alone means there is
    // nothing to save.
    body["version"] = asset.version;
    const std::string trimmedName = trimmedText(name).toStdString();
    if (trimmedName != asset.name) body["name"] = trimmedName;
    // Clearing the number does not count as a change: the key is left out.
    if (const std::optional<std::string> typed = nonEmpty(number); typed && *typed != asset.number) body["number"] = *typed;
    if (branch.value_or("") != asset.branchId) body["branchId"] = idOrNull(branch);
    if (type != asset.typeId) body["typeId"] = idOrNull(type);
    const auto optionalText = [&body](const char* key, const QString& typed, const std::optional<std::string>& loaded) {
        const std::optional<std::string> now = nonEmpty(typed);
        // A cleared text is sent as null, while an unchanged one is left out, so the two stay
        // distinct.
        if (now != loaded) body[key] = now ? Json(*now) : Json(nullptr);
    };
    optionalText("serialNumber", serialNumber, asset.serialNumber);
    optionalText("description", description, asset.description);
    // With posted charges these fields are skipped even if they differ from the asset.
    if (entryOpen()) {
        if (purchase != asset.purchaseDate) body["purchaseDate"] = purchase;
        if (changedAmount(cost, asset.cost)) {
            body["cost"] = expenses::twoDecimals(trimmedText(cost));
        }
        if (!opening && paidFrom != asset.moneyAccountId) body["moneyAccountId"] = idOrNull(paidFrom);
        if (startShown() != asset.depreciationStart) body["depreciationStart"] = startShown();
        if (charges != asset.charges) body["charges"] = charges;
        const auto account = [&body](const char* key, const std::optional<std::string>& chosen, const AssetAccountRef& loaded) {
            if (chosen != idOf(loaded)) body[key] = idOrNull(chosen);
        };
        account("assetAccountId", assetAccount, asset.assetAccount);
        account("expenseAccountId", expenseAccount, asset.expenseAccount);
        account("accumulatedAccountId", accumulatedAccount, asset.accumulatedAccount);
    }
    // Not the same gate as above: a paused asset with posted charges skips the entry fields but
    // still sends changed depreciation figures.
    if (depreciationOpen()) {
        if (method != asset.method) body["method"] = method;
        // Under "NONE" neither setBy nor a figure is sent, whatever the fields still hold.
        if (method != "NONE" && setBy != asset.setBy) body["setBy"] = setBy;
        if (method != "NONE" && setBy == "RATE" &&
            accounting::units(trimmedText(rate)) != accounting::units(qtext(asset.ratePercent.value_or("0")))) {
            body["ratePercent"] = trimmedText(rate).toStdString();
        }
        if (method != "NONE" && setBy == "LIFE" && std::optional<long long>(wholeMonths(life)) != asset.lifeMonths) {
            body["lifeMonths"] = wholeMonths(life);
        }
        if (changedAmount(scrap, asset.scrapValue)) {
            // Taken from depreciationBody so that a cleared field goes out as "0", as it does on
            // creation.
            body["scrapValue"] = depreciation["scrapValue"];
        }
    }
    return body;
}

}  // namespace tovera::assets
