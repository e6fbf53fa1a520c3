/*
 * Shows the account of one customer or insurance company: a statement with a running balance, and
 * what is owed split by age. Each load gathers the contact list, the aged report and, once a
 * contact is chosen, its statement into one StatementLoad, which reaches the drawing code and the
 * slip inside a std::any. Drawing also feeds the contacts found back into the picker; when none is
 * chosen yet, the first one is chosen and the report is filtered again, so opening without a
 * contact takes a second round. The wide table and the phone cards are two layouts of the same
 * statement, and the ages stand under either. Balances come from the answer; the only sums made
 * here are those of the Arabic closing sentence.
 */
#include "features/accounting/reports/customer_statement_screen.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/reports/receivables_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/accounting/receivables.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// What one load reads: the aged report of the last day, how many contacts
// the list held and the statement of the chosen contact.
struct StatementLoad {
    AgedReceivables aged;
    std::size_t contacts = 0;
    std::optional<CustomerStatement> statement;
    // Kept whole because content() passes these on to learn(), which fills the picker from them.
    std::vector<StatementContact> listed;
};

// The arguments are taken by value because the coroutine suspends at each read: contact_ and
// period_ of the screen may change meanwhile, and this load must keep the values it began with.
// The reads run one after another, and without a contact the third is skipped and statement stays
// empty.
QCoro::Task<std::any> readStatement(CloudReportsApi api, std::optional<std::string> contact, ReportPeriod period) {
    StatementLoad loaded;
    QCoro::Task<Json> listing = api.read("customer-statement/contacts", {});
    const Json list = co_await std::move(listing);
    loaded.listed = StatementContact::listFromJson(list);
    loaded.contacts = loaded.listed.size();
    // Aged on the last day of the period, so that the ages belong to the same day as the end of
    // the statement.
    QCoro::Task<Json> aging = api.read("aged-receivables", {{"on", period.to.toStdString()}});
    const Json aged = co_await std::move(aging);
    loaded.aged = AgedReceivables::fromJson(aged);
    if (contact) {
        QCoro::Task<Json> reading =
            api.read("customer-statement", {{"contactId", *contact}, {"from", period.from.toStdString()}, {"to", period.to.toStdString()}});
        const Json statement = co_await std::move(reading);
        loaded.statement = CustomerStatement::fromJson(statement);
    }
    co_return std::any(std::move(loaded));
}

// A missing amount reads as 0, so callers that must tell "none" from zero test the optional first.
QString amountWords(const std::optional<std::string>& amount) { return accountingAmount(text(amount.value_or("0"))); }

// The first day the statement shows: its from day, or its to day without one.
QString firstDay(const CustomerStatement& statement) { return text(statement.from.value_or(statement.to)); }

// Explains the available or over-limit figure of a customer; a company gets nothing. In Arabic the
// sentence is put together from the figures: with a limit of 5000 and a balance of 3200 it reads
// 5000 − 3200 = 1800, where 1800 is the statement's own available amount and is not calculated
// here. Otherwise the answer's basis text is used.
std::optional<QString> headingBasis(const CustomerStatement& statement) {
    if (!statement.isCustomer()) return std::nullopt;
    if (ToveraLanguage::isArabic()) {
        if (!statement.creditLimit || !statement.balance) return QStringLiteral("لا يوجد حد ائتمان لهذا العميل");
        if (!statement.overLimit) {
            return QStringLiteral("المتاح = الحد ") + amountWords(statement.creditLimit) + QStringLiteral(" − الرصيد اليوم ") +
                   amountWords(statement.balance) + QStringLiteral(" = ") + amountWords(statement.available);
        }
        return QStringLiteral("فوق الحد = الرصيد اليوم ") + amountWords(statement.balance) + QStringLiteral(" − الحد ") +
               amountWords(statement.creditLimit) + QStringLiteral(" = ") + amountWords(statement.overLimit);
    }
    if (statement.overLimit && statement.overLimitBasis) return QStringLiteral("Over the limit = ") + text(*statement.overLimitBasis);
    if (statement.availableBasis && !statement.availableBasis->empty()) {
        const QString basis = text(*statement.availableBasis);
        // Only a basis that begins with the formula's word "limit" gets "Available = " before it.
        // Any other text is taken as a sentence of its own and left as it is.
        return basis.startsWith(QStringLiteral("limit")) ? QStringLiteral("Available = ") + basis : basis;
    }
    return std::nullopt;
}

