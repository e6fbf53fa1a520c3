/*
 * Shows a filterable list of claims as cards on a phone or as a table on wider screens. The
 * filters live in one shared object: the loader reads it for each request, and the page builder
 * reads it to show the current choices. Changing a picker goes through setFilters, which stores
 * the new values and then gives the loaded body a new reload key. Loaded claims are passed to
 * view, which wraps them in a page that can be built again without another request. The company
 * list arrives separately, and its arrival rebuilds the page if there is one.
 */
#include "features/credit/claims_tab.h"

#include <QDate>
#include <QVBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_loaded.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString allYears() { return L::tr(QStringLiteral("All years"), QStringLiteral("كل السنوات")); }

QString monthOf(const Json& claim) { return formatMonthYear(creditText(claim, "month"), L::isArabic()); }

// Falls back to "0" when the claim has no claimed total, so that a phone card still has an amount
// to format.
QString claimedOf(const Json& claim) {
    const QString claimed = creditText(creditObject(claim, "totals"), "claimed");
    return claimed.isEmpty() ? QStringLiteral("0") : claimed;
}

}  // namespace

// A status not listed here gets the neutral tone, so an unfamiliar code still shows as a chip.
TvTone claimTone(const QString& status) {
    if (status == u"READY") return TvTone::warn;
    if (status == u"SENT" || status == u"PARTLY_PAID") return TvTone::info;
    if (status == u"PAID" || status == u"CLOSED") return TvTone::ok;
    return TvTone::neutral;
}

// Adds the three parts as exact integers and makes text once at the end, so no rounding creeps in.
// For example, 80 units received, 5 withheld and 15 rejected settle 100 units.
QString claimSettled(const Json& claim) {
    const Json& settled = creditObject(claim, "settled");
    const BigInteger sum =
        creditUnits(settled, "received") + creditUnits(settled, "withheld") + creditUnits(settled, "rejected");
    return QString::fromStdString(moneyText(sum));
}

// Newest first: 2025 gives 2025, 2024, 2023 and 2022.
std::vector<int> claimYears(int thisYear) { return {thisYear, thisYear - 1, thisYear - 2, thisYear - 3}; }

ClaimsTab::ClaimsTab(const CreditScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), filters_(std::make_shared<Filters>()) {
    // Set before the body is created, so that the first load is already limited to the current
    // year.
    filters_->year = QDate::currentDate().year();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loader holds the shared filters themselves rather than going through this. It sees later
    // choices because setFilters assigns into the same object and does not replace the pointer.
    const auto filters = filters_;
    body_ = creditLoaded<std::vector<Json>>(
        scope, CreditTab::claims,
        [filters](CreditApi& api) {
            // An absent filter stays absent here instead of becoming an empty string.
            const auto text = [](const std::optional<QString>& value) {
                return value ? std::optional(value->toStdString()) : std::nullopt;
            };
            return api.claims(text(filters->companyId), text(filters->status), filters->year);
        },
        [this](const std::vector<Json>& claims, accounting::LoadedBody::Reload) { return view(claims); });
    layout->addWidget(body_);
    // The task is dropped on purpose: a QCoro task starts at once and carries on without its
    // handle, and readCompanies catches its own failures.
    static_cast<void>(readCompanies());
}

// The filters are stored before the key changes, so a load started by the new key reads the new
// values. The key must cover each filter, or two different choices would share one key. Year 2025,
// no company and status SENT give "2025|all|SENT".
void ClaimsTab::setFilters(Filters filters) {
    *filters_ = std::move(filters);
    body_->setReloadKey(QStringLiteral("%1|%2|%3")
                            .arg(filters_->year ? QString::number(*filters_->year) : QStringLiteral("all"),
                                 filters_->companyId.value_or(QStringLiteral("all")),
                                 filters_->status.value_or(QStringLiteral("all"))));
}

