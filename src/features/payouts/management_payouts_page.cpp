/*
 * Builds the management payouts page: a form for drawing cash, a panel of findings to check and a
 * list of recent payouts. The controller holds the state; edits and presses go to it, and its
 * `changed` signal leads to `refresh`, which writes that state back into the widgets. The cards
 * are rebuilt only when a signature of their data differs. Drawing, dismissing and recording a
 * short shift are coroutines that ask in a dialog first, and they check that the page still exists
 * before going on to the controller.
 */
#include "features/payouts/management_payouts_page.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/payouts/category_choices.h"
#include "features/payouts/payout_cards.h"
#include "features/payouts/payouts_controller.h"
#include "features/payouts/short_payout_dialog.h"
#include "protocol/core/wire_json.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/problem_text.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Widths in pixels: where the form turns wide, where the page splits into two columns, and the
// form's fixed width beside the second column.
constexpr int kWideForm = 600;
constexpr int kTwoColumns = 1180;
constexpr int kFormWidth = 760;

// Returns the layout it was given as its base type. Callers that passed a `QVBoxLayout` can
// therefore cast the result back.
QBoxLayout* bare(QBoxLayout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

TextView* label() { return new TextView(QString(), fieldLabelStyle()); }

// Label and field become children of the holder through its layout, so hiding the holder hides
// both, as `refreshForm` does for the categories.
QWidget* labelled(TextView* label, QWidget* field) {
    auto* holder = new QWidget;
    auto* column = bare(new QVBoxLayout(holder), 6);
    column->addWidget(label);
    column->addWidget(field);
    return holder;
}

// Starts out explicitly hidden, which lets `refresh` see the first failure as one not yet told.
NoticeBanner* notice(TvTone tone, const QString& key) {
    auto* banner = new NoticeBanner(tone, QString());
    banner->setObjectName(key);
    banner->hide();
    return banner;
}

// Taking an item out of a layout leaves its widget alive under the parent, so widget and item are
// both deleted here. Without that, old cards would stay on screen behind the new ones.
void clearCards(QVBoxLayout* cards) {
    while (QLayoutItem* item = cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

ManagementPayoutsPage::ManagementPayoutsPage(ManagementPayoutsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("payouts-") + QString::fromStdString(controller_.login().user().id()));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("page-body-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width instead of keeping its own. `arrange` depends on
    // this, and with the horizontal scroll bar off, the content has to fit.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    bare(new QVBoxLayout(this), 0)->addWidget(scroll);
    auto* holder = new QWidget;
    outer_ = static_cast<QVBoxLayout*>(bare(new QVBoxLayout(holder), 16));
    scroll->setWidget(holder);

    problem_ = notice(TvTone::error, QStringLiteral("payouts-problem"));
    shortRecorded_ = notice(TvTone::ok, QStringLiteral("payouts-short-recorded"));
    drawn_ = notice(TvTone::ok, QStringLiteral("payouts-drawn"));
    outer_->addWidget(problem_);
    outer_->addWidget(shortRecorded_);
    outer_->addWidget(drawn_);

    // The form.
    formHeading_ = new PanelHeading(QString());
    noBranch_ = new TextView(QString(), TvTextStyle{});
    noBranch_->setObjectName(QStringLiteral("payouts-no-branch"));
    branchLabel_ = label();
    branch_ = new QComboBox;
    branch_->setObjectName(QStringLiteral("payout-branch"));
    branch_->setMinimumHeight(44);
    amountLabel_ = label();
    amount_ = new QLineEdit;
    amount_->setObjectName(QStringLiteral("payout-amount"));
    // The amount reads from left to right in Arabic too, while the reason field gets its direction
    // from `wordsDirection`.
    amount_->setLayoutDirection(Qt::LeftToRight);
    amount_->setAlignment(Qt::AlignLeft);
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amount_->setMinimumHeight(44);
    categoryLabel_ = label();
    // A press only tells the controller. The button's on or off state comes back through
    // `refreshForm`, which passes the chosen category to `show`.
    categories_ = new CategoryChoices(QStringLiteral("payout-category-"),
                                      [this](const std::string& id) { controller_.toggleCategory(id); });
    reasonLabel_ = label();
    reason_ = new QLineEdit;
    reason_->setObjectName(QStringLiteral("payout-reason"));
    reason_->setMaxLength(500);
    reason_->setMinimumHeight(44);
    wordsDirection(reason_);
    save_ = new TvButton(actionStyle(TvButtonKind::primary, 52), QString());
    save_->setObjectName(QStringLiteral("payout-draw"));

    // The inputs and the save button share one widget, so `refreshForm` can swap them all for the
    // no-branch text at once.
    fields_ = new QWidget;
    auto* fieldColumn = bare(new QVBoxLayout(fields_), 16);
    branchAmount_ = bare(new QBoxLayout(QBoxLayout::LeftToRight), 24);
    branchAmount_->addWidget(labelled(branchLabel_, branch_), 1);
    branchAmount_->addWidget(labelled(amountLabel_, amount_), 1);
    fieldColumn->addLayout(branchAmount_);
    categoryBox_ = labelled(categoryLabel_, categories_);
    fieldColumn->addWidget(categoryBox_);
    fieldColumn->addWidget(labelled(reasonLabel_, reason_));
    fieldColumn->addWidget(save_, 0, Qt::AlignLeading);
    auto* formInner = new QWidget;
    auto* formColumn = bare(new QVBoxLayout(formInner), 16);
    formColumn->addWidget(formHeading_);
    formColumn->addWidget(noBranch_);
    formColumn->addWidget(fields_);
    form_ = new ToveraPanel(formInner, EdgeInsets::all(24), 12);
    form_->setObjectName(QStringLiteral("payouts-form"));

    // The checks.
    checksHeading_ = new PanelHeading(QString());
    auto* checksInner = new QWidget;
    auto* checksColumn = bare(new QVBoxLayout(checksInner), 16);
    checksColumn->addWidget(checksHeading_);
    checkCards_ = static_cast<QVBoxLayout*>(bare(new QVBoxLayout, 8));
    checksColumn->addLayout(checkCards_);
    checks_ = new ToveraPanel(checksInner);
    checks_->setObjectName(QStringLiteral("payout-checks"));

    // The recent payouts.
    listHeading_ = new PanelHeading(QString());
    progress_ = userProgressLine(QStringLiteral("payouts-progress"));
    listNote_ = userMuted(QString(), QStringLiteral("payouts-note"));
    auto* listInner = new QWidget;
    auto* listColumn = bare(new QVBoxLayout(listInner), 12);
    listColumn->addWidget(listHeading_);
    listColumn->addWidget(progress_);
    listColumn->addWidget(listNote_);
    payoutCards_ = static_cast<QVBoxLayout*>(bare(new QVBoxLayout, 8));
    listColumn->addLayout(payoutCards_);
    list_ = new ToveraPanel(listInner);
    list_->setObjectName(QStringLiteral("payouts-list"));

    content_ = new QWidget;
    columns_ = bare(new QBoxLayout(QBoxLayout::TopToBottom, content_), 16);
    auto* side = new QWidget;
    side_ = static_cast<QVBoxLayout*>(bare(new QVBoxLayout(side), 16));
    side_->addWidget(checks_);
    side_->addWidget(list_);
    // The stretch takes the spare height, which keeps the two panels at the top at their natural
    // size.
    side_->addStretch(1);
    columns_->addWidget(form_, 0, Qt::AlignTop);
    columns_->addWidget(side, 1);
    outer_->addWidget(content_);
    outer_->addStretch(1);
    // The layout depends on the width left for the content after margins and scroll bar, so the
    // resizes of `content_` are watched rather than those of the page.
    content_->installEventFilter(this);

    // `activated` comes only from the user's own choice. Setting the index in `refreshForm`
    // therefore does not choose the branch a second time.
    connect(branch_, &QComboBox::activated, this, [this](int index) {
        const std::string id = branch_->itemData(index).toString().toStdString();
        QCoro::Task<void> choosing = controller_.choose(id);
    });
    // `textEdited` is silent when `setText` is called, so writing the controller's text back in
    // `refreshForm` does not loop.
    connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setAmount(text); });
    connect(reason_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setReason(text); });
    // The task is dropped on purpose of running on: QCoro starts a coroutine at once, and it
    // continues after this local handle is gone.
    connect(save_, &QPushButton::clicked, this, [this] { QCoro::Task<void> drawing = draw(); });
    connect(&controller_, &ManagementPayoutsController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { retranslate(); });
    // Must come last: it fills in the texts and then calls `refresh`, and together they touch
    // nearly every widget made above.
    retranslate();
}