// A company is named with its kind and nothing more. For a customer the parts that exist are
// joined, and over the limit takes the place of available, so the two never stand together.
QString heading(const CustomerStatement& statement) {
    if (!statement.isCustomer()) return contactLabel(text(statement.name), statement.kind);
    QStringList parts{text(statement.name)};
    if (statement.phone && !statement.phone->empty()) parts << phoneWords(text(*statement.phone));
    if (statement.creditLimit) parts << bilingual("limit ", "الحد ") + amountWords(statement.creditLimit);
    if (statement.overLimit) {
        parts << bilingual("over the limit by ", "فوق الحد بـ ") + amountWords(statement.overLimit);
    } else if (statement.available) {
        parts << bilingual("available ", "المتاح ") + amountWords(statement.available);
    }
    return parts.join(QStringLiteral(" · "));
}

// The Arabic text is fixed and differs by kind, because a company's lines count claimed parts,
// rejections and written-off claims while a customer's count sales, payments and returns.
QString linesSentence(const CustomerStatement& statement) {
    if (!ToveraLanguage::isArabic()) return serverLine(statement.rowsBasis);
    return statement.isCustomer()
               ? QStringLiteral("الرصيد = المبيعات على الحساب − السداد − المرتجعات إلى الحساب، حسب يوم العمل؛ يظهر المرتجع برقم الطلب المرتجع")
               : QStringLiteral("مبيعات التأمين (الجزء المطالب به) والمرتجعات (جزؤها المطالب به) والسداد (المستلم + المخصوم + المرفوض) "
                                "والمطالبات المغلقة (الجزء المشطوب)");
}

// In Arabic the sum is spelled out from the rows: 100 brought forward + 250 added − 80 paid = 270.
// Only the added and paid totals are summed here; the result shown is the statement's
// closingBalance, and a missing brought-forward amount drops its term.
QString closingSentence(const CustomerStatement& statement) {
    if (!ToveraLanguage::isArabic()) return serverLine(statement.closingBalanceBasis);
    std::vector<std::optional<std::string>> added;
    std::vector<std::optional<std::string>> paid;
    for (const StatementRow& row : statement.rows) {
        added.push_back(row.added);
        paid.push_back(row.paid);
    }
    QString sentence;
    if (statement.broughtForward) sentence = QStringLiteral("رصيد منقول ") + amountWords(statement.broughtForward) + QStringLiteral(" + ");
    sentence += QStringLiteral("المضاف ") + amountWords(statementSum(added)) + QStringLiteral(" − المدفوع ") + amountWords(statementSum(paid)) +
                QStringLiteral(" = ") + amountWords(statement.closingBalance);
    return serverLine(sentence.toStdString());
}

QString broughtForwardWords() { return bilingual("Balance brought forward", "رصيد منقول"); }

QString nothingMovedWords() { return bilingual("Nothing was added or paid in these dates.", "لم يُضف أو يُدفع شيء في هذه التواريخ."); }

