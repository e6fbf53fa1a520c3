/*
 * Shows a month's sales by category beside the card and wallet money still in transit, and lets
 * wallet money be cleared by hand. The screen hands page() to a PhoneSwitch; page() builds the
 * header actions and a loader that runs readSales, then passes the result to salesPanel and
 * transitPanel. Statuses and margins come ready from the services, so the code here chooses
 * wording, tone and layout, and the one figure it adds up is the total waiting. After a successful
 * clearing the screen changes the loader's reload key, so both panels are built again from a new
 * read.
 */
#include "features/accounting/banks/sales_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/cloud_sales_api.h"
#include "features/accounting/banks/wallet_clear_dialog.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/reports/export_button.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The result of one load. Both dates are ISO text, yyyy-mm-dd, and bound the sales figures only;
// the transit read takes no dates.
struct SalesData {
    std::string from;
    std::string to;
    // None when the margins could not be read.
    std::optional<SalesByCategory> sales;
    // Has no "could not be read" state, unlike the sales: if this read fails, readSales throws and
    // no SalesData is produced.
    TransitList transit;
};

struct TransitTone {
    const char* code;
    TvTone tone;
};

// Matches the status code exactly against the table. A code not listed gets the same tone as
// NOT_DUE, while transitStatusText shows the service's own label for it, so a new code needs an
// entry here as well as in the two wording functions.
TvTone statusTone(const std::string& code) {
    static const TransitTone tones[]{{"NOT_DUE", TvTone::ok},
                                     {"IN_STATEMENT", TvTone::info},
                                     {"NO_STATEMENT", TvTone::neutral},
                                     {"NOT_IN_STATEMENT", TvTone::error},
                                     {"CLEAR_BY_HAND", TvTone::warn}};
    for (const TransitTone& each : tones) {
        if (code == each.code) return each.tone;
    }
    return TvTone::ok;
}

QWidget* moneyCell(const AccountingScope& scope, const std::string& amount, QFont::Weight weight = QFont::Normal) {
    return new MoneyText(text(amount), scope.workspace().currency(), {.size = 14, .weight = weight});
}

// The margin is printed as the service wrote it, without parsing or rounding: "23.4" becomes
// "23.4%". A missing margin becomes a dash, which keeps "not known" distinct from "0%".
QString marginText(const std::optional<std::string>& margin) {
    return margin ? text(*margin) + u'%' : QStringLiteral("—");
}

// The key becomes the object name, by which the label can be looked up. Callers that leave it out
// get a label with an empty name.
TextView* footnote(const QString& words, const QString& key = {}) {
    auto* note = new TextView(words, {.size = 13, .color = &ToveraColors::mutedText});
    note->setObjectName(key);
    return note;
}

