/*
 * Loads the credit accounts and shows what customers and insurance companies owe, with a
 * searchable list of customers. The tab loads the data and makes the view; the view works out its
 * totals once and gives CreditPage a function that builds the phone or the wide layout. Both
 * layouts have a holder that showMatches fills, so a search changes the rows without building the
 * page again. Rows point into the view's own accounts, which must therefore stay unchanged while
 * they are shown.
 */
#include "features/credit/customer_accounts_tab.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/credit/account_payment_dialog.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/kpi_tile.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/counted_words.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

// "the 3 balances", "the one balance": what a sum on this tab is the sum of.
QString balancesWords(std::size_t count) {
    // Arabic has its own form for two, so five forms are given, of which the last three read the
    // same here; English needs one and many.
    return counted(static_cast<std::int64_t>(count), {QStringLiteral("the one balance"), QStringLiteral("the %1 balances")},
                   {QStringLiteral("الرصيد الوحيد"), QStringLiteral("الرصيدان"), QStringLiteral("الأرصدة الـ%1"),
                    QStringLiteral("الأرصدة الـ%1"), QStringLiteral("الأرصدة الـ%1")});
}

// Adds whole units instead of decimals, so the sum has no rounding error. `amounts` may give
// several texts for one item, and all of them count.
QString sum(const Json& list, const std::function<std::vector<QString>(const Json&)>& amounts) {
    BigInteger total = 0;
    for (const Json& item : list) {
        for (const QString& amount : amounts(item)) total += accounting::units(amount);
    }
    return QString::fromStdString(moneyText(total));
}

QString balanceWords() {
    return L::tr(QStringLiteral("Balance = sales on account − payments − returns to the account. Age counts from the sale "
                                "day; customers have no due date."),
                 QStringLiteral("الرصيد = المبيعات على الحساب − المدفوعات − المرتجعات إلى الحساب. العمر يُحسب من يوم "
                                "البيع؛ لا يوجد تاريخ استحقاق للعملاء."));
}

QString noMatch() { return L::tr(QStringLiteral("No customer matches."), QStringLiteral("لا يوجد عميل مطابق.")); }

// Joins the server's explanations of the figures in a fixed order and leaves out those not given;
// with none the label is empty.
QString basisLabel(const Json& customer) {
    const Json& basis = creditObject(customer, "basis");
    QStringList parts;
    for (const char* key : {"balance", "available", "overLimit", "ages"}) {
        if (creditGiven(basis, key)) parts << serverLine(basis, key);
    }
    return parts.join(QStringLiteral(" · "));
}

// The order, youngest first, must match the "0–30 · 31–60 · 61–90 · over 90" line under the
// amounts in the table.
std::vector<QString> ages(const Json& customer) {
    const Json& ages = creditObject(customer, "ages");
    return {creditText(ages, "d0_30"), creditText(ages, "d31_60"), creditText(ages, "d61_90"), creditText(ages, "over90")};
}

}  // namespace

// The totals cover the whole answer, not the customers a search leaves, so they hold still while
// the user types.
AccountFigures accountFigures(const Json& accounts) {
    const Json& customers = creditList(accounts, "customers");
    const Json& companies = creditList(accounts, "companies");
    const auto balance = [](const Json& item) { return std::vector<QString>{creditText(item, "balance")}; };
    return {.customersOwe = sum(customers, balance),
            .companiesOwe = sum(companies, balance),
            .older = sum(customers,
                         [](const Json& customer) {
                             // Two age groups of one customer are added: 100.00 at 61 to 90 days
                             // and 50.00 above that give 150.00.
                             const Json& ages = creditObject(customer, "ages");
                             return std::vector<QString>{creditText(ages, "d61_90"), creditText(ages, "over90")};
                         }),
            .customers = customers.size(),
            .companies = companies.size()};
}

// `query` must already be in lower case, since the name is lowered here and the query is not. The
// pointers lead into `accounts`, keep its order and are valid only while it lives unchanged.
std::vector<const Json*> matchingCustomers(const Json& accounts, const QString& query) {
    std::vector<const Json*> shown;
    for (const Json& customer : creditList(accounts, "customers")) {
        // An empty query matches everyone. The phone is compared as written, so spaces or signs in
        // it must be typed the same way.
        if (query.isEmpty() || creditText(customer, "name").toLower().contains(query) ||
            (creditGiven(customer, "phone") && creditText(customer, "phone").contains(query))) {
            shown.push_back(&customer);
        }
    }
    return shown;
}

