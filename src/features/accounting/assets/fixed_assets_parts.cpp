/*
 * Gives the fixed-asset pages their shared wording, account tests and small widgets. Service codes
 * go through the word tables and words(), which picks the language at the moment of the call, so a
 * text already built keeps its language until it is built again. Account helpers flatten the chart
 * into pointers to the caller's nodes, and the code tests rest on codeStarts. Asset numbers reach
 * the breadcrumbs through CrumbLabels: the remember functions store them under the key that
 * assetCrumb later reads. Widgets are returned without a parent, so the caller has to place them
 * in a layout or give them one.
 */
#include "features/accounting/assets/fixed_assets_parts.h"

#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera::assets {
namespace {

// Both texts must end in a null character, as literals do, because fromUtf16 is given no length
// and reads up to it.
Words pair(const char16_t* english, const char16_t* arabic) {
    return {QString::fromUtf16(english), QString::fromUtf16(arabic)};
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// With prefix "12" and the range '0' to '8', "1234" passes and "1290" fails on its third
// character. Whatever follows the fourth character is not looked at, so a longer code such as
// "123456" passes too.
bool codeStarts(const std::string& code, const char* prefix, char lastLow, char lastHigh) {
    // The prefix, one digit in [lastLow, lastHigh], then any digit.
    const std::string head(prefix);
    // The length test comes first: it guarantees that the two characters read below exist.
    if (code.size() < head.size() + 2 || code.compare(0, head.size(), head) != 0) return false;
    const char third = code[head.size()];
    const char fourth = code[head.size() + 1];
    return third >= lastLow && third <= lastHigh && fourth >= '0' && fourth <= '9';
}

bool holdsArabicLetter(const QString& text) {
    // Tests the whole block U+0600 to U+06FF, so Arabic digits and punctuation count as well as
    // letters.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

bool endsWithMark(const QString& text) {
    // Steps back over closing direction isolates (U+2066 to U+2069), which are invisible. Without
    // this, an isolated "Done." would seem to end in U+2069 and be given a second full stop.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() >= 0x2066 && text[end - 1].unicode() <= 0x2069) --end;
    if (end == 0) return false;
    const QChar last = text[end - 1];
    return last == u'.' || last == u'!' || last == u'?' || last == u'؟';
}

void walk(const AccountNode& node, std::vector<const AccountNode*>& into) {
    into.push_back(&node);
    for (const AccountNode& child : node.children) walk(child, into);
}

// The pointers lead into `roots`, so they hold only while that tree lives and its vectors are not
// changed.
std::vector<const AccountNode*> everyNode(const std::vector<AccountNode>& roots) {
    std::vector<const AccountNode*> nodes;
    for (const AccountNode& root : roots) walk(root, nodes);
    return nodes;
}

}  // namespace

const WordTable& assetStatusWords() {
    // Built on the first call and kept for the whole run, so callers may hold the reference. The
    // other tables work the same way.
    static const WordTable table{
        {"WAITING_APPROVAL", pair(u"Waiting for approval", u"بانتظار الموافقة")},
        {"ACTIVE", pair(u"Active", u"قائم")},
        {"PAUSED", pair(u"Paused", u"موقوف مؤقتاً")},
        {"FULLY_DEPRECIATED", pair(u"Fully depreciated", u"مهلك بالكامل")},
        {"DISPOSED", pair(u"Disposed", u"مستبعد")},
        {"DECLINED", pair(u"Declined", u"مرفوض")},
    };
    return table;
}

// Has the same codes as disposalWords' sister table below; a new method needs a row in both, or
// words() shows its bare code in one of the places.
const WordTable& disposalWords() {
    static const WordTable table{
        {"SALE", pair(u"sold", u"بيع")},
        {"TRADE_IN", pair(u"traded in", u"استُبدل")},
        {"DONATION", pair(u"donated", u"تُبرع به")},
        {"SCRAPPING", pair(u"scrapped", u"كُهّن")},
    };
    return table;
}

const WordTable& disposalKindWords() {
    static const WordTable table{
        {"SALE", pair(u"Sale", u"بيع")},
        {"TRADE_IN", pair(u"Trade-in", u"استبدال")},
        {"DONATION", pair(u"Donation", u"تبرع")},
        {"SCRAPPING", pair(u"Scrapping", u"تكهين")},
    };
    return table;
}

const WordTable& depreciationMethodWords() {
    static const WordTable table{
        {"STRAIGHT_LINE", pair(u"Straight line", u"قسط ثابت")},
        {"DECLINING", pair(u"Declining", u"متناقص")},
        {"NONE", pair(u"No depreciation", u"بلا إهلاك")},
    };
    return table;
}

const WordTable& setByWords() {
    static const WordTable table{
        {"RATE", pair(u"Rate (% a year)", u"نسبة (% سنوياً)")},
        {"LIFE", pair(u"Effective life (months)", u"العمر الإنتاجي (أشهر)")},
    };
    return table;
}

// methodLine does not read this table: it has its own lower-case words for the cadence, so a new
// cadence has to be added there too.
const WordTable& chargesWords() {
    static const WordTable table{
        {"MONTHS", pair(u"Monthly", u"شهري")},
        {"YEARS", pair(u"Yearly", u"سنوي")},
    };
    return table;
}

QString words(const WordTable& table, const std::string& code) {
    for (const auto& [known, shown] : table) {
        if (known == code) return ToveraLanguage::tr(shown);
    }
    return qtext(code);
}

namespace {

// Storing and looking up must use this same key; if they differed, the crumb would never find the
// asset's number.
QString assetLabelKey(const std::string& id) { return QStringLiteral("asset:") + qtext(id); }

}  // namespace

void rememberAsset(const FixedAsset& asset) { CrumbLabels::instance().remember(assetLabelKey(asset.id), qtext(asset.number)); }

void rememberAssets(const std::vector<FixedAsset>& assets) {
    // An asset listed twice is stored once, with the number of its last entry.
    std::map<QString, QString> labels;
    for (const FixedAsset& asset : assets) labels[assetLabelKey(asset.id)] = qtext(asset.number);
    CrumbLabels::instance().remember(labels);
}

QString assetPagePath(const std::string& id) { return QStringLiteral("/accounting/fixed-assets/") + qtext(id); }

Crumb assetCrumb(const std::string& id, bool link) {
    Crumb crumb;
    crumb.en = QStringLiteral("Asset");
    crumb.ar = QStringLiteral("الأصل");
    // The key is captured by value because the crumb outlives `id`. The label is looked up each
    // time it is asked for, so a number remembered after the crumb was made still appears.
    crumb.label = [key = assetLabelKey(id)] { return CrumbLabels::instance().label(key); };
    if (link) crumb.path = assetPagePath(id);
    return crumb;
}

// "1205" is a cost code; "1290" is not, and neither is "120", which lacks the fourth digit.
bool isFixedAssetCode(const std::string& code) { return codeStarts(code, "12", '0', '8'); }

bool isAssetAccount(const AccountNode& node) { return node.type == "ASSET" && isFixedAssetCode(node.code); }

bool isAccumulatedAccount(const AccountNode& node) { return codeStarts(node.code, "12", '9', '9'); }

// Goes by the type alone; the code plays no part, unlike in the two tests above.
bool isExpenseAccount(const AccountNode& node) { return node.type == "EXPENSE" || node.type == "OTHER_EXPENSE"; }

std::vector<const AccountNode*> leafAccounts(const std::vector<AccountNode>& roots) {
    std::vector<const AccountNode*> leaves;
    for (const AccountNode* node : everyNode(roots)) {
        // Archived children still count as children, so a parent whose children are all archived
        // is not a leaf. The length test drops headings such as "120" even when nothing is under
        // them.
        if (node->children.empty() && !node->archived && node->code.size() > 3) leaves.push_back(node);
    }
    return leaves;
}

const AccountNode* accountByCode(const std::vector<const AccountNode*>& accounts, const std::string& code) {
    for (const AccountNode* account : accounts) {
        if (account->code == code) return account;
    }
    // Callers must allow for null: a code that is missing from the list, perhaps because its
    // account is archived, ends here.
    return nullptr;
}

QString codeAndName(const QString& code, const QString& name) {
    const QString plain = code + u' ' + name;
    if (!ToveraLanguage::isArabic()) return plain;
    // A name without Arabic, as in "1210 Vehicles", is isolated together with its code, so the two
    // keep their order inside a right-to-left line.
    if (!holdsArabicLetter(name)) return firstStrongIsolate(plain);
    return ltrIsolate(code) + u' ' + name;
}

QString accountLabel(const AccountNode& node) {
    // A missing or empty Arabic name falls back to the main name, which codeAndName then isolates
    // if it holds no Arabic.
    const bool arabicName = ToveraLanguage::isArabic() && node.nameAr && !node.nameAr->empty();
    return codeAndName(qtext(node.code), qtext(arabicName ? *node.nameAr : node.name));
}

QString accountText(const std::vector<AccountNode>& roots, const std::string& code, const std::optional<std::string>& name) {
    // English needs no search of the chart. In Arabic the chart is asked first, since its node may
    // have an Arabic name that the sent one lacks.
    if (!ToveraLanguage::isArabic() && name) return qtext(code) + u' ' + qtext(*name);
    // Searches every node, parents and archived ones included, so an old record's account still
    // gets its label.
    for (const AccountNode* node : everyNode(roots)) {
        if (node->code == code) return accountLabel(*node);
    }
    return name ? codeAndName(qtext(code), qtext(*name)) : qtext(code);
}

QString serverText(const QString& text) { return ToveraLanguage::isArabic() ? firstStrongIsolate(text) : text; }

// "DECLINING" set by "RATE" at "20" and charged in "YEARS" gives "Declining · Rate 20% a year ·
// yearly". Any setBy other than "LIFE" is read as a rate, and any cadence other than "YEARS" as
// monthly.
QString methodLine(const std::string& charges, const std::optional<std::int64_t>& lifeMonths, const std::string& method,
                   const std::optional<std::string>& ratePercent, const std::string& setBy) {
    const QString methodWord = words(depreciationMethodWords(), method);
    if (method == "NONE") return methodWord;
    QString setting;
    if (setBy == "LIFE") {
        const QString life = lifeMonths ? QString::number(*lifeMonths) : QString();
        setting = ToveraLanguage::tr(QStringLiteral("Effective life %1 months").arg(life),
                                     QStringLiteral("العمر الإنتاجي %1 شهراً").arg(life));
    } else {
        const QString rate = qtext(ratePercent.value_or(""));
        // Only %1 is replaced; the % right after it stays as the percent sign.
        setting = ToveraLanguage::tr(QStringLiteral("Rate %1% a year").arg(rate), QStringLiteral("نسبة %1% سنوياً").arg(rate));
    }
    const QString cadence = charges == "YEARS" ? ToveraLanguage::tr(QStringLiteral("yearly"), QStringLiteral("سنوي"))
                                               : ToveraLanguage::tr(QStringLiteral("monthly"), QStringLiteral("شهري"));
    return methodWord + QStringLiteral(" · ") + setting + QStringLiteral(" · ") + cadence;
}

QString assetChipText(const FixedAsset& asset, bool longForm) {
    const QString status = words(assetStatusWords(), asset.status);
    const auto dayText = [longForm](const std::string& date) {
        return longForm ? accounting::day(qtext(date)) : accounting::shortDay(qtext(date));
    };
    // An active asset without a next charge falls through to the bare status word; the test also
    // guards the reads of nextCharge below.
    if (asset.status == "ACTIVE" && asset.nextCharge) {
        const QString amount = accountingAmount(qtext(asset.nextCharge->amount));
        const QString date = dayText(asset.nextCharge->date);
        // The three values go in through one arg call, which fills the places in a single pass, so
        // a % inside a value is never taken for a placeholder.
        return longForm ? ToveraLanguage::tr(QStringLiteral("%1 · next charge %2 on %3").arg(status, amount, date),
                                             QStringLiteral("%1 · القسط التالي %2 في %3").arg(status, amount, date))
                        : ToveraLanguage::tr(QStringLiteral("%1 · next %2 on %3").arg(status, amount, date),
                                             QStringLiteral("%1 · التالي %2 في %3").arg(status, amount, date));
    }
    // The lower-case table is used because the word follows the status, as in "Disposed · sold"
    // and then the day.
    if (asset.status == "DISPOSED" && asset.disposal) {
        return status + QStringLiteral(" · ") + words(disposalWords(), asset.disposal->method) + u' ' +
               dayText(asset.disposal->date);
    }
    return status;
}

QString sentences(const std::vector<QString>& texts) {
    QStringList kept;
    for (const QString& text : texts) {
        const QString sentence = trimmedText(text);
        // Must come before the mark test: an empty text has no end mark and would add a lone full
        // stop. So " Saved ", "" and "Ready?" become "Saved. Ready?".
        if (sentence.isEmpty()) continue;
        kept.push_back(endsWithMark(sentence) ? sentence : sentence + u'.');
    }
    return kept.join(u' ');
}

QWidget* basisValue(const QString& text, const std::optional<QString>& basis, const QString& key) {
    auto* holder = new QWidget;
    // The layout belongs to `holder` and makes the widgets added to it its children, so deleting
    // the holder removes them all.
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* value = new TextView(text, {15, QFont::Normal, &ToveraColors::text});
    if (!key.isEmpty()) value->setObjectName(key);
    column->addWidget(value);
    if (basis && !basis->isEmpty()) column->addWidget(noteText(serverText(*basis)));
    return holder;
}

TextView* rowValue(const QString& text) {
    auto* value = new TextView;
    value->setText(text);
    return value;
}

QString originWords(const std::string& origin) {
    if (origin == "OPENING") return ToveraLanguage::tr(pair(u"Opening balances", u"الأرصدة الافتتاحية"));
    if (origin == "PAID") return ToveraLanguage::tr(pair(u"Paid from a money account", u"مدفوع من حساب أموال"));
    if (origin == "BILL") return ToveraLanguage::tr(pair(u"Supplier bill", u"فاتورة مورد"));
    return qtext(origin);
}

PickField<std::string>* wordsPick(const WordTable& table, const std::optional<std::string>& value,
                                  std::function<void(const std::string&)> onChanged, const QString& key,
                                  const std::function<bool(const std::string&)>& offered) {
    PickField<std::string>::Choices choices;
    for (const auto& [code, shown] : table) {
        // An empty `offered` keeps every code, and it is tested first because calling an empty
        // std::function throws. It is used only during this call, while onChanged is moved into
        // the field.
        if (!offered || offered(code)) choices.emplace_back(code, ToveraLanguage::tr(shown));
    }
    return new PickField<std::string>(value, std::move(choices), std::move(onChanged), key);
}

TvTone assetStatusTone(const std::string& status) {
    if (status == "ACTIVE") return TvTone::ok;
    if (status == "WAITING_APPROVAL") return TvTone::info;
    if (status == "PAUSED") return TvTone::warn;
    if (status == "DECLINED") return TvTone::error;
    // Fully depreciated and disposed assets end here, as does any status not named above.
    return TvTone::neutral;
}

ToggleButton* choiceButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           int height) {
    // `selected` is copied when the button is built, so this guard keeps that first value; after
    // the choice changes, the buttons have to be built anew. An empty onPressed is also passed
    // over.
    auto run = [selected, onPressed = std::move(onPressed)] {
        if (!selected && onPressed) onPressed();
    };
    return new ToggleButton(selected, key, label, std::move(run), ToggleButton::Size{.height = height, .width = 0});
}

}  // namespace tovera::assets