QWidget* salesPanel(const AccountingScope& scope, const SalesData& data) {
    const Words title{QStringLiteral("Sales by category"), QStringLiteral("المبيعات حسب الفئة")};
    // A failed margin read replaces only this panel's content with a message; the transit panel is
    // built from the same SalesData and is unaffected.
    if (!data.sales) {
        return new TitledPanel({.title = ToveraLanguage::tr(title),
                                .child = new TextView(ToveraLanguage::tr(QStringLiteral("Sales by category could not be read."),
                                                                         QStringLiteral("تعذرت قراءة المبيعات حسب الفئة.")),
                                                      {.size = 14})});
    }
    std::vector<TvTableRow> rows;
    for (const CategorySales& item : data.sales->items) {
        // The row key prefers the category code, which does not depend on the wording, and falls
        // back to the name for an item without a code: a code of MEDICINE gives
        // "category-MEDICINE".
        rows.push_back({.key = QStringLiteral("category-") + text(item.category.value_or(item.name)),
                        .cells = {new TextView(categoryWords(item.category, item.name), {.size = 14}), moneyCell(scope, item.revenue),
                                  new TextView(marginText(item.marginPct), {.size = 14})}});
    }
    // The total and its margin are the service's own figures, not sums over the rows above.
    // Margins could not be added up here anyway, because each is a ratio to its own category's
    // sales.
    auto* total = new TextView(accounting::money(scope, text(data.sales->revenue)), {.size = 14, .weight = QFont::DemiBold});
    total->setObjectName(QStringLiteral("sales-total"));
    // Sets the reading direction of the amount explicitly, so it does not depend on whether the
    // surrounding layout is Arabic or English.
    total->setTextDirection(moneyDirection());
    rows.push_back({.key = QStringLiteral("category-total"),
                    .cells = {new TextView(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), {.size = 14, .weight = QFont::DemiBold}),
                              total, new TextView(marginText(data.sales->marginPct), {.size = 14, .weight = QFont::DemiBold})}});
    auto* table = new TvTable({{ToveraLanguage::tr(QStringLiteral("Category"), QStringLiteral("الفئة")), 200},
                               {ToveraLanguage::tr(QStringLiteral("Sales"), QStringLiteral("المبيعات")), 160, true},
                               {ToveraLanguage::tr(QStringLiteral("Margin"), QStringLiteral("الهامش")), 100, true}},
                              std::move(rows), 56);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(table);
    column->addWidget(footnote(ToveraLanguage::tr(QStringLiteral("Delivery fees are not a product category: they are in the income statement (4201)."),
                                                  QStringLiteral("رسوم التوصيل ليست فئة منتجات: تظهر في قائمة الدخل (4201)."))));
    const QString range = dayRange(text(data.from), text(data.to));
    return new TitledPanel(
        {.title = ToveraLanguage::tr(title),
         .subtitle = ToveraLanguage::tr(
             QStringLiteral("%1 · after discounts, VAT taken out, returns taken off · margin = (sales − cost) ÷ sales").arg(range),
             QStringLiteral("%1 · بعد الخصومات وبدون ض.ق.م وبعد المرتجعات · الهامش = (المبيعات − التكلفة) ÷ المبيعات").arg(range)),
         .child = content});
}

// The expected date a status speaks of: the waiting day that sorts first by
// expected date (one without sorting first), else the method's expected-by date.
std::optional<std::string> statusExpected(const TransitMethod& method) {
    // ISO dates sort as plain text in calendar order, and a day without a date is compared as "",
    // which sorts before them. With days expected 2024-05-07 and 2024-05-05 the result is
    // 2024-05-05; if a third day has no date, that day is picked and the method's expectedBy is
    // returned instead. Without waiting days there is no minimum to dereference, hence the early
    // return.
    if (method.days.empty()) return method.expectedBy;
    const auto first = std::ranges::min_element(method.days, {}, [](const TransitDay& day) { return day.expectedOn.value_or(""); });
    return first->expectedOn ? first->expectedOn : method.expectedBy;
}

// The expected text is at least a dash, so it can be shown as it is. The oldest text is empty when
// the method has no waiting days, and the phone layout tests for that before joining the two.
struct MethodTexts {
    QString expected;
    QString oldest;
};

MethodTexts methodTexts(const TransitMethod& method) {
    MethodTexts texts{QStringLiteral("—"), {}};
    if (method.expectedBy) {
        const QString day = accounting::shortDay(text(*method.expectedBy));
        // With waiting days the date is worded as a deadline, "by" and the day; without them the
        // day stands alone.
        texts.expected = method.days.empty() ? day : ToveraLanguage::tr(QStringLiteral("by %1").arg(day), QStringLiteral("بحلول %1").arg(day));
    }
    if (!method.days.empty()) {
        // Picks by the day of sale, whereas statusExpected picks by the expected date, so the two
        // can speak of different days of one method.
        const auto oldest = std::ranges::min_element(method.days, {}, &TransitDay::businessDate);
        const QString day = accounting::shortDay(text(oldest->businessDate));
        texts.oldest = ToveraLanguage::tr(QStringLiteral("oldest sold %1").arg(day), QStringLiteral("أقدم بيع %1").arg(day));
    }
    return texts;
}