// One figure of the ages: the amount large and bold, shrunk to the tile's width, over its label.
class AgeTile : public ToveraPanel {
public:
    // amount_ is kept as a member because resizeEvent() measures and restyles it. It is created
    // without a parent and gets one when its column layout takes it in.
    AgeTile(const QString& key, const QString& amount, const QString& currency, const QString& label)
        : ToveraPanel(nullptr, EdgeInsets::all(16)), amount_(new MoneyText(amount, currency, fullStyle())) {
        setObjectName(key);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        amount_->setMaxLines(1);
        column->addWidget(amount_);
        column->addWidget(noteText(label));
        setChild(content);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        ToveraPanel::resizeEvent(event);
        // Never below 1, even while the tile is narrower than its insets.
        const int room = std::max(1, width() - inset().start - inset().end);
        // Each resize starts again from the full size, so an amount that was shrunk grows back
        // when the tile widens. The size goes down from 24 one step at a time and stops at 12,
        // even if the amount still does not fit.
        TvTextStyle style = fullStyle();
        while (style.size > 12 && QFontMetrics(style.font()).horizontalAdvance(amount_->text()) > room) style.size -= 1;
        // The style is set only when it differs, so a resize that changes nothing does not restyle
        // the text.
        if (style != amount_->textStyle()) amount_->setTextStyle(style);
    }

private:
    static TvTextStyle fullStyle() { return {.size = 24, .weight = QFont::Bold}; }

    MoneyText* amount_;
};

// The tiles in lines: five a line from 1000 wide, else two, 20 apart and 12 between lines.
class AgeTiles : public QWidget {
public:
    explicit AgeTiles(std::vector<QWidget*> tiles) : tiles_(std::move(tiles)), grid_(new QGridLayout(this)) {
        setObjectName(QStringLiteral("cs-ages"));
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(20);
        grid_->setVerticalSpacing(12);
        // Puts the tiles into the grid before the first resize, which then rearranges them only if
        // the width calls for five a line.
        arrange(2);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Most resizes stay on the same side of 1000 and leave the grid alone.
        if (const int perLine = width() >= 1000 ? 5 : 2; perLine != perLine_) arrange(perLine);
    }

private:
    // removeWidget() takes a tile out of the layout only; the widget lives on and is placed again
    // below. All five columns get their stretch anew, since columns 2 to 4 would otherwise keep
    // their share of the width after a change from five a line to two. With two a line, tile 4
    // lands in row 4 / 2 = 2, column 4 % 2 = 0.
    void arrange(int perLine) {
        perLine_ = perLine;
        for (QWidget* tile : tiles_) grid_->removeWidget(tile);
        for (int column = 0; column < 5; ++column) grid_->setColumnStretch(column, column < perLine ? 1 : 0);
        for (std::size_t at = 0; at < tiles_.size(); ++at) {
            grid_->addWidget(tiles_[at], static_cast<int>(at) / perLine, static_cast<int>(at) % perLine);
        }
    }

    std::vector<QWidget*> tiles_;
    QGridLayout* grid_;
    // 0 matches neither layout and lasts only until the constructor arranges the tiles.
    int perLine_ = 0;
};

// Returns the widget it was given, so a name can be set in the middle of a nested call.
QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

}  // namespace

// Only the exact kind "Customer" counts as a customer; every other kind is worded as an insurance
// company.
QString contactLabel(const QString& name, const std::string& kind) {
    return name + (kind == "Customer" ? bilingual(" · customer", " · عميل") : bilingual(" · insurance company", " · شركة تأمين"));
}

