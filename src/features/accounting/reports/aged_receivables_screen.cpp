/*
 * Builds the report of what customers and insurance companies owe, split by age, on top of the
 * shared RecordReport. The filters function offers the days to report on and gives the query for
 * the chosen one. From the report that comes back, content makes the table with its check against
 * the ledger, and slip makes a short list of balances. Whether paid-ahead amounts show is decided
 * once for the whole report and passed on, so that columns, cells and notes agree.
 */
#include "features/accounting/reports/aged_receivables_screen.h"

#include <QStringList>

#include "features/accounting/common/money_text.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/receivables_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/receivables.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

QString sentenceMoney(const std::string& amount) { return accountingAmount(text(amount)); }

// A total of zero does not settle it, so the rows are looked at too: one row with a non-zero
// amount is enough to show the figure for all.
bool paidAheadShows(const AgedReceivables& report) {
    if (!isZero(text(report.totals.paidAhead))) return true;
    return std::ranges::any_of(report.rows, [](const AgedReceivable& row) { return !isZero(text(row.paidAhead)); });
}

// False both when the books differ and when the report brings no check at all, so the claim of
// equality appears only when a check was made and its difference is zero.
bool ledgerAgrees(const AgedReceivables& report) { return report.ledgerCheck && isZero(text(report.ledgerCheck->difference)); }

// Writes the ages as one line of text for the phone layout, where they have no columns. Bands of
// zero are written as well, so the lines of different rows can be compared piece by piece.
QString ages(const AgedReceivable& row, bool paidAhead) {
    const bool arabic = ToveraLanguage::isArabic();
    QStringList parts{arabic ? ltr(QStringLiteral("0–30")) + QStringLiteral(" يومًا ") + sentenceMoney(row.age0_30)
                             : QStringLiteral("0–30 days ") + sentenceMoney(row.age0_30),
                      ltr(QStringLiteral("31–60")) + u' ' + sentenceMoney(row.age31_60),
                      ltr(QStringLiteral("61–90")) + u' ' + sentenceMoney(row.age61_90),
                      ToveraLanguage::tr(QStringLiteral("over 90 "), QStringLiteral("أكثر من 90 ")) + sentenceMoney(row.ageOver90)};
    if (paidAhead) parts << ToveraLanguage::tr(QStringLiteral("paid ahead "), QStringLiteral("مدفوع مقدمًا ")) + sentenceMoney(row.paidAhead);
    return parts.join(QStringLiteral(" · "));
}

QString ledgerWords() {
    return ToveraLanguage::tr(QStringLiteral("= 1130 Customer receivables in the ledger"), QStringLiteral("= 1130 مديونيات العملاء في الأستاذ"));
}

QString totalWords() { return ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")); }

// In English the notes are the server's own sentences; in Arabic they are written out here with
// the report's day set in. A change of wording or rule on the server therefore does not reach the
// Arabic notes by itself.
std::vector<QString> agedNotes(const AgedReceivables& report, bool paidAhead, const QString& day) {
    std::vector<QString> notes;
    if (!ToveraLanguage::isArabic()) {
        // The null pointer stands for the paid-ahead note when it does not apply, which keeps the
        // order of the others. Empty sentences are left out too.
        for (const std::string* basis : {&report.agesBasis, &report.balanceBasis, paidAhead ? &report.paidAheadBasis : nullptr,
                                         &report.scopeBasis}) {
            if (basis && !basis->empty()) notes.push_back(serverLine(*basis));
        }
        return notes;
    }
    notes.push_back(QStringLiteral("العمر = الأيام من يوم عمل البيع حتى ") + day +
                    QStringLiteral("؛ المدفوعات تسدد أقدم المبيعات أولًا والمرتجع يعود على بيعه. لا يوجد تاريخ استحقاق للعملاء "
                                   "والشركات هنا، فلا يُوصف شيء بالمتأخر؛ التاريخ المتوقع للمطالبة في تقرير مطالبات التأمين."));
    notes.push_back(QStringLiteral("العملاء: مبالغ \"على الحساب\" من المبيعات المغلقة حتى ") + day +
                    QStringLiteral(" − سداد العملاء − المرتجعات إلى الحساب. شركات التأمين: الجزء المطالب به من مبيعاتها − ما دفعته "
                                   "وخصمته ورفضته − الجزء المطالب به من المرتجعات. السجلات بعد ") +
                    day + QStringLiteral(" لا تُحسب."));
    if (paidAhead) {
        notes.push_back(QStringLiteral("المدفوع فوق المبيعات المفتوحة (السداد في المحطة الرئيسية لا يُرفض أبدًا): يظهر بالسالب."));
    }
    notes.push_back(QStringLiteral("الصيدلية كلها: العميل أو الشركة مدينون للصيدلية أيًّا كان الفرع الذي باع."));
    return notes;
}

}  // namespace

