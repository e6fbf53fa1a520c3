/*
 * Records one payment from an insurance company against its open claims. CreditPage calls the
 * builder set in the constructor, which shows a failure, the saved answer or the form, in that
 * order. loadStart() reads companies and money places, and loadClaims() makes an entry for each
 * claim that can take a payment. Typed text lives in the entries and the screen's members, so a
 * rebuilt form keeps it; amounts refresh the figures in place, while structural changes go through
 * redraw(). Saving locks the form, and an unconfirmed outcome disarms it until the claims are read
 * again.
 */
#include "features/credit/company_payment_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "features/credit/insurance_parts.h"
#include "router/route.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString listWords() {
    return L::tr(QStringLiteral("the payments received list"), QStringLiteral("قائمة المدفوعات المستلمة"));
}

QString recordPayment() { return L::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل سداد")); }
QString receivedWords() { return L::tr(QStringLiteral("Received"), QStringLiteral("المستلم")); }
QString withheldWords() { return L::tr(QStringLiteral("Withheld"), QStringLiteral("المخصوم")); }
QString stillOpenWords() { return L::tr(QStringLiteral("Still open"), QStringLiteral("المتبقي")); }

QString amountText(const BigInteger& units) { return QString::fromStdString(moneyText(units)); }

// The open amount comes from the service's own "settled" figures and is the base from which a new
// payment is subtracted.
QString openOf(const Json& claim) { return creditText(creditObject(claim, "settled"), "open"); }
QString claimedOf(const Json& claim) { return creditText(creditObject(claim, "totals"), "claimed"); }
QString claimNumber(const Json& claim) { return creditText(claim, "number"); }
QString claimId(const Json& claim) { return creditText(claim, "id"); }

QWidget* column(const std::vector<QWidget*>& items, int spacing = 12) { return stackedColumn(items, spacing); }

// Shown during two waits: the first load of companies and money places, and the load of a
// company's claims.
QWidget* loadingBlock() {
    auto* spinner = new QWidget;
    auto* centre = new QVBoxLayout(spinner);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addWidget(new TvSpinner, 0, Qt::AlignCenter);
    spinner->setObjectName(QStringLiteral("pay-loading"));
    return spinner;
}

// On a phone the items are stacked and the stretches have no effect. Otherwise an item without a
// given stretch gets 1, so an empty list means equal shares, while {62, 38} splits the width in
// that proportion.
QWidget* sideBySide(const std::vector<QWidget*>& items, bool phone, const std::vector<int>& stretches = {}) {
    if (phone) return column(items);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (std::size_t at = 0; at < items.size(); ++at) {
        layout->addWidget(items[at], at < stretches.size() ? stretches[at] : 1, Qt::AlignTop);
    }
    return row;
}

// A box with a line-coloured border, corner radius 12.
class ClaimBox : public QWidget {
public:
    explicit ClaimBox(QWidget* content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ToveraColors::of().line, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen one pixel wide is centred on its path. Moving the path half a pixel inwards keeps
        // the whole line inside the widget and on whole pixels, where the plain rectangle would
        // blur it and cut its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Spells out the subtraction behind the open amount: with 1000 open, 900 received, 10 withheld and
// 40 rejected, it reads 1000 − 900 − 10 − 40. The result, 50, is left to the callers to show.
// Empty fields appear as zero through typedOrZero().
QString figureLine(const CompanyClaimEntry& entry) {
    const ClaimPaymentFigures figures = entry.figures();
    return QStringLiteral("%1 − %2 − %3 − %4")
        .arg(bucketLine({amountText(figures.openBefore)}), bucketLine({typedOrZero(entry.received)}),
             bucketLine({typedOrZero(entry.withheld)}), bucketLine({amountText(figures.rejectedTotal)}));
}

// The chip of what the claim becomes, when the payment settles some of it and no more than is open.
std::optional<std::pair<QString, TvTone>> becomes(const ClaimPaymentFigures& figures, bool phone) {
    // With 100 open, a payment of 100 leaves 0 and gives the Paid chip, and one of 40 leaves 60
    // and gives Partly paid. A payment of 120 would leave −20 and gives no chip, as does a payment
    // of 0.
    if (figures.thisPayment() <= 0 || figures.openAfter() < 0) return std::nullopt;
    if (figures.openAfter() == 0) {
        return std::pair{L::tr(QStringLiteral("Becomes Paid: still open is 0.00"), QStringLiteral("تصبح مدفوعة: المتبقي 0.00")),
                         TvTone::ok};
    }
    // The phone chip leaves the amount out because the card that carries it already shows it as
    // its subtitle.
    if (phone) return std::pair{L::tr(QStringLiteral("Becomes Partly paid"), QStringLiteral("تصبح مسددة جزئيًا")), TvTone::info};
    return std::pair{L::tr(QStringLiteral("Becomes Partly paid: still open is %1"), QStringLiteral("تصبح مسددة جزئيًا: المتبقي %1"))
                         .arg(bucketLine({amountText(figures.openAfter())})),
                     TvTone::info};
}

// Lays its content out without a layout of its own, so a change inside that keeps the content's
// height and still fits its width lays out nothing around it: a keystroke in one of 200 claims
// lays out that claim's texts alone.
class LayoutBoundary : public QWidget {
public:
    // The content is a plain child, and subclasses put their layout on content(), not on this
    // widget. The policy must announce height for width, otherwise the enclosing layout would not
    // ask heightForWidth() and wrapped lines could get the wrong height.
    LayoutBoundary() : content_(new QWidget(this)) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The size questions are passed on to the content, because this widget has no layout from
    // which Qt could work out the answers.
    QSize sizeHint() const override { return content_->sizeHint(); }
    QSize minimumSizeHint() const override { return content_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return content_->heightForWidth(width); }

protected:
    // Holds the layout of what is shown.
    QWidget* content() const { return content_; }

    // Having no layout, this widget receives the LayoutRequest that Qt posts when the content's
    // size needs change. updateGeometry() is what carries the change on to the enclosing layout.
    // If a line wraps and the content needs 60 pixels where 40 are given, the page is laid out
    // again; if 40 still fits, the event stops here.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::LayoutRequest) return QWidget::event(event);
        // The content was laid out again: only another height, or a width it no longer fits in, concerns the page.
        if (heightForWidth(width()) != height() || minimumSizeHint().width() > width()) updateGeometry();
        return true;
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // No layout places the content, so it has to follow each resize by hand or it would keep
        // its old rectangle.
        content_->setGeometry(rect());
    }

private:
    QWidget* content_;
};

}  // namespace

// The hint line of one claim and its Use button, its texts set in place as the hint changes.
class ClaimHintLine : public LayoutBoundary {
public:
    // Everything sits inside line_, which in turn sits in the boundary's content. Hiding line_
    // takes the text and button away together while this widget stays in the claim's block, ready
    // for the next hint.
    ClaimHintLine(const QString& claimId, std::function<void()> use) : line_(new QWidget) {
        basis_ = mutedLine(QString());
        use_ = new TvButton(actionStyle(TvButtonKind::ghost, 40), QString());
        use_->setObjectName(QStringLiteral("pay-use-hint-") + claimId);
        connect(use_, &QPushButton::clicked, this, std::move(use));
        auto* row = new QHBoxLayout(line_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(basis_, 1);
        row->addWidget(use_);
        auto* holder = new QVBoxLayout(content());
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(line_);
    }

    // The line is hidden while there is no hint with a withheld amount.
    void refresh(const std::optional<Json>& hint, bool enabled) {
        // The texts are left alone while the line is hidden, since the next hint that is shown
        // sets them again together with the button's state.
        const bool shown = hint && creditGiven(*hint, "withheld");
        if (shown) {
            basis_->setText(L::tr(QStringLiteral("Hint: %1"), QStringLiteral("اقتراح: %1")).arg(serverLine(*hint, "basis")));
            use_->setText(L::tr(QStringLiteral("Use %1"), QStringLiteral("استخدم %1")).arg(bucketLine({creditText(*hint, "withheld")})));
            use_->setEnabled(enabled);
        }
        // The two values are equal exactly when a change is needed: hidden although it should
        // show, or shown although it should hide. isHidden() is used because isVisible() is also
        // false while a parent is not on screen yet.
        if (line_->isHidden() == shown) line_->setVisible(shown);
    }

private:
    QWidget* line_;
    TextView* basis_;
    TvButton* use_;
};

// The figures of one claim after this payment, beside its block on a wide window. Their texts are
// set in place as amounts are typed, so a keystroke builds no widget and lays out no other claim.
class ClaimAfterBlock : public LayoutBoundary {
public:
    // Builds the lines once, with empty amounts; refresh() has to run before they mean anything.
    // The entry is not kept, so refresh() receives it each time. The open amount before the
    // payment is set here for good, since typing does not change it.
    ClaimAfterBlock(const CreditScope& scope, const CompanyClaimEntry& entry) : scope_(scope) {
        const QString id = claimId(entry.claim);
        // amountLine() returns the whole line, while refresh() needs the text inside it. The
        // object name given to the line's figure is used to find that text again, so both places
        // must use the same key.
        const auto figureOf = [](QWidget* line, const QString& key) {
            auto* figure = line->findChild<TextView*>(key);
            Q_ASSERT(figure != nullptr);
            return figure;
        };
        QWidget* received = amountLine(receivedWords(), QString(), false, std::nullopt, QStringLiteral("pay-after-received-") + id);
        QWidget* withheld = amountLine(withheldWords(), QString(), false, std::nullopt, QStringLiteral("pay-after-withheld-") + id);
        QWidget* rejected = amountLine(rejectedWords(), QString(), false, std::nullopt, QStringLiteral("pay-after-rejected-") + id);
        received_ = figureOf(received, QStringLiteral("pay-after-received-") + id);
        withheld_ = figureOf(withheld, QStringLiteral("pay-after-withheld-") + id);
        rejected_ = figureOf(rejected, QStringLiteral("pay-after-rejected-") + id);
        auto* open = new QWidget;
        auto* line = new QHBoxLayout(open);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new TextView(stillOpenWords(), {.size = 15, .weight = QFont::DemiBold}), 1);
        open_ = new TextView(QString(), openStyle(false));
        open_->setObjectName(QStringLiteral("pay-open-") + id);
        open_->setLayoutDirection(moneyDirection());
        line->addWidget(open_);
        sum_ = mutedLine(QString());
        becomes_ = new StatusChip(QString(), TvTone::info);
        // Hidden until refresh() finds that the payment changes the claim's state.
        becomes_->setVisible(false);
        auto* layout = new QVBoxLayout(content());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column({isolatedText(claimNumber(entry.claim), {.size = 15, .weight = QFont::DemiBold}),
                                  amountLine(L::tr(QStringLiteral("Still open before"), QStringLiteral("المتبقي قبل")),
                                             creditMoney(scope_, amountText(entry.figures().openBefore)), false,
                                             serverLine(creditObject(entry.claim, "basis"), "open")),
                                  received, withheld, rejected, open, sum_, becomes_},
                                 6));
    }

    // Sets every changing text from the entry's present values, so it can be called at any time
    // and does not depend on what was shown before.
    void refresh(const CompanyClaimEntry& entry) {
        const ClaimPaymentFigures figures = entry.figures();
        // The three amounts are shown as deductions. The sign is put on the decimal text before it
        // is formatted as money, so no binary number is involved.
        const auto minus = [this](const QString& amount) { return creditMoney(scope_, negatedDecimal(amount)); };
        received_->setText(minus(typedOrZero(entry.received)));
        withheld_->setText(minus(typedOrZero(entry.withheld)));
        rejected_->setText(minus(amountText(figures.rejectedTotal)));
        // The style is replaced just when the amount crosses zero. With 100 open, typing 120 gives
        // −20 and switches to the error colour; going on to 130 gives −30 and changes the text
        // alone.
        if (const bool below = figures.openAfter() < 0; below != openBelowZero_) {
            openBelowZero_ = below;
            open_->setTextStyle(openStyle(below));
        }
        open_->setText(creditMoney(scope_, amountText(figures.openAfter())));
        sum_->setText(L::tr(QStringLiteral("Still open = %1"), QStringLiteral("المتبقي = %1")).arg(figureLine(entry)));
        const std::optional<std::pair<QString, TvTone>> chip = becomes(figures, false);
        // The label and tone keep their last values while the chip is hidden, and are set before
        // it is shown again.
        if (chip) {
            becomes_->setLabel(chip->first);
            becomes_->setTone(chip->second);
        }
        if (becomes_->isHidden() == chip.has_value()) becomes_->setVisible(chip.has_value());
    }

private:
    static TvTextStyle openStyle(bool belowZero) {
        return {.size = 16,
                .weight = QFont::Bold,
                .color = belowZero ? TvColor(toneRoles(TvTone::error).foreground) : TvColor(&ToveraColors::text)};
    }

    // Held by reference, so the scope has to outlive this block.
    const CreditScope& scope_;
    TextView* received_;
    TextView* withheld_;
    TextView* rejected_;
    TextView* open_;
    TextView* sum_;
    StatusChip* becomes_;
    bool openBelowZero_ = false;
};

