/*
 * Gets a product onto the Main when receiving meets one it lacks. check() looks the code up, and
 * the answer either finishes the popup at once, opens the central stage, where syncNow() fetches
 * the product, or opens the form, where add() creates it and then syncs. These coroutines change
 * the state and call render(), which sets the widgets from it. The outcome leaves through
 * finish(), and showNewProductPopup() wraps the popup in a modal dialog and hands that outcome to
 * the awaiting caller.
 */
#include "features/receiving/new_product_popup.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <array>

#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/catalogue/gtin_rule.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

QCoro::Task<CodeLookup> MainProductAddBackend::lookUp(std::optional<std::string> code) {
    return runtime_.lookUpProductCode(std::move(code));
}

QCoro::Task<CreatedProduct> MainProductAddBackend::add(std::string requestId, NewProduct product) {
    return runtime_.productCreation().add(std::move(requestId), std::move(product));
}

QCoro::Task<std::optional<std::string>> MainProductAddBackend::productOnMain(CreatedProduct created) {
    return runtime_.productCreation().productOnMain(std::move(created));
}

QCoro::Task<std::optional<std::string>> MainProductAddBackend::copyOf(std::string centralId) {
    return pharmacyCopyOnMain(runtime_.services().storage(), std::move(centralId));
}

// The sync's bool answer is dropped here. Callers look for the product on the Main afterwards, and
// that search tells them whether it arrived. An exception from the sync still reaches them.
QCoro::Task<void> MainProductAddBackend::synchronize() {
    QCoro::Task<bool> syncing = synchronize_();
    co_await std::move(syncing);
}

