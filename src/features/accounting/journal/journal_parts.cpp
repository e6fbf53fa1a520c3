/*
 * Supplies the shared pieces journal pages and dialogs are drawn from: amount and date checks,
 * words and links for source types, status chips, small buttons and the tab row. A posting date
 * runs through one chain of checks that returns the first problem as a sentence ready to show.
 * Source types are looked up by exact code in a table built on first use, with a fallback for
 * unknown codes. Texts are picked in the language in force at the call. Only the tab row keeps
 * state between calls: its buttons and the width class they were last sized for.
 */
#include "features/accounting/journal/journal_parts.h"

#include <QBoxLayout>
#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/withholding.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Needs both tests: the pattern insists on four, two and two digits, and QDate rejects days that
// do not exist. "2025-02-30" passes the first and fails the second; "2025-2-3" fails the first.
// The fixed width is also what lets businessDateProblem() compare days as plain text.
bool realDay(const QString& day) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    return shape.match(day).hasMatch() && QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Both languages with the day written in each.
QString withDay(const QString& english, const QString& arabic, const QString& day) {
    // The day is formatted once per language, because each sentence needs its own form of it
    // before tr() picks one.
    return ToveraLanguage::tr(english.arg(formatBusinessDate(day, false)), arabic.arg(formatBusinessDate(day, true)));
}

// The literals hold Arabic as UTF-8 bytes, so they are decoded explicitly. The first pair is the
// short label, the second the longer document name.
SourceKind kind(const char* label, const char* labelAr, const char* document, const char* documentAr) {
    return {{QString::fromUtf8(label), QString::fromUtf8(labelAr)}, {QString::fromUtf8(document), QString::fromUtf8(documentAr)}};
}

// The map is local to the function, so it is built at the first lookup and lives until the program
// ends; sourceKindOf() can therefore hand out references into it.
const std::map<std::string, SourceKind>& sourceKinds() {
    static const std::map<std::string, SourceKind> kinds{
        {"SALES_DAY", kind("Sale", "البيع", "Sales of the day", "مبيعات اليوم")},
        {"SALES_LATE", kind("Sale", "بيع", "Sales that arrived late", "مبيعات وصلت متأخرة")},
        {"ORDER", kind("Sale", "البيع", "Order", "طلب")},
        {"PAID_RETURN", kind("Return", "مرتجع", "Paid return", "مرتجع مدفوع")},
        {"RECEIPT", kind("Receipt", "استلام", "Receive supplier goods", "استلام بضاعة من مورد")},
        {"SUPPLIER_RETURN", kind("Supplier return", "مرتجع لمورد", "Return to supplier", "مرتجع لمورد")},
        {"TRANSFER", kind("Transfer", "تحويل", "Transfer", "تحويل")},
        {"COUNT", kind("Count", "جرد", "Count", "جرد")},
        {"WASTE", kind("Write-off", "شطب", "Damage write-off", "إعدام تالف")},
        {"EXPIRY", kind("Write-off", "شطب", "Expiry write-off", "إعدام منتهي الصلاحية")},
        {"RECALL", kind("Write-off", "شطب", "Recall", "استدعاء")},
        {"PAYOUT", kind("Payout", "مسحوبات", "Payout", "مسحوبات")},
        {"SHIFT_COUNT", kind("Closing shift", "إغلاق الوردية", "Counted cash at closing shift", "النقدية المعدودة عند إغلاق الوردية")},
        {"SUPPLIER_BILL", kind("Bill", "فاتورة", "Supplier bill", "فاتورة مورد")},
        {"SUPPLIER_PAYMENT", kind("Payment", "سداد", "Supplier payment", "دفعة لمورد")},
        {"CREDIT_NOTE_REFUND", kind("Refund", "استرداد", "Credit note refund", "استرداد إشعار دائن")},
        {"EXPENSE", kind("Expense", "مصروف", "Expense", "مصروف")},
        {"MONEY_MOVE", kind("Move", "التحرك", "Money move", "نقل أموال")},
        {"STATEMENT_MATCH", kind("Bank match", "مطابقة بنك", "Bank statement match", "مطابقة كشف البنك")},
        {"BANK_ONLY", kind("Bank entry", "قيد بنكي", "Bank statement line", "سطر كشف البنك")},
        {"BANK_OPENING_ITEM", kind("Bank opening item", "بند افتتاحي للبنك", "Open item on the first statement", "بند مفتوح في أول كشف")},
        {"COST_ADJUSTMENT", kind("Cost correction", "تصحيح تكلفة", "Cost correction", "تصحيح تكلفة")},
        {"OPENING", kind("Opening", "افتتاحي", "Opening balances", "الأرصدة الافتتاحية")},
        {"MANUAL", kind("Manual", "يدوي", "Made by hand", "قيد يدوي")},
        {"REVERSAL", kind("Reversal", "عكس", "Reversal", "قيد عكسي")},
        {"YEAR_CLOSE", kind("Year close", "إقفال السنة", "Closing the year", "إقفال السنة")},
    };
    return kinds;
}

}  // namespace

