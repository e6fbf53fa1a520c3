/*
 * Builds the card that shows what customers and companies owe, and keeps the report used to
 * compare that figure with the ledger. OweCheck::update starts a read when the day or the amount
 * is new, and read stores or drops the report and then emits changed. An OweCard takes all its
 * content in its constructor, from the home data, one figure and whatever report the check holds
 * at that moment, so later data needs a new card. After that only its width matters: resizeEvent
 * passes it to arrange, which switches between columns side by side and one stack.
 */
#include "features/accounting/home/owe_card.h"

#include <QBoxLayout>
#include <QPointer>
#include <QRegularExpression>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/accounting/home.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Goes through accounting::units instead of comparing the text with one spelling of zero.
bool isZero(const std::string& amount) { return accounting::units(text(amount)) == 0; }

// One character from U+0600 to U+06FF is enough, so a name that mixes scripts counts as Arabic and
// oweNames leaves it without an isolate.
bool hasArabicLetter(const QString& name) {
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

// Returns the same view it was given, so a line can be created, named and pushed into a list in
// one expression.
TextView* keyed(TextView* view, const QString& key) {
    view->setObjectName(key);
    return view;
}

// The stretch at the end takes up spare height, which keeps the lines at the top when a
// neighbouring block is taller. Adding the lines to the layout makes the holder their parent.
QWidget* block(const QString& key, std::vector<QWidget*> lines) {
    auto* holder = new QWidget;
    holder->setObjectName(key);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget* line : lines) column->addWidget(line);
    column->addStretch(1);
    return holder;
}

// The singular phrase is used whole and the plural one is appended to the number, so the plural
// must begin with a space: 1 gives "1 customer", 3 gives "3 customers" and 0 gives "0 customers".
QString counted(std::int64_t count, const char* one, const char* many, const char* oneAr, const char* manyAr) {
    return ToveraLanguage::tr(count == 1 ? QString::fromUtf8(one) : QString::number(count) + QString::fromUtf8(many),
                              count == 1 ? QString::fromUtf8(oneAr) : QString::number(count) + QString::fromUtf8(manyAr));
}

}  // namespace

// Copies the text between matches unchanged and replaces only the matches: "Up to 2026-03-31, all
// branches" becomes "Up to ", the formatted day, then ", all branches". The word boundaries in the
// pattern keep it from matching inside a longer run of digits such as 12026-03-31.
QString oweServerText(const std::string& server) {
    static const QRegularExpression isoDay(QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}\\b"));
    QString written = text(server);
    QRegularExpressionMatchIterator days = isoDay.globalMatch(written);
    QString out;
    qsizetype from = 0;
    while (days.hasNext()) {
        const QRegularExpressionMatch day = days.next();
        out += written.mid(from, day.capturedStart() - from) + formatBusinessDate(day.captured(), false);
        from = day.capturedEnd();
    }
    // Adds what follows the last day, or the whole text when no day was found, since from is then
    // still 0.
    out += written.mid(from);
    return ToveraLanguage::isArabic() ? firstStrongIsolate(out) : out;
}

// The number left out is the part's count less the names supplied: a count of 5 with 3 names ends
// in " and 2 more". When the names cover the count, nothing is added.
QString oweNames(const OwedPart& part) {
    const bool arabic = ToveraLanguage::isArabic();
    QStringList names;
    for (const std::string& name : part.names) {
        const QString shown = text(name);
        names.push_back(arabic && !hasArabicLetter(shown) ? ltrIsolate(shown) : shown);
    }
    QString joined = names.join(arabic ? QStringLiteral("، ") : QStringLiteral(", "));
    const std::int64_t rest = part.count - static_cast<std::int64_t>(part.names.size());
    if (rest > 0) joined += ToveraLanguage::tr(QStringLiteral(" and %1 more").arg(rest), QStringLiteral(" و%1 آخرين").arg(rest));
    return joined;
}

OweCheck::OweCheck(const AccountingScope& scope, QObject* parent) : QObject(parent), scope_(scope) {}

// A figure without an amount starts no read and leaves the last request and report as they are.
// The request is remembered before the read begins, so repeated calls with the same day and amount
// do not start a second one while the first is still running.
void OweCheck::update(const std::string& today, const std::optional<std::string>& amount) {
    if (!amount) return;
    const std::pair<std::string, std::optional<std::string>> asked{today, amount};
    if (asked_ == asked) return;
    asked_ = asked;
    static_cast<void>(read(today));
}