std::optional<std::pair<QString, TvTone>> customerChip(const CreditScope& scope, const Json& customer) {
    // Being over the limit comes first and hides the age. A value that is there counts, whatever
    // its amount.
    if (creditGiven(customer, "overLimit")) {
        return std::pair{L::tr(QStringLiteral("Over the limit by %1"), QStringLiteral("فوق الحد بـ %1"))
                             .arg(creditMoney(scope, customer, "overLimit")),
                         TvTone::error};
    }
    const Json& ages = creditObject(customer, "ages");
    const auto oldest = ages.find("oldestDays");
    // The type is checked before the value is read, because reading a wrong type would throw. A
    // missing value, one that is not an integer or one below 1 gives no chip.
    if (oldest != ages.end() && oldest->is_number_integer() && oldest->get<long long>() >= 1) {
        const long long days = oldest->get<long long>();
        // 60 days is still neutral and 61 is a warning, in step with the 61–90 group that starts
        // the older total.
        return std::pair{L::tr(QStringLiteral("Oldest %1 days"), QStringLiteral("الأقدم %1 يومًا")).arg(days),
                         days > 60 ? TvTone::warn : TvTone::neutral};
    }
    return std::nullopt;
}

// The tab itself holds just the loader. It asks the API for the accounts and, once they are there,
// makes the view and hands it the function that loads them again.
CustomerAccountsTab::CustomerAccountsTab(const CreditScope& scope, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(creditLoaded<Json>(
        scope, CreditTab::accounts, [](CreditApi& api) { return api.accounts(); },
        [&scope](const Json& accounts, accounting::LoadedBody::Reload reload) -> QWidget* {
            return new CustomerAccountsView(scope, accounts, std::move(reload));
        }));
}

// The totals are worked out from the member accounts_, as the parameter has been moved from by
// then. accounts_ must stay declared before figures_ in the class, because members are set up in
// that order.
CustomerAccountsView::CustomerAccountsView(const CreditScope& scope, Json accounts,
                                           std::function<QCoro::Task<void>()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), accounts_(std::move(accounts)), figures_(accountFigures(accounts_)),
      reload_(std::move(reload)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto record = [this] {
        // The pointer turns null if the view is deleted, and the task checks it before it reads
        // the view's scope.
        QPointer<CustomerAccountsView> self(this);
        std::vector<Json> customers;
        // Copies are taken, so the open dialog does not depend on the view's accounts, which go
        // when the view does.
        for (const Json& customer : creditList(accounts_, "customers")) customers.push_back(customer);
        static_cast<void>(recordOnce(recording_, [self, customers, reload = reload_]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<std::optional<AccountPaymentResult>> shown =
                showAccountPaymentDialog(self, self->scope_, reload, std::nullopt, customers);
            co_await std::move(shown);
        }));
    };
    layout->addWidget(new CreditPage(scope_, [this, record](bool phone) {
        // Set first, because searchField and showMatches read phone_ to choose their layout.
        phone_ = phone;
        const QString customersOwe = L::tr(QStringLiteral("Customers owe = "), QStringLiteral("مستحق على العملاء = ")) +
                                     balancesWords(figures_.customers);
        auto* holder = new QWidget;
        shown_ = new QVBoxLayout(holder);
        shown_->setContentsMargins(0, 0, 0, 0);
        shown_->setSpacing(8);
        // The table and cards belong to the holder of an earlier build, if there was one. Cleared,
        // they tell showMatches to make new ones in this holder instead of filling the old ones.
        table_ = nullptr;
        cards_ = nullptr;
        CreditPageSetup setup{.subtitle = creditAreaSubtitle(), .tab = CreditTab::accounts};
        if (phone) {
            setup.phoneSubtitle = L::tr(QStringLiteral("Customers owe %1"), QStringLiteral("مستحق على العملاء %1"))
                                      .arg(creditMoney(scope_, figures_.customersOwe));
            setup.phoneCards = std::vector<QWidget*>{holder};
            setup.phoneAction = phoneButton(QStringLiteral("credit-accounts-record-payment"),
                                            L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")), record);
            setup.phoneTools = std::vector<QWidget*>{
                searchField(),
                new PhoneCard({.title = L::tr(QStringLiteral("Insurance companies owe"), QStringLiteral("مستحق على شركات التأمين")),
                               .subtitle = creditMoney(scope_, figures_.companiesOwe),
                               .thirdLine = QStringLiteral("= ") + balancesWords(figures_.companies)}),
                new PhoneCard({.title = L::tr(QStringLiteral("Older than 60 days"), QStringLiteral("أقدم من 60 يومًا")),
                               .subtitle = creditMoney(scope_, figures_.older),
                               .thirdLine = L::tr(QStringLiteral("= 61–90 + over 90"), QStringLiteral("= 61–90 + أكثر من 90"))}),
                mutedLine(customersOwe + QStringLiteral(". ") + balanceWords())};
        } else {
            auto* recordButton = new TvButton(actionStyle(TvButtonKind::primary, 48),
                                              L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")));
            recordButton->setObjectName(QStringLiteral("credit-accounts-record-payment"));
            connect(recordButton, &QPushButton::clicked, recordButton, record);
            setup.filters = {searchField()};
            setup.actions = {recordButton};
            // Compared as units, not as text. The tile gets the warning tone for an amount above
            // zero and no tone otherwise.
            const bool older = accounting::units(figures_.older) > 0;
            setup.kpis = std::vector<QWidget*>{creditKpi(creditMoney(scope_, figures_.customersOwe), customersOwe),
                          creditKpi(creditMoney(scope_, figures_.companiesOwe),
                                    L::tr(QStringLiteral("Insurance companies owe = "), QStringLiteral("مستحق على شركات التأمين = ")) +
                                        balancesWords(figures_.companies)),
                          creditKpi(creditMoney(scope_, figures_.older),
                                    L::tr(QStringLiteral("Older than 60 days = 61–90 + over 90"),
                                          QStringLiteral("أقدم من 60 يومًا = 61–90 + أكثر من 90")),
                                    older ? std::optional(TvTone::warn) : std::optional<TvTone>())};
            setup.body = new TitledPanel({.title = L::tr(QStringLiteral("%1 customers on account"),
                                                         QStringLiteral("%1 عملاء على الحساب"))
                                                       .arg(figures_.customers),
                                          .subtitle = balanceWords(),
                                          .child = holder,
                                          .flush = true});
        }
        // Runs before the setup is returned, so the holder has its rows when the page takes it;
        // shown_ must be set by then.
        showMatches();
        return setup;
    }));
}

QWidget* CustomerAccountsView::searchField() {
    // Starts with the text typed so far, so the search survives a rebuilt page. The signal is
    // connected afterwards, so this first text does not start a search.
    auto* field = new QLineEdit(typed_);
    field->setObjectName(QStringLiteral("credit-accounts-search"));
    field->setPlaceholderText(L::tr(QStringLiteral("Search a customer"), QStringLiteral("ابحث عن عميل")));
    field->setMinimumHeight(44);
    wordsDirection(field);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconGlyph(QStringLiteral("search"), 20, &ToveraColors::mutedText));
    row->addWidget(field, 1);
    if (!phone_) holder->setFixedWidth(280);
    return holder;
}