// Worked out anew from the typed text at each call, with nothing stored. The chips, the check in
// problem() and the request in body() all go through here, so they cannot disagree about a claim.
ClaimPaymentFigures CompanyClaimEntry::figures() const {
    std::vector<QString> amounts;
    for (const RejectedLine& line : rejected) amounts.push_back(line.amount);
    return ClaimPaymentFigures(openOf(claim), received, amounts, withheld);
}

// The screen can start with a company and a claim taken from the route. A routed company is
// selected at once and hides the picker; a routed claim is put first in the list.
CompanyPaymentScreen::CompanyPaymentScreen(const CreditScope& scope, std::optional<QString> company,
                                           std::optional<QString> claim, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      routeCompany_(std::move(company)),
      routeClaim_(std::move(claim)),
      companyId_(routeCompany_),
      receivedOn_(cairoToday()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Runs again for each rebuild of the page. The pointers below refer to the widgets of the form
    // built before, so they are cleared first; the branches that return early for a failure or a
    // saved payment then leave none of them pointing at an old form.
    page_ = new CreditPage(scope_, [this](bool phone) {
        phone_ = phone;
        views_.clear();
        problemLine_ = nullptr;
        submit_ = nullptr;
        form_ = nullptr;
        CreditPageSetup setup{.tab = CreditTab::payments};
        if (failure_) {
            // Trying again starts from loadStart(), which also reads the claims when a company is
            // selected, so one button serves a failure of either load.
            QWidget* panel = creditFailurePanel(*failure_, [this] {
                failure_.reset();
                static_cast<void>(loadStart());
            });
            if (phone) setup.phoneCards = std::vector<QWidget*>{panel};
            else setup.body = panel;
            return setup;
        }
        // Once an answer is stored this branch is taken before the form, so the same payment
        // cannot be entered again on this screen.
        if (saved_) {
            setup.title = L::tr(QStringLiteral("Payment saved"), QStringLiteral("تم حفظ السداد"));
            QString subtitle = creditText(*saved_, "companyName") + QStringLiteral(" · ") + creditDay(creditText(*saved_, "receivedOn"));
            if (creditGiven(creditObject(*saved_, "place"), "label")) {
                subtitle += QStringLiteral(" · ") + serverLine(creditObject(*saved_, "place"), "label");
            }
            setup.subtitle = subtitle;
            setup.phoneTitle = setup.title;
            setup.phoneSubtitle = subtitle;
            if (phone) setup.phoneCards = std::vector<QWidget*>{doneBody()};
            else setup.body = doneBody();
            return setup;
        }
        setup.subtitle = L::tr(QStringLiteral("Money an insurance company paid, with what it withheld and rejected"),
                               QStringLiteral("ما دفعته شركة التأمين، مع ما خصمته تحت حساب الضريبة وما رفضته"));
        setup.phoneTitle = recordPayment();
        QStringList phoneSubtitle;
        // The constructor has a parameter also named company, so this-> is needed to reach the
        // method.
        if (const Json* chosen = this->company()) phoneSubtitle << companyName(*chosen);
        // With a single claim its number goes into the phone's subtitle, and claimBlock() then
        // leaves out its own heading. With several, each block names its claim.
        if (entries_.size() == 1) {
            phoneSubtitle << ltrIsolate(claimNumber(entries_.front()->claim))
                          << L::tr(QStringLiteral("claimed %1"), QStringLiteral("المطالب به %1"))
                                 .arg(bucketLine({claimedOf(entries_.front()->claim)}));
        }
        setup.phoneSubtitle = phoneSubtitle.join(QStringLiteral(" · "));
        QWidget* form = formBody(phone);
        // A form built again while a save is on its way stays locked.
        form->setEnabled(!saving_);
        // Kept so that save() can lock the form and endSave() can unlock it without a rebuild.
        form_ = form;
        if (phone) {
            setup.phoneCards = std::vector<QWidget*>{form};
            setup.phoneFooter = {phoneLink(QStringLiteral("pay-cancel"), L::tr(QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
                                           [this] {
                                               if (scope_.navigate) scope_.navigate(QStringLiteral("/human/credit/payments"));
                                           })};
        } else {
            setup.body = form;
        }
        return setup;
    });
    layout->addWidget(page_);
}

CompanyPaymentScreen::~CompanyPaymentScreen() = default;

// Loading starts with the first showing. Later showings return early, which keeps the amounts
// already typed.
void CompanyPaymentScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    static_cast<void>(loadStart());
}

// Requests made before the timer fires are merged into one rebuild. The flag is cleared before
// rebuild(), so a request raised during the rebuild schedules another one. The timer is tied to
// this object and does not fire after its destruction.
void CompanyPaymentScreen::redraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    // Later, so a control that asked for it is never deleted inside its own signal.
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        page_->rebuild();
    });
}

