/*
 * Builds the form that adds or changes a customer and shows it either as a full-screen page or as
 * a dialog that resizes with its contents. Inputs write straight into state_, which holds the
 * rules; refresh() then reads state_ back to decide what is visible and how it is labelled, and
 * emits reshaped. The dialog path connects that signal to FormBody::fit(), which measures the form
 * again and resizes the dialog around it. Saving goes through CustomerForm::save(): an empty
 * result leaves the form open with its problem line updated, and a filled one closes it and
 * becomes the coroutine's answer.
 */
#include "features/credit/customer_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "features/credit/credit_dialog.h"
#include "features/credit/credit_phone_page.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tick_words.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Used both as the dialog's width and as the width at which fit() measures wrapped text, so the
// two must stay equal or the measured heights are wrong.
constexpr int kFormWidth = 420;

// Creates an input without a parent; the layout it is later added to adopts it. With `ltr` the
// field is fixed left to right, as for phone numbers and amounts, even when the interface is
// Arabic.
QLineEdit* formField(const QString& key, bool ltr) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(44);
    if (ltr) field->setLayoutDirection(Qt::LeftToRight);
    else wordsDirection(field);
    return field;
}

// The label a labeledField put over its field.
TextView* labelOf(QWidget* labeled) { return labeled->findChild<TextView*>(QString(), Qt::FindDirectChildrenOnly); }

// The tick is set before the caller connects to toggled, so the starting value does not come back
// as a change by the user.
QCheckBox* switchBox(const QString& key, bool on) {
    auto* box = new QCheckBox;
    box->setObjectName(key);
    box->setChecked(on);
    return box;
}

// Serves both as the column's spacing in FormBody and in the sum in fit(); if the two differed,
// the room left for the scrolling part would be off by the difference.
constexpr int kProblemGap = 10;
// The window's edge the dialog keeps clear of, above and below.
constexpr int kWindowMargin = 24;

// Height the layout needs at `width`. Activating first applies pending changes, such as a row just
// hidden, before measuring. A layout with wrapping text must be asked for its height at that
// width, because its size hint assumes a width of its own.
int heightAt(QLayout* layout, int width) {
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
}

// The form in a dialog of its own width, scrolling once it is taller than the window allows, with its
// problem line under the scrolling part so that a press of Save always shows it.
class FormBody : public QWidget {
public:
    // Puts the form in the scroll area, which takes ownership of it, and moves the problem line
    // out of the form into this column. The form keeps its pointer to that line and goes on
    // updating it from refresh().
    FormBody(CustomerForm* form, int tallest) : form_(form), tallest_(tallest), scroll_(new QScrollArea) {
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setWidget(form);
        // After setWidget, which turns it on: the form shows the dialog's surface.
        form->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kProblemGap);
        column->addWidget(scroll_);
        problem_ = form->takeProblem();
        column->addWidget(problem_);
    }

    // Takes the form's height, up to the tallest less the problem line, and the dialog follows. A form that
    // scrolls ends its sight between two of its parts, so none shows cut in half at the bottom. The dialog,
    // its title and buttons too, stays inside the window it opened over, however it grows.
    void fit(QDialog* dialog) {
        QLayout* frame = dialog->layout();
        // Height of everything in the dialog except this body: title, buttons and margins. Both
        // measurements include the scroll area at its present height, so that height cancels out.
        const int around = heightAt(frame, dialog->width()) - heightAt(layout(), kFormWidth);
        const QWidget* window = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        const int decoration = dialog->frameGeometry().height() - dialog->height();
        // Largest body height that keeps the dialog inside its parent window. With a window of
        // 800, a decoration of 30 and 140 around the body, it is 800 - 48 - 30 - 140 = 582.
        // Without a parent window just `tallest_` limits it.
        const int fits = window == nullptr ? tallest_ : window->height() - 2 * kWindowMargin - decoration - around;
        // Asks isHidden() and not isVisible(), because before the dialog opens its children are
        // not visible yet even when they are meant to show. A hidden line takes no room, and
        // neither does its gap.
        const int problem = problem_->isHidden() ? 0 : problem_->heightForWidth(kFormWidth) + kProblemGap;
        // A small window can make the difference negative, so it stops at 0, as a fixed height
        // must not be negative.
        const int room = std::max(0, std::min(tallest_, fits) - problem);
        const int whole = heightAt(form_->layout(), kFormWidth);
        // A form that fits gets its exact height and needs no scroll bar; otherwise the height is
        // cut back to the end of a whole part.
        scroll_->setFixedHeight(whole <= room ? whole : wholePartsWithin(room));
        // Drops the frame's cached sizes so that the next line measures it with the scroll area's
        // new height.
        frame->invalidate();
        dialog->resize(dialog->width(), heightAt(frame, dialog->width()));
        if (window != nullptr && dialog->isWindow()) {
            // Grown from where it opened, it would run past the window's bottom edge: it stays centred over it.
            const QRect over = window->geometry();
            // Counts the title bar as part of the height and leaves x alone. With a window top at
            // 100 and height 800, a dialog of 500 and a decoration of 30, y is 100 + 270 / 2 =
            // 235.
            dialog->move(dialog->x(), over.top() + (over.height() - dialog->height() - decoration) / 2);
        }
    }

