/*
 * Lists the companies the pharmacy has contracts with and opens the dialog that adds or changes
 * one. The loader fetches the companies and hands them to the view builder, which lays them out as
 * phone cards or as a table. Adding, tapping a row and pressing its button all go through the same
 * opener, which shares one flag between them. When the dialog reports a save, the list is loaded
 * again; the shown rows are not patched in place.
 */
#include "features/credit/insurance_companies_tab.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/credit/account_payment_dialog.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/company_dialog.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/counted_words.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString addWords() { return L::tr(QStringLiteral("Add company"), QStringLiteral("إضافة شركة")); }

// Explains the balance in words; nothing here works it out, and the figures shown come from each
// company's `balance`. By this rule 1,000 claimed with 700 received, 50 withheld and 20 rejected
// leaves 230.
QString balanceLine() {
    return L::tr(QStringLiteral("Balance = claimed − received − withheld − rejected"),
                 QStringLiteral("الرصيد = المطالب به − المستلم − المخصوم تحت حساب الضريبة − المرفوض"));
}

// The phone wording starts in lower case because it lands in the middle of a joined line, while in
// the table it begins a line of its own. Days not given get words, so they are not mistaken for 0
// days.
QString daysToPay(const Json& company, bool phone) {
    if (!creditGiven(company, "paymentDays")) {
        return phone ? L::tr(QStringLiteral("no days to pay set"), QStringLiteral("بلا أيام سداد"))
                     : L::tr(QStringLiteral("No days to pay set"), QStringLiteral("بلا أيام سداد"));
    }
    return L::tr(QStringLiteral("%1 days to pay"), QStringLiteral("%1 يومًا للسداد")).arg(creditText(company, "paymentDays"));
}

// Only the exact text "ACTIVE" counts as active. Another status, or an empty one, shows as stopped
// in a neutral tone.
std::pair<QString, TvTone> statusChip(const Json& company) {
    if (creditText(company, "status") == u"ACTIVE") return {L::tr(QStringLiteral("Active"), QStringLiteral("نشطة")), TvTone::ok};
    return {L::tr(QStringLiteral("Stopped"), QStringLiteral("موقوفة")), TvTone::neutral};
}

QString rowLabel(const Json& company) {
    const Json& basis = creditObject(company, "basis");
    QString label = serverLine(basis, "balance");
    if (creditGiven(basis, "openClaims")) label += QStringLiteral(" · ") + serverLine(basis, "openClaims");
    return label;
}

}  // namespace

// The scope is kept by reference and must outlive the tab. The fetch captures nothing, so it does
// not depend on the tab; the view callback does use `this`.
InsuranceCompaniesTab::InsuranceCompaniesTab(const CreditScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(creditLoaded<std::vector<Json>>(
        scope, CreditTab::companies, [](CreditApi& api) { return api.companies(); },
        [this](const std::vector<Json>& companies, accounting::LoadedBody::Reload reload) {
            return view(companies, std::move(reload));
        }));
}

// An absent company opens the dialog for a new one. Both arguments come by value, so the coroutine
// frame owns them while the dialog is open.
QCoro::Task<void> InsuranceCompaniesTab::open(std::optional<Json> company, std::function<QCoro::Task<void>()> reload) {
    QCoro::Task<std::optional<bool>> shown = showCompanyDialog(this, scope_, std::move(company));
    const std::optional<bool> saved = co_await std::move(shown);
    // Only a result of true loads the list again; false or no result leaves it as it is. From here
    // the code uses just the saved result and the reload held in the frame, and no member, since
    // the tab may have closed along with the wait.
    if (saved && *saved && reload) {
        QCoro::Task<void> reading = reload();
        co_await std::move(reading);
    }
}