// The status over its basis, and the clear action where it applies.
QWidget* statusCell(const AccountingScope& scope, const TransitMethod& method, const std::function<void()>& clear) {
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString id = text(method.id);
    // The status takes one of two shapes, chip with basis or a plain note, and both use the key
    // "transit-status-" plus the method id, so the same key finds the status in either case.
    if (method.status) {
        auto* chip = new StatusChip(transitStatusText(*method.status), statusTone(method.status->code), true);
        chip->setLabelKey(QStringLiteral("transit-status-") + id);
        column->addWidget(chip, 0, Qt::AlignTrailing);
        // The expected date is passed along because the Arabic basis is composed from it; the
        // English basis ignores it.
        auto* basis = footnote(transitBasis(*method.status, statusExpected(method)), QStringLiteral("transit-basis-") + id);
        basis->setAlignment(Qt::AlignTrailing);
        column->addWidget(basis);
    } else {
        // A method without a status has a reason to show only when its "arrives after" setting is
        // missing. If the setting is there, the label stays in place with empty text.
        auto* none = footnote(method.arrivesAfterBankDays
                                  ? QString()
                                  : ToveraLanguage::tr(QStringLiteral("No status: set \"arrives after\" in Settings › Payment methods"),
                                                       QStringLiteral("بلا حالة: حدد \"تصل بعد\" في الإعدادات › طرق الدفع")),
                              QStringLiteral("transit-status-") + id);
        none->setAlignment(Qt::AlignTrailing);
        column->addWidget(none);
    }
    // The action needs three things at once: a method cleared by hand, a waiting amount above zero
    // and the "post" permission. A wallet with nothing waiting, or a user who may not post, sees
    // the status without the button. Card methods have no button here, as their money leaves
    // transit through bank reconciliation.
    if (method.byHand() && amountUnits(method.waiting) > 0 && scope.workspace().can("post")) {
        column->addWidget(rowAction(ToveraLanguage::tr(QStringLiteral("Clear by hand"), QStringLiteral("تسوية يدوية")), clear,
                                    QStringLiteral("transit-clear-") + id),
                          0, Qt::AlignTrailing);
    }
    return cell;
}

QWidget* nameCell(const TransitMethod& method) {
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new TextView(text(method.name), {.size = 14, .weight = QFont::DemiBold}));
    column->addWidget(footnote(arrivesWords(method)));
    return cell;
}

