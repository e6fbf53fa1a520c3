/*
 * Draws the call-centre page from the controller and redraws it after each change the controller
 * signals. build() makes a whole new page with title and banner, while render() replaces just the
 * content inside it; both park the kept fields before anything is deleted and give the focus back
 * afterwards. Presses and typed text start controller coroutines, and their changes come back
 * through one queued render. A refusal of a known step is remembered in the page state and drawn
 * under the part it belongs to; other problems go to the banner.
 */
#include "features/call_center/call_center_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include "features/auth/user_account_parts.h"
#include "features/call_center/call_center_insurance_field.h"
#include "features/call_center/call_center_panels.h"
#include "features/call_center/call_center_recheck.h"
#include "features/call_center/call_center_words.h"
#include "platform/scheduler.h"
#include "protocol/sales/call_center_refresh.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Looked up by id at each call, so a choice that has left the controller's list reads as none
// chosen, even while chosenStock still holds its id.
const CallCenterChoice* CallCenterPageState::chosenChoice() const {
    if (!chosenStock) return nullptr;
    for (const CallCenterChoice& choice : controller.choices()) {
        if (choice.row.stockId() == *chosenStock) return &choice;
    }
    return nullptr;
}

const TransferCatalogUnit* CallCenterPageState::chosenUnitOf() const {
    if (!chosenUnit) return nullptr;
    for (const TransferCatalogUnit& unit : controller.units()) {
        if (unit.id() == *chosenUnit) return &unit;
    }
    return nullptr;
}

namespace {

// Only the request step keeps the id, since its rows each have their own notice: {request, "r7"}
// stays as it is, while {send, "r7"} becomes {send, ""} and matches the one send part.
CallCenterPageState::PartKey partKey(CallCenterStep step, const std::optional<std::string>& request) {
    return {step, step == CallCenterStep::request ? request.value_or(std::string()) : std::string()};
}

// The state of the row of the sent request `id`, empty when there is none.
std::string requestStateOf(const HumanCallCenterController& controller, const std::string& id) {
    for (const SentCallCenterRequest& request : controller.requests()) {
        if (request.id() == id) return request.state();
    }
    return {};
}

}  // namespace

// Brings the standing refusals up to date with the controller; render() calls it before drawing,
// as the panels draw from `standing`. Returns false only when the controller still reports a
// step's problem whose notice has been dropped. Example: a send is refused and its notice is
// stored; the cart is then emptied and the notice erased; at the next call the problem equals
// `followed`, so it is not stored again and the result is false.
bool CallCenterPageState::followProblem() {
    const CallCenterStep step = controller.problemStep();
    const std::optional<std::string>& problem = controller.problem();
    const PartKey key = partKey(step, controller.problemRequest());
    std::optional<std::pair<PartKey, std::string>> now;
    if (step != CallCenterStep::other && problem) now.emplace(key, *problem);
    // A step that now reports no problem loses its notice; refusals standing at other parts stay.
    if (step != CallCenterStep::other && !problem) standing.erase(key);
    // Taken once, with the state its request was refused in: drawn again, it does not come back once gone.
    if (now && now != followed) {
        // The code, the batch detail and the row's state are copied, because the controller may
        // report a different problem while this notice still stands.
        standing.insert_or_assign(key, StandingProblem{*problem, controller.sellFirstBatch(), requestStateOf(controller, key.second)});
    }
    // Set even when there is no problem, so the same refusal coming back after a clear counts as
    // new and is shown again.
    followed = std::move(now);
    // A refusal goes with what it refused: the cart, sent by any route or cleared for a new order, or the
    // request, settled since.
    std::erase_if(standing, [this](const auto& entry) {
        // A request no longer in the list has an empty state, which differs from the state noted
        // at its refusal, so its notice goes too.
        const auto& [part, refused] = entry;
        if (part.first == CallCenterStep::send) return controller.lines().empty();
        return part.first == CallCenterStep::request && requestStateOf(controller, part.second) != refused.requestState;
    });
    return !followed || standing.contains(key);
}

// Gives back `part` itself when nothing stands against it, otherwise a new holder with the part
// and its notice. In `around`, the top is the gap between the two, the bottom is the room below
// both, and left and right indent the notice alone.
QWidget* CallCenterPageState::withProblemUnder(QWidget* part, CallCenterStep step, QMargins around, const std::string& request) {
    const auto key = partKey(step, request);
    const auto found = standing.find(key);
    if (found == standing.end()) return part;
    auto* notice = new NoticeBanner(TvTone::error, callCenterProblemText(found->second.code, found->second.sellFirst));
    notice->setObjectName(QStringLiteral("cc-failure"));
    // Several refusals can be on the page at once; only the notice of the controller's present
    // problem is noted, for render() to choose between it and the banner and to announce it.
    if (controller.problem() && partKey(controller.problemStep(), controller.problemRequest()) == key) currentNotice = notice;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, around.bottom());
    column->setSpacing(around.top());
    column->addWidget(part);
    auto* under = new QHBoxLayout;
    under->setContentsMargins(around.left(), 0, around.right(), 0);
    under->addWidget(notice);
    column->addLayout(under);
    return holder;
}

