#include "features/accounting/banks/banks_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "protocol/accounting/money.h"
#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/kpi_tile.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// A detail of a refusal as text; none when absent or null.
std::optional<QString> detail(const Json& details, const char* key) {
    const Json& value = memberOrNull(details, key);
    if (value.is_null()) return std::nullopt;
    return text(value.is_string() ? value.get<std::string>() : value.dump());
}

}  // namespace

QString placeName(const MoneyPlace& place) {
    if (ToveraLanguage::isArabic() && !place.nameAr.empty()) return text(place.nameAr);
    return text(place.name);
}

QString dayRange(const QString& from, const QString& to) {
    const QString first = accounting::shortDay(from);
    if (from == to) return first;
    const QString last = accounting::shortDay(to);
    const QStringList firstWords = first.split(u' ');
    const QStringList lastWords = last.split(u' ');
    if (firstWords.size() == 2 && lastWords.size() == 2 && firstWords[1] == lastWords[1]) {
        return firstWords[0] + QStringLiteral(" – ") + last;
    }
    return first + QStringLiteral(" – ") + last;
}

QString signedMoney(const AccountingScope& scope, const QString& amount) {
    if (amount.startsWith(u'-')) return accounting::minusMoney(scope, amount.mid(1));
    return accounting::money(scope, amount);
}

QString readableIsoDates(const QString& words) {
    static const QRegularExpression days(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    QString shown;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : days.globalMatch(words)) {
        shown += words.mid(at, match.capturedStart() - at) + accounting::day(match.captured());
        at = match.capturedEnd();
    }
    return shown + words.mid(at);
}

bool isIsoDate(const QString& typed) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    const QString day = trimmedText(typed);
    if (!shape.match(day).hasMatch()) return false;
    try {
        calendarDate(day.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString refusalWords(const AccountingScope& scope, const AccountingFailure& failure, const QString& list) {
    const std::optional<QString> where = list.isEmpty() ? std::nullopt : std::optional(list);
    if (failure.kind() != AccountingFailure::Kind::refused) return accountingFailureText(failure, where);
    static const Json none = Json::object();
    const Json& details = failure.details() ? *failure.details() : none;
    const auto money = [&scope](const std::optional<QString>& amount) { return accounting::money(scope, amount.value_or(QString())); };
    const std::string& code = failure.code();
    if (code == "STATEMENT_OPENING_MISMATCH") {
        if (const std::optional<QString> closing = detail(details, "previousClosing")) {
            const QString day = accounting::day(detail(details, "previousEndsOn").value_or(QString()));
            return ToveraLanguage::tr(QStringLiteral("The opening must equal the closing of the statement to %1: %2.").arg(day, money(closing)),
                                      QStringLiteral("يجب أن يساوي الرصيد الافتتاحي الرصيد الختامي للكشف حتى %1: %2.").arg(day, money(closing)));
        }
        if (const std::optional<QString> opening = detail(details, "nextOpening")) {
            const QString day = accounting::day(detail(details, "nextStartsOn").value_or(QString()));
            return ToveraLanguage::tr(QStringLiteral("The closing must equal the opening of the statement from %1: %2.").arg(day, money(opening)),
                                      QStringLiteral("يجب أن يساوي الرصيد الختامي الرصيد الافتتاحي للكشف من %1: %2.").arg(day, money(opening)));
        }
    }
    if (code == "INSUFFICIENT_BALANCE") {
        if (const std::optional<QString> balance = detail(details, "balance")) {
            const QString amount = money(detail(details, "amount"));
            return ToveraLanguage::tr(
                QStringLiteral("This drawer holds %1, less than %2. A drawer or petty cash cannot go below zero.").arg(money(balance), amount),
                QStringLiteral("هذا الدرج به %1، أقل من %2. لا يمكن أن يقل الدرج أو العهدة عن صفر.").arg(money(balance), amount));
        }
    }
    if (code == "UNRECONCILE_FIRST") {
        return ToveraLanguage::tr(
            QStringLiteral("This is matched to a bank statement line. Undo the match in Reconcile first, then reverse it."),
            QStringLiteral("هذا مطابق لسطر في كشف البنك. ألغِ المطابقة في المطابقة أولًا، ثم اعكسه."));
    }
    if (code == "STATEMENT_NOT_BALANCED") {
        if (const std::optional<QString> difference = detail(details, "difference")) {
            const QString shown = signedMoney(scope, *difference);
            return ToveraLanguage::tr(QStringLiteral("Opening + the lines must equal the closing before matching starts. Difference %1.").arg(shown),
                                      QStringLiteral("يجب أن يساوي الافتتاحي + السطور الرصيد الختامي قبل بدء المطابقة. الفرق %1.").arg(shown));
        }
    }
    return accountingFailureText(failure, where);
}

QWidget* rowAction(const QString& label, std::function<void()> onTap, const QString& key) {
    TvButtonStyle style = actionStyle(TvButtonKind::ghost, 36, 14);
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

QWidget* tickTile(const QString& key, std::function<void(bool)> onChanged, const QString& title, bool value,
                  const QString& subtitle) {
    auto* tile = new QWidget;
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* box = new QCheckBox;
    box->setObjectName(key);
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::toggled, box, [onChanged = std::move(onChanged)](bool on) { onChanged(on); });
    row->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextView(title, {.size = 14}));
    if (!subtitle.isEmpty()) texts->addWidget(new TextView(subtitle, {.size = 13, .color = &ToveraColors::mutedText}));
    row->addLayout(texts, 1);
    return tile;
}

QWidget* supplierKpi(const QString& label, const QString& value, const QString& basis, const QString& key,
                     std::optional<TvTone> tone) {
    auto* tile = new KpiTile(value, label, tone == TvTone::warn ? std::optional(TvTone::warn) : std::nullopt);
    if (!key.isEmpty()) tile->setValueKey(key);
    if (basis.isEmpty()) return tile;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(tile);
    column->addWidget(new TextView(basis, {.size = 12, .color = &ToveraColors::mutedText}));
    return holder;
}

}  // namespace tovera::banks