private:
    // The height of the form's first parts that show whole in `room`, laid out as the scroll shows them:
    // at the width its bar leaves.
    int wholePartsWithin(int room) const {
        // Lays the form out at the narrower width first, since text may wrap onto more lines there
        // and push the later parts down. The positions read in the loop come from this pass.
        QLayout* layout = form_->layout();
        const int width = kFormWidth - scroll_->verticalScrollBar()->sizeHint().width();
        layout->setGeometry(QRect(0, 0, width, heightAt(layout, width)));
        int bottom = 0;
        // Walks the parts from the top and keeps the last bottom edge that fits. With room 300 and
        // parts ending at 120, 260 and 340, the answer is 260. The new addresses sit in one nested
        // layout and so count as a single part.
        for (int at = 0; at < layout->count(); ++at) {
            const QLayoutItem* part = layout->itemAt(at);
            // Hidden rows and a nested layout with nothing to show have no meaningful place, so
            // they are passed over.
            if (part->isEmpty()) continue;
            // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get the
            // edge below it.
            if (part->geometry().bottom() + 1 > room) break;
            bottom = part->geometry().bottom() + 1;
        }
        // When even the first part is taller than the room, there is no whole part to end on, and
        // the full room is used so that the form does not shrink to nothing.
        return bottom > 0 ? bottom : room;
    }

    CustomerForm* form_;
    int tallest_;
    QScrollArea* scroll_;
    QWidget* problem_;
};

}  // namespace

// One new address being typed: its box, heading and five fields.
struct CustomerForm::AddressBox {
    // These are plain pointers to widgets owned by their Qt parents, so destroying an AddressBox
    // does not delete what is on screen; removeAddress() does that separately.
    QWidget* box;
    TextView* heading;
    // In the order governorate, city, street, building, landmark. The labels in addAddress(), the
    // names in refresh() and the `parts` of the state share this order, so a change to one must be
    // made in the others.
    std::array<QLineEdit*, 5> fields;
};