// Exactly 11 ASCII digits are split 3, 4 and 4, so 12345678901 becomes 123 4567 8901. Anything
// else, such as a number with a plus sign or spaces, comes back unchanged.
QString phoneWords(const QString& phone) {
    static const QRegularExpression eleven(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{11}")));
    if (!eleven.match(phone).hasMatch()) return phone;
    return phone.left(3) + u' ' + phone.mid(3, 4) + u' ' + phone.mid(7);
}

// Translates the answer's English line text by its wording: whole sentences first, then a known
// beginning, then patterns with parts to carry over. The match is literal, so a sentence worded
// differently falls through to serverText() at the end.
QString statementWhat(const std::string& what) {
    const QString english = text(what);
    if (!ToveraLanguage::isArabic()) return english;
    static const std::vector<std::pair<QString, QString>> fixed{
        {QStringLiteral("Return to the account"), QStringLiteral("مرتجع إلى الحساب")},
        {QStringLiteral("Payment at Main"), QStringLiteral("سداد في المحطة الرئيسية")},
        {QStringLiteral("Payment in the user account"), QStringLiteral("سداد في حساب المستخدم")},
        {QStringLiteral("Return (the claimed part)"), QStringLiteral("مرتجع (الجزء المطالب به)")},
        {QStringLiteral("Claim closed: the still-open part written off"), QStringLiteral("إغلاق المطالبة: شُطب الجزء المتبقي")},
    };
    for (const auto& [from, to] : fixed) {
        if (english == from) return to;
    }
    const QString sale = QStringLiteral("Sale on account · ");
    // What follows the beginning is kept as it came; only the fixed words are exchanged.
    if (english.startsWith(sale)) return QStringLiteral("بيع على الحساب · ") + english.mid(sale.size());
    static const QRegularExpression insurance(QRegularExpression::anchoredPattern(QStringLiteral("Insurance sale · (.*) \\(claimed part\\)")));
    if (const QRegularExpressionMatch match = insurance.match(english); match.hasMatch()) {
        return QStringLiteral("بيع بالتأمين · ") + match.captured(1) + QStringLiteral(" (الجزء المطالب به)");
    }
    // The amounts may contain commas. In "received 1,900.00, withheld 45.00, rejected 5.00" the
    // first group runs on over the comma before "withheld" and then gives it back, because the
    // literal text needs it, so 1,900.00 is captured.
    static const QRegularExpression payment(QRegularExpression::anchoredPattern(
        QStringLiteral("Payment: received ([\\d.,-]+), withheld ([\\d.,-]+), rejected ([\\d.,-]+)")));
    if (const QRegularExpressionMatch match = payment.match(english); match.hasMatch()) {
        return QStringLiteral("سداد: المستلم ") + accountingAmount(match.captured(1)) + QStringLiteral("، المخصوم ") +
               accountingAmount(match.captured(2)) + QStringLiteral("، المرفوض ") + accountingAmount(match.captured(3));
    }
    return serverText(english);
}

// Adds in whole units held by a BigInteger, so there is no floating-point rounding and no
// overflow. Missing amounts are skipped: 10.50, nothing and 4.50 make 15, and an empty list makes
// zero.
std::string statementSum(const std::vector<std::optional<std::string>>& amounts) {
    BigInteger total = 0;
    for (const std::optional<std::string>& amount : amounts) {
        if (amount) total += units(text(*amount));
    }
    return moneyText(total);
}

CustomerStatementScreen::CustomerStatementScreen(const AccountingScope& scope, AccountingLinks links, std::optional<std::string> contact,
                                                 QWidget* parent)
    : FilteredReport(scope, std::move(links), parent), contact_(std::move(contact)) {
    // An empty id is turned into no contact, so the rest of the screen has one state to test. Left
    // in place, it would count as a choice and keep learn() from choosing the first contact.
    if (contact_ && contact_->empty()) contact_.reset();
    // Begins where last month begins but runs through today, so the days of the current month are
    // included.
    period_ = {ReportPeriod::lastMonth(today_).from, today_};
    // The load function reads contact_ and period_ when it is called, not when it is set up here,
    // so every load uses the current choice. The report covers all branches, and filters()
    // accordingly offers no branch picker and sends no branch.
    Frame frame{.reportKey = QStringLiteral("customer-statement"),
                .title = bilingual("Customer statement", "كشف حساب العميل"),
                .coversEveryBranch = true,
                .load = [this](CloudReportsApi api) { return readStatement(std::move(api), contact_, period_); }};
    start(std::move(frame), nullptr, [this](const std::any& value) { return content(value); },
          [this](const std::any& value) { return slip(value); });
}

// Nothing more happens while body_ is null. filters() stores the layout in phone_, so crossing
// between phone and wide refilters once and not at every resize after it; an empty phone_ counts
// as different from either layout.
void CustomerStatementScreen::resizeEvent(QResizeEvent* event) {
    FilteredReport::resizeEvent(event);
    // The subtitle is shorter on a phone.
    if (body_ && phoneLayout(this) != phone_) refilter();
}

ReportFilters CustomerStatementScreen::filters() {
    // Recorded first, because the subtitle below dereferences phone_ and resizeEvent() compares
    // with it.
    phone_ = phoneLayout(this);
    PickField<std::string>::Choices choices;
    // The choices are everything learn() has gathered so far, not just the contacts of the latest
    // load.
    for (const Contact& contact : contacts_) choices.emplace_back(contact.id, contactLabel(text(contact.name), contact.kind));
    auto* contacts = new PickField<std::string>(contact_, std::move(choices),
                                                [this](const std::string& chosen) {
                                                    contact_ = chosen;
                                                    refilter();
                                                },
                                                QStringLiteral("report-contact"));
    contacts->setPlaceholderText(bilingual("Choose a customer or company", "اختر عميلًا أو شركة"));
    QString name = QStringLiteral("Customer statement");
    // A contact handed to the constructor may not be learnt yet. The file name then stays without
    // a name until an answer has brought it and the filters are built again.
    if (contact_) {
        const auto learnt = std::ranges::find(contacts_, *contact_, &Contact::id);
        if (learnt != contacts_.end()) name += u' ' + text(learnt->name);
    }
    // The query holds the same contact and days that readStatement() sends for the statement, so
    // the two have to be changed together.
    return {.pickers = {sized(contacts, 260), periodPicker()},
            .query = cleanQuery({{"contactId", contact_}, {"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}}),
            .subtitle = *phone_ ? bilingual("One customer or insurance company, with the running balance",
                                            "عميل أو شركة تأمين واحدة، مع الرصيد الجاري")
                                : bilingual("Every sale on account, payment and return to the account of one customer or insurance "
                                            "company, with the running balance",
                                            "كل بيع على الحساب وسداد ومرتجع إلى الحساب لعميل أو شركة تأمين، مع الرصيد الجاري"),
            .fileName = reportFileName(name.trimmed(), period_.from, period_.to)};
}

// Contacts are only ever added, so one that drops out of a later list can still be picked. The id
// decides what is a duplicate: the first name learnt for an id stays, and contacts without an id
// are left out.
void CustomerStatementScreen::learn(const std::vector<Contact>& learnt) {
    const std::size_t before = contacts_.size();
    for (const Contact& contact : learnt) {
        if (!contact.id.empty() && std::ranges::find(contacts_, contact.id, &Contact::id) == contacts_.end()) contacts_.push_back(contact);
    }
    // This return ends the cycle of drawing, learning and filtering again. It is taken when
    // nothing new came and either a contact is already chosen or there is none to choose; without
    // it every drawn answer would call for another one.
    if (contacts_.size() == before && (contact_ || contacts_.empty())) return;
    // Once the answer is drawn: the picker lists the newcomers, and without a
    // chosen contact the first one is chosen, which reads its statement.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the user may have picked a contact since the timer was set. The
        // timer is bound to this screen, so the call is dropped if the screen is destroyed first.
        if (!contact_ && !contacts_.empty()) contact_ = contacts_.front().id;
        refilter();
    });
}

QWidget* CustomerStatementScreen::content(const std::any& value) {
    // The value must hold exactly the StatementLoad that readStatement() returns; any_cast throws
    // for any other type.
    const auto& loaded = std::any_cast<const StatementLoad&>(value);
    std::vector<Contact> learnt;
    for (const StatementContact& contact : loaded.listed) learnt.push_back({contact.contactId, contact.name, contact.kind});
    // The statement's own contact is learnt too, since one passed to the constructor need not be
    // in the list. The picker can then show its name.
    if (loaded.statement) learnt.push_back({loaded.statement->contactId, loaded.statement->name, loaded.statement->kind});
    learn(learnt);
    // With contacts at hand this note is a passing state on first opening, as learn() has just
    // arranged for the first one to be chosen.
    if (!loaded.statement) {
        return keyed(noteText(loaded.contacts > 0 ? bilingual("Choose a customer or company.", "اختر عميلًا أو شركة.")
                                                  : bilingual("No customer or insurance company owes anything, so there is no "
                                                              "statement to show.",
                                                              "لا شيء مستحق على العملاء أو شركات التأمين، فلا يوجد كشف لعرضه.")),
                     QStringLiteral("cs-no-statement"));
    }
    const CustomerStatement& statement = *loaded.statement;
    // Matched by id, since names need not be unique. No row in the aged report leads to a null
    // pointer, which ages() words as nothing owed.
    const auto row = std::ranges::find(loaded.aged.rows, statement.contactId, &AgedReceivable::contactId);
    const AgedReceivable* aged = row == loaded.aged.rows.end() ? nullptr : &*row;
    // The builder holds copies of the statement, the aged row and the basis, because aged points
    // into loaded and must not be used once that is gone. Inside, owed points to the builder's own
    // copy and serves only while the widgets are being built.
    return phoneSwitch([this, statement, aged = aged ? std::optional(*aged) : std::nullopt, basis = loaded.aged.agesBasis](bool phone) {
        const AgedReceivable* owed = aged ? &*aged : nullptr;
        return reportColumn({phone ? this->phone(statement, owed) : wide(statement), ages(statement, owed, basis, phone)});
    });
}

QWidget* CustomerStatementScreen::wide(const CustomerStatement& statement) const {
    std::vector<RRow> rows;
    // The balance carried in has no document and no movement, so those cells stay blank, but all
    // six are given to match the columns.
    if (statement.broughtForward) {
        rows.push_back({.cells = {shortDay(firstDay(statement)), QString(), broughtForwardWords(), QString(), QString(), cash(*statement.broughtForward)},
                        .key = QStringLiteral("cs-brought-forward")});
    }
    for (std::size_t at = 0; at < statement.rows.size(); ++at) {
        const StatementRow& line = statement.rows[at];
        // A missing document shows as a dash, while a missing added or paid amount stays blank, so
        // a row shows at a glance which side it moved.
        rows.push_back({.cells = {shortDay(text(line.date)), line.document ? text(*line.document) : QStringLiteral("—"), statementWhat(line.what),
                                  line.added ? cash(*line.added) : QString(), line.paid ? cash(*line.paid) : QString(), cash(line.balance)},
                        .key = QStringLiteral("cs-row-%1").arg(at)});
    }
    // Either sentence may be missing; the subtitle is left out altogether when both are.
    QStringList subtitle;
    if (const std::optional<QString> basis = headingBasis(statement)) subtitle << *basis;
    if (const QString lines = linesSentence(statement); !lines.isEmpty()) subtitle << lines;
    auto* table = new ReportTable({.columns = {{bilingual("Date", "التاريخ"), 110},
                                               {bilingual("Document", "المستند"), 220},
                                               {bilingual("What", "البيان"), 300},
                                               {bilingual("Added", "المضاف"), 150, true},
                                               {bilingual("Paid", "المدفوع"), 150, true},
                                               {bilingual("Balance", "الرصيد"), 160, true}},
                                   .rows = std::move(rows),
                                   .title = heading(statement),
                                   .subtitle = subtitle.isEmpty() ? std::nullopt : std::optional(subtitle.join(QStringLiteral(". "))),
                                   .emptyText = nothingMovedWords(),
                                   .notes = {closingSentence(statement)}});
    table->setObjectName(QStringLiteral("cs-table"));
    return table;
}

QWidget* CustomerStatementScreen::phone(const CustomerStatement& statement, const AgedReceivable* aged) const {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QString name = text(statement.name);
    if (statement.phone && !statement.phone->empty()) name += QStringLiteral(" · ") + phoneWords(text(*statement.phone));
    QStringList detail;
    if (statement.creditLimit) detail << bilingual("Limit ", "الحد ") + amountWords(statement.creditLimit);
    std::optional<QString> basis;
    // With both limit and balance known, a short formula is built in either language, such as over
    // the limit 300 = 5300 − 5000, or available 1800 = 5000 − 3200. In other cases the wide
    // layout's wording is used.
    if (statement.isCustomer() && statement.creditLimit && statement.balance) {
        basis = statement.overLimit ? bilingual("over the limit ", "فوق الحد ") + amountWords(statement.overLimit) + QStringLiteral(" = ") +
                                          amountWords(statement.balance) + QStringLiteral(" − ") + amountWords(statement.creditLimit)
                                    : bilingual("available ", "المتاح ") + amountWords(statement.available) + QStringLiteral(" = ") +
                                          amountWords(statement.creditLimit) + QStringLiteral(" − ") + amountWords(statement.balance);
    } else {
        basis = headingBasis(statement);
    }
    if (basis) detail << *basis;
    // headingBasis() gives a company nothing, so its kind is named here instead.
    if (!statement.isCustomer()) detail << bilingual("Insurance company", "شركة تأمين");
    auto* owed = new QWidget;
    auto* owedColumn = new QVBoxLayout(owed);
    owedColumn->setContentsMargins(0, 0, 0, 0);
    owedColumn->setSpacing(2);
    // The aged report's balance comes first and the closing balance stands in when the contact has
    // no aged row. Both are for the last day of the period, which the label under the figure
    // names.
    auto* figure = new TextView(cash(aged ? aged->balance : statement.closingBalance), {.size = 15, .weight = QFont::Bold});
    figure->setAlignment(Qt::AlignTrailing);
    figure->setTextDirection(moneyDirection());
    owedColumn->addWidget(figure);
    auto* on = noteText(bilingual("Balance on ", "الرصيد في ") + shortDay(text(statement.to)));
    on->setAlignment(Qt::AlignTrailing);
    owedColumn->addWidget(on);
    column->addWidget(keyed(new ListItemCard(name, detail.join(QStringLiteral(" · ")), owed), QStringLiteral("cs-heading")));
    column->addSpacing(8);
    column->addWidget(new TextView(bilingual("Statement · ", "الكشف · ") + shortDay(firstDay(statement)) + QStringLiteral(" – ") +
                                       day(text(statement.to)),
                                   {.size = 14, .weight = QFont::Bold, .color = &ToveraColors::mutedText}));
    const auto trailingMoney = [](const QString& amount) {
        auto* view = new TextView(amount, {.size = 15, .weight = QFont::DemiBold});
        view->setTextDirection(moneyDirection());
        return view;
    };
    if (statement.broughtForward) {
        column->addWidget(keyed(new ListItemCard(broughtForwardWords(), shortDay(firstDay(statement)), trailingMoney(cash(*statement.broughtForward))),
                                QStringLiteral("cs-brought-forward")));
    }
    for (std::size_t at = 0; at < statement.rows.size(); ++at) {
        const StatementRow& line = statement.rows[at];
        QStringList parts{shortDay(text(line.date))};
        if (line.document) parts << text(*line.document);
        // A card has room for one trailing figure, which is the movement, so the running balance
        // goes into the detail line.
        parts << bilingual("balance ", "الرصيد ") + accountingAmount(text(line.balance));
        // Added and paid share one place on the card and the sign tells them apart: a payment of
        // 80 shows as −80. If a line had both, added would be shown; with neither, the card has no
        // trailing figure.
        QWidget* trailing = line.added  ? trailingMoney(cash(*line.added))
                            : line.paid ? trailingMoney(cash(negatedDecimal(text(*line.paid)).toStdString()))
                                        : nullptr;
        column->addWidget(keyed(new ListItemCard(statementWhat(line.what), parts.join(QStringLiteral(" · ")), trailing),
                                QStringLiteral("cs-row-%1").arg(at)));
    }
    // This depends on the rows alone, so it also appears under a brought-forward card when nothing
    // moved in the period.
    if (statement.rows.empty()) column->addWidget(keyed(noteText(nothingMovedWords()), QStringLiteral("report-table-empty")));
    column->addWidget(noteText(closingSentence(statement)));
    return holder;
}

QWidget* CustomerStatementScreen::ages(const CustomerStatement& statement, const AgedReceivable* aged, const std::string& agesBasis,
                                       bool phone) const {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(12);
    const QString to = text(statement.to);
    // Without an aged row there are no figures for the tiles, so one sentence replaces the tiles
    // and their explanation.
    if (!aged) {
        column->addWidget(keyed(noteText(bilingual("Nothing is owed on %1.", "لا شيء مستحق في %1.").arg(day(to))), QStringLiteral("cs-nothing-owed")));
        return holder;
    }
    if (phone) {
        column->addWidget(new TextView(bilingual("By age on ", "حسب العمر في ") + shortDay(to),
                                       {.size = 14, .weight = QFont::Bold, .color = &ToveraColors::mutedText}));
    }
    const QString currency = scope_.workspace().currency();
    // In Arabic the range is wrapped by ltr() so that 0–30 keeps its order inside right-to-left
    // text.
    const auto days = [](const char* range) {
        return ToveraLanguage::tr(QString::fromUtf8(range) + QStringLiteral(" days"), ltr(QString::fromUtf8(range)) + QStringLiteral(" يومًا"));
    };
    // Four age bands and then the balance, the five that AgeTiles sets on one line when wide. At
    // two a line the balance ends up alone on the third.
    column->addWidget(new AgeTiles({new AgeTile(QStringLiteral("cs-age-0"), text(aged->age0_30), currency, days("0–30")),
                                    new AgeTile(QStringLiteral("cs-age-1"), text(aged->age31_60), currency, days("31–60")),
                                    new AgeTile(QStringLiteral("cs-age-2"), text(aged->age61_90), currency, days("61–90")),
                                    new AgeTile(QStringLiteral("cs-age-3"), text(aged->ageOver90), currency,
                                                bilingual("Over 90 days", "أكثر من 90 يومًا")),
                                    new AgeTile(QStringLiteral("cs-balance"), text(aged->balance), currency,
                                                bilingual("Balance on ", "الرصيد في ") + shortDay(to))}));
    const QString basis =
        ToveraLanguage::isArabic()
            ? QStringLiteral("العمر = الأيام من يوم عمل البيع حتى ") + day(to) +
                  QStringLiteral("؛ المدفوعات تسدد أقدم المبيعات أولًا والمرتجع يعود على بيعه. لا يوجد تاريخ استحقاق للعملاء.")
            : serverLine(agesBasis);
    column->addWidget(keyed(noteText(basis), QStringLiteral("cs-ages-basis")));
    return holder;
}

// Lists the running balance after each line, not the amount moved, and closes with the closing
// balance. Without a statement the slip is empty.
ReportBody::SlipRows CustomerStatementScreen::slip(const std::any& value) const {
    const auto& loaded = std::any_cast<const StatementLoad&>(value);
    ReportBody::SlipRows rows;
    if (!loaded.statement) return rows;
    const CustomerStatement& statement = *loaded.statement;
    if (statement.broughtForward) rows.emplace_back(bilingual("Brought forward", "رصيد منقول"), cash(*statement.broughtForward));
    for (const StatementRow& line : statement.rows) {
        // Trimming removes the space left after the day when a line has no document.
        rows.emplace_back((shortDay(text(line.date)) + u' ' + text(line.document.value_or(""))).trimmed(), cash(line.balance));
    }
    rows.emplace_back(bilingual("Balance", "الرصيد"), cash(statement.closingBalance));
    return rows;
}

}  // namespace tovera::accounting