// Offers today and then the ends of the twelve months before, newest first. For 2024-03-15 these
// run from 2024-02-29 and 2024-01-31 through 2023-12-31 back to 2023-03-31.
std::vector<QString> agedDayChoices(const QString& today, const QString& current) {
    std::vector<QString> days{today};
    // The year and month are cut out by position, so today has to be in the form yyyy-MM-dd.
    int year = today.left(4).toInt();
    int month = today.mid(5, 2).toInt();
    for (int step = 0; step < 12; ++step) {
        // The month is lowered before it is used, which leaves out the current, unfinished one.
        // From January the count reaches 0 and turns into December of the year before.
        if (--month == 0) {
            month = 12;
            --year;
        }
        // The month is padded to two digits so that monthEnd gets a full date, such as 2024-02-01
        // for February.
        days.push_back(text(monthEnd(QStringLiteral("%1-%2-01").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).toStdString())));
    }
    // A chosen day outside the list, such as 2024-02-10, is put in front so that the picker has an
    // entry for its present value. The list then holds 14 days instead of 13.
    if (std::ranges::find(days, current) == days.end()) days.insert(days.begin(), current);
    return days;
}

AgedReceivablesScreen::AgedReceivablesScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // The title's language is taken here, once, when the screen is built.
    start({.reportKey = QStringLiteral("aged-receivables"),
           .title = ToveraLanguage::tr(QStringLiteral("Aged receivables"), QStringLiteral("أعمار المديونيات")),
           .coversEveryBranch = true});
}

void AgedReceivablesScreen::resizeEvent(QResizeEvent* event) {
    RecordReport::resizeEvent(event);
    // The subtitle is shorter on a phone.
    if (body_ && phoneLayout(this) != phone_) refilter();
}

// The layout is stored first because the subtitle below depends on it and resizeEvent compares
// against it. The query sends the day in its plain form, while the picker shows the same day
// formatted for the language.
ReportFilters AgedReceivablesScreen::filters() {
    phone_ = phoneLayout(this);
    std::vector<std::pair<QString, QString>> choices;
    for (const QString& day : agedDayChoices(today_, asOf_)) {
        choices.emplace_back(day, ToveraLanguage::tr(QStringLiteral("On "), QStringLiteral("في ")) +
                                      formatBusinessDate(day, ToveraLanguage::isArabic()));
    }
    QWidget* picker = textPicker(asOf_, std::move(choices), QStringLiteral("report-on"), 240);
    return {.pickers = {picker},
            .query = {{"on", asOf_.toStdString()}},
            .subtitle = *phone_ ? ToveraLanguage::tr(QStringLiteral("What customers and insurance companies owe, by age"),
                                                     QStringLiteral("المستحق على العملاء وشركات التأمين حسب العمر"))
                                : ToveraLanguage::tr(QStringLiteral("What customers and insurance companies owe, by age since the sale"),
                                                     QStringLiteral("المستحق على العملاء وشركات التأمين حسب العمر منذ البيع")),
            .fileName = reportFileName(QStringLiteral("Aged receivables"), asOf_)};
}