// The failure replaces the whole form at the next rebuild and stays until the user tries again.
// The entries are not touched here.
void CompanyPaymentScreen::fail(const AccountingFailure& failure) {
    failure_ = failure;
    redraw();
}

// Both requests are made before either is awaited, so they can run at the same time. The results
// are stored after both have arrived; if one fails, neither is taken over.
QCoro::Task<void> CompanyPaymentScreen::loadStart() {
    QPointer<CompanyPaymentScreen> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    try {
        QCoro::Task<std::vector<Json>> companiesAsked = api->companies();
        QCoro::Task<Json> placesAsked = api->moneyPlaces();
        std::vector<Json> companies = co_await std::move(companiesAsked);
        Json places = co_await std::move(placesAsked);
        if (!self) co_return;
        self->companies_ = std::move(companies);
        self->moneyPlaces_ = std::move(places);
        self->redraw();
        // Without a company there is nothing more to read, and the picker starts loadClaims()
        // later. After a failure this also reloads a company that was picked by hand.
        if (self->companyId_) {
            QCoro::Task<void> claims = self->loadClaims();
            co_await std::move(claims);
        }
    } catch (const AccountingFailure& failure) {
        if (self) self->fail(failure);
    }
}

// Entries are dropped at the start, together with the amounts typed in them, so figures for one
// company cannot end up under another. The form shows the loading block until claimsLoaded_ is set
// again.
QCoro::Task<void> CompanyPaymentScreen::loadClaims() {
    if (!companyId_) co_return;
    QPointer<CompanyPaymentScreen> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    // The picker can change companyId_ while the request is out. If A is picked and then B, the
    // reply for A finds B selected and is thrown away, whichever reply comes first.
    const QString id = *companyId_;
    entries_.clear();
    claimsLoaded_ = false;
    redraw();
    try {
        QCoro::Task<std::vector<Json>> asked = api->claims(id.toStdString(), std::nullopt, std::nullopt);
        const std::vector<Json> claims = co_await std::move(asked);
        if (!self || self->companyId_ != id) co_return;
        std::vector<std::shared_ptr<CompanyClaimEntry>> entries;
        for (const Json& claim : claims) {
            const QString status = creditText(claim, "status");
            // A payment can be entered on claims that are SENT or PARTLY_PAID; claims in other
            // states, and claims of another company, get no entry.
            if (creditText(claim, "companyId") != id || (status != u"SENT" && status != u"PARTLY_PAID")) continue;
            auto entry = std::make_shared<CompanyClaimEntry>(CompanyClaimEntry{.claim = claim});
            // The routed claim is moved to the front; the rest keep the order in which the service
            // sent them.
            if (self->routeClaim_ && claimId(claim) == *self->routeClaim_) entries.insert(entries.begin(), entry);
            else entries.push_back(entry);
        }
        self->entries_ = std::move(entries);
        self->claimsLoaded_ = true;
        // The open amounts shown are now the service's: a new payment may be entered.
        self->disarmed_ = false;
        self->redraw();
    } catch (const AccountingFailure& failure) {
        // disarmed_ is not lifted on this path, so after an unconfirmed save entry stays blocked
        // until a later load succeeds.
        if (self) self->fail(failure);
    }
}