// Builds one block per method on a phone and a table with a total row elsewhere. The clear
// callback receives the method whose button was pressed, and the heading and the closing footnote
// are the same for both layouts.
QWidget* transitPanel(const AccountingScope& scope, const SalesData& data, bool phone,
                      const std::function<void(const TransitMethod&)>& clear) {
    const std::vector<TransitMethod>& methods = data.transit.methods;
    std::optional<std::string> latest;
    // Finds the newest statement end over all methods, comparing ISO dates as text and skipping
    // methods that have no statement. Ends of 2024-04-30, none and 2024-05-15 give 2024-05-15. If
    // no method has one, latest stays empty and the subtitle says that nothing has been imported
    // yet.
    for (const TransitMethod& method : methods) {
        if (method.lastStatementEndsOn && (!latest || *method.lastStatementEndsOn > *latest)) latest = method.lastStatementEndsOn;
    }
    const QString subtitle =
        latest ? ToveraLanguage::tr(QStringLiteral("Sold by card or wallet · statements imported up to %1"),
                                    QStringLiteral("مبيعات بطاقة أو محفظة · كشوف مستوردة حتى %1"))
                     .arg(accounting::shortDay(text(*latest)))
               : ToveraLanguage::tr(QStringLiteral("Sold by card or wallet · no bank statement imported yet"),
                                    QStringLiteral("مبيعات بطاقة أو محفظة · لم يُستورد أي كشف بنك بعد"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (methods.empty()) {
        column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Nothing is waiting: no card or wallet sales in transit."),
                                                          QStringLiteral("لا شيء منتظر: لا توجد مبيعات بطاقات أو محافظ قيد التحويل.")),
                                       {.size = 14}));
    } else if (phone) {
        // The phone layout shows the same facts as a table row, stacked, but has no total.
        for (const TransitMethod& method : methods) {
            const MethodTexts texts = methodTexts(method);
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("transit-") + text(method.id));
            auto* lines = new QVBoxLayout(block);
            lines->setContentsMargins(0, 8, 0, 8);
            lines->setSpacing(6);
            auto* top = new QHBoxLayout;
            top->addWidget(nameCell(method), 1);
            top->addWidget(moneyCell(scope, method.waiting, QFont::DemiBold), 0, Qt::AlignTop);
            lines->addLayout(top);
            // The separator is added only when there is an oldest sale to put after it, so the
            // line does not end in a dangling dot.
            lines->addWidget(footnote(texts.oldest.isEmpty() ? texts.expected : texts.expected + QStringLiteral(" · ") + texts.oldest));
            // The method is copied into the handler because the click comes after this function
            // has returned, when a reference to the loop's element may no longer be valid.
            lines->addWidget(statusCell(scope, method, [clear, method] { clear(method); }));
            lines->addWidget(thinDivider());
            column->addWidget(block);
        }
    } else {
        std::vector<TvTableRow> rows;
        // The sum is kept in whole money units of unbounded size, so adding many amounts neither
        // rounds nor overflows. moneyText turns it back into an amount for display.
        BigInteger waiting = 0;
        for (const TransitMethod& method : methods) {
            waiting += amountUnits(method.waiting);
            const MethodTexts texts = methodTexts(method);
            auto* expected = new QWidget;
            auto* expectedColumn = new QVBoxLayout(expected);
            expectedColumn->setContentsMargins(0, 0, 0, 0);
            expectedColumn->setSpacing(2);
            auto* by = new TextView(texts.expected, {.size = 14});
            by->setAlignment(Qt::AlignTrailing);
            expectedColumn->addWidget(by);
            auto* oldest = footnote(texts.oldest);
            oldest->setAlignment(Qt::AlignTrailing);
            expectedColumn->addWidget(oldest);
            // The row key matches the object name of the phone block, "transit-" plus the method
            // id, so a method has the same key in both layouts.
            rows.push_back({.key = QStringLiteral("transit-") + text(method.id),
                            .cells = {nameCell(method), moneyCell(scope, method.waiting), expected,
                                      statusCell(scope, method, [clear, method] { clear(method); })}});
        }
        auto* total = new TextView(accounting::money(scope, text(moneyText(waiting))), {.size = 14, .weight = QFont::DemiBold});
        total->setObjectName(QStringLiteral("transit-total"));
        total->setTextDirection(moneyDirection());
        // A total has no expected date and no status, so this row supplies cells for the first two
        // of the four columns.
        rows.push_back({.key = QStringLiteral("transit-total-row"),
                        .cells = {new TextView(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), {.size = 14, .weight = QFont::DemiBold}),
                                  total}});
        column->addWidget(new TvTable({{ToveraLanguage::tr(QStringLiteral("Method"), QStringLiteral("الطريقة")), 180},
                                       {ToveraLanguage::tr(QStringLiteral("Waiting"), QStringLiteral("منتظر")), 140, true},
                                       {ToveraLanguage::tr(QStringLiteral("Expected by"), QStringLiteral("متوقع بحلول")), 110, true},
                                       {QString(), 250, true}},
                                      std::move(rows), 92));
    }
    // Added after the three branches, so the explanation also stands under the message that
    // nothing is waiting.
    column->addWidget(footnote(
        ToveraLanguage::tr(
            QStringLiteral("Nobody types card settlements: card money leaves transit only when a bank statement line is matched to its sales days in Banks and cash › Reconcile; wallets are cleared by hand here. Expected by = the oldest waiting sales day + the method's \"arrives after\" days in bank working days (Settings › Payment methods). \"Not in statement\" shows only once a finished statement covers that date with no matching line."),
            QStringLiteral("لا أحد يكتب تسويات البطاقات: تخرج أموال البطاقة من التحويل فقط عند مطابقة سطر في كشف البنك بأيام مبيعاتها في البنوك والنقدية › المطابقة؛ والمحافظ تُسوّى يدويًا هنا. متوقع بحلول = أقدم يوم مبيعات منتظر + أيام \"تصل بعد\" للطريقة بأيام العمل البنكية (الإعدادات › طرق الدفع). \"غير موجود في الكشف\" يظهر فقط بعد أن يغطي كشف منتهٍ ذلك التاريخ بلا سطر مطابق.")),
        QStringLiteral("transit-footnote")));
    return new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Payments in transit"), QStringLiteral("مدفوعات في الطريق")),
                            .subtitle = subtitle,
                            .child = content,
                            .phone = phone});
}