// Gives the controller's failure as text for the banner; `refresh` takes an empty text to mean
// that there is no failure. It is worked out afresh on each refresh, so a standing failure is also
// reworded when the language changes.
QString ManagementPayoutsPage::failureText() const {
    ProblemTextWords words;
    words.unreachable = {QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again "
                                        "never draws twice."),
                         QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى؛ الضغط مرة أخرى لا "
                                        "يسحب مرتين.")};
    // Each entry holds the English words first and the Arabic second. The two codes concern
    // recording a short shift, the status below a refused branch.
    words.codes = {{"ABOVE_CASH_SHORT",
                    {QStringLiteral("The amount is more than what is left of the cash short of this shift."),
                     QStringLiteral("المبلغ أكبر من المتبقي من عجز النقدية في هذه الوردية.")}},
                   {"NOT_CASH_SHORT",
                    {QStringLiteral("This closing shift did not come out cash short."),
                     QStringLiteral("تقفيل الوردية هذا لم يكن فيه عجز في النقدية.")}}};
    words.statuses = {{403,
                       {QStringLiteral("This user account may not draw cash from this branch."),
                        QStringLiteral("لا يُسمح لحساب المستخدم هذا بسحب نقدية من هذا الفرع.")}}};
    words.serverWords = false;
    return problemText(controller_.failure(), words);
}