// The day is taken by value because the coroutine outlives the call to update, whose argument is
// only a reference.
QCoro::Task<void> OweCheck::read(std::string today) {
    // This object can be destroyed while the read is waiting, so members are touched after the
    // wait only once the pointer is found to be still set.
    QPointer<OweCheck> self(this);
    try {
        QCoro::Task<Json> reading = accounting::reportsApiOf(scope_).read("aged-receivables", {{"on", today}});
        const Json answer = co_await std::move(reading);
        if (!self) co_return;
        report_ = AgedReceivables::fromJson(answer);
    } catch (const std::exception& failure) {
        // Logging uses no member, so a failure is recorded even when the object is already gone.
        // An answer that fromJson rejects by throwing lands here too.
        logFailure("owe_card", failure);
        if (!self) co_return;
        report_.reset();
    }
    // Emitted after success and failure alike, because a dropped report also changes what a card
    // should show.
    emit changed();
}

OweCard::OweCard(const AccountingScope& scope, const AccountingLinks& links, const AccountingHome& home,
                 const AccountingFigure& figure, const OweCheck& check, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("home-owe"));
    const QString currency = scope.workspace().currency();
    const bool shown = figure.amount.has_value();
    // A figure without an amount hides its parts as well, so the breakdown cannot reveal a total
    // that is not shown.
    const std::optional<OwedParts> parts = shown ? home.owedParts : std::nullopt;
    const QString date = formatBusinessDate(text(home.today), ToveraLanguage::isArabic());

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Customers and companies owe"),
                                                      QStringLiteral("المستحق على العملاء والشركات")),
                                   {.size = 17, .weight = QFont::Bold}));
    QString subtitle;
    if (parts) {
        const QString customers = accountingAmount(text(parts->customers.amount));
        const QString companies = accountingAmount(text(parts->companies.amount));
        subtitle = ToveraLanguage::tr(
            QStringLiteral("Aged receivables total on %1, whole pharmacy: customers on account %2 + insurance companies %3")
                .arg(date, customers, companies),
            QStringLiteral("إجمالي أعمار المديونيات في %1، الصيدلية كلها: العملاء على الحساب %2 + شركات التأمين %3")
                .arg(date, customers, companies));
    } else {
        subtitle = ToveraLanguage::tr(QStringLiteral("Whole pharmacy · today ") + date, QStringLiteral("الصيدلية كلها · اليوم ") + date);
    }
    titles->addWidget(new TextView(subtitle, {.size = 13, .color = &ToveraColors::mutedText}));

    std::vector<QWidget*> total;
    if (shown) {
        auto* amount = new MoneyText(text(*figure.amount), currency, {.size = 28, .weight = QFont::Bold});
        total.push_back(amount);
    } else {
        total.push_back(keyed(new TextView(ToveraLanguage::tr(QStringLiteral("Not shown"), QStringLiteral("غير معروض")),
                                           {.size = 28, .weight = QFont::Bold, .color = &ToveraColors::mutedText}),
                              QStringLiteral("figure-hidden")));
    }
    // The basis is written under the amount and under "Not shown" alike.
    total.push_back(basisText(oweServerText(figure.basis)));
    // The ledger line needs a shown amount, a report and a ledger check inside that report;
    // without any one of them it is left out. The check is neither kept nor connected to here, so
    // a report that arrives later appears only in a card built after it.
    if (shown && check.report() && check.report()->ledgerCheck) {
        const std::string& difference = check.report()->ledgerCheck->difference;
        const QString amount = accountingAmount(text(difference));
        total.push_back(keyed(basisText(isZero(difference)
                                            ? ToveraLanguage::tr(QStringLiteral("From Credit and insurance; equals 1130 Customer receivables in the ledger"),
                                                                 QStringLiteral("من الآجل والتأمين؛ يساوي 1130 مديونيات العملاء في الدفاتر"))
                                            : ToveraLanguage::tr(QStringLiteral("From Credit and insurance; differs from 1130 in the ledger by %1 (Aged receivables says why)").arg(amount),
                                                                 QStringLiteral("من الآجل والتأمين؛ يختلف عن 1130 في الدفاتر بمقدار %1 (تقرير أعمار المديونيات يوضح السبب)").arg(amount))),
                              QStringLiteral("home-owe-ledger")));
    }

    heading_ = new QBoxLayout(QBoxLayout::LeftToRight);
    heading_->setSpacing(12);
    heading_->addLayout(titles, 1);
    body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body_->setSpacing(16);
    // The stretch of 3 against 2 for each part shares the free width in wide mode as 3, 2, 2 and 2
    // when the three parts are present.
    body_->addWidget(block(QStringLiteral("home-owe-total"), total), 3);

    if (parts) {
        // Adds a divider and then a block, so every part is separated from what stands before it.
        // The dividers are kept in rules_ because arrange has to turn them with the layout.
        const auto part = [&](const QString& key, const QString& label, const OwedPart& owed, const QString& detail,
                              bool accent) {
            std::vector<QWidget*> lines{
                new TextView(label, {.size = 13, .color = &ToveraColors::mutedText}),
                new MoneyText(text(owed.amount), currency,
                              {.size = 20, .weight = QFont::Bold, .color = accent ? TvColor(&ToveraColors::accent) : TvColor(&ToveraColors::text)}),
                basisText(detail)};
            // A blank basis adds no line, which avoids an empty gap under the detail.
            if (!QString::fromStdString(owed.basis).trimmed().isEmpty()) lines.push_back(basisText(oweServerText(owed.basis)));
            auto* rule = new FilledBox(&ToveraColors::line, 0);
            rules_.push_back(rule);
            body_->addWidget(rule);
            body_->addWidget(block(key, lines), 2);
        };
        const OwedPart& customers = parts->customers;
        // No customers gets its own sentence, since otherwise the line would read "0 customers · "
        // with no names after it.
        part(QStringLiteral("home-owe-customers"),
             ToveraLanguage::tr(QStringLiteral("Customers on account"), QStringLiteral("العملاء على الحساب")), customers,
             customers.count == 0
                 ? ToveraLanguage::tr(QStringLiteral("No customer owes anything"), QStringLiteral("لا شيء مستحق على العملاء"))
                 : counted(customers.count, "1 customer", " customers", "عميل واحد", " عملاء") + QStringLiteral(" · ") +
                       oweNames(customers),
             false);
        const OwedPart& companies = parts->companies;
        part(QStringLiteral("home-owe-companies"),
             ToveraLanguage::tr(QStringLiteral("Insurance companies"), QStringLiteral("شركات التأمين")), companies,
             counted(companies.count, "1 company", " companies", "شركة واحدة", " شركات") +
                 ToveraLanguage::tr(QStringLiteral(" · claims and sales not claimed yet"),
                                    QStringLiteral(" · مطالبات ومبيعات لم يُطالب بها بعد")),
             false);
        // The wording depends on the count, while the accent colour depends on the amount being
        // other than zero.
        const OwedPart& older = parts->olderThan60;
        part(QStringLiteral("home-owe-older"),
             ToveraLanguage::tr(QStringLiteral("Older than 60 days"), QStringLiteral("أقدم من 60 يومًا")), older,
             older.count == 0
                 ? ToveraLanguage::tr(QStringLiteral("Nothing · age counts from the sale day"),
                                      QStringLiteral("لا شيء · العمر يُحسب من يوم البيع"))
                 : oweNames(older) + ToveraLanguage::tr(QStringLiteral(" · age counts from the sale day"),
                                                        QStringLiteral(" · العمر يُحسب من يوم البيع")),
             !isZero(older.amount));
    }
    // Without an amount there is no button, and open_ stays null, which arrange checks for.
    if (shown) {
        auto* open = new TvButton(actionStyle(TvButtonKind::secondary, 44),
                                  ToveraLanguage::tr(QStringLiteral("Open Aged receivables"), QStringLiteral("فتح أعمار المديونيات")));
        open->setObjectName(QStringLiteral("home-owe-open"));
        const QString route = QStringLiteral("/accounting/reports/aged-receivables");
        open->setEnabled(links.leadsTo(route));
        // The callback and the route are copied into the lambda, because links is a reference that
        // need not live as long as the button.
        connect(open, &QPushButton::clicked, open, [navigate = links.navigate, route] { navigate(route); });
        open_ = open;
    }
    auto* inner = new QWidget;
    column_ = new QBoxLayout(QBoxLayout::TopToBottom, inner);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    column_->addLayout(heading_);
    column_->addLayout(body_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ToveraPanel(inner));
    // wide_ is still empty here, so this first call is not skipped as unchanged. It gives the
    // button its first place in a layout, and must come after column_ and body_ exist.
    arrange(false);
}

// A width of 899 gives the stack and 900 gives the columns.
void OweCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width() >= 900);
}

// Runs its body only when the mode changes, so most steps of a window drag cost nothing.
void OweCard::arrange(bool wide) {
    if (wide_ == wide) return;
    wide_ = wide;
    body_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Fixing one dimension sets both its minimum and maximum, so the other mode must release it.
    // Otherwise a divider that was 1 wide would stay 1 wide after being made 1 high, and shrink to
    // a dot.
    for (QWidget* rule : rules_) {
        if (wide) {
            rule->setFixedWidth(1);
            rule->setMinimumHeight(0);
            rule->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            rule->setFixedHeight(1);
            rule->setMinimumWidth(0);
            rule->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    if (open_ == nullptr) return;
    // Only one of the two layouts holds the button, and none does on the first call; removing a
    // widget from a layout that lacks it does nothing. AlignLeading below puts it at the right
    // edge in a right-to-left layout.
    heading_->removeWidget(open_);
    column_->removeWidget(open_);
    if (wide) heading_->addWidget(open_, 0, Qt::AlignTop);
    else column_->addWidget(open_, 0, Qt::AlignLeading);
}

}  // namespace tovera