// Reads both halves of the screen. The scope is taken by value because a coroutine keeps its own
// copy of such a parameter, while a reference could outlive its target once the function suspends.
QCoro::Task<SalesData> readSales(AccountingScope scope) {
    // Both API objects are locals of the coroutine and so stay alive across the awaits below.
    const CloudBanksApi banks = banksApiOf(scope);
    const CloudSalesApi sales = salesApiOf(scope);
    const auto [from, to] = monthSoFar(todayIso());
    SalesData data{from, to, std::nullopt, {}};
    // A QCoro task starts running when it is called, so the transit request is already under way
    // while the margins are awaited, and the two waits overlap instead of adding up.
    QCoro::Task<TransitList> transit = banks.transit();
    // Only the margins are allowed to fail: the error is logged, data.sales stays empty and the
    // panel says so. The transit list is awaited outside the try, so its failure leaves this
    // function and reaches the loader.
    try {
        QCoro::Task<SalesByCategory> margins = sales.salesByCategory(scope.workspace().branchId(), from, to);
        SalesByCategory read = co_await std::move(margins);
        data.sales = std::move(read);
    } catch (const std::exception& failure) {
        logFailure("sales_screen", failure);
    }
    TransitList methods = co_await std::move(transit);
    data.transit = std::move(methods);
    co_return data;
}

}  // namespace

// Keeps the first eight characters, year and month with both hyphens, and appends the first day:
// "2024-05-17" gives 2024-05-01 to 2024-05-17. On the first of a month both ends are the same day.
// The input must be in yyyy-mm-dd form, since the cut is by position.
std::pair<std::string, std::string> monthSoFar(const std::string& today) { return {today.substr(0, 8) + "01", today}; }

QString categoryWords(const std::optional<std::string>& code, const std::string& name) {
    // Holds both languages and translates at each call. The table is built once, so storing
    // translated text would freeze the language in use at the first call.
    static const std::vector<std::pair<std::string, Words>> categories{
        {"MEDICINE", {QStringLiteral("Medicine"), QStringLiteral("دواء")}},
        {"MEDICAL_DEVICE", {QStringLiteral("Medical device"), QStringLiteral("أجهزة طبية")}},
        {"SKINCARE", {QStringLiteral("Skincare"), QStringLiteral("العناية بالبشرة")}},
        {"VITAMIN", {QStringLiteral("Vitamins"), QStringLiteral("فيتامينات")}},
        {"MEDICAL_SUPPLY", {QStringLiteral("Medical supplies"), QStringLiteral("مستلزمات طبية")}},
        {"OTHER", {QStringLiteral("Other"), QStringLiteral("أخرى")}}};
    for (const auto& [known, words] : categories) {
        // An empty code equals none of the entries, so an item without a code, like one with an
        // unlisted code, falls through to the name the service sent, which is not translated.
        if (code == known) return ToveraLanguage::tr(words);
    }
    return text(name);
}

// Joins the arrival delay to the way the money is cleared. A wallet with a delay of 2 reads
// "arrives after 2 bank days · cleared by hand"; without a delay the text explains why the method
// has no status.
QString arrivesWords(const TransitMethod& method) {
    const QString clearing = method.byHand() ? ToveraLanguage::tr(QStringLiteral("cleared by hand"), QStringLiteral("تُسوّى يدويًا"))
                                             : ToveraLanguage::tr(QStringLiteral("cleared by bank statement"), QStringLiteral("تُسوّى بكشف البنك"));
    if (!method.arrivesAfterBankDays) {
        return ToveraLanguage::tr(QStringLiteral("%1 · no \"arrives after\" set, so no status").arg(clearing),
                                  QStringLiteral("%1 · لم يُحدد \"تصل بعد\"، فلا حالة").arg(clearing));
    }
    const qint64 days = *method.arrivesAfterBankDays;
    // Each arg() call fills the lowest numbered place still open, so the days must be given before
    // the clearing words. Only English needs a singular form here; the Arabic sentence is the same
    // for every number.
    return ToveraLanguage::tr(days == 1 ? QStringLiteral("arrives after %1 bank day · %2").arg(days).arg(clearing)
                                        : QStringLiteral("arrives after %1 bank days · %2").arg(days).arg(clearing),
                              QStringLiteral("تصل بعد %1 يوم عمل بنكي · %2").arg(days).arg(clearing));
}