// New side margins change the width of `content_`, whose own resize event then brings `arrange`
// into play.
void ManagementPayoutsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = pageSide(this);
    outer_->setContentsMargins(side, 17, side, 24);
}

// Only looks on: the event is passed to the base class in either case, so the content still
// handles its resize.
bool ManagementPayoutsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}

// Picks the layout from the content's width and acts only when a threshold is crossed. At 1180 the
// form is 760 wide, the gap 24 and the side column gets 396. At 1179 there is one column with a
// wide form, and at 599 the form's fields are stacked.
void ManagementPayoutsPage::arrange() {
    const int width = content_->width();
    const bool two = width >= kTwoColumns;
    if (twoColumns_ != two) {
        twoColumns_ = two;
        columns_->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        columns_->setSpacing(two ? 24 : 16);
        if (two) {
            form_->setFixedWidth(kFormWidth);
        } else {
            // `setFixedWidth` sets both the minimum and the maximum, so both have to be released
            // for the form to follow the page again.
            form_->setMinimumWidth(0);
            form_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    // In two columns the form has its fixed 760, which is above 600, so it is always wide there.
    // In one column it takes the full content width.
    const bool wide = (two ? kFormWidth : width) >= kWideForm;
    // `wideForm_` is empty before the first call and so differs from either value, which makes
    // that call set up the form whichever width it finds.
    if (wideForm_ != wide) {
        wideForm_ = wide;
        branchAmount_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        branchAmount_->setSpacing(wide ? 24 : 16);
        if (wide) {
            save_->setFixedWidth(200);
        } else {
            save_->setMinimumWidth(0);
            save_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // With no alignment the button fills the row in the narrow form; in the wide one it stays
        // 200 wide at the leading edge.
        static_cast<QBoxLayout*>(fields_->layout())->setAlignment(save_, wide ? Qt::AlignLeading : Qt::Alignment{});
        // The category grid takes its columns and button height from `wideForm_`, so it has to be
        // shown again after the change.
        refreshForm();
    }
}

// Runs once from the constructor and again whenever the look changes. It sets the fixed texts here
// and leaves those that depend on the controller's state to `refresh`.
void ManagementPayoutsPage::retranslate() {
    QWidget* title = pageTitle(L::tr(QStringLiteral("Management payouts"), QStringLiteral("مسحوبات إدارية")),
                               L::tr(QStringLiteral("Cash taken from a branch drawer by the management"),
                                     QStringLiteral("نقدية أخذتها الإدارة من درج الفرع")),
                               {}, window()->width() < 600);
    // The title is replaced as a whole. Deleting the old widget also takes it out of the layout,
    // so the new one can go in at index 0, above the notices.
    delete title_;
    title_ = title;
    outer_->insertWidget(0, title_);
    formHeading_->setTitle(L::tr(QStringLiteral("New payout"), QStringLiteral("صرف جديد")));
    noBranch_->setText(L::tr(QStringLiteral("This user account works in no branch."),
                             QStringLiteral("حساب المستخدم هذا لا يعمل في أي فرع.")));
    branchLabel_->setText(L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")));
    branch_->setPlaceholderText(L::tr(QStringLiteral("Choose a branch"), QStringLiteral("اختر فرعًا")));
    amountLabel_->setText(L::tr(QStringLiteral("Amount (EGP)"), QStringLiteral("المبلغ (ج.م)")));
    categoryLabel_->setText(L::tr(QStringLiteral("What was it for? (for the books)"), QStringLiteral("ما الغرض؟ (للدفاتر)")));
    reasonLabel_->setText(L::tr(QStringLiteral("Reason (optional)"), QStringLiteral("السبب (اختياري)")));
    save_->setText(L::tr(QStringLiteral("Save payout"), QStringLiteral("احفظ الصرف")));
    checksHeading_->setTitle(L::tr(QStringLiteral("To check"), QStringLiteral("للمراجعة")));
    checksHeading_->setSubtitle(L::tr(QStringLiteral("Payout differences and cash-short shifts of your branches"),
                                      QStringLiteral("فروق المسحوبات والورديات التي بها عجز في فروعك")));
    listHeading_->setTitle(L::tr(QStringLiteral("Recent payouts"), QStringLiteral("آخر المسحوبات")));
    listHeading_->setSubtitle(L::tr(QStringLiteral("The last three days"), QStringLiteral("آخر ثلاثة أيام")));
    // The signatures cover the data but not the language. Without these resets, unchanged rows
    // would keep their cards in the old language.
    checksShown_.reset();
    listShown_.reset();
    refresh();
}

// Brings the whole page in line with the controller. It can run at any time and any number of
// times, since each part compares or overwrites what is already there.
void ManagementPayoutsPage::refresh() {
    const QString failure = failureText();
    // Has to be read before the visibility changes below. A failure already on show is not
    // announced again, but the same text after the banner was hidden is. `isVisibleTo` keeps this
    // true while the page itself is off screen.
    const bool told = problem_->isVisibleTo(this) && problem_->detail()->text() == failure;
    problem_->setVisible(!failure.isEmpty());
    if (!failure.isEmpty() && !told) {
        problem_->setDetail(failure);
        announceAlert(problem_, failure);
    }
    // The notice stays for as long as the controller holds the record. Its money and day are
    // formatted anew each time, and the day is isolated in the Arabic sentence so that its parts
    // keep their order.
    const std::optional<ShortRecorded>& recorded = controller_.shortRecorded();
    shortRecorded_->setVisible(recorded.has_value());
    if (recorded) {
        const QString money = payoutMoney(QString::fromStdString(recorded->amount));
        const QString day = formatBusinessDate(QString::fromStdString(recorded->businessDate), L::isArabic());
        shortRecorded_->setDetail(L::tr(money + QStringLiteral(" recorded as a payout of the closing shift on ") + day +
                                            QStringLiteral("."),
                                        QStringLiteral("تم تسجيل ") + money + QStringLiteral(" كمسحوبات لتقفيل وردية ") +
                                            firstStrongIsolate(day) + QStringLiteral(".")));
    }
    const std::optional<std::string>& drawn = controller_.drawn();
    drawn_->setVisible(drawn.has_value());
    if (drawn) {
        const QString money = payoutMoney(QString::fromStdString(*drawn));
        drawn_->setDetail(L::tr(money + QStringLiteral(" drawn. Main's closing shift shows it."),
                                QStringLiteral("تم سحب ") + money + QStringLiteral(". تظهر في تقفيل الوردية على المحطة الرئيسية.")));
    }
    refreshForm();
    refreshChecks();
    refreshList();
}

// Called by `refresh` and also by `arrange`, as the category grid depends on the form's width.
void ManagementPayoutsPage::refreshForm() {
    const bool busy = controller_.busy();
    const bool none = controller_.branches().empty();
    noBranch_->setVisible(none);
    fields_->setVisible(!none);
    // The entries change only with the branch list or the language; the choice follows the controller.
    if (branch_->count() != static_cast<int>(controller_.branches().size())) {
        branch_->clear();
        for (const OwnerBranch& each : controller_.branches()) {
            branch_->addItem(QString::fromStdString(each.name()), QString::fromStdString(each.id()));
        }
    }
    // With no branch chosen the index is -1, which leaves the box without an entry and shows its
    // placeholder.
    const QString chosen = QString::fromStdString(controller_.chosenBranch().value_or(""));
    const int index = controller_.chosenBranch() ? branch_->findData(chosen) : -1;
    if (branch_->currentIndex() != index) branch_->setCurrentIndex(index);
    branch_->setEnabled(!busy);
    // Text that already matches is left alone, because `setText` would move the cursor to the end
    // while the user is typing in the middle.
    if (amount_->text() != controller_.amountText()) amount_->setText(controller_.amountText());
    if (reason_->text() != controller_.reasonText()) reason_->setText(controller_.reasonText());
    amount_->setEnabled(!busy);
    reason_->setEnabled(!busy);
    const std::function<std::optional<Words>(const Json*)> name = [this](const Json* id) {
        return controller_.categoryName(id);
    };
    categoryBox_->setVisible(!controller_.categories().empty());
    // Until the first `arrange` the form counts as wide. Wide means 3 choices to a row at height
    // 44, narrow means 2 at height 52.
    const bool wide = wideForm_.value_or(true);
    categories_->show(categoryChoices(controller_.categories(), name), controller_.chosenCategory(), wide ? 3 : 2,
                      wide ? 44 : 52, !busy);
    // The controller alone decides whether a draw is possible; `draw` asks it again before showing
    // its dialog.
    save_->setEnabled(controller_.canDraw());
}

void ManagementPayoutsPage::refreshChecks() {
    const PayoutChecks& checks = controller_.checks();
    checks_->setVisible(!checks.isEmpty());
    Json shown = Json::array();
    for (const Json& row : checks.differences) shown.push_back(row);
    for (const Json& row : checks.shortShifts) shown.push_back(row);
    // The busy flag is part of the signature because the cards are built with it. When work
    // starts, the last character goes from 0 to 1 and the cards are rebuilt even though the rows
    // are the same.
    const std::string signature = WireJson::canonical(shown) + (controller_.busy() ? "1" : "0");
    if (checksShown_ == signature) return;
    checksShown_ = signature;
    clearCards(checkCards_);
    const bool busy = controller_.busy();
    // The callbacks hold a guarded pointer and their own copy of the row. The coroutine takes the
    // row by value, so it can go on after a refresh has deleted the card that was pressed.
    QPointer<ManagementPayoutsPage> self(this);
    for (const Json& difference : checks.differences) {
        checkCards_->addWidget(differenceCard(difference, busy, [self, difference] {
            if (self) QCoro::Task<void> dismissing = self->dismiss(difference);
        }));
    }
    for (const Json& shift : checks.shortShifts) {
        checkCards_->addWidget(shortShiftCard(shift, busy, [self, shift] {
            if (self) QCoro::Task<void> recording = self->recordShort(shift);
        }));
    }
}

// Shows a note, the cards or neither. Until the payouts of a chosen branch have been read,
// `payouts` is empty as an optional, and the list claims nothing about them.
void ManagementPayoutsPage::refreshList() {
    progress_->setVisible(controller_.busy());
    const std::optional<std::vector<Json>>& payouts = controller_.payouts();
    if (!controller_.chosenBranch()) {
        listNote_->setText(L::tr(QStringLiteral("Choose a branch to see its payouts."),
                                 QStringLiteral("اختر فرعًا لعرض مسحوباته.")));
    } else if (payouts && payouts->empty()) {
        listNote_->setText(L::tr(QStringLiteral("No payouts in the last three days."),
                                 QStringLiteral("لا توجد مسحوبات في آخر ثلاثة أيام.")));
    }
    // An empty list counts only once it has been read, so the "no payouts" note does not flash up
    // during loading. The text set earlier may remain in the hidden note.
    listNote_->setVisible(!controller_.chosenBranch() || (payouts && payouts->empty()));
    Json shown = Json::array();
    if (controller_.chosenBranch() && payouts) {
        for (const Json& row : *payouts) shown.push_back(row);
    }
    // The categories belong to the signature because the cards take names from them. If they
    // arrive after the payouts, the cards are built again with the names.
    const std::string signature = WireJson::canonical(shown) + WireJson::canonical(Json(controller_.categories()));
    if (listShown_ == signature) return;
    listShown_ = signature;
    clearCards(payoutCards_);
    // `name` lives only until this method returns, and the cards get a pointer to it, so it may be
    // used only while a card is being built. With no categories they get a null pointer instead.
    const std::function<std::optional<Words>(const Json*)> name = [this](const Json* id) {
        return controller_.categoryName(id);
    };
    for (const Json& payout : shown) {
        payoutCards_->addWidget(payoutCard(payout, controller_.categories().empty() ? nullptr : &name));
    }
}

// Asks for confirmation and then lets the controller draw. Nothing is sent when the user declines
// or the page has gone in the meantime.
QCoro::Task<void> ManagementPayoutsPage::draw() {
    const std::optional<std::string> amount = controller_.amount();
    if (!controller_.canDraw() || !amount) co_return;
    // The page can be deleted while the dialog is open. After the wait, `self` must be tested
    // before any member is touched, including `controller_`.
    QPointer<ManagementPayoutsPage> self(this);
    const QString money = payoutMoney(QString::fromStdString(*amount));
    const QString branch = controller_.branchName();
    QCoro::Task<bool> asking = showTvConfirm(
        this, TvConfirm{.title = L::tr(QStringLiteral("Draw ") + money + QStringLiteral("?"),
                                       QStringLiteral("سحب ") + money + QStringLiteral("؟")),
                        .message = L::tr(QStringLiteral("Take ") + money + QStringLiteral(" from the cash drawer of ") +
                                             branch + QStringLiteral(". The closing shift takes it off the cash."),
                                         QStringLiteral("خذ ") + money + QStringLiteral(" من الخزينة في ") + firstStrongIsolate(branch) +
                                             QStringLiteral(". يخصمه تقفيل الوردية من النقدية.")),
                        .confirmLabel = L::tr(QStringLiteral("Draw cash"), QStringLiteral("سحب النقدية")),
                        .confirmKey = QStringLiteral("payout-confirm-draw"),
                        .confirmStyle = actionStyle(TvButtonKind::primary, 44),
                        .key = QStringLiteral("payout-confirm")});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    // No second test of `self` is needed after this wait, since nothing of the page is used once
    // the draw has ended.
    QCoro::Task<void> drawing = controller_.draw();
    co_await std::move(drawing);
}

// Takes the row by value, so it stays in the coroutine while the dialog is open, whatever becomes
// of the card it came from.
QCoro::Task<void> ManagementPayoutsPage::dismiss(Json difference) {
    if (controller_.busy()) co_return;
    QPointer<ManagementPayoutsPage> self(this);
    QCoro::Task<bool> asking = showTvConfirm(
        this, TvConfirm{.title = L::tr(QStringLiteral("Dismiss this difference?"), QStringLiteral("إغلاق هذا الفرق؟")),
                        .message = L::tr(QStringLiteral("No payout is made: the payouts are saved already. Dismiss it "
                                                        "once you have checked the payouts of this shift."),
                                         QStringLiteral("لن تُسجَّل أي مسحوبات: المسحوبات محفوظة بالفعل. أغلقه بعد "
                                                        "مراجعة مسحوبات هذه الوردية.")),
                        .confirmLabel = L::tr(QStringLiteral("Dismiss"), QStringLiteral("إغلاق")),
                        .confirmKey = QStringLiteral("payout-dismiss-confirm-yes"),
                        .confirmStyle = actionStyle(TvButtonKind::primary, 44),
                        .key = QStringLiteral("payout-dismiss-confirm")});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    // Only the row's id goes to the controller. The page does not remove the card itself; it
    // disappears when a refresh finds the row gone from the checks.
    QCoro::Task<void> dismissing =
        controller_.dismiss(ManagementPayoutsController::memberText(difference, "id").value_or(""));
    co_await std::move(dismissing);
}

// Works in up to three waits: for the categories, for the user's choice, and for the controller to
// record it. Each of the first two is followed by a test of `self`.
QCoro::Task<void> ManagementPayoutsPage::recordShort(Json shift) {
    if (controller_.busy()) co_return;
    QPointer<ManagementPayoutsPage> self(this);
    // The dialog gets a fixed list of categories, so they have to be settled before it opens.
    // Opened earlier, it would lack those still on their way.
    if (controller_.categoriesPending()) {
        QCoro::Task<void> waiting = withSpinner(this, controller_.categoriesSettled());
        co_await std::move(waiting);
        if (!self) co_return;
    }
    // Copied after the wait, and copied again into the callback below. The dialog can then look up
    // names without the page or the controller, and they always match the categories it was given.
    const std::vector<Json> categories = controller_.categories();
    QCoro::Task<std::optional<ShortPayoutChoice>> asking =
        showShortPayoutDialog(this, shift, categories, [categories](const Json* id) {
            return ManagementPayoutsController::categoryNameIn(categories, id);
        });
    const std::optional<ShortPayoutChoice> choice = co_await std::move(asking);
    if (!choice || !self) co_return;
    // `shift` is moved only here, at its last use; the dialog above still needed it.
    QCoro::Task<void> recording = controller_.recordShort(std::move(shift), *choice);
    co_await std::move(recording);
}

}  // namespace tovera
