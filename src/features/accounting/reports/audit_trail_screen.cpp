/*
 * Shows one page of changes to the books as a table and as slip rows, turning raw JSON values into
 * words a reader may see. The query is built from the period, person_, kind_ and page_; the answer
 * is parsed into an AuditPage and handed to content() and slip(). Drawing a page also collects the
 * people on it, who fill the person picker the next time filters() runs. A person or kind choice
 * goes through picked(), which resets page_ before the reload, while the pager sets page_ itself.
 * Before and after values pass through auditChange() and valueWords(), which drop whatever has no
 * words.
 */
#include "features/accounting/reports/audit_trail_screen.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/reports/audit_words.h"
#include "features/accounting/reports/cash_drawer_screen.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/core/json_text.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// Callers pass the English words first and the Arabic second; swapped literals would still compile
// and show the wrong language.
constexpr auto bilingual = reportWords;

// A hit anywhere in the text counts, so a pattern that must cover the whole value has to be
// anchored itself.
bool matches(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

// The words of one value, or none when it must not be shown.
std::optional<QString> valueWords(const Json& value, bool arabic) {
    // The patterns are static so that they are built once, not for each value. This one is
    // anchored at both ends: an identifier standing alone is hidden, while a sentence that merely
    // contains one stays plain text.
    static const QRegularExpression uuid(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")),
        QRegularExpression::CaseInsensitiveOption);
    // At least two characters, capitals and underscores only: "PAID" is looked up as a code, while
    // "A" or "INV-7" falls through and shows as written.
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z][A-Z_]+")));
    // Exactly four decimals mark an amount: "-12.5000" is formatted as money, "12.5" stays as it
    // is.
    static const QRegularExpression money(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+\\.[0-9]{4}")));
    // Anchored at the start only, so the time, fraction and zone after the T may take any form.
    static const QRegularExpression instant(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T"));
    // A null still has words, so a field that was cleared reads "label: 5 → —" instead of
    // disappearing from the change.
    if (value.is_null()) return QStringLiteral("—");
    if (value.is_boolean()) {
        if (arabic) return value.get<bool>() ? QStringLiteral("نعم") : QStringLiteral("لا");
        return value.get<bool>() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (value.is_number()) return QString::fromStdString(value.dump());
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        if (matches(uuid, text)) return std::nullopt;
        // A code the table lacks gives none here, so it is hidden and does not reach the
        // plain-text return below.
        if (matches(code, text)) return auditWord(auditCodeWords(), value.get<std::string>(), arabic);
        if (matches(money, text)) return accountingAmount(text);
        // Keeps the day as written, without the move to local time that dayOf() makes:
        // "2024-03-05T23:30:00Z" gives 2024-03-05 on any device.
        if (matches(instant, text)) return text.left(10);
        return text;
    }
    // A list shows its length alone, so three entries read "3". An object falls past this line and
    // has no words.
    if (value.is_array()) return QString::number(value.size());
    return std::nullopt;
}

// Lets auditChange() walk and search both sides even when one is null, as for a record with no
// earlier state. The result refers to the argument or to the static empty object, so the argument
// must outlive it.
const Json& objectOrEmpty(const Json& value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

// The local day of an instant: "2024-03-05T23:30:00Z" on a device two hours ahead gives
// 2024-03-06, in step with the local clock in the row's note. Text that does not parse keeps its
// first ten characters, and shorter text is returned whole.
QString dayOf(const std::string& at) {
    const QString text = QString::fromStdString(at);
    if (text.size() < 10) return text;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return text.left(10);
    return parsed.toLocalTime().date().toString(Qt::ISODate);
}

// The stored name counts only when the row has a userId; without one, the action decides between
// the nightly check and the system.
QString whoWords(const AuditRow& row) {
    if (row.userId) return text(row.who);
    return row.action == "INVENTORY_CHECKED" ? bilingual("Nightly check", "الفحص الليلي") : bilingual("System", "النظام");
}

// An action the table lacks reads as a general change, so its raw code does not reach the screen.
QString whatWords(const AuditRow& row) {
    return auditWord(auditActionWords(), row.action, ToveraLanguage::isArabic()).value_or(bilingual("Change in the books", "تغيير في الدفاتر"));
}

}  // namespace

QString auditChange(const Json& before, const Json& after, bool arabic) {
    const Json& was = objectOrEmpty(before);
    const Json& is = objectOrEmpty(after);
    // Keys of the earlier state come first, then those only the later one has, so a field on both
    // sides is visited once and a field on one side is not lost.
    std::vector<std::string> keys;
    for (const auto& [key, value] : was.items()) keys.push_back(key);
    for (const auto& [key, value] : is.items()) {
        if (!was.contains(key)) keys.push_back(key);
    }
    QStringList parts;
    for (const std::string& key : keys) {
        // Counts the parts written, not the keys tried: unknown, equal or hidden fields do not use
        // up the three places.
        if (parts.size() == 3) break;
        const std::optional<QString> label = auditWord(auditFieldWords(), key, arabic);
        if (!label) continue;
        const auto old = was.find(key);
        const auto now = is.find(key);
        if (old != was.end() && now != is.end()) {
            if (jsonValueText(*old) == jsonValueText(*now)) continue;
            const std::optional<QString> from = valueWords(*old, arabic);
            const std::optional<QString> to = valueWords(*now, arabic);
            // Both sides need words, or the arrow would lead from or to nothing. A number going
            // from 5 to 8 gives "label: 5 → 8".
            if (!from || !to) continue;
            parts << *label + QStringLiteral(": ") + *from + (arabic ? QStringLiteral(" ← ") : QStringLiteral(" → ")) + *to;
            continue;
        }
        // Each key came from one of the two objects, so when now is at the end, old is valid. A
        // one-sided field has no arrow and reads "label: value".
        const std::optional<QString> only = valueWords(now != is.end() ? *now : *old, arabic);
        if (only) parts << *label + QStringLiteral(": ") + *only;
    }
    return parts.join(QStringLiteral(" · "));
}

AuditTrailScreen::AuditTrailScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : FilteredReport(scope, std::move(links), parent) {
    // The parser must wrap an AuditPage, because both callbacks cast back to exactly that type and
    // any_cast throws on any other.
    start({.reportKey = QStringLiteral("audit"), .title = bilingual("Audit trail", "سجل التدقيق")},
          [](const Json& answer) { return std::any(AuditPage::fromJson(answer)); },
          [this](const std::any& value) { return content(std::any_cast<const AuditPage&>(value)); },
          [this](const std::any& value) { return slip(std::any_cast<const AuditPage&>(value)); });
}

ReportFilters AuditTrailScreen::filters() {
    // The choice without a value comes first and means no narrowing. The others come from people_,
    // so the picker offers the people met on pages loaded so far, not every user.
    PickField<std::optional<std::string>>::Choices people{{std::nullopt, bilingual("All people", "كل الأشخاص")}};
    for (const auto& [id, name] : people_) people.emplace_back(id, text(name));
    auto* person = new PickField<std::optional<std::string>>(person_, std::move(people),
                                                             [this](const std::optional<std::string>& chosen) {
                                                                 person_ = chosen;
                                                                 picked();
                                                             },
                                                             QStringLiteral("audit-person"));
    const bool arabic = ToveraLanguage::isArabic();
    PickField<std::optional<std::string>>::Choices kinds{{std::nullopt, bilingual("All kinds", "كل الأنواع")}};
    for (const AuditWord& kind : auditTargetWords()) kinds.emplace_back(std::string(kind.code), QString::fromUtf8(arabic ? kind.arabic : kind.english));
    auto* kind = new PickField<std::optional<std::string>>(kind_, std::move(kinds),
                                                           [this](const std::optional<std::string>& chosen) {
                                                               kind_ = chosen;
                                                               picked();
                                                           },
                                                           QStringLiteral("audit-kind"));
    // page_ travels with the query, so it has to hold the wanted page before refilter() is called.
    return {.pickers = {periodPicker(), sized(person, 200), sized(kind, 200)},
            .query = cleanQuery({{"from", period_.from.toStdString()},
                                 {"to", period_.to.toStdString()},
                                 {"userId", person_},
                                 {"targetType", kind_},
                                 {"page", std::to_string(page_)},
                                 {"pageSize", std::to_string(pageSize)}}),
            .subtitle = bilingual("Every change in the books: who, when, what and the value before and after · nothing can be deleted",
                                  "كل تغيير في الدفاتر: من ومتى وماذا والقيمة قبل وبعد · لا يمكن حذف شيء"),
            .fileName = reportFileName(QStringLiteral("Audit trail"), period_.from, period_.to)};
}

// The person and kind pickers call this after storing their choice. Someone on page 4 who narrows
// the list to a single page would otherwise ask for a fourth page that has no rows.
void AuditTrailScreen::picked() {
    // A new filter goes back to the first page.
    page_ = 1;
    refilter();
}

// Adds each person not yet in people_, matched by identifier, so a name that changes later keeps
// its first form. Drawing the same page again adds nobody and schedules nothing, which is what
// ends the redraw cycle. The timer is bound to this screen and does not fire once it is destroyed.
void AuditTrailScreen::learnPeople(const AuditPage& page) {
    const std::size_t before = people_.size();
    for (const AuditRow& row : page.items) {
        if (row.userId && std::ranges::find(people_, *row.userId, &std::pair<std::string, std::string>::first) == people_.end()) {
            people_.emplace_back(*row.userId, row.who);
        }
    }
    // Once the page is drawn, so that the person picker lists the newcomers.
    if (people_.size() != before) QTimer::singleShot(0, this, [this] { refilter(); });
}

// Joins the kind's word and the document number, doing without either: a known kind alone gives
// its word, number 17 of an unknown kind gives "17", and neither gives a dash.
QString AuditTrailScreen::document(const AuditRow& row) const {
    if (row.targetType == "INVENTORY_CHECK") return bilingual("All branches", "كل الفروع");
    // The document's own kind wins over the kind of record changed, which stands in when there is
    // none.
    const std::optional<std::string> kind = row.documentKind ? row.documentKind : row.targetType;
    const QString label = kind ? auditWord(auditTargetWords(), *kind, ToveraLanguage::isArabic()).value_or(QString()) : QString();
    if (!row.documentNumber) return label.isEmpty() ? QStringLiteral("—") : label;
    return label.isEmpty() ? text(*row.documentNumber) : label + QStringLiteral(" · ") + text(*row.documentNumber);
}

QWidget* AuditTrailScreen::content(const AuditPage& page) {
    learnPeople(page);
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<RRow> rows;
    rows.reserve(page.items.size());
    for (std::size_t at = 0; at < page.items.size(); ++at) {
        const AuditRow& row = page.items[at];
        // A time that does not parse gives empty words, and the row then goes without a note.
        const QString clock = clockWords(text(row.at));
        rows.push_back({.cells = {shortDay(dayOf(row.at)), whoWords(row), whatWords(row), document(row), auditChange(row.before, row.after, arabic)},
                        .key = QStringLiteral("audit-row-%1").arg(at),
                        .note = clock.isEmpty() ? std::nullopt : std::optional(clock)});
    }
    std::vector<QString> notes;
    // Counts with the page size the answer carries, not the constant asked for. Page 2 of 50
    // holding 20 rows gives last = 1 × 50 + 20 = 70, and the note reads 51–70.
    const std::int64_t last = (page.page - 1) * page.pageSize + static_cast<std::int64_t>(page.items.size());
    // With no records the range would read "1–0 of 0", so it is left out and the table's empty
    // text speaks instead.
    if (page.total > 0) {
        notes.push_back(bilingual("Changes %1–%2 of %3, newest first.", "التغييرات %1–%2 من %3، الأحدث أولًا.")
                            .arg((page.page - 1) * page.pageSize + 1)
                            .arg(last)
                            .arg(page.total));
    }
    notes.push_back(basisWords(page.basis, QStringLiteral("كل تغيير في الدفاتر، الأحدث أولًا: من قام به ومتى (بتوقيت هذا الجهاز) وماذا، والقيمة "
                                                          "قبل وبعد. الصفوف التي لم يقم بها شخص، مثل الفحص الليلي للمخزون، تظهر باسم "
                                                          "النظام. لا يمكن تغيير أو حذف أي شيء في هذا السجل.")));
    // The five cells built for each row follow this column order; change both together.
    auto* table = new ReportTable({.columns = {{bilingual("When", "متى"), 140},
                                               {bilingual("Who", "من"), 150},
                                               {bilingual("What", "ماذا"), 230},
                                               {bilingual("Document", "المستند"), 220},
                                               {bilingual("Change", "التغيير"), 340}},
                                   .rows = std::move(rows),
                                   .emptyText = bilingual("No change in these dates.", "لا تغييرات في هذه التواريخ."),
                                   .notes = std::move(notes)});
    table->setObjectName(QStringLiteral("audit-table"));
    QWidget* pager = nullptr;
    // The pager exists only when the records overflow one page. Its callback sets page_ and calls
    // refilter() directly, since picked() would send the reader back to page 1.
    if (page.total > page.pageSize) {
        pager = pagerRow(QStringLiteral("audit"), static_cast<int>(page.page), last < page.total, [this](int shown) {
            page_ = shown;
            refilter();
        });
    }
    return reportColumn({table, pager});
}

// Each row becomes who and what on one side and the bare document number, or nothing, on the
// other; the values before and after are left out.
ReportBody::SlipRows AuditTrailScreen::slip(const AuditPage& page) const {
    ReportBody::SlipRows rows;
    for (const AuditRow& row : page.items) {
        rows.emplace_back(whoWords(row) + QStringLiteral(" · ") + whatWords(row), text(row.documentNumber.value_or("")));
    }
    return rows;
}

}  // namespace tovera::accounting