HumanCallCenterScreen::HumanCallCenterScreen(HumanCallCenterController& controller, Scheduler& scheduler,
                                             QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      scheduler_(scheduler),
      kept_(*this),
      state_{.controller = controller,
             .customerSearch = field(QStringLiteral("cc-customer-search")),
             .newName = field(QStringLiteral("cc-customer-name")),
             .newPhone = field(QStringLiteral("cc-customer-phone")),
             .medicineSearch = field(QStringLiteral("cc-search")),
             .quantity = field(QStringLiteral("cc-quantity")),
             .insurance = new CallCenterInsuranceField(controller, this)} {
    setObjectName(QStringLiteral("cc-screen"));
    // Not made by field(), so it has to be added here; left out, it would be deleted with the
    // first content that holds it.
    kept_.add(state_.insurance);
    // The panels redraw through the queue as well, so a control may ask for it from its own signal
    // handler without being deleted under it.
    state_.redraw = [this] { renderLater(); };
    wordsDirection(state_.customerSearch);
    wordsDirection(state_.newName);
    state_.newPhone->setLayoutDirection(Qt::LeftToRight);
    state_.newPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    wordsDirection(state_.medicineSearch);
    state_.quantity->setText(QStringLiteral("1"));
    state_.quantity->setLayoutDirection(Qt::LeftToRight);
    state_.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(state_.customerSearch, &QLineEdit::textChanged, this, [this](const QString& text) { customerTextChanged(text); });
    connect(state_.customerSearch, &QLineEdit::returnPressed, this, [this] {
        // Enter pressed while the controller is busy is dropped, not kept for later.
        if (controller_.busy()) return;
        QCoro::Task<void> finding = controller_.findCustomers(state_.customerSearch->text().toStdString());
    });
    connect(state_.medicineSearch, &QLineEdit::returnPressed, this, [this] {
        if (controller_.busy()) return;
        QCoro::Task<void> searching = controller_.search(state_.medicineSearch->text().toStdString());
    });
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    recheck_ = std::make_unique<CallCenterRecheck>(controller_, scheduler_);
    build();
    connect(&controller_, &HumanCallCenterController::changed, this, [this] { renderLater(); });
    // A change of look needs the whole page again: render() leaves the title, the subtitle and the
    // placeholders as build() set them.
    onLookChanged(this, [this] { build(); });
}

HumanCallCenterScreen::~HumanCallCenterScreen() = default;

// Called while state_ is being initialised, so kept_ must be initialised before it. The field
// starts hidden under the screen and is shown by whichever panel takes it in.
QLineEdit* HumanCallCenterScreen::field(const QString& key) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(key);
    edit->hide();
    kept_.add(edit);
    return edit;
}

// Waits for a pause in typing: each edit cancels the search still waiting and starts the delay
// again, so "sa", "sar", "sara" typed quickly search once, for "sara". Text of fewer than two
// characters after trimming, such as "s ", only cancels.
void HumanCallCenterScreen::customerTextChanged(const QString& text) {
    customerSearch_.reset();
    // The no-match note shows only while the field holds the text searched.
    if (auto* none = findChild<QWidget*>(QStringLiteral("cc-customer-none"))) {
        none->setVisible(controller_.customerQuery() == text.trimmed().toStdString());
    }
    if (text.trimmed().size() < 2) return;
    customerSearch_ = scheduler_.once(kCustomerSearchDelay, [this, typed = text.toStdString()] {
        customerSearch_.reset();
        // Nothing is retried here: if the controller is busy when the delay ends, the next edit or
        // Enter starts the search.
        if (controller_.busy()) return;
        QCoro::Task<void> finding = controller_.findCustomers(typed);
    });
}

// Joins several changes into one drawing: three signals within one event queue a single render().
// The flag is lowered before drawing, so a change made during render() queues another.
void HumanCallCenterScreen::renderLater() {
    if (renderQueued_) return;
    renderQueued_ = true;
    // After the event at hand: the control that changed the controller may be one the drawing replaces.
    QMetaObject::invokeMethod(this, [this] {
        renderQueued_ = false;
        render();
    }, Qt::QueuedConnection);
}