namespace {

constexpr const char* kLogTag = "new_product_popup";

struct Category {
    const char* key;
    Words words;
};

// Both languages are kept in the table and one is picked at each use. The keys are what goes into
// NewProduct, and the first row is what the form's combo box starts on.
const std::array<Category, 6>& categories() {
    static const std::array<Category, 6> table{{
        {"MEDICINE", {QStringLiteral("Medicine"), QStringLiteral("دواء")}},
        {"MEDICAL_DEVICE", {QStringLiteral("Medical device"), QStringLiteral("جهاز طبي")}},
        {"MEDICAL_SUPPLY", {QStringLiteral("Medical supplies"), QStringLiteral("مستلزمات طبية")}},
        {"SKINCARE", {QStringLiteral("Skincare"), QStringLiteral("العناية بالبشرة")}},
        {"VITAMIN", {QStringLiteral("Vitamins"), QStringLiteral("فيتامينات")}},
        {"OTHER", {QStringLiteral("Other"), QStringLiteral("أخرى")}},
    }};
    return table;
}

// A missing or unknown key gives nullopt, so the facts line leaves the category out instead of
// showing a raw key.
std::optional<QString> categoryWords(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    for (const Category& category : categories())
        if (*key == category.key) return ToveraLanguage::tr(category.words);
    return std::nullopt;
}

// Without a direction the field follows its parent, and a maxLength of 0 keeps Qt's own limit.
QLineEdit* popupField(const QString& key, std::optional<Qt::LayoutDirection> direction, int maxLength = 0) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(44);
    if (direction) field->setLayoutDirection(*direction);
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

// Narrower than QChar::isDigit(), which also accepts Arabic-Indic digits: "123" passes, "١٢٣" does
// not. The empty check is needed because all_of is true for an empty range.
bool asciiDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// The order matters here. buildCentral() and buildForm() create the widgets that setWide() and
// render() use, so they come first. The text signals are connected after the form is prefilled, so
// prefilling does not call render() while the buttons are still missing.
NewProductPopup::NewProductPopup(Setup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)),
      body_(new FilledBox(setup_.inDialog ? TvColor(&ToveraColors::surface) : TvColor(&ToveraColors::background),
                          setup_.inDialog ? 12 : 0, this)),
      bodyColumn_(new QVBoxLayout(body_)),
      title_(new TextView({}, {.size = 18, .weight = QFont::DemiBold})),
      subtitle_(new TextView({}, {.size = 15, .color = &ToveraColors::mutedText})),
      scroll_(new QScrollArea),
      spinner_(new TvSpinner),
      buttons_(new QBoxLayout(QBoxLayout::LeftToRight)) {
    setObjectName(QStringLiteral("new-product-popup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);
    title_->setObjectName(QStringLiteral("new-product-title"));
    subtitle_->setObjectName(QStringLiteral("new-product-subtitle"));
    bodyColumn_->addWidget(title_);
    bodyColumn_->addWidget(subtitle_);
    bodyColumn_->addWidget(scroll_, 1);

    auto* content = new QWidget;
    contentColumn_ = new QVBoxLayout(content);
    contentColumn_->setContentsMargins(0, 0, 0, 0);
    contentColumn_->setSpacing(16);
    contentColumn_->addWidget(spinner_, 0, Qt::AlignHCenter);
    centralView_ = new QWidget;
    auto* centralColumn = new QVBoxLayout(centralView_);
    centralColumn->setContentsMargins(0, 0, 0, 0);
    centralColumn->setSpacing(12);
    buildCentral(centralColumn);
    contentColumn_->addWidget(centralView_);
    formView_ = new QWidget;
    auto* formColumn = new QVBoxLayout(formView_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(14);
    buildForm(formColumn);
    contentColumn_->addWidget(formView_);

    syncNow_ = new BusyButton(ToveraLanguage::tr(QStringLiteral("Sync now"), QStringLiteral("زامن الآن")),
                              TvButtonKind::primary);
    syncNow_->setButtonKey(QStringLiteral("new-product-sync-now"));
    add_ = new BusyButton(ToveraLanguage::tr(QStringLiteral("Add product"), QStringLiteral("إضافة المنتج")),
                          TvButtonKind::primary);
    add_->setButtonKey(QStringLiteral("new-product-add"));
    cancel_ = new TvButton(tvButton(TvButtonKind::ghost), cancelWords());
    cancel_->setObjectName(QStringLiteral("new-product-cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    buttons_->setSpacing(8);
    contentColumn_->addLayout(buttons_);
    // What Sync now answers stands under it, so the button stays where it was pressed.
    contentColumn_->addWidget(centralNote_);
    contentColumn_->addStretch(1);

    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    // Of the form's inputs, these two decide the GTIN note and whether adding is possible, so
    // edits to the others need no render.
    for (QLineEdit* field : {nameEn_, gtin_}) connect(field, &QLineEdit::textChanged, this, [this] { render(); });
    // Also fills buttons_, which is still empty at this point.
    setWide(setup_.inDialog);
    onLookChanged(this, [this] { render(); });
    render();
    // The lookup waits for the event loop, so an answer that comes at once cannot finish the popup
    // before showNewProductPopup() has connected to the dialog and opened it. With this as the
    // context, the call is dropped if the popup is deleted first.
    QTimer::singleShot(0, this, [this] { check(); });
}

void NewProductPopup::buildCentral(QBoxLayout* column) {
    centralName_ = new TextView({}, {.size = 17, .weight = QFont::DemiBold});
    centralName_->setObjectName(QStringLiteral("new-product-central-name"));
    centralFacts_ = new TextView({}, {.size = 14, .color = &ToveraColors::mutedText});
    centralFacts_->setObjectName(QStringLiteral("new-product-central-facts"));
    auto* text = new TextView(
        ToveraLanguage::tr(QStringLiteral("This Main has not got it yet. Sync now brings it here, then Receiving goes on with it."),
                           QStringLiteral("لم يصل إلى هذه المحطة الرئيسية بعد. «زامن الآن» يحضره هنا، ثم يتابع الاستلام به.")),
        {.size = 15});
    // Made here but left out of the column below; the constructor places it under the buttons.
    centralNote_ = new NoticeBanner(TvTone::warn, {});
    centralNote_->setObjectName(QStringLiteral("new-product-note"));
    for (QWidget* part : std::initializer_list<QWidget*>{centralName_, centralFacts_, text}) column->addWidget(part);
}

// Puts two widgets side by side with equal shares of the width. The row is remembered in pairs_,
// so setWide() can later stack it. Top alignment keeps both starting level when one is taller.
QBoxLayout* NewProductPopup::pair(QBoxLayout* column, QWidget* first, QWidget* second) {
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setSpacing(16);
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    column->addLayout(row);
    pairs_.push_back(row);
    return row;
}

void NewProductPopup::buildForm(QBoxLayout* column) {
    offlineNotice_ = new NoticeBanner(
        TvTone::info, ToveraLanguage::tr(QStringLiteral("No internet"), QStringLiteral("لا يوجد إنترنت")),
        ToveraLanguage::tr(QStringLiteral("Adding a product needs the internet. Connect, then try again."),
                           QStringLiteral("إضافة منتج تحتاج إلى الإنترنت. اتصل ثم حاول مرة أخرى.")));
    offlineNotice_->setObjectName(QStringLiteral("new-product-offline"));
    // Shares its object name with the central stage's note. render() shows a note just in its own
    // stage, so the two are not visible together.
    formNote_ = new NoticeBanner(TvTone::error, {});
    formNote_->setObjectName(QStringLiteral("new-product-note"));
    column->addWidget(offlineNotice_);
    column->addWidget(formNote_);

    nameEn_ = popupField(QStringLiteral("new-product-name"), Qt::LeftToRight, 200);
    // A suggested name longer than the field's 200 characters is cut to fit.
    nameEn_->setText(trimmedText(setup_.name.value_or(QString())));
    nameAr_ = popupField(QStringLiteral("new-product-name-ar"), Qt::RightToLeft, 200);
    pair(column, labeledField(ToveraLanguage::tr(QStringLiteral("Name in English"), QStringLiteral("الاسم بالإنجليزية")), nameEn_),
         labeledField(ToveraLanguage::tr(QStringLiteral("Name in Arabic (optional)"), QStringLiteral("الاسم بالعربية (اختياري)")),
                      nameAr_));

    // No length limit here: a long scanned code stays whole, so gtinNote() judges what was really
    // scanned and not a shortened piece of it.
    gtin_ = popupField(QStringLiteral("new-product-gtin"), Qt::LeftToRight);
    gtin_->setText(trimmedText(setup_.code.value_or(QString())));
    gtinNote_ = new TextView({}, {.size = 13, .weight = QFont::Medium});
    gtinNote_->setObjectName(QStringLiteral("new-product-gtin-note"));
    auto* gtinColumn = new QWidget;
    auto* gtinLayout = new QVBoxLayout(gtinColumn);
    gtinLayout->setContentsMargins(0, 0, 0, 0);
    gtinLayout->setSpacing(6);
    gtinLayout->addWidget(labeledField(
        ToveraLanguage::tr(QStringLiteral("GTIN (barcode on the box, optional)"), QStringLiteral("GTIN (الباركود على العلبة، اختياري)")),
        gtin_));
    gtinLayout->addWidget(gtinNote_);
    column->addWidget(gtinColumn);

    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("new-product-category"));
    category_->setMinimumHeight(44);
    // The key travels as item data, and product() and content() read that, so the wording shown
    // has no effect on what is sent.
    for (const Category& category : categories())
        category_->addItem(ToveraLanguage::tr(category.words), QString::fromLatin1(category.key));
    maker_ = popupField(QStringLiteral("new-product-maker"), std::nullopt);
    wordsDirection(maker_);
    pair(column, labeledField(ToveraLanguage::tr(QStringLiteral("Category"), QStringLiteral("الفئة")), category_),
         labeledField(ToveraLanguage::tr(QStringLiteral("Maker (optional)"), QStringLiteral("الشركة المصنعة (اختياري)")), maker_));

    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("new-product-description"));
    // The box is sized in text lines plus 20 pixels. With a line spacing of 18 it may be between
    // 56 and 92 pixels high.
    const int line = description_->fontMetrics().lineSpacing();
    description_->setMinimumHeight(2 * line + 20);
    description_->setMaximumHeight(4 * line + 20);
    column->addWidget(labeledField(
        ToveraLanguage::tr(QStringLiteral("Description (optional)"), QStringLiteral("الوصف (اختياري)")), description_));

    batches_ = new QCheckBox(ToveraLanguage::tr(QStringLiteral("Has batch numbers"), QStringLiteral("له أرقام تشغيلة")));
    batches_->setObjectName(QStringLiteral("new-product-batches"));
    batches_->setChecked(true);
    expires_ = new QCheckBox(ToveraLanguage::tr(QStringLiteral("Expires"), QStringLiteral("له تاريخ صلاحية")));
    expires_->setObjectName(QStringLiteral("new-product-expires"));
    expires_->setChecked(true);
    pair(column, batches_, expires_);
}

void NewProductPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a dialog the wide layout was settled by the window's width, so the popup's own width must
    // not change it.
    if (!setup_.inDialog) setWide(width() >= kWideFrom);
}

// Switches between the wide and the narrow arrangement. The early return also asks for filled
// buttons_, so the first call does its work even if wide_ already has the wanted value. Emptying
// buttons_ deletes the layout items but not the buttons, which are then added again in the new
// order.
void NewProductPopup::setWide(bool wide) {
    if (wide == wide_ && !pairs_.empty() && buttons_->count() > 0) return;
    wide_ = wide;
    const int spacing = wide ? 24 : 16;
    bodyColumn_->setContentsMargins(spacing, spacing, spacing, spacing);
    bodyColumn_->setSpacing(wide ? 8 : 6);
    // Together with the body's spacing this leaves 16 + 8 = 24 pixels under the subtitle when
    // wide, and 8 + 6 = 14 when narrow.
    contentColumn_->setContentsMargins(0, spacing - 8, 0, 0);
    title_->setTextStyle({.size = wide ? 18.0 : 28.0, .weight = QFont::DemiBold});
    for (QBoxLayout* row : pairs_) row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    while (buttons_->count() > 0) delete buttons_->takeAt(0);
    if (wide) {
        buttons_->setDirection(QBoxLayout::LeftToRight);
        buttons_->addStretch(1);
        buttons_->addWidget(cancel_);
        for (BusyButton* primary : {syncNow_, add_}) {
            primary->setFixedWidth(180);
            buttons_->addWidget(primary);
        }
    } else {
        buttons_->setDirection(QBoxLayout::TopToBottom);
        // setFixedWidth() set both the minimum and the maximum, so both are undone here. Otherwise
        // a popup that was wide before would keep its 180 pixel buttons in the narrow column.
        for (BusyButton* primary : {syncNow_, add_}) {
            primary->setMinimumWidth(0);
            primary->setMaximumWidth(QWIDGETSIZE_MAX);
            buttons_->addWidget(primary);
        }
        buttons_->addWidget(cancel_);
    }
}

// Uses the code the popup was opened with and not the GTIN field, so editing the field leaves this
// sentence alone. The central stage drops the request to add, as the product exists already.
QString NewProductPopup::subtitle() const {
    const QString code = trimmedText(setup_.code.value_or(QString()));
    if (code.isEmpty()) {
        return ToveraLanguage::tr(QStringLiteral("Add the product to keep receiving."), QStringLiteral("أضف المنتج لمتابعة الاستلام."));
    }
    if (stage_ == Stage::central) {
        return ToveraLanguage::tr(QStringLiteral("Code ") + code + QStringLiteral(" was scanned."),
                                  QStringLiteral("تم مسح الرمز ") + code + QStringLiteral("."));
    }
    return ToveraLanguage::tr(QStringLiteral("Code ") + code + QStringLiteral(" was scanned. Add the product to keep receiving."),
                              QStringLiteral("تم مسح الرمز ") + code + QStringLiteral(". أضف المنتج لمتابعة الاستلام."));
}

// Judges the GTIN field as it stands. No code means no note, and the product may be added without
// one. The second value of a note, stopsAdding, is true where the digits look mistyped, and false
// where the code is valid or merely limits the product to this pharmacy.
std::optional<NewProductPopup::GtinNote> NewProductPopup::gtinNote() const {
    const QString code = trimmedText(gtin_->text());
    if (code.isEmpty()) return std::nullopt;
    const GtinCheck check = gtinRule(code.toStdString());
    if (!check.problem()) {
        return GtinNote{TvTone::ok, false,
                        QStringLiteral("Valid GTIN. The product goes into the central catalogue, so every pharmacy gets it."),
                        QStringLiteral("رمز GTIN صحيح. يدخل المنتج الكتالوج المركزي فتحصل عليه كل الصيدليات.")};
    }
    switch (*check.problem()) {
        case GtinProblem::checkDigit:
            return GtinNote{TvTone::error, true,
                            QStringLiteral("The last digit does not match this GTIN. Check the number on the box."),
                            QStringLiteral("الرقم الأخير لا يطابق رمز GTIN هذا. راجع الرقم على العلبة.")};
        case GtinProblem::restricted:
            return GtinNote{TvTone::warn, false,
                            QStringLiteral("This code is for use inside one shop, so it cannot go into the central catalogue. "
                                           "The product is added for this pharmacy only."),
                            QStringLiteral("هذا الرمز للاستخدام داخل متجر واحد، فلا يمكن أن يدخل الكتالوج المركزي. يُضاف "
                                           "المنتج لهذه الصيدلية فقط.")};
        // A shape problem is split in two below. Digits alone, such as "12345", read as a GTIN of
        // the wrong length and stop the add. Anything else, such as "AB-12", is taken as a code of
        // another kind and gets a warning.
        case GtinProblem::shape:
            break;
    }
    if (asciiDigits(code)) {
        return GtinNote{TvTone::error, true,
                        QStringLiteral("A GTIN has 8, 12, 13 or 14 digits. Check the number on the box."),
                        QStringLiteral("رمز GTIN يتكون من 8 أو 12 أو 13 أو 14 رقمًا. راجع الرقم على العلبة.")};
    }
    return GtinNote{TvTone::warn, false,
                    QStringLiteral("This code is not a GTIN, so it cannot go into the central catalogue. The product is "
                                   "added for this pharmacy only."),
                    QStringLiteral("هذا الرمز ليس رمز GTIN، فلا يمكن أن يدخل الكتالوج المركزي. يُضاف المنتج لهذه "
                                   "الصيدلية فقط.")};
}

// Decides whether the Add button has an action, and add() asks it again before starting. offline_
// is not part of it, so an add that failed for lack of internet can be pressed again.
bool NewProductPopup::canAdd() const {
    if (busy_ || lookupFailed_ || isBlankText(nameEn_->text())) return false;
    const std::optional<GtinNote> note = gtinNote();
    return !note || !note->stopsAdding;
}

NewProduct NewProductPopup::product() const {
    return NewProduct{nameEn_->text().toStdString(),
                      nameAr_->text().toStdString(),
                      description_->toPlainText().toStdString(),
                      maker_->text().toStdString(),
                      gtin_->text().toStdString(),
                      category_->currentData().toString().toStdString(),
                      batches_->isChecked(),
                      expires_->isChecked()};
}

// A fingerprint of the form that add() compares to choose between the old request id and a new
// one. The NUL between parts keeps "ab", "c" apart from "a", "bc". A field added to product() has
// to be added here too, or a change in it would go out under the earlier id.
QString NewProductPopup::content() const {
    const QChar nul(u'\0');
    return QStringList{trimmedText(nameEn_->text()),
                       trimmedText(nameAr_->text()),
                       trimmedText(gtin_->text()),
                       trimmedText(description_->toPlainText()),
                       category_->currentData().toString(),
                       trimmedText(maker_->text()),
                       batches_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                       expires_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(nul);
}

// Both banners draw on the one note_, and inStage tells whether this banner's stage is open.
// Without a note the banner is hidden and its old words are left in place.
void NewProductPopup::showNote(NoticeBanner* banner, bool inStage) const {
    banner->setVisible(inStage && note_.has_value());
    if (!note_) return;
    banner->setTone(note_->tone);
    banner->setDetail(ToveraLanguage::tr(note_->english, note_->arabic));
}

// Sets the widgets from the current state, so it can be called after any change and any number of
// times. It must not set the text of nameEn_ or gtin_, as their textChanged signal calls back into
// it.
void NewProductPopup::render() {
    title_->setText(stage_ == Stage::central
                        ? ToveraLanguage::tr(QStringLiteral("This product is in the central catalogue"),
                                             QStringLiteral("هذا المنتج موجود في الكتالوج المركزي"))
                        : ToveraLanguage::tr(QStringLiteral("This product is not in your catalogue"),
                                             QStringLiteral("هذا المنتج غير موجود في الكتالوج")));
    subtitle_->setText(subtitle());
    spinner_->setVisible(stage_ == Stage::checking);
    centralView_->setVisible(stage_ == Stage::central);
    formView_->setVisible(stage_ == Stage::form);
    syncNow_->setVisible(stage_ == Stage::central);
    add_->setVisible(stage_ == Stage::form);
    cancel_->setVisible(stage_ != Stage::checking);
    cancel_->setEnabled(!busy_);

    if (centralProduct_) {
        // The Arabic name is used when the screen is in Arabic and the name has more than blanks
        // in it; otherwise the main name stands in.
        const bool arabicName = ToveraLanguage::isArabic() && centralProduct_->nameAr && !isBlankText(QString::fromStdString(*centralProduct_->nameAr));
        centralName_->setText(QString::fromStdString(arabicName ? *centralProduct_->nameAr : centralProduct_->name));
        QStringList facts;
        if (const std::optional<QString> words = categoryWords(centralProduct_->category)) facts << *words;
        if (centralProduct_->manufacturerName && !centralProduct_->manufacturerName->empty())
            facts << QString::fromStdString(*centralProduct_->manufacturerName);
        centralFacts_->setText(facts.join(QStringLiteral(" · ")));
        centralFacts_->setVisible(!facts.isEmpty());
    }
    showNote(centralNote_, stage_ == Stage::central);
    showNote(formNote_, stage_ == Stage::form);
    // A failed lookup and an add without internet share this notice. It sits inside the form, so
    // it is seen in the form stage.
    offlineNotice_->setVisible(lookupFailed_ || offline_);

    const std::optional<GtinNote> note = gtinNote();
    gtinNote_->setVisible(note.has_value());
    if (note) {
        gtinNote_->setText(ToveraLanguage::tr(note->english, note->arabic));
        gtinNote_->setTextStyle({.size = 13, .weight = QFont::Medium, .color = toneRoles(note->tone).foreground});
    }
    // The inputs are locked while a request runs, so the form still matches the content that
    // request was made from.
    for (QWidget* field : std::initializer_list<QWidget*>{nameEn_, nameAr_, gtin_, category_, maker_, description_,
                                                          batches_, expires_})
        field->setEnabled(!busy_);
    syncNow_->setBusy(busy_);
    add_->setBusy(busy_);
    // Both actions are set anew on each render, so they follow the latest text and busy state. An
    // empty action leaves the button nothing to run.
    syncNow_->setOnPressed(busy_ || !centralProduct_ ? BusyButton::Action{} : [this] { return syncNow(); });
    add_->setOnPressed(canAdd() ? BusyButton::Action{[this] { return add(); }} : BusyButton::Action{});
}

// Runs once, from the constructor's timer. A lookup that throws leaves answer empty and is treated
// like LookupUnavailable: the form opens with the offline notice and adding stays blocked through
// lookupFailed_.
QCoro::Task<void> NewProductPopup::check() {
    QPointer<NewProductPopup> self(this);
    std::optional<std::string> code;
    if (setup_.code) code = setup_.code->toStdString();
    std::optional<CodeLookup> answer;
    try {
        QCoro::Task<CodeLookup> looking = setup_.backend->lookUp(std::move(code));
        answer = co_await std::move(looking);
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
    }
    // The popup may have been deleted during the wait, so no member is touched before this test.
    if (!self) co_return;
    const Stage before = stage_;
    if (!answer) {
        stage_ = Stage::form;
        lookupFailed_ = true;
    } else if (const auto* sold = std::get_if<AlreadyOnMain>(&*answer)) {
        // The Main has the product already, so the popup ends without showing a form. The second
        // value is true just for a product made by add().
        finish(NewProductResult{sold->id, false});
        co_return;
    } else if (const auto* central = std::get_if<InCentralCatalogue>(&*answer)) {
        stage_ = Stage::central;
        centralProduct_ = *central;
    } else {
        stage_ = Stage::form;
        // Any other answer also opens the form, but LookupUnavailable alone marks the lookup as
        // failed.
        lookupFailed_ = std::holds_alternative<LookupUnavailable>(*answer);
    }
    render();
    // Sent after render(), because the dialog answers by measuring the popup, and the height
    // depends on which views are visible.
    if (stage_ != before) emit stageChanged();
    if (stage_ == Stage::form) nameEn_->setFocus();
}

// Syncs, then looks for the pharmacy's copy of the central product. A copy finishes the popup.
// Otherwise the central stage stays open with a note, and the button can be pressed again.
QCoro::Task<void> NewProductPopup::syncNow() {
    if (!centralProduct_ || busy_) co_return;
    QPointer<NewProductPopup> self(this);
    busy_ = true;
    note_.reset();
    render();
    const std::string centralId = centralProduct_->id;
    std::optional<std::string> copy;
    bool failed = false;
    try {
        QCoro::Task<void> syncing = setup_.backend->synchronize();
        co_await std::move(syncing);
        QCoro::Task<std::optional<std::string>> finding = setup_.backend->copyOf(centralId);
        copy = co_await std::move(finding);
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        failed = true;
    }
    if (!self) co_return;
    busy_ = false;
    if (copy) {
        finish(NewProductResult{*copy, false});
        co_return;
    }
    // An exception asks for another try in the error tone. A sync that ended without bringing the
    // product gets a warning that points to Full Sync, since repeating the same step may not help.
    note_ = failed ? Note{QStringLiteral("Sync did not finish. Try again."), QStringLiteral("لم تكتمل المزامنة. حاول مرة أخرى."),
                          TvTone::error}
                   : Note{QStringLiteral("This Main still does not have it. Run Full Sync from Sync and recovery, then scan it again."),
                          QStringLiteral("لم يصل إلى هذه المحطة الرئيسية بعد. شغّل المزامنة الكاملة من «المزامنة والاسترداد» ثم "
                                         "امسحه مرة أخرى."),
                          TvTone::warn};
    render();
}

// Creates the product, syncs, then searches for it on the Main, in that order, because the search
// can find it only once the sync has brought it. A failure at any of the three steps keeps the
// form open with what was typed.
QCoro::Task<void> NewProductPopup::add() {
    if (!canAdd()) co_return;
    QPointer<NewProductPopup> self(this);
    const QString typed = content();
    // Pressing Add again with the same content repeats the request under the same id, while
    // changed content gets a new one. Just the last content is remembered, so changing a name and
    // then changing it back gives a third id.
    if (!requestId_ || requestFor_ != typed) {
        requestId_ = setup_.newId();
        requestFor_ = typed;
    }
    const std::string requestId = *requestId_;
    NewProduct made = product();
    busy_ = true;
    note_.reset();
    offline_ = false;
    // Shows the busy state and clears the last attempt's messages before the first wait.
    render();
    std::optional<std::string> productId;
    bool created = false;
    try {
        QCoro::Task<CreatedProduct> adding = setup_.backend->add(requestId, std::move(made));
        CreatedProduct product = co_await std::move(adding);
        QCoro::Task<void> syncing = setup_.backend->synchronize();
        co_await std::move(syncing);
        QCoro::Task<std::optional<std::string>> finding = setup_.backend->productOnMain(std::move(product));
        productId = co_await std::move(finding);
        // Reached when all three steps went through. The search may still have found nothing, so
        // success is tracked apart from productId.
        created = true;
    } catch (const ProductCreationOffline&) {
        // Being offline has its own notice in the form, so no note is set.
        if (self) offline_ = true;
    } catch (const ProductCreationRefused& refused) {
        if (self) {
            // A refusal brings its own words in both languages, so they are shown as they come.
            note_ = Note{QString::fromStdString(refused.english()), QString::fromStdString(refused.arabic()), TvTone::error};
        }
    } catch (const std::exception& error) {
        logFailure(kLogTag, error);
        if (self) {
            note_ = Note{QStringLiteral("The product could not be added. Try again."),
                         QStringLiteral("تعذّرت إضافة المنتج. حاول مرة أخرى."), TvTone::error};
        }
    }
    if (!self) co_return;
    busy_ = false;
    if (created) {
        // The product counts as created even when productId is empty, and the caller has to allow
        // for that.
        finish(NewProductResult{productId, true});
        co_return;
    }
    render();
}

// Ends the popup without a result. It does nothing while a sync or an add runs, so that work is
// not cut off halfway.
void NewProductPopup::cancel() {
    if (!busy_) finish(std::nullopt);
}

// The height at which nothing needs to scroll. It measures the content inside the scroll area, as
// the area itself can be any height. The three stacked parts have two gaps between them: with
// margins of 24 and a spacing of 8, that is 24 + 24 + 2 * 8 = 64 pixels plus the parts.
int NewProductPopup::preferredHeight(int width) const {
    const QMargins margins = bodyColumn_->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    QWidget* content = scroll_->widget();
    const int contentHeight = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return margins.top() + margins.bottom() + title_->heightForWidth(inner) + subtitle_->heightForWidth(inner) +
           2 * bodyColumn_->spacing() + contentHeight;
}

// Reports the first outcome and ignores later ones. Escape during the lookup, for example,
// finishes with no result, and the lookup's late answer must not report a second time. done_ is
// set before the callback, so a call back into finish() is ignored too.
void NewProductPopup::finish(std::optional<NewProductResult> result) {
    if (done_) return;
    done_ = true;
    if (setup_.onDone) setup_.onDone(std::move(result));
}

namespace {

// The popup's dialog: Escape cancels it unless a sync or an add runs.
class NewProductDialog : public QDialog {
public:
    NewProductDialog(NewProductPopup::Setup setup, QWidget* window) : QDialog(window), window_(window) {
        setObjectName(QStringLiteral("new-product-dialog"));
        setModal(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Replaces any onDone the setup came with. result_ is stored before done(), because done()
        // emits finished and the handler in showNewProductPopup() reads it from there.
        setup.onDone = [this](std::optional<NewProductResult> result) {
            result_ = std::move(result);
            QDialog::done(result_ ? QDialog::Accepted : QDialog::Rejected);
        };
        // The window's width decides between a framed dialog and a popup that fills the window.
        setup.inDialog = window->width() >= NewProductPopup::kWideFrom;
        popup_ = new NewProductPopup(std::move(setup), this);
        column->addWidget(popup_);
        // Enter in a field must not press a button of the popup.
        for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
        // The stages differ in height, so the dialog is measured again when the stage changes.
        connect(popup_, &NewProductPopup::stageChanged, this, [this] { fit(); });
        fit();
    }

    // Hides QDialog::result(), which gives the int code, so callers need the NewProductDialog type
    // to get the product.
    const std::optional<NewProductResult>& result() const noexcept { return result_; }

    // QDialog sends Escape here. cancel() comes back through onDone to QDialog::done(), and while
    // the popup is busy it does nothing, so the dialog stays open.
    void reject() override { popup_->cancel(); }

private:
    // A narrow popup takes the window's full size without a frame. A wide one keeps 48 pixels free
    // in each direction: in a window of 1000 by 700 it gets at most 952 by 652, and content taller
    // than that scrolls.
    void fit() {
        const QSize room = window_->size() - QSize(48, 48);
        if (!popup_->wide()) {
            setWindowFlag(Qt::FramelessWindowHint);
            resize(window_->size());
            return;
        }
        const int width = std::min(popup_->frameWidth(), room.width());
        resize(width, std::min(popup_->preferredHeight(width), room.height()));
    }

    QWidget* window_;
    NewProductPopup* popup_;
    std::optional<NewProductResult> result_;
};

}  // namespace

// Opens the dialog and waits for its outcome; nullopt means it was cancelled. The popup keeps a
// plain pointer to backend, so backend must outlive the dialog.
QCoro::Task<std::optional<NewProductResult>> showNewProductPopup(QWidget* context, MainProductAddBackend& backend,
                                                                 std::optional<QString> code,
                                                                 std::optional<QString> name, IdMaker newId) {
    NewProductPopup::Setup setup;
    setup.backend = &backend;
    setup.newId = std::move(newId);
    setup.code = std::move(code);
    setup.name = std::move(name);
    QPointer<NewProductDialog> dialog = new NewProductDialog(std::move(setup), context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, so the outcome is copied into shared storage that is
    // still there when this coroutine resumes.
    auto result = std::make_shared<std::optional<NewProductResult>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, result] { *result = dialog->result(); });
    // open() returns at once, so the wait happens in the coroutine and not in a nested event loop
    // as with exec().
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