// Asks the service for a withholding suggestion each time the received amount changes. The answer
// goes into the entry and is shown beside the field; it reaches the withheld amount when the user
// presses Use.
QCoro::Task<void> CompanyPaymentScreen::askHint(std::shared_ptr<CompanyClaimEntry> entry) {
    QPointer<CompanyPaymentScreen> self(this);
    const QString received = trimmedText(entry->received);
    // Replies can arrive out of order. Typing 1, 10 and 100 raises the counter to 1, 2 and 3, and
    // just the reply that still finds 3 is accepted. It is raised before the check below, so
    // clearing the field also makes earlier requests outdated.
    const int asked = ++entry->hintAsked;
    const auto stillAsked = [&] {
        if (!self || entry->hintAsked != asked) return false;
        // An entry dropped by a change of company can still be held by this coroutine; its answer
        // must not be shown.
        return std::find(self->entries_.begin(), self->entries_.end(), entry) != self->entries_.end();
    };
    // An empty, malformed or zero amount has no hint, so the old one is removed at once and
    // nothing is asked.
    if (!typedAmountOk(received) || creditUnits(received) <= 0 || !companyId_) {
        entry->hint.reset();
        showHint(entry);
        co_return;
    }
    std::shared_ptr<CreditApi> api = scope_.api;
    try {
        QCoro::Task<Json> answer = api->withholdingHint(companyId_->toStdString(), received.toStdString());
        Json hint = co_await std::move(answer);
        if (!stillAsked()) co_return;
        entry->hint = std::move(hint);
    } catch (const std::exception& error) {
        // A hint is an aid and not needed for saving, so its failure is logged and the line
        // disappears, while the form and its typed amounts stay in place.
        logFailure("company_payment_screen", error);
        if (!stillAsked()) co_return;
        entry->hint.reset();
    }
    // Both ways to this line went through stillAsked(), which has checked that the screen exists.
    self->showHint(entry);
}

// The view is looked up by its entry and not remembered by the caller, because the form may have
// been rebuilt while the answer was awaited.
void CompanyPaymentScreen::showHint(const std::shared_ptr<CompanyClaimEntry>& entry) {
    for (EntryView& view : views_) {
        if (view.entry == entry && view.hint != nullptr) view.hint->refresh(entry->hint, !disarmed_);
    }
}

// Lets the user pick one rejected line of the claim and adds it to the entry. The shared pointer
// keeps the entry alive while the request and the dialog are open, even if the claims are loaded
// again meanwhile.
QCoro::Task<void> CompanyPaymentScreen::addRejected(std::shared_ptr<CompanyClaimEntry> entry) {
    QPointer<CompanyPaymentScreen> self(this);
    if (!entry->lines) {
        std::shared_ptr<CreditApi> api = scope_.api;
        try {
            QCoro::Task<Json> asked = api->claim(claimId(entry->claim).toStdString());
            const Json claim = co_await std::move(asked);
            // The claim's lines are read at the first use and kept in the entry, so opening the
            // dialog again sends no second request.
            entry->lines = rejectableLines(claim);
        } catch (const AccountingFailure& failure) {
            if (self) self->fail(failure);
            co_return;
        }
    }
    if (!self) co_return;
    QCoro::Task<std::optional<RejectedLine>> shown = showRejectedLineDialog(this, scope_, *entry->lines, entry->rejected);
    std::optional<RejectedLine> picked = co_await std::move(shown);
    // A cancelled dialog gives none and leaves the entry as it was.
    if (!self || !picked) co_return;
    entry->rejected.push_back(*std::move(picked));
    // A new line adds a row or card, so the form is rebuilt; changes to the amounts alone are
    // handled by refreshFigures().
    self->redraw();
}

// Null when no company is selected or its id is not in the list. The pointer leads into
// companies_, so it must not be kept across a reload that replaces them.
const Json* CompanyPaymentScreen::company() const {
    if (!companyId_) return nullptr;
    for (const Json& record : companies_) {
        if (creditText(record, "id") == *companyId_) return &record;
    }
    return nullptr;
}

// The key of each choice tells body() what kind of place was picked: "acct:" with an account id,
// "cash:" with a branch id, or plain "bank". A change to these keys has to be made in both
// methods.
std::vector<std::pair<QString, QString>> CompanyPaymentScreen::intoItems() const {
    std::vector<std::pair<QString, QString>> items;
    if (!moneyPlaces_) return items;
    // When the service reports accounting, the choices are its money accounts, and the list of
    // branch cash and the typed bank name is not offered at all.
    if (memberIsTrue(*moneyPlaces_, "accounting")) {
        for (const Json& account : creditList(*moneyPlaces_, "moneyAccounts")) {
            const QString kind = creditText(account, "kind");
            if (kind != u"BANK" && kind != u"DRAWER") continue;
            // The Arabic label is taken when it is really a string; a missing or null one falls
            // back to the general label.
            const bool arabic = L::isArabic() && account.contains("labelAr") && account["labelAr"].is_string();
            items.emplace_back(QStringLiteral("acct:") + creditText(account, "id"),
                               creditText(account, arabic ? "labelAr" : "label"));
        }
        return items;
    }
    for (const Json& cash : creditList(*moneyPlaces_, "cash")) {
        const QString branchId = creditText(cash, "branchId");
        QString label = creditText(cash, "label");
        if (L::isArabic()) {
            // In Arabic the service's label is the fallback, isolated so its direction does not
            // disturb the text around it. When the branch is found in the scope, its name replaces
            // that label.
            label = firstStrongIsolate(label);
            for (const auto& [id, name] : scope_.branches) {
                if (id == branchId) label = QStringLiteral("نقدية في ") + name;
            }
        }
        items.emplace_back(QStringLiteral("cash:") + branchId, label);
    }
    if (memberIsTrue(*moneyPlaces_, "bankNameTyped")) {
        items.emplace_back(QStringLiteral("bank"), L::tr(QStringLiteral("A bank (type its name)"), QStringLiteral("بنك (اكتب اسمه)")));
    }
    return items;
}

// One claim with a positive sum is enough. The sum includes withheld and rejected amounts, so a
// claim with nothing received can still count.
bool CompanyPaymentScreen::anyPayment() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return entry->figures().thisPayment() > 0; });
}