void HumanCallCenterScreen::build() {
    state_.customerSearch->setPlaceholderText(L::tr(QStringLiteral("Search by name or phone…"), QStringLiteral("ابحث بالاسم أو الهاتف…")));
    state_.medicineSearch->setPlaceholderText(L::tr(QStringLiteral("Search medicines…"), QStringLiteral("ابحث عن دواء…")));
    // Must come before rebuildPage() replaces the old page, which would otherwise take the fields
    // with it.
    kept_.park();
    // The page being replaced keeps its content until it goes; nothing is drawn into that any more.
    content_ = nullptr;
    contentLayout_ = nullptr;
    banner_ = new NoticeBanner(TvTone::error, {});
    banner_->setObjectName(QStringLiteral("cc-failure"));
    banner_->hide();
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Call Center"), QStringLiteral("مركز الاتصال")),
        .subtitle = L::tr(QStringLiteral("Check the branch stock, pick the customer and medicines, then send the order to "
                                         "Main. It becomes an order only when Main approves it."),
                          QStringLiteral("افحص مخزون الفرع، اختر العميل والأدوية، ثم أرسل الطلب للمحطة الرئيسية. يصبح طلبًا "
                                         "فقط عندما تعتمده المحطة الرئيسية.")),
        .titleKey = QStringLiteral("cc-title"),
        .notices = {banner_.data()},
        .wideWidth = kWideFrom,
    };
    // The page calls this with the size it has to fill. Until it has run, content_ is null and
    // render() handles only the banner. Parking again here is harmless after build()'s own park,
    // and needed when the page asks for new content by itself.
    setup.content = [this](PageContentSize size) -> QWidget* {
        kept_.park();
        state_.wide = size.wide;
        // Kept with the width so that render() can redraw the content at the same size without
        // asking the page.
        minimumHeight_ = size.fillHeight;
        content_ = new QWidget;
        contentLayout_ = new QVBoxLayout(content_);
        contentLayout_->setContentsMargins(0, 0, 0, 0);
        contentLayout_->addWidget(body(size.wide, size.fillHeight));
        kept_.restoreFocus();
        return content_;
    };
    auto* page = new PageBody(std::move(setup));
    rebuildPage(layout_, held_, page);
    render();
}

void HumanCallCenterScreen::render() {
    // Stops a drawing from starting inside another, and does nothing while there is no banner to
    // write to.
    if (rendering_ || !banner_) return;
    rendering_ = true;
    const std::optional<std::string>& problem = controller_.problem();
    const std::optional<QString> text =
        problem ? std::optional(callCenterProblemText(*problem, controller_.sellFirstBatch())) : std::nullopt;
    // Before body(), which draws the notices from what this leaves standing.
    const bool stands = state_.followProblem();
    if (content_) {
        kept_.park();
        clearLayout(contentLayout_);
        // Cleared so that only a notice made by this drawing counts; body() sets it again if the
        // present problem has its place on the page.
        state_.currentNotice = nullptr;
        contentLayout_->addWidget(body(state_.wide, minimumHeight_));
        kept_.restoreFocus();
    }
    // A problem of a step pressed stands under its button or choice, drawn with the panels, or nowhere once
    // what it refused is gone; the banner says the rest, and one whose button is no longer on the page.
    QWidget* drawn = state_.currentNotice.data();
    // For a send refused with the cart still full, the notice is drawn and the banner stays
    // hidden. Once the cart is empty the refusal no longer stands, and neither shows. If it stands
    // but no part drew it, the banner takes it. Before there is any content the banner also waits,
    // as the notice may yet be drawn.
    const bool beside = problem && controller_.problemStep() != CallCenterStep::other && (drawn != nullptr || !content_ || !stands);
    if (text && !beside) banner_->setDetail(*text);
    banner_->setVisible(text && !beside);
    // Said aloud once, by the notice that shows it.
    QWidget* notice = beside ? drawn : banner_.data();
    // With no notice to speak through, the text is not marked as announced, so a later drawing can
    // still say it. When the problem clears, the mark clears too, and the same words are announced
    // if they return.
    if (text != announced_ && (!text || notice != nullptr)) {
        if (text) announceAlert(notice, *text);
        announced_ = text;
    }
    rendering_ = false;
}