// Takes over `use` into state_, builds the inputs from it, and creates problem_ before the closing
// refresh(), which uses it without a null check. The reshaped signal sent from here reaches no
// one, as nothing can be connected yet; showCustomerForm() therefore makes the first fit itself.
CustomerForm::CustomerForm(CustomerFormUse use, QWidget* parent) : QWidget(parent), state_(std::move(use)) {
    setObjectName(QStringLiteral("customer-form"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QLineEdit* phone = field(QStringLiteral("customer-form-phone"), true, &state_.phone);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit* idNumber = field(QStringLiteral("customer-form-id-number"), true, &state_.idNumber);
    const QString phoneLabel = L::tr(QStringLiteral("Phone"), QStringLiteral("الهاتف"));
    const QString idLabel = L::tr(QStringLiteral("ID number (optional) · national ID or passport"),
                                  QStringLiteral("رقم الهوية (اختياري) · الرقم القومي أو جواز السفر"));
    // In this mode the name is plain text and buildSections() is skipped, so there are no
    // discount, account or address parts; refresh() tests the section pointers for null for this
    // reason.
    if (state_.use().phoneAndIdOnly) {
        column->addWidget(new TextView(state_.name, TvTextStyle{15, QFont::DemiBold}, this));
        column->addWidget(labeledField(phoneLabel, phone));
        column->addWidget(labeledField(idLabel, idNumber));
        column->addWidget(new TextView(L::tr(QStringLiteral("Saved online for the whole pharmacy. Name, discount and account stay in the user account."),
                                             QStringLiteral("يُحفظ على الإنترنت للصيدلية كلها. الاسم والخصم والحساب تبقى في حساب المستخدم.")),
                                       fieldLabelStyle(), this));
    } else {
        QLineEdit* name = field(QStringLiteral("customer-form-name"), false, &state_.name);
        column->addWidget(labeledField(L::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), name));
        column->addWidget(labeledField(phoneLabel, phone));
        column->addWidget(labeledField(idLabel, idNumber));
        buildSections(column);
    }
    problem_ = new TextView({}, TvTextStyle{14, QFont::Medium, &ToveraColors::red}, this);
    problem_->setObjectName(QStringLiteral("customer-form-problem"));
    column->addWidget(problem_);
    refresh();
}

// Defined here, where AddressBox is a complete type, because destroying the unique pointers in
// addresses_ needs its definition.
CustomerForm::~CustomerForm() = default;

// Binds an input to one string of state_. The text is set before connecting, so filling it in does
// not write back. `kept` must outlive the input, which holds because callers pass members of
// state_. Typing just stores the text and does not call refresh(), so the labels and the problem
// line keep their look until the next choice, tick, address change or save.
QLineEdit* CustomerForm::field(const QString& key, bool ltr, QString* kept) {
    QLineEdit* edit = formField(key, ltr);
    edit->setText(*kept);
    connect(edit, &QLineEdit::textChanged, this, [kept](const QString& text) { *kept = text; });
    return edit;
}

// Adds the optional sections in their order on screen, as `use` allows. A section left out leaves
// its member pointers unassigned, and refresh() skips it.
void CustomerForm::buildSections(QVBoxLayout* column) {
    const CustomerFormUse& use = state_.use();
    if (use.showStatus) {
        QCheckBox* active = switchBox(QStringLiteral("customer-form-active"), state_.active);
        connect(active, &QCheckBox::toggled, this, [this](bool on) { state_.active = on; });
        column->addWidget(tickRow(active, L::tr(QStringLiteral("Active customer"), QStringLiteral("عميل نشط"))));
    }
    if (use.showDiscount) {
        discountKind_ = new QComboBox;
        discountKind_->setObjectName(QStringLiteral("customer-form-discount-kind"));
        discountKind_->setMinimumHeight(44);
        discountKind_->addItem(L::tr(QStringLiteral("None"), QStringLiteral("بدون")), int(CustomerDiscountKind::none));
        discountKind_->addItem(L::tr(QStringLiteral("Percentage"), QStringLiteral("نسبة مئوية")), int(CustomerDiscountKind::percent));
        discountKind_->addItem(L::tr(QStringLiteral("Fixed amount"), QStringLiteral("مبلغ ثابت")), int(CustomerDiscountKind::fixed));
        // Looks the entry up by its stored kind, not by its position, so the entries can be
        // reordered without changing what is selected or saved.
        discountKind_->setCurrentIndex(discountKind_->findData(int(state_.discountKind())));
        // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
        // the line above does not trigger this. The lambda uses discountActive_, which is created
        // further down; that works because it cannot run before the constructor has finished.
        connect(discountKind_, &QComboBox::activated, this, [this](int index) {
            state_.chooseDiscountKind(static_cast<CustomerDiscountKind>(discountKind_->itemData(index).toInt()));
            // Choosing a kind may change whether the discount is active, so the tick is copied
            // back from the state. Blocking its signal avoids a second refresh() from the toggled
            // handler.
            const QSignalBlocker quiet(discountActive_);
            discountActive_->setChecked(state_.discountActive);
            refresh();
        });
        column->addWidget(labeledField(L::tr(QStringLiteral("Discount"), QStringLiteral("الخصم")), discountKind_));
        discountValue_ = field(QStringLiteral("customer-form-discount-value"), true, &state_.discountValue);
        discountValue_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Made with an empty label, because the wording depends on the kind chosen; refresh()
        // fills it in through discountValueLabel_.
        discountValueField_ = labeledField(QString(), discountValue_);
        discountValueLabel_ = labelOf(discountValueField_);
        column->addWidget(discountValueField_);
        discountActive_ = switchBox(QStringLiteral("customer-form-discount-active"), state_.discountActive);
        connect(discountActive_, &QCheckBox::toggled, this, [this](bool on) {
            state_.discountActive = on;
            refresh();
        });
        discountActiveRow_ = tickRow(discountActive_, L::tr(QStringLiteral("Discount active"), QStringLiteral("الخصم مفعّل")));
        column->addWidget(discountActiveRow_);
        pointsOff_ = new NoticeBanner(TvTone::info,
                                      L::tr(QStringLiteral("This discount turns the customer's loyalty points off."),
                                            QStringLiteral("هذا الخصم يوقف نقاط الولاء للعميل.")),
                                      L::tr(QStringLiteral("Points come back on only by hand, on the customer's page, and that turns the discount off."),
                                            QStringLiteral("لا تعود النقاط إلا يدويًا من صفحة العميل، وعندها يتوقف الخصم.")));
        pointsOff_->setObjectName(QStringLiteral("customer-form-points-off"));
        column->addWidget(pointsOff_);
    }
    // The walk-in customer gets a note in place of the tick and the limit, so creditLimitField_ is
    // not set here and refresh() leaves it out.
    if (use.showAccount && state_.walkIn()) {
        column->addWidget(noteText(L::tr(QStringLiteral("The walk-in customer cannot buy on account."),
                                         QStringLiteral("العميل العابر لا يمكنه الشراء على الحساب."))));
    } else if (use.showAccount) {
        QCheckBox* onAccount = switchBox(QStringLiteral("customer-form-on-account"), state_.onAccount);
        connect(onAccount, &QCheckBox::toggled, this, [this](bool on) {
            state_.onAccount = on;
            refresh();
        });
        column->addWidget(tickRow(onAccount, L::tr(QStringLiteral("Buys on account (آجل)"), QStringLiteral("يشتري على الحساب (آجل)")),
                                  TvTextStyle{15, QFont::DemiBold}));
        QLineEdit* limit = field(QStringLiteral("customer-form-credit-limit"), true, &state_.creditLimit);
        limit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        creditLimitField_ = labeledField(L::tr(QStringLiteral("Credit limit (EGP)"), QStringLiteral("حد الائتمان (ج.م)")), limit);
        column->addWidget(creditLimitField_);
        column->addWidget(noteText(L::tr(QStringLiteral("Main blocks a sale on account above the limit. The balance shows in Credit and insurance › Customer accounts."),
                                         QStringLiteral("تمنع المحطة الرئيسية البيع على الحساب فوق الحد. يظهر الرصيد في الآجل والتأمين › حسابات العملاء."))));
    }
    // Addresses already saved are shown as text without inputs; the boxes below are for new ones.
    if (!use.savedAddresses.empty()) {
        column->addWidget(subheading(L::tr(QStringLiteral("Addresses"), QStringLiteral("العناوين"))));
        for (const QString& line : state_.savedAddressLines()) column->addWidget(new TextView(line, TvTextStyle{.size = 14}));
    }
    // A column of its own, placed before the button, so that boxes added later appear above the
    // button and after the saved addresses.
    addressColumn_ = new QVBoxLayout;
    addressColumn_->setSpacing(14);
    column->addLayout(addressColumn_);
    auto* add = new TvButton(tvButton(TvButtonKind::secondary),
                             L::tr(QStringLiteral("Add address (optional)"), QStringLiteral("إضافة عنوان (اختياري)")), this);
    add->setObjectName(QStringLiteral("customer-form-add-address"));
    connect(add, &QPushButton::clicked, this, [this] { addAddress(); });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    column->addLayout(addRow);
}

// The phone and ID mode is tested first because it decides the title whether or not an existing
// customer is being changed.
QString CustomerForm::title() const {
    if (state_.use().phoneAndIdOnly) return L::tr(QStringLiteral("Change phone and ID number"), QStringLiteral("تعديل الهاتف ورقم الهوية"));
    return state_.changing() ? L::tr(QStringLiteral("Change customer"), QStringLiteral("تعديل العميل"))
                             : L::tr(QStringLiteral("New customer"), QStringLiteral("عميل جديد"));
}

QString CustomerForm::saveLabel() const {
    return state_.changing() ? L::tr(QStringLiteral("Save"), QStringLiteral("حفظ"))
                             : L::tr(QStringLiteral("Add customer"), QStringLiteral("إضافة العميل"));
}

// Adds an empty box on screen and an empty entry in state_.newAddresses. addresses_ and
// newAddresses run in parallel: index i in one belongs to index i in the other, and every add or
// removal must touch both before refresh() runs.
void CustomerForm::addAddress() {
    auto address = std::make_unique<AddressBox>();
    // The box lives on the heap, so this pointer stays valid when the vector grows or its elements
    // shift. The lambdas below use it as the box's identity.
    AddressBox* held = address.get();
    held->box = new QWidget(this);
    auto* column = new QVBoxLayout(held->box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    held->heading = new TextView({}, TvTextStyle{15, QFont::DemiBold}, held->box);
    head->addWidget(held->heading, 1, Qt::AlignVCenter);
    auto* remove = new TvButton(tvButton(TvButtonKind::ghost), L::tr(QStringLiteral("Remove"), QStringLiteral("حذف")), held->box);
    connect(remove, &QPushButton::clicked, this, [this, held] { removeAddress(held); });
    head->addWidget(remove);
    column->addLayout(head);
    const std::array<Words, 5> labels{{{QStringLiteral("Governorate"), QStringLiteral("المحافظة")},
                                       {QStringLiteral("City / area"), QStringLiteral("المدينة / المنطقة")},
                                       {QStringLiteral("Street"), QStringLiteral("الشارع")},
                                       {QStringLiteral("Building"), QStringLiteral("رقم المبنى")},
                                       {QStringLiteral("Landmark (optional)"), QStringLiteral("علامة مميزة (اختياري)")}}};
    for (std::size_t part = 0; part < labels.size(); ++part) {
        QLineEdit* edit = formField({}, false);
        connect(edit, &QLineEdit::textChanged, this, [this, held, part](const QString& text) {
            // The position is searched for on each edit because it can change: after the second of
            // three boxes is removed, the third moves from index 2 to 1, and a captured index
            // would write to the wrong entry.
            const auto at = std::find_if(addresses_.begin(), addresses_.end(), [held](const auto& box) { return box.get() == held; });
            state_.newAddresses[std::size_t(at - addresses_.begin())].parts[part] = text;
        });
        held->fields[part] = edit;
        column->addWidget(labeledField(L::tr(labels[part]), edit));
    }
    addressColumn_->addWidget(held->box);
    addresses_.push_back(std::move(address));
    state_.newAddresses.emplace_back();
    refresh();
}

// Removes the box and its matching state entry. An unknown box is ignored.
void CustomerForm::removeAddress(AddressBox* box) {
    const auto found = std::find_if(addresses_.begin(), addresses_.end(), [box](const auto& each) { return each.get() == box; });
    if (found == addresses_.end()) return;
    // The index is worked out while `found` is still valid, so the state entry goes before the box
    // is erased from addresses_.
    state_.newAddresses.erase(state_.newAddresses.begin() + (found - addresses_.begin()));
    // The press that removes it comes from inside the box.
    (*found)->box->hide();
    (*found)->box->setParent(nullptr);
    (*found)->box->deleteLater();
    // Frees the AddressBox, so `box` must not be used after this line. The widgets themselves last
    // until control returns to the event loop, which lets the button's click handler finish.
    addresses_.erase(found);
    refresh();
}

// Brings the widgets in line with state_ and is called after each change that can alter what is
// shown. Hiding a field does not clear its text. The signal comes last, so that fit() measures the
// new labels and visibility.
void CustomerForm::refresh() {
    if (discountKind_ != nullptr) {
        const bool details = state_.discountDetailsShown();
        discountValueField_->setVisible(details);
        discountActiveRow_->setVisible(details);
        const QString label = state_.discountKind() == CustomerDiscountKind::percent
                                  ? L::tr(QStringLiteral("Discount %"), QStringLiteral("نسبة الخصم %"))
                                  : L::tr(QStringLiteral("Discount amount per order"), QStringLiteral("مبلغ الخصم لكل طلب"));
        discountValueLabel_->setText(label);
        // The label's words change with the kind, so the name read out by screen readers is
        // changed with them.
        discountValue_->setAccessibleName(label);
        pointsOff_->setVisible(state_.pointsNoticeShown());
    }
    if (creditLimitField_ != nullptr) creditLimitField_->setVisible(state_.creditLimitShown());
    // Object names follow the present position counted from 0, so the street of the second box is
    // "customer-address-1-street". They are set again after every add or removal, which keeps them
    // without gaps.
    static constexpr std::array<const char*, 5> parts{"governorate", "city", "street", "building", "landmark"};
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
        addresses_[i]->heading->setText(L::tr(QStringLiteral("Address"), QStringLiteral("العنوان")) + u' ' +
                                        QString::number(state_.newAddressNumber(i)));
        for (std::size_t k = 0; k < parts.size(); ++k)
            addresses_[i]->fields[k]->setObjectName(QStringLiteral("customer-address-%1-%2").arg(i).arg(QLatin1String(parts[k])));
    }
    problem_->setVisible(state_.problem().has_value());
    if (state_.problem()) problem_->setText(L::tr(*state_.problem()));
    emit reshaped();
}

// Hands the problem line to the caller, who must give it a parent and keep it alive as long as the
// form, since refresh() goes on using it. The full-screen page does not call this, so there the
// line stays at the end of the form.
TextView* CustomerForm::takeProblem() {
    layout()->removeWidget(problem_);
    problem_->setParent(nullptr);
    return problem_;
}

// Refreshes after the state has judged the input, so that a refusal shows its problem and the
// dialog grows to fit it. An empty result tells the caller to stay open.
std::optional<CustomerFormResult> CustomerForm::save() {
    std::optional<CustomerFormResult> result = state_.save();
    refresh();
    return result;
}

QCoro::Task<std::optional<CustomerFormResult>> showCustomerForm(QWidget* context, CustomerFormUse use) {
    // Read before `use` is moved into the form on the next line.
    const bool fullScreen = use.showDiscount && phoneLayout(context);
    auto* form = new CustomerForm(std::move(use));
    // Shared between the save handler and this coroutine, so the answer can still be read after
    // the dialog is gone. It stays empty if the form is closed without a successful save.
    auto result = std::make_shared<std::optional<CustomerFormResult>>();
    if (fullScreen) {
        // A QPointer turns null when the page is destroyed, so the handlers that capture it test
        // it before use.
        QPointer<CreditPhonePageHost> host = new CreditPhonePageHost(context);
        host->setObjectName(QStringLiteral("customer-form-dialog"));
        host->setModal(true);
        auto* save = new TvButton(actionStyle(TvButtonKind::primary, 52), form->saveLabel());
        save->setObjectName(QStringLiteral("customer-form-save"));
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(save, &QPushButton::clicked, form, [form, result, host] {
            *result = form->save();
            if (*result && host) host->accept();
        });
        // The page shows the customer's name as a subtitle just when an existing customer is being
        // changed.
        const std::optional<QString> name =
            form->state().changing() ? std::optional<QString>(form->state().name) : std::nullopt;
        QWidget* page = creditDialogFrame({.title = form->title(), .subtitle = name, .body = {form},
                                           .action = [save](bool) -> QWidget* { return save; }},
                                          true, [host] {
                                              if (host) host->reject();
                                          });
        page->setObjectName(QStringLiteral("customer-form-fullscreen"));
        host->setPage(page);
        rejectWhenGone(host, context);
        host->open();
        co_await dialogResult(host);
        co_return *result;
    }
    // Leaves 200 of the window's height free but does not go below 280: a window of 900 gives 700,
    // one of 400 gives 280. In a small window fit() lowers this further to what the window can
    // hold.
    auto* body = new FormBody(form, std::max(280, context->window()->height() - 200));
    TvForm frame;
    frame.title = form->title();
    frame.submitLabel = form->saveLabel();
    frame.submitKey = QStringLiteral("customer-form-save");
    frame.width = kFormWidth;
    QPointer<TvFormDialog> dialog = new TvFormDialog(frame, body, [form, result](TvFormDialog& self) {
        *result = form->save();
        if (*result) self.accept();
    }, context->window());
    dialog->setObjectName(QStringLiteral("customer-form-dialog"));
    // The dialog deletes itself once closed, which is why it is held in a QPointer and the answer
    // is kept outside it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &CustomerForm::reshaped, dialog, [body, dialog] { body->fit(dialog); });
    // The first fit has to be made by hand, because the form's own refresh() ran before the
    // connection above existed.
    body->fit(dialog);
    rejectWhenGone(dialog, context);
    // open() returns at once; the coroutine then waits on the next line without blocking the event
    // loop.
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