// Goes through every claim before the payment as a whole, and reports the first problem found. An
// amount in the wrong form is reported before sums are compared. Both the button's state and
// save() depend on this result.
std::optional<QString> CompanyPaymentScreen::problem() const {
    for (const auto& entry : entries_) {
        const ClaimPaymentFigures figures = entry->figures();
        if (!figures.typedOk()) {
            return L::tr(QStringLiteral("Amounts are 0 or more, with up to 2 decimals."),
                         QStringLiteral("المبالغ 0 أو أكثر، بحد أقصى منزلتين عشريتين."));
        }
        // With 100 open, 95 received and 10 withheld make 105, which leaves −5 and is refused.
        // Exactly 100 leaves 0 and is accepted.
        if (figures.openAfter() < 0) {
            return L::tr(QStringLiteral("More than is still open on %1: received + withheld + rejected is %2, still open is %3."),
                         QStringLiteral("أكثر من المتبقي على %1: المستلم + المخصوم + المرفوض %2، والمتبقي %3."))
                .arg(claimNumber(entry->claim), bucketLine({amountText(figures.thisPayment())}),
                     bucketLine({amountText(figures.openBefore)}));
        }
    }
    if (!anyPayment()) {
        return L::tr(QStringLiteral("Enter what the company paid on a claim."), QStringLiteral("أدخل ما دفعته الشركة على مطالبة."));
    }
    if (!place_) return L::tr(QStringLiteral("Pick where the money went."), QStringLiteral("اختر أين دخلت الأموال."));
    // A bank name of spaces alone counts as missing, since body() would send the trimmed text.
    if (*place_ == u"bank" && trimmedText(bankName_).isEmpty()) {
        return L::tr(QStringLiteral("Type the bank name."), QStringLiteral("اكتب اسم البنك."));
    }
    return std::nullopt;
}

// Expects that problem() returned none. Without that check a missing company or place would not
// stop it: the company id would be an empty text and the place would be left out.
Json CompanyPaymentScreen::body() const {
    Json body = Json::object();
    body["companyId"] = companyId_.value_or(QString()).toStdString();
    body["receivedOn"] = receivedOn_.toStdString();
    const QString place = place_.value_or(QString());
    // Both prefixes are five characters long, so "acct:17" and "cash:17" each yield the id 17. One
    // of the three members is written, depending on the kind of place.
    if (place.startsWith(u"acct:")) body["moneyAccountId"] = place.mid(5).toStdString();
    else if (place.startsWith(u"cash:")) body["branchId"] = place.mid(5).toStdString();
    else if (place == u"bank") body["bankName"] = trimmedText(bankName_).toStdString();
    const QString note = trimmedText(note_);
    if (!note.isEmpty()) body["note"] = note.toStdString();
    Json claims = Json::array();
    for (const auto& entry : entries_) {
        // Claims on which nothing was entered are left out of the request, so the user may fill in
        // one of several claims shown.
        if (entry->figures().thisPayment() <= 0) continue;
        Json rejected = Json::array();
        for (const RejectedLine& line : entry->rejected) {
            rejected.push_back({{"claimLineId", line.claimLineId.toStdString()},
                                {"amount", line.amount.toStdString()},
                                {"reason", line.reason.toStdString()}});
        }
        // The amounts go out as decimal text, with an empty field sent as zero.
        claims.push_back({{"claimId", claimId(entry->claim).toStdString()},
                          {"received", typedOrZero(entry->received).toStdString()},
                          {"withheld", typedOrZero(entry->withheld).toStdString()},
                          {"rejected", rejected}});
    }
    body["claims"] = claims;
    return body;
}

// Tests again what the button's state already reflects, because the action may be started in a
// state that has changed since the last refresh. In that case it ends without a message and
// without sending.
QCoro::Task<void> CompanyPaymentScreen::save() {
    if (problem() || disarmed_ || saving_) co_return;
    QPointer<CompanyPaymentScreen> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    unconfirmedShown_ = false;
    // The outcome is the screen's, not the button's: the form may be built
    // again (a resize across the phone width) while the request is out.
    saving_ = true;
    // Locking the form keeps the typed amounts equal to those in the request. The page builder
    // applies the same lock from saving_ to a form built in the meantime.
    if (form_) form_->setEnabled(false);
    Json answer;
    try {
        QCoro::Task<Json> sent = api->recordCompanyPayment(body());
        answer = co_await std::move(sent);
    } catch (const AccountingFailure& failure) {
        // An unconfirmed failure means that the payment may have been booked, so the form is not
        // simply unlocked. The exception is thrown on in both handlers, so the button still learns
        // of the failure and can show its text.
        if (self) self->endSave(failure.kind() == AccountingFailure::Kind::unconfirmed);
        throw;
    } catch (...) {
        if (self) self->endSave(false);
        throw;
    }
    if (!self) co_return;
    // The form is not unlocked after a success, since the rebuild puts the saved view in its
    // place.
    self->saving_ = false;
    self->saved_ = std::move(answer);
    self->redraw();
}

// After a definite failure the same form is unlocked with everything typed still there. After a
// lost outcome it stays locked until loadClaims() has it rebuilt.
void CompanyPaymentScreen::endSave(bool lost) {
    saving_ = false;
    if (lost) unconfirmed();
    else if (form_) form_->setEnabled(true);
}

void CompanyPaymentScreen::unconfirmed() {
    // The payment may be booked: nothing typed for it can be sent again.
    disarmed_ = true;
    // This flag outlives disarmed_: the warning stays on the form after the fresh claims have made
    // entry possible again, until the next save clears it.
    unconfirmedShown_ = true;
    static_cast<void>(loadClaims());
}

// Brings the figures, the message and the button up to date without a rebuild. With an entry
// given, just that claim's figures are set, which keeps typing cheap among many claims; without
// one, all are. The message and button depend on the whole form and are worked out either way.
void CompanyPaymentScreen::refreshFigures(const CompanyClaimEntry* changed) {
    for (EntryView& view : views_) {
        if (changed && view.entry.get() != changed) continue;
        // On a wide window the block's texts are changed in place. On a phone there is no such
        // block, and a new card takes the place of the old one in its slot.
        if (view.after != nullptr) view.after->refresh(*view.entry);
        else replaceHeld(view.phoneAfter, view.phoneAfterHeld, phoneAfter(*view.entry));
    }
    const std::optional<QString> problem = this->problem();
    if (problemLine_) {
        // An untouched form already has a problem, because nothing was entered. The button is
        // disabled for it, but the message waits until there is a payment or a wrongly typed
        // amount, so the screen does not open with an error.
        const bool typedWrong = std::any_of(entries_.begin(), entries_.end(),
                                            [](const auto& entry) { return !entry->figures().typedOk(); });
        problemLine_->setText(problem.value_or(QString()));
        problemLine_->setVisible(problem && !entries_.empty() && (anyPayment() || typedWrong));
    }
    if (submit_) submit_->button()->setEnabled(!problem && !disarmed_);
}