BigInteger journalUnits(const QString& typed) {
    // Anchored, so the whole text has to match: "12.5" and "-3" pass, while "1,000", ".5", "5."
    // and "1.23456" do not and give 0. Using [0-9] admits ASCII digits only.
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]{1,4})?")));
    const QString trimmed = trimmedText(typed);
    return amount.match(trimmed).hasMatch() ? amountUnits(trimmed.toStdString()) : BigInteger(0);
}

QString unitsMoney(const QString& currency, const BigInteger& units) {
    return accountingMoney(currency, text(moneyText(units)), ToveraLanguage::isArabic());
}

std::string monthEnd(const std::string& day) {
    // Builds the first of the month from the leading seven characters, so the day part of the
    // input is never checked. "2024-02-10" becomes "2024-02-01", which has 29 days.
    const QDate first = QDate::fromString(QString::fromStdString(day.substr(0, std::min<std::size_t>(day.size(), 7))) + QStringLiteral("-01"),
                                          QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid()) return {};
    // Reuses the first eight characters, "2024-02-", and adds the day count padded to two digits,
    // giving "2024-02-29". The input must therefore carry the dash after its month.
    return day.substr(0, 8) + QStringLiteral("%1").arg(first.daysInMonth(), 2, 10, QLatin1Char('0')).toStdString();
}

// The order of the checks matters: the later ones compare text and cut out the month, which is
// only meaningful once the value is known to be a real, zero-padded day. The first problem found
// is returned, and no value means the date can be used. A null periods pointer skips the
// locked-month check, and an empty booksStart skips the start check.
std::optional<QString> businessDateProblem(const QString& typed, const std::vector<AccountingPeriod>* periods,
                                           const std::string& booksStart, const std::string& today) {
    const QString date = trimmedText(typed);
    const QString todayText = text(today);
    if (date.isEmpty()) {
        return ToveraLanguage::tr(QStringLiteral("Type the date (YYYY-MM-DD)."), QStringLiteral("اكتب التاريخ (YYYY-MM-DD)."));
    }
    if (!realDay(date)) {
        return ToveraLanguage::tr(QStringLiteral("Not a date: type it as YYYY-MM-DD, for example %1.").arg(todayText),
                                  QStringLiteral("ليس تاريخًا: اكتبه هكذا YYYY-MM-DD، مثل %1.").arg(todayText));
    }
    // Plain text comparison gives calendar order here, since both sides are written year first
    // with fixed widths: "2025-10-01" sorts after "2025-09-30". Today itself is accepted.
    if (date > todayText) {
        return withDay(QStringLiteral("This date is after today (%1)."), QStringLiteral("هذا التاريخ بعد اليوم (%1)."), todayText);
    }
    if (!booksStart.empty() && date < text(booksStart)) {
        return withDay(QStringLiteral("The books start on %1: choose that day or later."),
                       QStringLiteral("تبدأ الدفاتر في %1: اختر ذلك اليوم أو بعده."), text(booksStart));
    }
    // Matching relies on a period's month being written as its first day: "2025-03-14" is cut to
    // "2025-03-" and becomes "2025-03-01".
    const std::string month = date.left(8).toStdString() + "01";
    // Both arms of the conditional have to yield a vector, so the loop walks a temporary copy, or
    // an empty one for null; the range-for keeps it alive until the loop ends.
    for (const AccountingPeriod& period : periods ? *periods : std::vector<AccountingPeriod>{}) {
        if (period.month != month || !period.locked()) continue;
        const QString shown = formatMonthYear(text(month), ToveraLanguage::isArabic());
        return ToveraLanguage::tr(QStringLiteral("%1 is locked: choose a date in an open month.").arg(shown),
                                  QStringLiteral("%1 مقفل: اختر تاريخًا في شهر مفتوح.").arg(shown));
    }
    return std::nullopt;
}