// Makes all the content anew at each call, taking in the kept fields, so they must be parked
// first. Wide, the order panel is a second column beside the rest; narrow, it comes last in the
// single column.
QWidget* HumanCallCenterScreen::body(bool wide, int minimumHeight) {
    state_.phone = phoneLayout(this);
    auto* start = new QWidget;
    auto* column = new QVBoxLayout(start);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(state_.withProblemUnder(branchRow(wide), CallCenterStep::branch));
    column->addSpacing(8);
    column->addWidget(stockLine());
    auto* slot = new QWidget;
    // Always there, busy or not, so the panels below do not jump: 24 less the margins of 11 and 11
    // leaves 2 pixels for the progress line.
    slot->setFixedHeight(24);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 11, 0, 11);
    if (controller_.busy()) slotLayout->addWidget(userProgressLine(QStringLiteral("cc-busy")));
    column->addWidget(slot);
    column->addWidget(callCenterCustomerPanel(state_));
    column->addSpacing(24);
    // When wide, the medicines panel takes the spare height of the column.
    column->addWidget(callCenterMedicinesPanel(state_, this), wide ? 1 : 0);
    if (wide) return panelColumns({{860, start}, {348, callCenterOrderPanel(state_)}}, true, minimumHeight);
    column->addSpacing(20);
    column->addWidget(callCenterOrderPanel(state_));
    return start;
}

QWidget* HumanCallCenterScreen::branchRow(bool wide) {
    const bool busy = controller_.busy();
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, wide, wide ? 16 : 12);
    const std::vector<std::pair<std::string, std::string>> branches = controller_.branchChoices();
    if (branches.empty()) {
        auto* none = new NoticeBanner(TvTone::info, L::tr(QStringLiteral("No retail branch is available to this account."),
                                                          QStringLiteral("لا يوجد فرع بيع متاح لهذا الحساب.")));
        none->setObjectName(QStringLiteral("cc-no-branch"));
        row->addWidget(none, 1);
    } else {
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("cc-branch"));
        // Sized for 12 characters rather than for the longest branch name, so a long name cannot
        // widen the row.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
        for (const auto& [id, name] : branches) {
            list->addItem(q(name), q(id));
            if (controller_.branchId() == id) list->setCurrentIndex(list->count() - 1);
        }
        list->setEnabled(!busy);
        // activated comes only from the user's own pick, so setting the current branch in a redraw
        // never selects it again in the controller.
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            QCoro::Task<void> choosing = controller_.selectBranch(list->itemData(index).toString().toStdString());
        });
        QWidget* field = labeledField(L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), list);
        if (wide) field->setFixedWidth(300);
        row->addWidget(field);
    }
    StatusChip* chip = nullptr;
    if (const std::optional<CallCenterBranchStatus>& status = controller_.branchStatus()) {
        const BranchStatusWords words = branchStatusWords(*status);
        chip = new StatusChip(L::tr(words.words), words.tone, true);
        chip->setObjectName(QStringLiteral("cc-status"));
        chip->setMinimumHeight(48);
    }
    if (wide) {
        // The room between the branch and the button is there with or without the status: the branch chosen
        // and the button stay put while the status of another branch is read.
        auto* between = new QWidget;
        auto* centred = new QHBoxLayout(between);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addStretch(1);
        if (chip != nullptr) centred->addWidget(chip, 0, Qt::AlignBottom);
        centred->addStretch(1);
        row->addWidget(between, 1);
    } else if (chip != nullptr) {
        row->addWidget(chip);
    }
    auto* check = new TvButton(tvButton(TvButtonKind::secondary), L::tr(QStringLiteral("Check stock now"), QStringLiteral("افحص المخزون الآن")));
    check->setObjectName(QStringLiteral("cc-check-stock"));
    // There is nothing to check until a branch is chosen, and a running action blocks a second
    // one.
    check->setEnabled(!busy && controller_.branchId());
    if (wide) check->setFixedWidth(190);
    connect(check, &QPushButton::clicked, this, [this] { QCoro::Task<void> checking = controller_.checkStock(); });
    // On the bottom edge, the button lines up with the branch box and not with the label above it.
    row->addWidget(check, 0, wide ? Qt::AlignBottom : Qt::Alignment());
    return holder;
}

// The asking note and the time can show together: while a new check runs, the time of a completed
// one may still stand. A check without a completion time shows none, and with neither the row is
// left empty.
QWidget* HumanCallCenterScreen::stockLine() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (controller_.checkingStock()) {
        row->addWidget(noteText(L::tr(QStringLiteral("Asking Main for its stock…"), QStringLiteral("جارٍ سؤال المحطة الرئيسية عن مخزونها…")),
                                QStringLiteral("cc-stock-asking")));
    }
    const std::optional<CallCenterHumanRefresh>& check = controller_.stockCheck();
    if (check && check->completedAt()) {
        row->addWidget(noteText(L::tr(QStringLiteral("Stock checked at"), QStringLiteral("تم فحص المخزون في")) + u' ' +
                                    callCenterTime(check->completedAt()->text()),
                                QStringLiteral("cc-stock-time")));
    }
    row->addStretch(1);
    return holder;
}

}  // namespace tovera