void CustomerAccountsView::search(const QString& text) {
    typed_ = text;
    // typed_ keeps the text as entered for a rebuilt field, while query_ is what is matched. Going
    // from "Ali" to "ALI" leaves the query "ali", so the rows are not set again.
    const QString query = trimmedText(text).toLower();
    if (query == query_) return;
    query_ = query;
    showMatches();
}

// Fills the holder for the current query. The widgets are made on the first call after a build,
// and later calls just replace the rows and switch between the list and the empty line.
void CustomerAccountsView::showMatches() {
    if (!shown_) return;
    const std::vector<const Json*> matches = matchingCustomers(accounts_, query_);
    const bool none = matches.empty();
    const bool anyone = figures_.customers > 0;
    QString empty;
    if (none) {
        // Nobody matching and nobody on account are different cases: with 3 customers and no match
        // the first text is used, with 0 customers one of the others, even if something was typed.
        empty = anyone ? noMatch()
                : phone_ ? L::tr(QStringLiteral("No customer buys on account yet."),
                                 QStringLiteral("لا يوجد عميل يشتري على الحساب بعد."))
                         : L::tr(QStringLiteral("No customer buys on account yet. Turn on \"Buys on account\" for a "
                                                "customer in Customers."),
                                 QStringLiteral("لا يوجد عميل يشتري على الحساب بعد. فعّل \"يشتري على الحساب\" لعميل "
                                                "من صفحة العملاء."));
    }
    // Holds a copy of navigate instead of the view; a scope without one makes a tap do nothing.
    const auto open = [navigate = scope_.navigate](const QString& id) {
        return [navigate, id] {
            if (navigate) navigate(QStringLiteral("/human/credit/customers/") + id);
        };
    };
    // The rows are made only as they come on screen: the matches are kept for them.
    const auto matched = std::make_shared<const std::vector<const Json*>>(std::move(matches));
    // Keys stand in the same order as the matches, so row number `at` fits both lists.
    std::vector<QString> keys;
    keys.reserve(matched->size());
    for (const Json* customer : *matched) {
        keys.push_back(QStringLiteral("credit-account-") + creditText(*customer, "customerId"));
    }
    if (phone_) {
        if (!cards_) {
            clearLayout(shown_);
            empty_ = mutedLine({}, QStringLiteral("credit-accounts-empty"));
            shown_->addWidget(empty_);
            cards_ = new TvRowsTable({{QString(), 1, false}});
            cards_->setCards(phoneCardRows());
            // Connected once, when the cards are made. The row's key gives back the customer:
            // "credit-account-17" without its prefix is "17".
            connect(cards_, &TvRowsTable::rowTapped, this, [open](const QString& key) {
                open(key.mid(QStringLiteral("credit-account-").size()))();
            });
            shown_->addWidget(cards_);
        }
        std::vector<TvRowData> cards;
        cards.reserve(keys.size());
        for (QString& key : keys) cards.push_back({.key = std::move(key), .tappable = true});
        // The function makes the row it is asked for and holds `matched`, so the list of pointers
        // lives as long as the function does.
        cards_->setRows(std::move(cards), [this, matched](int at) {
            const Json& customer = *matched->at(static_cast<std::size_t>(at));
            return phoneCardRow(
                       {.title = creditText(customer, "name"),
                        .subtitle = creditMoney(scope_, customer, "balance"),
                        .thirdLine = L::tr(QStringLiteral("Limit %1 · available %2"), QStringLiteral("الحد %1 · المتاح %2"))
                                         .arg(bucketLine({creditText(customer, "creditLimit")}),
                                              bucketLine({creditText(customer, "available")})),
                        .fourthLine = basisLabel(customer),
                        .chip = customerChip(scope_, customer)})
                .cells;
        });
        cards_->setVisible(!none);
        empty_->setText(empty);
        empty_->setVisible(none);
        return;
    }
    // Makes one table row. Its six cells follow the six columns set below and have to change with
    // them.
    const auto row = [this, matched, open](int at) {
        const Json& customer = *matched->at(static_cast<std::size_t>(at));
        const QString id = creditText(customer, "customerId");
        // The cell stays empty when there is no chip, so the row still has its sixth cell.
        TvRowCell chip{.trailing = true};
        if (const auto shown = customerChip(scope_, customer)) {
            TvCellPart part = TvCellPart::chipOf(shown->first, shown->second);
            part.alignment = Qt::AlignTrailing;
            chip.lines.push_back({.parts = {part}});
        }
        return CreditRow{.key = QStringLiteral("credit-account-") + id,
                         .cells = {twoLines(creditText(customer, "name"),
                                            creditGiven(customer, "phone") ? phoneText(creditText(customer, "phone"))
                                                                           : QString()),
                                   moneyCell(scope_, creditText(customer, "creditLimit")),
                                   moneyCell(scope_, creditText(customer, "balance"), true),
                                   moneyCell(scope_, creditText(customer, "available")),
                                   twoLines(bucketLine(ages(customer)),
                                            L::tr(QStringLiteral("0–30 · 31–60 · 61–90 · over 90"),
                                                  QStringLiteral("0–30 · 31–60 · 61–90 · أكثر من 90")),
                                            false),
                                   chip},
                         .label = basisLabel(customer),
                         .onTap = open(id)};
    };
    if (!table_) {
        clearLayout(shown_);
        table_ = new CreditTable({{L::tr(QStringLiteral("Customer"), QStringLiteral("العميل")), 22, false},
                                  {L::tr(QStringLiteral("Limit"), QStringLiteral("الحد")), 12, true},
                                  {L::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 12, true},
                                  {L::tr(QStringLiteral("Available"), QStringLiteral("المتاح")), 12, true},
                                  {L::tr(QStringLiteral("By age"), QStringLiteral("حسب العمر")), 30, false},
                                  {QString(), 17, true}},
                                 {});
        shown_->addWidget(table_);
        QWidget* note = panelNote({}, QStringLiteral("credit-accounts-empty"));
        // The text view is found inside the note by the name given to panelNote; the two names
        // must match, or empty_ would be null.
        empty_ = note->findChild<TextView*>(QStringLiteral("credit-accounts-empty"));
        shown_->addWidget(note);
    }
    table_->setRows(std::move(keys), row);
    table_->setVisible(!none);
    empty_->setText(empty);
    // Here the widget around the text is hidden, not just the text, so the note goes as a whole
    // when there are rows.
    empty_->parentWidget()->setVisible(none);
}

}  // namespace tovera
