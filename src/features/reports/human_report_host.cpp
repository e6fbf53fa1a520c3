/*
 * Keeps one page in place that fits the current sign-in: a report screen when there is a login and
 * a client, otherwise a short request to sign in. Changes of login and of the branch list all lead
 * to refresh(), which compares them with what the page was built for and does nothing if they
 * match. When they differ, it ends the old page, builds the next one through makePage() and swaps
 * it into the layout.
 */
#include "features/reports/human_report_host.h"

#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/reports/report_controller.h"
#include "features/reports/report_dates_picker.h"
#include "features/reports/report_screen.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// The kinds tested against the user's rights in makePage(). A kind missing here would not be
// offered on a host without a fixed report.
constexpr UserReport kReports[] = {UserReport::sales,     UserReport::profitability, UserReport::transfers,
                                   UserReport::receiving, UserReport::expiration,    UserReport::lotDiscounts,
                                   UserReport::loyalty};

// Keeps "no limit" apart from "no branches": no list gives no value, an empty list gives an empty
// string, and the ids a and b give "a,b".
std::optional<std::string> joined(const std::optional<std::vector<std::string>>& ids) {
    if (!ids) return std::nullopt;
    std::string text;
    for (const std::string& id : *ids) text += (text.empty() ? "" : ",") + id;
    return text;
}

Words signInWords() {
    return {QStringLiteral("Sign in to a configured cloud service."), QStringLiteral("سجّل الدخول إلى خدمة مهيأة.")};
}

}  // namespace

HumanReportHost::HumanReportHost(HumanAuthController& auth, std::optional<UserReport> report,
                                 std::optional<std::vector<std::string>> branchIds, QWidget* parent)
    : QWidget(parent), auth_(auth), report_(report), branchIds_(std::move(branchIds)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("human-report-host"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&auth_, &HumanAuthController::changed, this, &HumanReportHost::refresh);
    onLookChanged(this, [this] {
        if (auto* text = findChild<TextView*>(QStringLiteral("report-sign-in"))) text->setText(ToveraLanguage::tr(signInWords()));
    });
    refresh();
}

void HumanReportHost::setBranchIds(std::optional<std::vector<std::string>> branchIds) {
    branchIds_ = std::move(branchIds);
    refresh();
}

// Runs on each change signal from the sign-in, many of which may not concern the page. Leaving
// early when login and branches are the same keeps the screen, with whatever the user has chosen
// on it.
void HumanReportHost::refresh() {
    const HumanAuthController::Login& login = auth_.response();
    const bool bindable = login != nullptr && auth_.client() != nullptr;
    const std::optional<std::string> branches = joined(branchIds_);
    if (bindable && page_ && boundLogin_ == login && boundBranches_ == branches) return;
    if (!bindable && showsSignIn_) return;
    showsSignIn_ = !bindable;
    // The old controller stops taking results before the new screen reads; its page goes after this event.
    if (page_) page_->end();
    // Recorded before the page is built, so the next call compares against the new binding.
    boundLogin_ = bindable ? login : nullptr;
    boundBranches_ = branches;
    QWidget* next = nullptr;
    if (bindable) {
        page_ = makePage(login);
        next = page_;
    } else {
        page_ = nullptr;
        auto* text = new TextView(ToveraLanguage::tr(signInWords()), TvTextStyle{15, QFont::Normal, &ToveraColors::mutedText});
        text->setObjectName(QStringLiteral("report-sign-in"));
        text->setAlignment(Qt::AlignHCenter);
        next = new QWidget;
        auto* column = new QVBoxLayout(next);
        column->addStretch(1);
        column->addWidget(text);
        column->addStretch(1);
    }
    replacePage(layout_, held_, next);
}

// Gathers what the screen may show and do for this login, once; the branches and rights are not
// looked up again until a new page is made. The caller has checked that a client exists.
LoginBoundPage* HumanReportHost::makePage(const HumanAuthController::Login& login) {
    LoginBinding binding = bindLogin(auth_, login);
    auto* controller = new ReportController(binding.isCurrent, binding.onSessionProblem);
    std::vector<OwnerBranch> branches;
    for (const OwnerBranch& branch : auth_.branches()) {
        // No list keeps all the user's branches, while an empty one keeps none. Ids in the list
        // that the user does not have add nothing.
        if (!branchIds_ || std::find(branchIds_->begin(), branchIds_->end(), branch.id()) != branchIds_->end()) {
            branches.push_back(branch);
        }
    }
    // Left without a value when one report is fixed, which is different from an empty set: that
    // means the user has the right to no kind.
    std::optional<std::set<UserReport>> allowed;
    if (!report_) {
        allowed.emplace();
        for (const UserReport kind : kReports) {
            if (auth_.canReport(std::string(sectionKey(kind)))) allowed->insert(kind);
        }
    }
    HumanCloudClient& client = *auth_.client();
    std::optional<CloudLotDiscounts> reader;
    // Reading and editing lot discounts hang on separate rights, so a user can have either one
    // without the other.
    if (auth_.canReport("report_lot_discounts")) reader.emplace(client, *login);
    std::optional<CloudLotDiscounts> editor;
    if (auth_.opens("lot_discounts")) editor.emplace(client, *login);
    // The controller is created without a parent, so these callbacks tie it to the page: one stops
    // it, the other deletes it.
    auto* page = new LoginBoundPage(
        login, [controller] { controller->dispose(); }, [controller] { controller->deleteLater(); });
    page->setScreen(new ReportScreen(ReportScreenInputs{
        .allowed = std::move(allowed),
        .lotDiscountReader = std::move(reader),
        .lotDiscountEditor = std::move(editor),
        .fixedReport = report_,
        .controller = *controller,
        .source = CloudReportSource(client, *login),
        .branches = std::move(branches),
        .pickDates = pickReportDates,
    }));
    return page;
}

}  // namespace tovera