// Turns a status code and its dates into the chip's text. IN_STATEMENT reads two dates, the start
// and end of the statement's range; the other dated statuses read the first one only, and NOT_DUE
// reads none.
QString transitStatusText(const TransitStatus& status) {
    // The list may hold fewer dates than a code uses, so each position is checked and a missing
    // one becomes empty text instead of an access past the end.
    const QString first = status.dates.empty() ? QString() : text(status.dates[0]);
    const QString second = status.dates.size() < 2 ? QString() : text(status.dates[1]);
    const QString firstDay = accounting::shortDay(first);
    if (status.code == "NOT_DUE") return ToveraLanguage::tr(QStringLiteral("Not due yet"), QStringLiteral("لم يحن موعده بعد"));
    if (status.code == "IN_STATEMENT") {
        const QString range = dayRange(first, second);
        return ToveraLanguage::tr(QStringLiteral("In statement %1: match it").arg(range), QStringLiteral("في كشف %1: طابِقه").arg(range));
    }
    if (status.code == "NO_STATEMENT") {
        return ToveraLanguage::tr(QStringLiteral("No statement for %1 yet").arg(firstDay), QStringLiteral("لا يوجد كشف ليوم %1 بعد").arg(firstDay));
    }
    if (status.code == "NOT_IN_STATEMENT") {
        return ToveraLanguage::tr(QStringLiteral("Not in statement to %1").arg(firstDay), QStringLiteral("غير موجود في الكشف حتى %1").arg(firstDay));
    }
    if (status.code == "CLEAR_BY_HAND") {
        return ToveraLanguage::tr(QStringLiteral("Expected by %1: clear it by hand").arg(firstDay),
                                  QStringLiteral("متوقع بحلول %1: سوِّه يدويًا").arg(firstDay));
    }
    // A code this screen does not know still shows something: the label the service sent,
    // untranslated.
    return text(status.label);
}

QString transitBasis(const TransitStatus& status, const std::optional<std::string>& expectedOn) {
    // In English the service's sentence is used, with its ISO dates made readable. The Arabic
    // sentence cannot be derived from it, so it is composed below from the code and the expected
    // date.
    if (!ToveraLanguage::isArabic()) return accounting::readableIsoDates(text(status.basis));
    // Each ending opens with its own punctuation because it continues the "expected" prefix with
    // the date. The table holds Arabic only, which is enough since English has already returned.
    static const std::vector<std::pair<std::string, QString>> endings{
        {"NOT_DUE", QStringLiteral("؛ لم يحن موعده بعد")},
        {"IN_STATEMENT", QStringLiteral("؛ كشف قيد المطابقة يغطيه: طابِق سطره بهذا اليوم في مطابقة البنك")},
        {"NO_STATEMENT", QStringLiteral("، وقد حلّ؛ لا يوجد كشف مستورد يغطيه: استورده")},
        {"NOT_IN_STATEMENT", QStringLiteral("؛ كشف منتهٍ يغطيه ولا يوجد سطر مطابق لهذا اليوم")},
        {"CLEAR_BY_HAND", QStringLiteral("؛ هذه الطريقة بلا كشف: تُسوّى أموالها يدويًا")}};
    for (const auto& [code, ending] : endings) {
        if (status.code != code) continue;
        const QString prefix = expectedOn ? QStringLiteral("متوقع ") + accounting::shortDay(text(*expectedOn)) : QString();
        return prefix + ending;
    }
    // For an unlisted code even the Arabic screen falls back to the service's basis, here with its
    // dates left as they came.
    return text(status.basis);
}

// The builder keeps its own copy of the links, because it can run after the constructor's
// parameter is gone, and reads the scope from the member, which is set before the body runs.
SalesScreen::SalesScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("sales-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PhoneSwitch([this, links](bool phone) { return page(links, phone); }));
}