// Used when the route names no company. Picking one starts a fresh load, which drops the entries
// and the amounts typed for the company before.
QWidget* CompanyPaymentScreen::companyPicker() {
    PickField<QString>::Choices choices;
    for (const Json& record : companies_) choices.emplace_back(creditText(record, "id"), companyName(record));
    auto* pick = new PickField<QString>(companyId_, std::move(choices), [this](const QString& id) {
        companyId_ = id;
        static_cast<void>(loadClaims());
    }, QStringLiteral("pay-company"));
    pick->setEnabled(!disarmed_);
    return labeledField(L::tr(QStringLiteral("Insurance company or medical network"), QStringLiteral("شركة التأمين أو الشبكة الطبية")),
                        pick);
}

QWidget* CompanyPaymentScreen::dateAndInto(bool phone) {
    auto* date = new TvButton(actionStyle(TvButtonKind::secondary, 48), creditDay(receivedOn_));
    date->setObjectName(QStringLiteral("pay-date"));
    connect(date, &QPushButton::clicked, this, [this, date] {
        // Today is read at the click, so a screen left open past midnight offers the new day. The
        // range runs from the first day of the year two years back up to today, so a future day
        // cannot be picked.
        const QDate today = cairoTodayDate();
        const QDate chosen = QDate::fromString(receivedOn_, Qt::ISODate);
        // The form can be rebuilt while the date picker is open. The day is stored in any case and
        // a new button reads it when built; the weak pointer avoids touching a button that is
        // gone.
        QPointer<TvButton> shown(date);
        pickDate(this, QDate(today.year() - 2, 1, 1), today, chosen.isValid() ? chosen : today, [this, shown](QDate day) {
            receivedOn_ = day.toString(Qt::ISODate);
            if (shown) shown->setText(creditDay(receivedOn_));
        });
    });
    auto* into = new PickField<QString>(place_, intoItems(), [this](const QString& place) {
        // Going to or from the typed bank adds or removes the name field, which takes a rebuild.
        // Moving between two accounts or two branches changes no controls, so a refresh is enough.
        // The comparison has to come before place_ is overwritten.
        const bool bankChanged = (place == u"bank") != (place_ == QStringLiteral("bank"));
        place_ = place;
        if (bankChanged) redraw();
        else refreshFigures();
    }, QStringLiteral("pay-into"));
    std::vector<QWidget*> items{sideBySide({labeledField(L::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), date),
                                            labeledField(L::tr(QStringLiteral("Into"), QStringLiteral("إلى")), into)},
                                           phone)};
    if (!phone && moneyPlaces_ && creditGiven(*moneyPlaces_, "basis")) items.push_back(mutedLine(serverLine(*moneyPlaces_, "basis")));
    if (place_ == QStringLiteral("bank")) {
        QLineEdit* bank = creditField(QStringLiteral("pay-bank-name"), 200);
        bank->setText(bankName_);
        // The name is kept in the screen, so it is still there after switching to another place
        // and back. body() sends it when the bank is the chosen place.
        connect(bank, &QLineEdit::textChanged, this, [this](const QString& text) {
            bankName_ = text;
            refreshFigures();
        });
        items.push_back(labeledField(L::tr(QStringLiteral("Bank name"), QStringLiteral("اسم البنك")), bank));
    }
    for (QWidget* item : items) item->setEnabled(!disarmed_);
    return column(items);
}

// Lists the lines rejected on this claim, as cards on a phone and as a table otherwise, followed
// by the button that picks another.
QWidget* CompanyPaymentScreen::rejectedLines(const std::shared_ptr<CompanyClaimEntry>& entry, bool phone) {
    const QString id = claimId(entry->claim);
    std::vector<QWidget*> items;
    // The index is checked against the list as it is at that moment, and nothing is removed while
    // the form is disarmed. Later lines move up by one, so the rebuild is needed to give rows and
    // cards their new indexes.
    const auto remove = [this, entry](std::size_t index) {
        if (disarmed_ || index >= entry->rejected.size()) return;
        entry->rejected.erase(entry->rejected.begin() + static_cast<std::ptrdiff_t>(index));
        redraw();
    };
    if (phone) {
        for (std::size_t index = 0; index < entry->rejected.size(); ++index) {
            const RejectedLine& line = entry->rejected[index];
            items.push_back(new PhoneCard(
                {.title = L::tr(QStringLiteral("Rejected · %1"), QStringLiteral("مرفوض · %1")).arg(ltrIsolate(line.orderNumber)),
                 .subtitle = accountingMoney(scope_.currency, line.amount, L::isArabic()),
                 .thirdLine = L::tr(QStringLiteral("%1 · line claimed %2 · %3"), QStringLiteral("%1 · المطالب به في السطر %2 · %3"))
                                  .arg(line.memberAndDay, bucketLine({line.lineClaimed}), line.reason),
                 .onTap = [remove, index] { remove(index); },
                 .key = QStringLiteral("pay-rejected-%1-%2").arg(id).arg(index)}));
        }
    } else if (!entry->rejected.empty()) {
        std::vector<CreditRow> rows;
        for (std::size_t index = 0; index < entry->rejected.size(); ++index) {
            const RejectedLine& line = entry->rejected[index];
            TvCellPart remover = TvCellPart::buttonOf(QStringLiteral("pay-remove-rejected-%1-%2").arg(id).arg(index),
                                                      QStringLiteral("✕"), tvButton(TvButtonKind::ghost), !disarmed_);
            remover.toolTip = L::tr(QStringLiteral("Remove"), QStringLiteral("إزالة"));
            rows.push_back({.key = QStringLiteral("pay-rejected-%1-%2").arg(id).arg(index),
                            .cells = {twoLines(ltrIsolate(line.orderNumber), line.memberAndDay),
                                      moneyCell(scope_, line.lineClaimed), textCell(line.reason),
                                      moneyCell(scope_, line.amount),
                                      TvRowCell{.lines = {TvCellLine{.parts = {remover}}}, .trailing = true}}});
        }
        auto* table = new CreditTable({{claimLineWords(), 30, false},
                                       {lineClaimedWords(), 16, true},
                                       {reasonWords(), 26, false},
                                       {rejectedWords(), 16, true},
                                       {QString(), 6, true}},
                                      std::move(rows));
        table->setObjectName(QStringLiteral("pay-rejected-table-") + id);
        // The index is the last part of the row key. Taking it from the end works even if the
        // claim id contains hyphens: "pay-rejected-a-b-2" gives 2. A key beyond the rows that the
        // table was built with is ignored.
        connect(&table->table(), &TvRowsTable::partPressed, this, [remove, count = entry->rejected.size()](const QString& rowKey, const QString&) {
            const std::size_t index = rowKey.section(u'-', -1).toULongLong();
            if (index < count) remove(index);
        });
        items.push_back(table);
    }
    const QString number = claimNumber(entry->claim);
    auto* add = new TvButton(actionStyle(TvButtonKind::ghost, 48),
                             phone ? L::tr(QStringLiteral("+ Pick a rejected line"), QStringLiteral("+ اختر سطرًا مرفوضًا"))
                                   : L::tr(QStringLiteral("+ Pick a rejected line from %1"), QStringLiteral("+ اختر سطرًا مرفوضًا من %1"))
                                         .arg(number));
    add->setObjectName(QStringLiteral("pay-add-rejected-") + id);
    add->setEnabled(!disarmed_);
    connect(add, &QPushButton::clicked, this, [this, entry] { static_cast<void>(addRejected(entry)); });
    items.push_back(add);
    return column(items, 8);
}