// Makes one of two shapes from the same report. The phone has two columns and moves the kind and
// the ages into a note under each row; the wide table gives each of them a column.
QWidget* AgedReceivablesScreen::table(const AgedReceivables& report, bool phone) {
    const bool paidAhead = paidAheadShows(report);
    const bool agrees = ledgerAgrees(report);
    const QString day = formatBusinessDate(text(report.on), ToveraLanguage::isArabic());
    std::vector<RCol> columns;
    std::vector<RRow> rows;
    // The contact is copied into the tap handler, because the handler is called long after this
    // function and its reference to the report are gone.
    const auto open = [this](const std::string& contact) { return [this, contact] { go(statementPath(contact)); }; };
    if (phone) {
        columns = {{ToveraLanguage::tr(QStringLiteral("Who"), QStringLiteral("الجهة")), 150},
                   {ToveraLanguage::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 150, true}};
        for (const AgedReceivable& row : report.rows) {
            const QString kind = row.kind == "Customer" ? ToveraLanguage::tr(QStringLiteral("Customer"), QStringLiteral("عميل"))
                                                        : ToveraLanguage::tr(QStringLiteral("Insurance company"), QStringLiteral("شركة تأمين"));
            rows.push_back({.cells = {text(row.name), cash(row.balance)},
                            .key = QStringLiteral("ar-row-") + text(row.contactId),
                            .onTap = open(row.contactId),
                            .note = kind + QStringLiteral(" · ") + ages(row, paidAhead)});
        }
        // The total always has its ages in the note here. The words about the ledger come before
        // them only when the books agree.
        QStringList note;
        if (agrees) note << ledgerWords();
        note << ages(report.totals, paidAhead);
        rows.push_back({.cells = {totalWords(), cash(report.totals.balance)},
                        .key = QStringLiteral("ar-total"),
                        .total = true,
                        .note = note.join(QStringLiteral(" · "))});
    } else {
        columns = {{ToveraLanguage::tr(QStringLiteral("Who"), QStringLiteral("الجهة")), 280},
                   {ToveraLanguage::tr(QStringLiteral("Kind"), QStringLiteral("النوع")), 140},
                   {ToveraLanguage::tr(QStringLiteral("0–30 days"), ltr(QStringLiteral("0–30")) + QStringLiteral(" يومًا")), 150, true},
                   {ltr(QStringLiteral("31–60")), 150, true},
                   {ltr(QStringLiteral("61–90")), 140, true},
                   {ToveraLanguage::tr(QStringLiteral("Over 90"), QStringLiteral("أكثر من 90")), 130, true}};
        // This column depends on the same flag as the cell added in figures below. The two must
        // stay together, or the balances would end up under the wrong heading.
        if (paidAhead) columns.push_back({ToveraLanguage::tr(QStringLiteral("Paid ahead"), QStringLiteral("مدفوع مقدمًا")), 140, true});
        columns.push_back({ToveraLanguage::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 170, true});
        // The order follows the columns: four ages, paid ahead if it shows, then the balance.
        const auto figures = [&](const AgedReceivable& row) {
            std::vector<QString> cells{cash(row.age0_30), cash(row.age31_60), cash(row.age61_90), cash(row.ageOver90)};
            if (paidAhead) cells.push_back(cash(row.paidAhead));
            cells.push_back(cash(row.balance));
            return cells;
        };
        // Puts the name and the kind before the figures, which makes 7 cells, or 8 with paid
        // ahead, as many as there are columns. The total goes through it too, with an empty kind,
        // so it cannot drift from the rows above it.
        const auto line = [&](QString name, QString kind, const AgedReceivable& row) {
            std::vector<QString> cells{std::move(name), std::move(kind)};
            for (QString& figure : figures(row)) cells.push_back(std::move(figure));
            return cells;
        };
        for (const AgedReceivable& row : report.rows) {
            const QString kind = row.kind == "Customer"    ? ToveraLanguage::tr(QStringLiteral("Customer"), QStringLiteral("عميل"))
                                 : row.kind == "Insurance" ? ToveraLanguage::tr(QStringLiteral("Insurance"), QStringLiteral("تأمين"))
                                                           : otherWords();
            rows.push_back({.cells = line(text(row.name), kind, row),
                            .key = QStringLiteral("ar-row-") + text(row.contactId),
                            .onTap = open(row.contactId)});
        }
        // In the wide table the total has a note only when the books agree, as its ages already
        // stand in columns.
        rows.push_back({.cells = line(totalWords(), QString(), report.totals),
                        .key = QStringLiteral("ar-total"),
                        .total = true,
                        .note = agrees ? std::optional(ledgerWords()) : std::nullopt});
    }
    auto* shown = new ReportTable({.columns = std::move(columns), .rows = std::move(rows), .notes = agedNotes(report, paidAhead, day)});
    shown->setObjectName(QStringLiteral("ar-table"));
    return shown;
}

QWidget* AgedReceivablesScreen::content(const AgedReceivables& report) {
    // Stays null when the report brings no ledger check, and is handed to reportColumn that way.
    QWidget* check = nullptr;
    if (report.ledgerCheck) {
        // Formatted in Arabic whatever the language, as only the Arabic sentence uses it. The
        // isolate keeps the date from disturbing the order of the words around it.
        const QString day = firstStrongIsolate(formatBusinessDate(text(report.on), true));
        // The Arabic sentence is composed here, with the amount not posted yet set in, while
        // English shows the server's text. The two have to be kept in step by hand.
        const QString basis = ToveraLanguage::isArabic()
                                  ? QStringLiteral("مدين − دائن على 1130 مديونيات العملاء وحساباته الفرعية، القيود المرحّلة حتى ") + day +
                                        QStringLiteral("، زائد أيام المبيعات التي لم تُرحَّل بعد (") +
                                        sentenceAmount(report.ledgerCheck->notPostedYet) +
                                        QStringLiteral(")، مقابل إجمالي التقرير. الفرق يكون سطرًا يدويًا على 1130، أو مستندًا ينتظر في "
                                                       "\"يحتاج انتباهك\"، أو سجلًا من قبل إعداد المحاسبة بتاريخ بعد البداية.")
                                  : serverLine(report.ledgerCheck->basis);
        check = booksCheck(scope_, text(report.ledgerCheck->difference), basis,
                           ToveraLanguage::tr(QStringLiteral("Equals 1130 Customer receivables in the ledger"),
                                              QStringLiteral("يساوي 1130 مديونيات العملاء في الأستاذ")));
    }
    // The report is captured by value because the table is made by a callback that takes the
    // layout as its argument, and the reference passed to content need not last until a later
    // call.
    return reportColumn({phoneSwitch([this, report](bool phone) { return table(report, phone); }), check});
}

// Gives names and balances only, without ages or kinds, and puts the total last. A report without
// rows still gives the total line.
ReportBody::SlipRows AgedReceivablesScreen::slip(const AgedReceivables& report) const {
    ReportBody::SlipRows rows;
    for (const AgedReceivable& row : report.rows) rows.emplace_back(text(row.name), cash(row.balance));
    rows.emplace_back(totalWords(), cash(report.totals.balance));
    return rows;
}

}  // namespace tovera::accounting