QCoro::Task<void> ClaimsTab::readCompanies() {
    // The tab may be destroyed while the request is pending. The guarded pointer reveals that, and
    // the local copy of the API pointer keeps the API alive until the coroutine ends.
    QPointer<ClaimsTab> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    try {
        QCoro::Task<std::vector<Json>> asked = api->companies();
        std::vector<Json> companies = co_await std::move(asked);
        // Must come before any member is touched after the wait.
        if (!self) co_return;
        self->companies_ = std::move(companies);
        // With no page yet, nothing needs rebuilding: the builder reads companies_ when it runs.
        if (self->page_) self->page_->rebuild();
    } catch (const std::exception& error) {
        // A failure leaves companies_ as it was, so the claims still show, though the company
        // picker may offer just its general entry.
        logFailure("claims_tab", error);
    }
}

// The builder keeps its own copy of the claims because it can run again after this call returns,
// for instance when the companies arrive. Filters and companies are read afresh on each run.
QWidget* ClaimsTab::view(const std::vector<Json>& claims) {
    auto* page = new CreditPage(scope_, [this, claims](bool phone) {
        const Filters& chosen = *filters_;
        PickField<std::optional<int>>::Choices years{{std::nullopt, allYears()}};
        for (const int year : claimYears(QDate::currentDate().year())) years.emplace_back(year, QString::number(year));
        auto* year = new PickField<std::optional<int>>(chosen.year, std::move(years), [this](const std::optional<int>& value) {
            // Starts from a copy of the current filters so that changing the year keeps the chosen
            // company and status. The other two pickers work the same way.
            Filters next = *filters_;
            next.year = value;
            setFilters(std::move(next));
        }, QStringLiteral("claims-year"));
        PickField<std::optional<QString>>::Choices companies{
            {std::nullopt, L::tr(QStringLiteral("All companies"), QStringLiteral("كل الشركات"))}};
        // Used in the phone subtitle; the loop below replaces it when the chosen id matches a
        // company.
        QString chosenCompany = L::tr(QStringLiteral("all companies"), QStringLiteral("كل الشركات"));
        for (const Json& company : companies_) {
            companies.emplace_back(creditText(company, "id"), companyName(company));
            if (chosen.companyId && creditText(company, "id") == *chosen.companyId) chosenCompany = companyName(company);
        }
        auto* company = new PickField<std::optional<QString>>(
            chosen.companyId, std::move(companies), [this](const std::optional<QString>& value) {
                Filters next = *filters_;
                next.companyId = value;
                setFilters(std::move(next));
            }, QStringLiteral("claims-company"));
        PickField<std::optional<QString>>::Choices states{{std::nullopt, L::tr(QStringLiteral("All states"), QStringLiteral("كل الحالات"))}};
        // The code itself is the filter value sent to the service; the translated text is just its
        // label.
        for (const char* code : {"READY", "SENT", "PARTLY_PAID", "PAID", "CLOSED"}) {
            states.emplace_back(QString::fromLatin1(code), claimStatusText(QString::fromLatin1(code)));
        }
        auto* status = new PickField<std::optional<QString>>(chosen.status, std::move(states), [this](const std::optional<QString>& value) {
            Filters next = *filters_;
            next.status = value;
            setFilters(std::move(next));
        }, QStringLiteral("claims-status"));
        if (!phone) {
            widenToChoices(*year, 160);
            widenToChoices(*company, 240);
            widenToChoices(*status, 200);
        }
        CreditPageSetup setup{
            .subtitle = L::tr(QStringLiteral("Made on each company's claim day for the month before; send them the agreed "
                                             "way with the paper prescriptions"),
                              QStringLiteral("تُنشأ في يوم المطالبة لكل شركة عن الشهر السابق؛ أرسلها بالطريقة المتفق عليها مع "
                                             "الروشتات الورقية")),
            .tab = CreditTab::claims,
            .filters = {year, company, status},
            .phoneTitle = L::tr(QStringLiteral("Claims"), QStringLiteral("المطالبات")),
            .phoneSubtitle = (chosen.year ? QString::number(*chosen.year) : allYears()) + QStringLiteral(" · ") + chosenCompany};
        // Returns a tap handler that owns its route and its copy of navigate, so it does not
        // depend on the claim reference. With no navigate set, a tap does nothing.
        const auto open = [this](const Json& claim) {
            const QString route = QStringLiteral("/human/credit/claims/") + creditText(claim, "id");
            return [navigate = scope_.navigate, route] {
                if (navigate) navigate(route);
            };
        };
        // The phone layout returns early, so the table below is not built for it.
        if (phone) {
            std::vector<QWidget*> cards;
            if (claims.empty()) {
                cards.push_back(mutedLine(L::tr(QStringLiteral("No claim yet."), QStringLiteral("لا توجد مطالبة بعد.")),
                                          QStringLiteral("claims-empty")));
            }
            for (const Json& claim : claims) {
                const QString status = creditText(claim, "status");
                const QString basis = serverLine(claim, "statusBasis");
                cards.push_back(new PhoneCard(
                    {.title = creditText(claim, "number"),
                     .subtitle = accountingMoney(scope_.currency, claimedOf(claim), L::isArabic()),
                     .thirdLine = companyName(claim) + QStringLiteral(" · ") + monthOf(claim),
                     .fourthLine = L::tr(QStringLiteral("Settled %1"), QStringLiteral("المسوّى %1"))
                                       .arg(accountingAmount(claimSettled(claim))),
                     .chip = std::pair(claimStatusText(status) + QStringLiteral(" · ") + basis, claimTone(status)),
                     .onTap = open(claim),
                     .key = QStringLiteral("claim-row-") + creditText(claim, "id")}));
            }
            setup.phoneCards = cards;
            return setup;
        }
        QWidget* content = nullptr;
        if (claims.empty()) {
            content = panelNote(L::tr(QStringLiteral("No claim yet. tovera makes one on each company's claim day for the month before."),
                                      QStringLiteral("لا توجد مطالبة بعد. ينشئ توفيرا مطالبة في يوم المطالبة لكل شركة عن الشهر السابق.")),
                                QStringLiteral("claims-empty"));
        } else {
            std::vector<CreditRow> rows;
            for (const Json& claim : claims) {
                const QString status = creditText(claim, "status");
                TvRowCell chip{.lines = {{.parts = {TvCellPart::chipOf(claimStatusText(status), claimTone(status))}}},
                               .trailing = true};
                // The cells must stay in the order of the column headings given to CreditTable
                // below. The claim number is forced left to right so that it reads correctly in
                // the Arabic layout.
                rows.push_back({.key = QStringLiteral("claim-row-") + creditText(claim, "id"),
                                .cells = {textCell(creditText(claim, "number"), {.size = 15, .weight = QFont::DemiBold}, Qt::LeftToRight),
                                          textCell(companyName(claim)), textCell(monthOf(claim)),
                                          moneyCell(scope_, creditText(creditObject(claim, "totals"), "claimed")),
                                          moneyCell(scope_, claimSettled(claim)), chip},
                                .label = serverLine(claim, "statusBasis"),
                                .onTap = open(claim)});
            }
            content = new CreditTable({{L::tr(QStringLiteral("Claim"), QStringLiteral("المطالبة")), 17, false},
                                       {L::tr(QStringLiteral("Company"), QStringLiteral("الشركة")), 20, false},
                                       {L::tr(QStringLiteral("Month"), QStringLiteral("الشهر")), 14, false},
                                       {L::tr(QStringLiteral("Claimed"), QStringLiteral("المطالب به")), 14, true},
                                       {L::tr(QStringLiteral("Settled"), QStringLiteral("المسوّى")), 14, true},
                                       {L::tr(QStringLiteral("Status"), QStringLiteral("الحالة")), 12, true}},
                                      std::move(rows));
        }
        // The count covers the claims loaded under the current filters. The subtitle states the
        // sum made by claimSettled, so the two must change together.
        setup.body = new TitledPanel(
            {.title = L::tr(QStringLiteral("%1 claims"), QStringLiteral("%1 مطالبات")).arg(claims.size()),
             .subtitle = L::tr(QStringLiteral("Settled = received + withheld + rejected"),
                               QStringLiteral("المسوّى = المستلم + المخصوم تحت حساب الضريبة + المرفوض")),
             .child = content,
             .flush = true});
        return setup;
    });
    // Remembered so that readCompanies can rebuild the page now on show; each new load replaces
    // it.
    page_ = page;
    return page;
}

}  // namespace tovera