// Builds the input block of one claim and stores the controls that are updated later in the given
// view. The handlers capture the shared entry and not the view, since views_ is cleared at each
// rebuild.
QWidget* CompanyPaymentScreen::claimBlock(EntryView& view, bool phone) {
    const std::shared_ptr<CompanyClaimEntry>& entry = view.entry;
    const Json& claim = entry->claim;
    const QString id = claimId(claim);
    const ClaimPaymentFigures figures = entry->figures();
    std::vector<QWidget*> items;
    if (!phone) {
        auto* first = new QWidget;
        auto* line = new QHBoxLayout(first);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(isolatedText(claimNumber(claim), {.size = 16, .weight = QFont::Bold}), 1);
        line->addWidget(mutedLine(L::tr(QStringLiteral("Still open %1"), QStringLiteral("المتبقي %1"))
                                      .arg(creditMoney(scope_, amountText(figures.openBefore)))));
        items.push_back(first);
        items.push_back(mutedLine(QStringList{formatMonthYear(creditText(claim, "month"), L::isArabic()),
                                              L::tr(QStringLiteral("claimed"), QStringLiteral("المطالب به")) + u' ' +
                                                  creditMoney(scope_, claimedOf(claim)),
                                              serverLine(claim, "statusBasis")}
                                      .join(QStringLiteral(" · "))));
    } else if (entries_.size() > 1) {
        items.push_back(new TextView(claimNumber(claim) + QStringLiteral(" · ") +
                                         L::tr(QStringLiteral("still open"), QStringLiteral("المتبقي")) + u' ' +
                                         bucketLine({amountText(figures.openBefore)}),
                                     {.size = 15, .weight = QFont::Bold}));
    }
    // The stored text is put in before any handler is connected, so rebuilding the form neither
    // refreshes figures too early nor sends requests for hints.
    const auto amountField = [this](const QString& key, const QString& text) {
        QLineEdit* field = creditField(key);
        amountInput(field);
        field->setText(text);
        field->setEnabled(!disarmed_);
        return field;
    };
    QLineEdit* received = amountField(QStringLiteral("pay-received-") + id, entry->received);
    QLineEdit* withheld = amountField(QStringLiteral("pay-withheld-") + id, entry->withheld);
    view.withheld = withheld;
    // The entry has to take the text first, because both the figures and the hint are worked out
    // from it. The hint request is left running and updates its line when it is done.
    connect(received, &QLineEdit::textChanged, this, [this, entry](const QString& text) {
        entry->received = text;
        refreshFigures(entry.get());
        static_cast<void>(askHint(entry));
    });
    connect(withheld, &QLineEdit::textChanged, this, [this, entry](const QString& text) {
        entry->withheld = text;
        refreshFigures(entry.get());
    });
    items.push_back(sideBySide(
        {labeledField(amountLabel(scope_, QStringLiteral("Amount received"), QStringLiteral("المبلغ المستلم")), received),
         labeledField(amountLabel(scope_, QStringLiteral("Withholding deducted"), QStringLiteral("الخصم تحت حساب الضريبة")),
                      withheld)},
        phone));
    // The hint is written into the field and not into the entry, so the field's own change handler
    // stores it and refreshes the figures as if it had been typed. The field is found through
    // views_ at the time of the click.
    view.hint = new ClaimHintLine(id, [this, entry] {
        if (!entry->hint) return;
        const QString withheld = creditText(*entry->hint, "withheld");
        for (const EntryView& shown : views_) {
            if (shown.entry == entry && shown.withheld) shown.withheld->setText(withheld);
        }
    });
    // A hint already held by the entry appears at once in a rebuilt form, without asking the
    // service again.
    view.hint->refresh(entry->hint, !disarmed_);
    items.push_back(view.hint);
    if (!phone) {
        items.push_back(new TextView(L::tr(QStringLiteral("Rejected lines"), QStringLiteral("السطور المرفوضة")),
                                     {.size = 15, .weight = QFont::DemiBold}));
        items.push_back(mutedLine(L::tr(QStringLiteral("Each rejected amount is picked from a line of %1, up to what that line claimed."),
                                        QStringLiteral("يُختار كل مبلغ مرفوض من سطر في %1، بحد أقصى ما طالب به ذلك السطر."))
                                      .arg(claimNumber(claim))));
    }
    items.push_back(rejectedLines(entry, phone));
    if (phone) {
        // The figures are drawn by the form's first refresh.
        items.push_back(heldSlot(view.phoneAfter));
        return column(items, 10);
    }
    return new ClaimBox(column(items, 10));
}

// The phone's counterpart of ClaimAfterBlock, built new at each refresh. Its amount carries the
// same "pay-open-" key, so it can be found by one name in either width. An amount below zero is
// shown as it is, without a chip.
QWidget* CompanyPaymentScreen::phoneAfter(const CompanyClaimEntry& entry) {
    const ClaimPaymentFigures figures = entry.figures();
    return new PhoneCard({.title = stillOpenWords(),
                          .subtitle = creditMoney(scope_, amountText(figures.openAfter())),
                          .thirdLine = figureLine(entry),
                          .fourthLine = serverLine(creditObject(entry.claim, "basis"), "open"),
                          .subtitleKey = QStringLiteral("pay-open-") + claimId(entry.claim),
                          .chip = becomes(figures, true)});
}