// Builds the whole page for one layout. Each call creates a new loader and stores it in loader_,
// so the member refers to the most recently built page.
QWidget* SalesScreen::page(const AccountingLinks& links, bool phone) {
    const AccountingScope shown = scope_;
    // Becomes null when the screen is destroyed, which the clear handler checks both before
    // opening the dialog and after it closes.
    QPointer<SalesScreen> self(this);
    const auto clear = [self, shown](const TransitMethod& method) {
        if (!self) return;
        // The coroutine lambda captures nothing and takes its state as parameters. Captures live
        // in the lambda object, a temporary that is gone after this statement, while parameters
        // are copied into the coroutine and survive the wait for the dialog. The cast discards the
        // task on purpose: the coroutine has already started and nothing here waits for its
        // result.
        static_cast<void>([](QPointer<SalesScreen> screen, AccountingScope scope, TransitMethod chosen) -> QCoro::Task<void> {
            QCoro::Task<bool> clearing = showWalletClearDialog(screen, scope, std::move(chosen));
            const bool changed = co_await std::move(clearing);
            // The user may leave the screen while the dialog is open, hence the second check. The
            // counter only grows, so every successful clearing gives the loader a key not used
            // before, "1", then "2". A cancelled dialog leaves the data as it is.
            if (changed && screen) screen->loader_->setReloadKey(QString::number(++screen->reloads_));
        }(self, shown, method));
    };
    // The fetch and the body capture copies, not the screen. The body ignores the reload handle it
    // is offered, because reloading goes through loader_ in the clear handler above.
    loader_ = accounting::loaded<SalesData>([shown]() { return readSales(shown); },
                                            [shown, clear, phone](const SalesData& data, accounting::LoadedBody::Reload) -> QWidget* {
                                                return panelColumns({{540, salesPanel(shown, data)},
                                                                     {668, transitPanel(shown, data, phone, clear)}},
                                                                    !phone, 0);
                                            });
    // Goes into the export's file name, so it is the date on which this page was built.
    const QString today = text(todayIso());
    auto* exportButton = new accounting::ExportButton(scope_, {.reportKey = QStringLiteral("transit"),
                                                               .fileName = QStringLiteral("Payments in transit ") + today,
                                                               .stretch = phone});
    auto* found = new TvButton(actionStyle(TvButtonKind::secondary),
                               ToveraLanguage::tr(QStringLiteral("Found in bank statements"), QStringLiteral("الموجود في كشوف البنك")));
    found->setObjectName(QStringLiteral("sales-found"));
    // Copies the navigate function out of the links, since links is a reference parameter and the
    // click comes after page() has returned.
    connect(found, &QPushButton::clicked, this, [navigate = links.navigate] { navigate(QStringLiteral("/accounting/sales/found")); });
    // The button stays visible but disabled when the links do not lead to that page.
    found->setEnabled(links.leadsTo(QStringLiteral("/accounting/sales/found")));
    auto* reconcile = new TvButton(actionStyle(TvButtonKind::primary),
                                   ToveraLanguage::tr(QStringLiteral("Reconcile bank"), QStringLiteral("مطابقة البنك")));
    reconcile->setObjectName(QStringLiteral("sales-reconcile"));
    connect(reconcile, &QPushButton::clicked, this, [navigate = links.navigate] { navigate(QStringLiteral("/accounting/banks")); });
    auto* actions = new QWidget;
    // The cast gives both arms of the conditional one type; pointers to the two layout classes
    // have no common type of their own. Phones stack the buttons, wider layouts put them in a row.
    QBoxLayout* row = phone ? static_cast<QBoxLayout*>(new QVBoxLayout(actions)) : new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Takes up the free space before the buttons and so pushes them to the trailing edge. In the
    // stacked phone layout it would push them down instead.
    if (!phone) row->addStretch(1);
    row->addWidget(exportButton);
    row->addWidget(found);
    row->addWidget(reconcile);
    return new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(QStringLiteral("Sales and money"), QStringLiteral("المبيعات والأموال")),
                 .permissions = {"post"},
                 .subtitle = ToveraLanguage::tr(
                     QStringLiteral("Sales by category and how they were paid. Card and wallet money waits in transit until a bank statement line is matched to it, or a wallet is cleared by hand."),
                     QStringLiteral("المبيعات حسب الفئة وطريقة الدفع. أموال البطاقات والمحافظ تنتظر قيد التحويل حتى يُطابق بها سطر في كشف البنك، أو تُسوّى المحفظة يدويًا.")),
                 .titleKey = QStringLiteral("sales-title"),
                 .children = {actions, loader_}});
}

}  // namespace tovera::banks