TvTextStyle noteStyle(bool error) {
    return {.size = 13, .color = error ? TvColor(toneRoles(TvTone::error).foreground) : TvColor(&ToveraColors::mutedText)};
}

TvButtonStyle smallTextStyle(TvTone tone) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = toneRoles(tone).foreground;
    style.fontSize = 14;
    style.fontWeight = QFont::DemiBold;
    style.minimumWidth = 48;
    style.minimumHeight = 40;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    return style;
}

// Returns a button without a parent, so the caller has to place it in a layout or otherwise own
// it.
TvButton* smallTextButton(const QString& key, const QString& label, std::function<void()> onPressed, TvTone tone) {
    auto* button = new TvButton(smallTextStyle(tone), label);
    button->setObjectName(key);
    // Has to be read before the callback is moved into the connection below. An empty callback
    // leaves the button disabled and unconnected, so it cannot be invoked by a click.
    button->setEnabled(static_cast<bool>(onPressed));
    if (onPressed) QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

// The tabs are created in the order they appear, and both go through the same lambda. The sizes
// are set at the end by place(), which relies on the row and its trailing stretch already
// existing.
JournalTabs::JournalTabs(bool chart, const AccountingLinks& links, QWidget* parent) : QWidget(parent) {
    const auto tab = [&](bool selected, const QString& key, const Words& label, const QString& route) {
        std::function<void()> go;
        // Copies the navigate function and the route, so a later click does not depend on the
        // links reference still being alive. The selected tab keeps an empty function.
        if (!selected) go = [navigate = links.navigate, route] { navigate(route); };
        ToggleButton* button = toggleButton(selected, key, ToveraLanguage::tr(label), go, 190);
        // The selected tab stays enabled even when links does not lead to its route; the other one
        // is enabled only if its page can be reached.
        button->setEnabled(selected || links.leadsTo(route));
        tabs_.push_back(button);
    };
    tab(!chart, QStringLiteral("journal-tab-entries"), {QStringLiteral("Entries"), QStringLiteral("القيود")},
        QStringLiteral("/accounting/journal"));
    tab(chart, QStringLiteral("journal-tab-chart"), {QStringLiteral("Chart of accounts"), QStringLiteral("دليل الحسابات")},
        QStringLiteral("/accounting/chart"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 20);
    row->setSpacing(8);
    for (QWidget* button : tabs_) row->addWidget(button);
    // The stretch must stay the last item of the row, because place() finds it by position.
    row->addStretch(1);
    place();
}

// Measures again on resize, since a tab row built without a parent is its own window at first and
// only later sits in the real one.
void JournalTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Sizes the tabs for the window rather than for this widget, switching at 600. Below that they
// share the full row equally at a height of 40; from 600 up each is 190 by 44 and the spare room
// goes to the stretch behind them.
void JournalTabs::place() {
    const bool narrow = window()->width() < 600;
    // An empty narrow_ equals neither true nor false, so the first call applies a layout; later
    // calls return early unless the width class changed.
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (QWidget* button : tabs_) {
        if (narrow) {
            // A fixed size sets both the minimum and maximum width to 190, so both limits must be
            // lifted before the tabs can grow or shrink with the row.
            button->setMinimumWidth(0);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
            button->setFixedHeight(40);
        } else {
            button->setFixedSize(190, 44);
        }
        row->setStretchFactor(button, narrow ? 1 : 0);
    }
    // The last item is the trailing stretch. With factor 0 it leaves the row to the two tabs, with
    // 1 it pushes them to the leading side.
    row->setStretch(row->count() - 1, narrow ? 0 : 1);
}

QWidget* journalLoading() {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("journal-loading"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(48, 48, 48, 48);
    column->addWidget(new TvSpinner, 0, Qt::AlignHCenter);
    return holder;
}

QString automaticModeText() {
    return ToveraLanguage::tr(
        QStringLiteral("This pharmacy is in Automatic mode: the books post every entry from its documents. The owner can switch to "
                       "Custom mode in Settings."),
        QStringLiteral("هذه الصيدلية في الوضع التلقائي: ترحّل الدفاتر كل قيد من مستنداته. يمكن للمالك التحويل إلى الوضع المخصص من "
                       "الإعدادات."));
}

// The reference stays valid for the life of the program, whether it points into the table or at
// the fallback.
const SourceKind& sourceKindOf(const std::string& sourceType) {
    static const SourceKind other = kind("Other", "أخرى", "Other document", "مستند آخر");
    const auto found = sourceKinds().find(sourceType);
    return found == sourceKinds().end() ? other : found->second;
}

QString entryName(const std::optional<std::string>& narration, const std::string& sourceType) {
    return narration ? accounting::readableIsoDates(text(*narration)) : ToveraLanguage::tr(sourceKindOf(sourceType).document);
}

// These codes should match the keys of sourceKinds(); one that does not would be worded as "Other"
// by sourceKindOf().
const std::vector<std::string>& filteredSourceTypes() {
    static const std::vector<std::string> types{
        "SALES_DAY", "ORDER", "PAID_RETURN", "RECEIPT", "SUPPLIER_RETURN", "TRANSFER", "COUNT", "WASTE",
        "EXPIRY", "RECALL", "PAYOUT", "SHIFT_COUNT", "SUPPLIER_BILL", "SUPPLIER_PAYMENT", "CREDIT_NOTE_REFUND",
        "EXPENSE", "MONEY_MOVE", "STATEMENT_MATCH", "BANK_ONLY", "COST_ADJUSTMENT", "OPENING", "MANUAL",
        "REVERSAL", "YEAR_CLOSE"};
    return types;
}

// Two types lead to a fixed page and ignore the id. The types in the map need one, so an EXPENSE
// with id "e1" gives "/accounting/expenses/e1" and without an id gives none. Types found in
// neither place have no page.
std::optional<QString> sourceDocumentPath(const std::string& sourceType, const std::optional<std::string>& sourceId) {
    if (sourceType == "CREDIT_NOTE_REFUND") return QStringLiteral("/accounting/suppliers/credit-notes");
    if (sourceType == "MONEY_MOVE") return QStringLiteral("/accounting/banks");
    static const std::map<std::string, QString> withId{
        {"SUPPLIER_BILL", QStringLiteral("/accounting/suppliers/bills/")},
        {"SUPPLIER_PAYMENT", QStringLiteral("/accounting/suppliers/payments/")},
        {"EXPENSE", QStringLiteral("/accounting/expenses/")},
        {"REVERSAL", QStringLiteral("/accounting/journal/")},
    };
    const auto found = withId.find(sourceType);
    if (found == withId.end() || !sourceId) return std::nullopt;
    return found->second + text(*sourceId);
}

StatusChip* entryStatusChip(const std::string& sourceType, const std::string& status) {
    // Tested first so that a draft reads "Draft" whatever its source type. After this line any
    // other status is treated as posted, and only the source type picks the chip.
    if (status == "DRAFT") return new StatusChip(ToveraLanguage::tr(QStringLiteral("Draft"), QStringLiteral("مسودة")), TvTone::neutral);
    if (sourceType == "REVERSAL") return new StatusChip(ToveraLanguage::tr(QStringLiteral("Reversal"), QStringLiteral("عكس")), TvTone::info);
    if (sourceType == "SALES_DAY") {
        return new StatusChip(ToveraLanguage::tr(QStringLiteral("Posted at new-day"), QStringLiteral("قُيّد عند اليوم الجديد")), TvTone::ok);
    }
    return new StatusChip(ToveraLanguage::tr(QStringLiteral("Posted"), QStringLiteral("مُقيَّد")), TvTone::ok);
}

}  // namespace tovera