// Builds the whole form from the stored state and fills views_, problemLine_ and submit_ on the
// way. The place and date come before the claims on a wide window and after them on a phone.
QWidget* CompanyPaymentScreen::formBody(bool phone) {
    // Nothing is entered before the companies and money places are known.
    if (!moneyPlaces_) return loadingBlock();
    std::vector<QWidget*> left;
    if (!routeCompany_) left.push_back(companyPicker());
    if (!phone) left.push_back(dateAndInto(false));
    // The picker and the other fields remain in place while the claims load, so another company
    // can be chosen during the wait.
    if (companyId_ && !claimsLoaded_) left.push_back(loadingBlock());
    if (claimsLoaded_ && entries_.empty() && !phone) {
        left.push_back(mutedLine(L::tr(QStringLiteral("No claim of this company takes a payment now. A claim takes payments once it is "
                                                      "marked sent, until it is paid or closed."),
                                       QStringLiteral("لا توجد مطالبة لهذه الشركة تقبل سدادًا الآن. تقبل المطالبة السداد بعد تعليمها "
                                                      "كمُرسلة حتى تُدفع أو تُغلق.")),
                                 QStringLiteral("pay-no-claim")));
    }
    std::vector<QWidget*> afters;
    // With the room reserved, appending moves none of the views that were already handed out by
    // reference.
    views_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        views_.push_back({.entry = entry});
        EntryView& view = views_.back();
        left.push_back(claimBlock(view, phone));
        if (!phone) {
            view.after = new ClaimAfterBlock(scope_, *entry);
            afters.push_back(view.after);
        }
    }
    if (phone) left.push_back(dateAndInto(true));
    QLineEdit* note = creditField(QStringLiteral("pay-note"), 500);
    note->setText(note_);
    note->setEnabled(!disarmed_);
    // No check or figure depends on the note, so storing it is enough.
    connect(note, &QLineEdit::textChanged, this, [this](const QString& text) { note_ = text; });
    left.push_back(labeledField(L::tr(QStringLiteral("Note (optional)"), QStringLiteral("ملاحظة (اختياري)")), note));
    if (unconfirmedShown_) {
        auto* words = new TextView(creditFailureText(AccountingFailure::unconfirmed(), listWords()),
                                   {.size = 14, .weight = QFont::Medium, .color = toneRoles(TvTone::warn).foreground});
        words->setObjectName(QStringLiteral("pay-unconfirmed"));
        left.push_back(words);
    }
    problemLine_ = creditErrorLine(QStringLiteral("pay-problem"));
    left.push_back(problemLine_);
    // The button needs no handler for a finished action: save() stores the answer and asks for the
    // rebuild itself. A failure thrown by save() is put into words about the payments list.
    submit_ = new SubmitButton({.label = L::tr(QStringLiteral("Save payment"), QStringLiteral("حفظ السداد")),
                                .action = [this] { return save(); },
                                .list = listWords(),
                                .stretch = phone,
                                .failureText = [](const AccountingFailure& failure) -> std::optional<QString> {
                                    return creditFailureText(failure, listWords());
                                },
                                .key = QStringLiteral("pay-save")});
    if (phone) {
        left.push_back(submit_);
    } else {
        auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost, 48), L::tr(QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
        cancel->setObjectName(QStringLiteral("pay-cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (scope_.navigate) scope_.navigate(QStringLiteral("/human/credit/payments"));
        });
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(submit_);
        row->addWidget(cancel);
        row->addStretch(1);
        left.push_back(buttons);
    }
    // Has to come after the loop, the problem line and the button, because it writes to all of
    // them. It fills the empty figures of the wide blocks, creates the phone cards, and sets the
    // button's first state.
    refreshFigures();
    if (phone) return column(left);
    const Json* chosen = company();
    QString title = chosen ? companyName(*chosen) : recordPayment();
    QString subtitle = recordPayment();
    // A single claim can be named in the panel's title; with several, each block shows its own
    // number.
    if (chosen && entries_.size() == 1) title += QStringLiteral(" · ") + claimNumber(entries_.front()->claim);
    if (entries_.size() == 1) {
        subtitle = L::tr(QStringLiteral("Claimed %1"), QStringLiteral("المطالب به %1"))
                       .arg(creditMoney(scope_, claimedOf(entries_.front()->claim)));
    }
    auto* entering = new TitledPanel({.title = title, .subtitle = subtitle, .child = column(left, 16)});
    auto* after = new TitledPanel({.title = L::tr(QStringLiteral("Claim after this"), QStringLiteral("المطالبة بعد ذلك")),
                                   .subtitle = L::tr(QStringLiteral("Claimed = received + withheld + rejected + still open"),
                                                     QStringLiteral("المطالب به = المستلم + المخصوم + المرفوض + المتبقي")),
                                   .child = column(afters, 20)});
    // The entry fields take 62 parts of the width and the figures 38.
    return sideBySide({entering, after}, false, {62, 38});
}

// Needs saved_ to be set. The sums and claim states come from the service's answer and not from
// the typed amounts, so the user sees what was booked.
QWidget* CompanyPaymentScreen::doneBody() {
    const Json& answer = *saved_;
    std::vector<QWidget*> items{amountLine(receivedWords(), creditMoney(scope_, answer, "received")),
                                amountLine(withheldWords(), creditMoney(scope_, answer, "withheld")),
                                amountLine(rejectedWords(), creditMoney(scope_, answer, "rejected"))};
    for (const Json& claim : creditList(answer, "claims")) {
        const QString status = creditText(claim, "status");
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 0);
        line->addWidget(isolatedText(claimNumber(claim), {.size = 15, .weight = QFont::DemiBold}));
        // PAID gets the tone of success and any other state the neutral information tone.
        line->addWidget(new StatusChip(claimStatusText(status), status == u"PAID" ? TvTone::ok : TvTone::info));
        line->addStretch(1);
        items.push_back(row);
        items.push_back(mutedLine(serverLine(claim, "statusBasis")));
        items.push_back(mutedLine(serverLine(claim, "basis")));
    }
    auto* done = new TvButton(actionStyle(TvButtonKind::primary, 48),
                              L::tr(QStringLiteral("Payments received"), QStringLiteral("المدفوعات المستلمة")));
    done->setObjectName(QStringLiteral("pay-done"));
    connect(done, &QPushButton::clicked, this, [this] {
        if (scope_.navigate) scope_.navigate(QStringLiteral("/human/credit/payments"));
    });
    auto* claims = new TvButton(actionStyle(TvButtonKind::secondary, 48), L::tr(QStringLiteral("Claims"), QStringLiteral("المطالبات")));
    claims->setObjectName(QStringLiteral("pay-done-claims"));
    connect(claims, &QPushButton::clicked, this, [this] {
        if (scope_.navigate) scope_.navigate(QStringLiteral("/human/credit/claims"));
    });
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 12, 0, 0);
    row->addWidget(done);
    row->addWidget(claims);
    row->addStretch(1);
    items.push_back(buttons);
    return new TitledPanel({.title = creditText(answer, "number"), .child = column(items, 8)});
}

// Both parameters are optional in the location. The object name repeats everything after the
// question mark: a query of company=5&claim=9 gives "company-payment-company=5&claim=9", and a
// location without a query gives "company-payment-" alone.
QWidget* companyPaymentScreen(const CreditScope& scope, const QString& location) {
    auto* screen = new CompanyPaymentScreen(scope, queryParameter(location, QStringLiteral("company")),
                                            queryParameter(location, QStringLiteral("claim")));
    const qsizetype query = location.indexOf(u'?');
    screen->setObjectName(QStringLiteral("company-payment-") + (query < 0 ? QString() : location.mid(query + 1)));
    return screen;
}

}  // namespace tovera