QWidget* InsuranceCompaniesTab::view(const std::vector<Json>& companies, std::function<QCoro::Task<void>()> reload) {
    // The builder owns a copy of the companies and the reload, so it does not rely on the loader's
    // reference after view() returns.
    return new CreditPage(scope_, [this, companies, reload](bool phone) {
        // Makes an action without arguments for one company, or for a new one when given none.
        // Every action passes the same opening_ flag to recordOnce, so the guard covers the tab as
        // a whole and not one row. The innermost lambda is not a coroutine itself: it calls
        // open(), which copies the arguments into its own frame, so the captures need not outlive
        // the call.
        const auto opener = [this, reload](std::optional<Json> company) {
            return [this, reload, company] {
                static_cast<void>(recordOnce(opening_, [this, reload, company] { return open(company, reload); }));
            };
        };
        // Adds in whole units with BigInteger, so many balances cannot overflow or pick up
        // rounding errors. Status is not looked at, so stopped companies count too: an active one
        // owing 1,200 and a stopped one owing 300 make 1,500.
        BigInteger owed = 0;
        for (const Json& company : companies) owed += creditUnits(company, "balance");
        CreditPageSetup setup{
            .subtitle = L::tr(QStringLiteral("Each company or medical network the pharmacy has a contract with"),
                              QStringLiteral("كل شركة أو شبكة طبية تتعاقد معها الصيدلية")),
            .tab = CreditTab::companies,
            .phoneTitle = L::tr(QStringLiteral("Insurance companies"), QStringLiteral("شركات التأمين")),
            .phoneSubtitle = L::tr(QStringLiteral("They owe %1"), QStringLiteral("المستحق عليهم %1"))
                                 .arg(creditMoney(scope_, QString::fromStdString(moneyText(owed))))};
        const QString empty = L::tr(QStringLiteral("No insurance company yet. Add the companies and medical networks the pharmacy has "
                                                   "a contract with."),
                                    QStringLiteral("لا توجد شركة تأمين بعد. أضف الشركات والشبكات الطبية التي تتعاقد معها الصيدلية."));
        if (phone) {
            std::vector<QWidget*> cards;
            if (companies.empty()) cards.push_back(mutedLine(empty, QStringLiteral("companies-empty")));
            for (const Json& company : companies) {
                // arg() replaces only the numbered marker, so the second percent sign in the text
                // stays: a discount of 10 reads "Discount 10%".
                QStringList line{L::tr(QStringLiteral("Discount %1%"), QStringLiteral("خصم %1%")).arg(percentText(creditText(company, "discountPercent"))),
                                 L::tr(QStringLiteral("claim day %1"), QStringLiteral("يوم المطالبة %1")).arg(creditText(company, "claimDay")),
                                 daysToPay(company, true)};
                // The market price rule is mentioned on a card only when it is on; the table has a
                // column for it and says "Off" as well.
                if (memberIsTrue(company, "chargesMarketPrice")) {
                    line << L::tr(QStringLiteral("latest market price at co-pay 0%"), QStringLiteral("أحدث سعر في السوق عند تحمل 0%"));
                }
                cards.push_back(new PhoneCard({.title = companyName(company),
                                               .subtitle = creditMoney(scope_, company, "balance"),
                                               .thirdLine = line.join(QStringLiteral(" · ")),
                                               .fourthLine = serverLine(creditObject(company, "basis"), "balance"),
                                               .chip = statusChip(company),
                                               .onTap = opener(company),
                                               .key = QStringLiteral("company-row-") + creditText(company, "id")}));
            }
            setup.phoneCards = cards;
            setup.phoneAction = phoneButton(QStringLiteral("company-add"), addWords(), opener(std::nullopt));
            setup.phoneFooter = {mutedLine(balanceLine())};
            return setup;
        }
        auto* add = new TvButton(actionStyle(TvButtonKind::primary, 48), addWords());
        add->setObjectName(QStringLiteral("company-add"));
        add->setFixedWidth(200);
        connect(add, &QPushButton::clicked, this, opener(std::nullopt));
        setup.actions = {add};
        QWidget* content = nullptr;
        // An empty list gets a note in place of the table, so no headings stand over nothing. The
        // add button above is there in both cases.
        if (companies.empty()) {
            content = panelNote(empty, QStringLiteral("companies-empty"));
        } else {
            std::vector<CreditRow> rows;
            for (const Json& company : companies) {
                const QString id = creditText(company, "id");
                QStringList second;
                // The note comes before the sender, and empty texts are skipped, so a company with
                // only one of them shows it without a stray separator.
                for (const char* key : {"note", "claimsSentBy"}) {
                    if (!creditText(company, key).isEmpty()) second << creditText(company, key);
                }
                const auto [chip, tone] = statusChip(company);
                const bool market = memberIsTrue(company, "chargesMarketPrice");
                // The seven cells follow the order of the seven headings below, and a change to
                // one needs the same change to the other. The key holds the company's id, not its
                // position, because the press handler finds the company by it.
                rows.push_back(
                    {.key = QStringLiteral("company-row-") + id,
                     .cells = {twoLines(companyName(company), second.join(QStringLiteral(" · "))),
                               TvRowCell{.lines = {TvCellLine{.parts = {TvCellPart::textOf(
                                             percentText(creditText(company, "discountPercent")) + u'%', {.size = 15})}}},
                                         .trailing = true},
                               textCell(memberIsTrue(company, "approvalRequired")
                                            ? L::tr(QStringLiteral("Required"), QStringLiteral("مطلوب"))
                                            : L::tr(QStringLiteral("Not needed"), QStringLiteral("غير مطلوب"))),
                               twoLines(L::tr(QStringLiteral("Day %1"), QStringLiteral("يوم %1")).arg(creditText(company, "claimDay")),
                                        daysToPay(company, false), false),
                               textCell(market ? L::tr(QStringLiteral("On · co-pay 0% only"), QStringLiteral("مفعّل · التحمل 0% فقط"))
                                               : L::tr(QStringLiteral("Off"), QStringLiteral("غير مفعّل"))),
                               moneyCell(scope_, creditText(company, "balance"), true),
                               TvRowCell{.lines = {TvCellLine{.parts = {TvCellPart::chipOf(chip, tone),
                                                                        TvCellPart::buttonOf(QStringLiteral("company-edit-") + id,
                                                                                             L::tr(QStringLiteral("Change"), QStringLiteral("تعديل")),
                                                                                             tvButton(TvButtonKind::secondary))},
                                                              // Too narrow for both, the button goes under the chip, whole.
                                                              .wrap = true}},
                                         .trailing = true}},
                     .label = rowLabel(company),
                     .onTap = opener(company)});
            }
            auto* table = new CreditTable({{L::tr(QStringLiteral("Company"), QStringLiteral("الشركة")), 30, false},
                                           {L::tr(QStringLiteral("Discount"), QStringLiteral("الخصم")), 9, true},
                                           {L::tr(QStringLiteral("Approval number"), QStringLiteral("رقم الموافقة")), 13, false},
                                           {L::tr(QStringLiteral("Claim"), QStringLiteral("المطالبة")), 13, false},
                                           {L::tr(QStringLiteral("Latest market price"), QStringLiteral("أحدث سعر في السوق")), 16, false},
                                           {L::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 14, true},
                                           {QString(), 14, true}},
                                          std::move(rows));
            // A press on the button inside a row reports the row's key, so the company is found by
            // building the same key again: "company-row-12" opens the company with id 12. The
            // part's own key is not needed, since a row has a single button. The companies are
            // captured by value, as the connection is used after the builder has returned.
            connect(&table->table(), &TvRowsTable::partPressed, this, [opener, companies](const QString& rowKey, const QString&) {
                for (const Json& company : companies) {
                    if (QStringLiteral("company-row-") + creditText(company, "id") == rowKey) opener(company)();
                }
            });
            content = table;
        }
        // English gives two forms and Arabic five, because the Arabic noun changes between one,
        // two, a few and many. The forms are told apart only by their place in the list, so their
        // order must be kept even where two read the same.
        setup.body = new TitledPanel(
            {.title = counted(std::ssize(companies),
                              {QStringLiteral("1 insurance company or medical network"),
                               QStringLiteral("%1 insurance companies and medical networks")},
                              {QStringLiteral("شركة تأمين أو شبكة طبية واحدة"), QStringLiteral("اثنتان من شركات التأمين والشبكات الطبية"),
                               QStringLiteral("%1 شركات تأمين وشبكات طبية"), QStringLiteral("%1 شركة تأمين وشبكة طبية"),
                               QStringLiteral("%1 شركة تأمين وشبكة طبية")}),
             .subtitle = balanceLine(),
             .child = content,
             .flush = true});
        return setup;
    });
}

}  // namespace tovera
