/*
 * Draws the sale setup page and turns its clicks into operations of the controller. The input
 * fields are made once by makeFields(); build() places them in new panels at the start and when
 * the look changes, and render() copies the controller's state into those panels whenever it
 * signals a change. Only the two searches keep state here, in products_ and centrals_. The
 * coroutines start an operation, wait for it, check through a QPointer that the screen still
 * exists, and then refill the fields with showChosen() or showCentral(). The order makeFields(),
 * build(), render() must hold, because each uses widgets made by the one before.
 */
#include "features/sale_setup/sale_setup_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>
#include <array>

#include "features/auth/user_account_parts.h"
#include "features/counter/counter_choice_dialog.h"
#include "features/counter/product_medical_sheet.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "transport/human_cloud_client.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr const char* kTag = "sale_setup_screen";
const QString kDot = QStringLiteral(" · ");

// The value is stored as the combo box item's data and is what createProduct() sends; the words
// are only the label in the page language.
struct Category {
    const char* value;
    Words words;
};

// The list is built on the first call, not at program start. Its order is the order of the combo
// box, and build() restores the chosen category by index, so the order has to be the same in both
// languages.
const std::array<Category, 6>& categories() {
    static const std::array<Category, 6> all{{
        {"MEDICINE", {QStringLiteral("Medicine"), QStringLiteral("دواء")}},
        {"MEDICAL_DEVICE", {QStringLiteral("Medical device"), QStringLiteral("جهاز طبي")}},
        {"MEDICAL_SUPPLY", {QStringLiteral("Medical supplies"), QStringLiteral("مستلزمات طبية")}},
        {"SKINCARE", {QStringLiteral("Skincare"), QStringLiteral("عناية بالبشرة")}},
        {"VITAMIN", {QStringLiteral("Vitamins"), QStringLiteral("فيتامينات")}},
        {"OTHER", {QStringLiteral("Other"), QStringLiteral("أخرى")}},
    }};
    return all;
}

// The protocol types hold std::string in UTF-8 and the widgets hold QString; these two convert at
// the border between them.
QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// Gives nothing for a value that is not an object, a missing key or a value that is not a string,
// so a row with "local_code": 5 reads like a row without a code. An empty string is returned as it
// is, and the caller must test for it.
std::optional<std::string> textOf(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Text that cannot be parsed becomes an empty object. The callers then find no keys and draw the
// rest of the row, instead of an exception ending the whole redraw.
Json rawOf(const std::string& text) {
    try {
        return parseJsonText(text);
    } catch (...) {
        return Json::object();
    }
}

// Its name in the page language, then its own code when it has one.
QString medicineName(const LocalProduct& product) {
    // An empty code adds no separator. A product named Gauze with the code G-12 reads "Gauze ·
    // G-12", and with no code just "Gauze".
    QString name = q(product.nameIn(L::isArabic()));
    const std::optional<std::string> code = textOf(rawOf(product.rawResult()), "local_code");
    if (code && !code->empty()) name += kDot + q(*code);
    return name;
}

// Made to be appended to medicineName(), so it brings its own leading separator and is empty when
// there is no creation time. In the choice of checkProduct() the time helps to tell products with
// the same name apart.
QString createdText(const LocalProduct& product) {
    const std::optional<std::string> created = textOf(rawOf(product.rawResult()), "created_at");
    if (!created) return {};
    try {
        const ProtocolInstant instant = ProtocolInstant::parseResponse(*created);
        return kDot + L::tr(QStringLiteral("created "), QStringLiteral("أُنشئ ")) +
               formatLocalDate(instant, L::isArabic()) + u' ' + formatLocalTime(instant);
    } catch (...) {
        // A time that cannot be read costs only this part of the label; the product can still be
        // chosen by its name.
        return {};
    }
}

// The object name set here is also the stem of the name that requiredField() gives to the field's
// mark. Without a direction the field follows its surroundings until wordsDirection() is applied
// to it.
QLineEdit* lineField(const QString& key, std::optional<Qt::LayoutDirection> direction = std::nullopt) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    if (direction) edit->setLayoutDirection(*direction);
    return edit;
}

// A description: 3 to 6 lines, in the direction of its first strong letter.
QPlainTextEdit* descriptionField(const QString& key) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(key);
    // Tab moves on to the next control instead of being typed into the description, so the form
    // can be filled in from the keyboard.
    edit->setTabChangesFocus(true);
    // The height follows the font, with 16 pixels added to the lines. At a line spacing of 20 the
    // field is at least 76 and at most 136 pixels high, and longer text scrolls.
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(line * 3 + 16);
    edit->setMaximumHeight(line * 6 + 16);
    // The field is also the context of the connection, so the handler goes away together with the
    // field. The signal comes for text set by code as well, so showChosen() gets the right
    // direction too.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const QString text = edit->toPlainText();
        // Text without a letter, such as an empty field or "12 + 3", has no direction of its own
        // and takes that of the application.
        const bool letter = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        const Qt::LayoutDirection direction =
            !letter ? QGuiApplication::layoutDirection() : text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // Set only on a real change, so typing within one language does not cause a new layout at
        // each key.
        if (edit->layoutDirection() != direction) edit->setLayoutDirection(direction);
    });
    return edit;
}

QCheckBox* tickBox(bool ticked) {
    auto* box = new QCheckBox;
    box->setChecked(ticked);
    return box;
}

// With `wraps`, a long label takes a second line in a narrow column.
TvButton* button(TvButtonKind kind, const QString& key, const QString& label, bool wraps = false) {
    TvButtonStyle style = tvButton(kind);
    if (wraps) style.maxLines = 2;
    auto* made = new TvButton(style, label);
    made->setObjectName(key);
    return made;
}

// The wording for AVAILABLE_EXISTING depends on the kind: a product was found on the server, while
// a unit is only compatible and its creation stays unconfirmed. A state that none of the tests
// names falls through to "Prepared", so a new state needs its own line here.
Words stateWords(const StoredSaleSetup& entry) {
    const std::string state = entry.state();
    if (state == "AVAILABLE_EXISTING") {
        if (entry.kind() == "LOCAL_PRODUCT") {
            return {QStringLiteral("Found on the server · the original answer was lost"),
                    QStringLiteral("موجود على الخادم · فُقد الرد الأصلي")};
        }
        return {QStringLiteral("Compatible unit available · original creation unconfirmed"),
                QStringLiteral("وحدة متوافقة متاحة · لم يتأكد إنشاء الطلب الأصلي")};
    }
    if (state == "NOT_CREATED") return {QStringLiteral("Not created, as you confirmed"), QStringLiteral("لم يُنشأ، كما أكدت")};
    if (state == "CONFIRMED") {
        return {QStringLiteral("Cloud confirmed · synchronize Main before use"),
                QStringLiteral("تأكد الحفظ سحابياً · زامن المحطة الرئيسية قبل الاستخدام")};
    }
    if (state == "UNKNOWN") {
        return {QStringLiteral("Outcome unknown · do not submit again"), QStringLiteral("النتيجة غير معروفة · لا ترسل مرة أخرى")};
    }
    if (state == "REJECTED") return {QStringLiteral("Rejected · kept here for review"), QStringLiteral("مرفوض · محفوظ هنا للمراجعة")};
    return {QStringLiteral("Prepared"), QStringLiteral("جاهز")};
}

// Green means the thing can be found in the cloud, red means the user has to look at it. The rest,
// such as NOT_CREATED, stays muted.
TvColor stateColour(const std::string& state) {
    if (state == "CONFIRMED" || state == "AVAILABLE_EXISTING") return &ToveraColors::green;
    if (state == "UNKNOWN" || state == "REJECTED") return &ToveraColors::red;
    return &ToveraColors::mutedText;
}

// Whatever is neither a customer nor a product is called a packaging unit. That holds because
// renderSaved() lets only three kinds through; a fourth kind added there needs a case here.
Words kindWords(const std::string& kind) {
    if (kind == "CUSTOMER") return {QStringLiteral("Customer"), QStringLiteral("عميل")};
    if (kind == "LOCAL_PRODUCT") return {QStringLiteral("Product"), QStringLiteral("منتج")};
    return {QStringLiteral("Packaging unit"), QStringLiteral("وحدة التعبئة")};
}

// The name comes from the request that was saved, so it is there even when no answer arrived. Each
// kind keeps it under another key: "name" for a customer, "local_name" for a product,
// "display_name" for a unit. A missing name gives an empty title.
QString entryName(const StoredSaleSetup& entry) {
    const Json request = entry.request();
    const char* key = entry.kind() == "CUSTOMER" ? "name" : entry.kind() == "LOCAL_PRODUCT" ? "local_name" : "display_name";
    return q(textOf(request, key).value_or(std::string()));
}

}  // namespace

SaleSetupScreen::SaleSetupScreen(SaleSetupController& controller, std::function<void(QWidget*)> openMarketPrice,
                                 QWidget* parent)
    : QWidget(parent), controller_(controller), openMarketPrice_(std::move(openMarketPrice)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sale-setup-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // The fields come first, because build() puts them into panels and reads the current category.
    makeFields();
    build();
    // Connected before the two calls below, so the changes they signal are drawn. A change in the
    // controller only refreshes the page, while a change of look builds it anew, since the labels
    // and button texts are set when the panels are made.
    connect(&controller_, &SaleSetupController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { build(); });
    controller_.openCentralNames();
    // The returned task is not awaited: a QCoro task starts at once and runs on after its handle
    // is gone. The page is already visible by then, and its result arrives through the changed
    // signal.
    controller_.load();
}

SaleSetupScreen::~SaleSetupScreen() = default;

// The controller may already hold a chosen product when the page first appears, and its texts are
// filled in then. Later shows must not repeat this, because it would overwrite what the user has
// typed since.
void SaleSetupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    showChosen();
}

void SaleSetupScreen::makeFields() {
    // The fields outlive every build of the page, so a redraw never loses what was typed.
    productName_.edit = lineField(QStringLiteral("setup-product-name"));
    // The direction is fixed by what the field holds, not by the page language: Arabic names run
    // from the right, and codes and factors from the left.
    productNameAr_ = lineField(QStringLiteral("setup-product-name-ar"), Qt::RightToLeft);
    productCode_ = lineField(QStringLiteral("setup-product-code"), Qt::LeftToRight);
    productDescription_ = descriptionField(QStringLiteral("setup-product-description"));
    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("setup-product-category"));
    // Both ticks start set, which suits medicines; the hints beside them tell the user when to
    // remove them.
    hasBatches_ = tickBox(true);
    hasBatches_->setObjectName(QStringLiteral("setup-product-batches"));
    expires_ = tickBox(true);
    expires_->setObjectName(QStringLiteral("setup-product-expires"));
    reference_.edit = lineField(QStringLiteral("setup-product-reference"));
    editName_.edit = lineField(QStringLiteral("setup-edit-name"));
    editNameAr_ = lineField(QStringLiteral("setup-edit-name-ar"), Qt::RightToLeft);
    editDescription_ = descriptionField(QStringLiteral("setup-edit-description"));
    unitCode_.edit = lineField(QStringLiteral("setup-unit-code"), Qt::LeftToRight);
    unitName_.edit = lineField(QStringLiteral("setup-unit-name"));
    unitFactor_.edit = lineField(QStringLiteral("setup-unit-factor"), Qt::LeftToRight);
    // Starts at the factor a base unit must have. createPackaging() leaves this field as it is
    // after a success, so the last factor stays for the next unit.
    unitFactor_.edit->setText(QStringLiteral("1.000000"));
    unitFactor_.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    isBaseUnit_ = tickBox(false);
    isBaseUnit_->setObjectName(QStringLiteral("setup-unit-base"));
    isSellable_ = tickBox(true);
    isSellable_->setObjectName(QStringLiteral("setup-unit-sellable"));
    centralSearch_ = lineField(QStringLiteral("setup-central-search"));
    centralName_ = lineField(QStringLiteral("setup-central-name"));
    centralNameAr_ = lineField(QStringLiteral("setup-central-name-ar"), Qt::RightToLeft);
    // These fields may hold a name in either script, so none of them gets a fixed direction.
    for (QLineEdit* edit : {productName_.edit, editName_.edit, unitName_.edit, centralSearch_, centralName_}) {
        wordsDirection(edit);
    }
    wordsDirection(reference_.edit);

    // textEdited is sent only when the user types, not for setText(). That lets showChosen() write
    // the name of the chosen medicine here without clearing the very choice it shows. Typing does
    // clear it, because the text no longer stands for that product, and the old matches go with
    // it.
    connect(reference_.edit, &QLineEdit::textEdited, this, [this] {
        controller_.clearProductSelection();
        if (!products_.results.empty() || products_.searched) {
            products_.results.clear();
            products_.searched = false;
            render();
        }
    });
    // The Enter key and the button use the same method, whose own guards reject a blank text and a
    // second search.
    connect(reference_.edit, &QLineEdit::returnPressed, this, [this] { findProducts(); });
    // Works like the medicine search: typing drops the chosen central product and its matches,
    // while the text set by showCentral() leaves them alone.
    connect(centralSearch_, &QLineEdit::textEdited, this, [this] {
        controller_.clearCentral();
        if (!centrals_.results.empty() || centrals_.searched) {
            centrals_.results.clear();
            centrals_.searched = false;
            render();
        }
    });
    connect(centralSearch_, &QLineEdit::returnPressed, this, [this] { findCentral(); });
    // A mark disappears as soon as its field has text, without waiting for the next submit. The
    // handler reaches the mark through the field entry, because each build replaces the mark while
    // this connection is made only once.
    for (Required* field : {&productName_, &reference_, &editName_, &unitCode_, &unitName_, &unitFactor_}) {
        connect(field->edit, &QLineEdit::textEdited, this, [field] {
            if (field->mark != nullptr && !isBlankText(field->edit->text())) field->mark->hide();
        });
    }
}

// Makes a new mark for a field that already exists, so field.edit must be set before. The mark
// starts hidden and is shown by check(). Its object name derives from the field's:
// "setup-unit-code" gives "setup-unit-code-required".
QWidget* SaleSetupScreen::requiredField(Required& field, const QString& label) {
    field.mark = new TextView(L::tr(QStringLiteral("Required"), QStringLiteral("مطلوب")),
                              {.size = 13, .color = &ToveraColors::red});
    field.mark->setObjectName(field.edit->objectName() + QStringLiteral("-required"));
    field.mark->hide();
    return userColumn({labeledField(label, field.edit), field.mark}, 4);
}

// Goes through the whole list and does not stop at the first blank field, so the user sees all the
// missing ones at once. With the unit code blank and the unit name filled, the first mark is
// shown, the second is hidden and the result is false. Text of spaces alone counts as blank.
bool SaleSetupScreen::check(std::vector<Required*> fields) {
    bool passes = true;
    for (Required* field : fields) {
        const bool empty = isBlankText(field->edit->text());
        if (field->mark != nullptr) field->mark->setVisible(empty);
        passes = passes && !empty;
    }
    return passes;
}

// Makes the whole page anew in the current language and look. The panels, buttons and containers
// are replaced, while the fields from makeFields() are moved into the new panels with their text.
// It ends with render(), since the new widgets start without any state.
void SaleSetupScreen::build() {
    // An empty combo box reports the index -1, which becomes 0 here, so the first build chooses
    // the first category. Later builds keep the user's choice: index 3 stays Skincare in both
    // languages.
    const int chosenCategory = std::max(0, category_->currentIndex());
    {
        // Clearing and refilling would otherwise signal index changes that the user did not make.
        const QSignalBlocker quiet(category_);
        category_->clear();
        // The second argument is the item's data. createProduct() reads that and not the label, so
        // the page language does not reach the server.
        for (const Category& category : categories()) category_->addItem(L::tr(category.words), category.value);
        category_->setCurrentIndex(chosenCategory);
    }
    // The tick boxes outlive the build, so their labels have to be set again here for a new
    // language; their ticks stay as the user left them.
    hasBatches_->setText(L::tr(QStringLiteral("Has batch numbers"), QStringLiteral("له أرقام تشغيلات")));
    expires_->setText(L::tr(QStringLiteral("Expires"), QStringLiteral("ينتهي")));
    isBaseUnit_->setText(L::tr(QStringLiteral("This is the base unit (factor 1)"), QStringLiteral("هذه الوحدة الأساسية (المعامل 1)")));
    isSellable_->setText(L::tr(QStringLiteral("Can be sold"), QStringLiteral("قابل للبيع")));

    QWidget* first = newProductPanel();
    QWidget* second = packagingPanel();
    QWidget* third = userColumn({centralPanel(), savedPanel()}, 24);
    notices_ = userColumn({});
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Customer and packaging setup"), QStringLiteral("إعداد العملاء والتعبئة")),
        .subtitle = L::tr(QStringLiteral("Create pharmacy-only products and packaging units. Main installs them at its "
                                         "next sync. Customers are added on the Customers page."),
                          QStringLiteral("أنشئ المنتجات الخاصة بالصيدلية ووحدات التعبئة. تثبتها المحطة الرئيسية في "
                                         "مزامنتها التالية. يُضاف العملاء من صفحة العملاء.")),
        .titleKey = QStringLiteral("setup-title"),
        .notices = {notices_.data()},
        .busy = controller_.busy(),
    };
    // Without a callback for the market price the page has no toolbar button.
    if (openMarketPrice_) {
        TvButton* marketPrice = button(TvButtonKind::secondary, QStringLiteral("setup-market-price"),
                                       L::tr(QStringLiteral("Latest market price"), QStringLiteral("أحدث سعر في السوق")));
        connect(marketPrice, &QPushButton::clicked, this, [this] { openMarketPrice_(this); });
        setup.toolbar = marketPrice;
    }
    // The content function is stored in the body and called later with the page size, when a panel
    // may already be gone. A QPointer reads null in that case, and the panel is left out instead
    // of being used after its deletion.
    QPointer<QWidget> panels[] = {first, second, third};
    setup.content = [panels](PageContentSize size) -> QWidget* {
        std::vector<FlexPanel> columns;
        for (const QPointer<QWidget>& panel : panels) {
            if (panel) columns.push_back({1, panel.data()});
        }
        return panelColumns(std::move(columns), size.wide, 0);
    };
    auto* body = new PageBody(std::move(setup));
    // Owned by the body until it lays them out, so a page never shown leaves none behind.
    for (QWidget* panel : {first, second, third}) {
        if (panel->parentWidget() == nullptr) panel->setParent(body);
    }
    body_ = body;
    rebuildPage(layout_, held_, body);
    // The new panels hold empty lists, but these two keys still describe the old ones. Were they
    // kept, render() would find nothing changed and leave the units and the saved results blank.
    savedShown_.clear();
    unitsShown_.clear();
    render();
}

// Makes the button and the marks anew and takes the fields as they are. Only the English name is
// required here; the rest may stay empty or keeps its default.
QWidget* SaleSetupScreen::newProductPanel() {
    createProductButton_ = button(TvButtonKind::primary, QStringLiteral("setup-create-product"),
                                  L::tr(QStringLiteral("Create product"), QStringLiteral("إنشاء منتج")));
    connect(createProductButton_, &QPushButton::clicked, this, [this] { createProduct(); });
    const auto hint = [](const QString& en, const QString& ar) { return noteText(L::tr(en, ar)); };
    return new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("New pharmacy-only product"), QStringLiteral("منتج جديد خاص بالصيدلية")),
        .subtitle = L::tr(QStringLiteral("For products with no registered barcode yet, and supplies such as syringes."),
                          QStringLiteral("للمنتجات التي لم يُسجل لها باركود بعد، وللمستلزمات مثل السرنجات.")),
        .children = {
            requiredField(productName_, L::tr(QStringLiteral("English name"), QStringLiteral("الاسم بالإنجليزية"))),
            labeledField(L::tr(QStringLiteral("Arabic name (optional)"), QStringLiteral("الاسم بالعربية (اختياري)")),
                         productNameAr_),
            labeledField(L::tr(QStringLiteral("Own code to print and scan (optional)"),
                               QStringLiteral("رمز خاص للطباعة والمسح (اختياري)")),
                         productCode_),
            labeledField(L::tr(QStringLiteral("Description (optional)"), QStringLiteral("الوصف (اختياري)")),
                         productDescription_),
            labeledField(L::tr(QStringLiteral("Category"), QStringLiteral("الفئة")), category_),
            userColumn({hasBatches_, hint(QStringLiteral("Untick for supplies such as syringes."),
                                      QStringLiteral("أزل العلامة للمستلزمات مثل السرنجات."))},
                   2),
            userColumn({expires_, hint(QStringLiteral("Untick for devices and supplies that never expire."),
                                   QStringLiteral("أزل العلامة للأجهزة والمستلزمات التي لا تنتهي."))},
                   2),
            createProductButton_.data(),
            hint(QStringLiteral("Products without batch numbers or expiry sell as plain stock: no lots, no "
                                "first-expiry-first."),
                 QStringLiteral("المنتجات بدون أرقام تشغيلات أو انتهاء تُباع كمخزون عادي: بلا تشغيلات وبلا أولوية "
                                "للأقرب انتهاءً.")),
            hint(QStringLiteral("After creating it, add its packaging units here. Main can sell it after its next sync."),
                 QStringLiteral("بعد إنشائه أضف وحدات التعبئة هنا. يمكن للمحطة الرئيسية بيعه بعد المزامنة التالية.")),
        }});
}

// The containers are made empty here. renderProductSearch() fills the search state and the
// options, renderChosen() fills the heading, the failure text and the unit cards.
QWidget* SaleSetupScreen::packagingPanel() {
    findProductButton_ = button(TvButtonKind::secondary, QStringLiteral("setup-load-product"),
                                L::tr(QStringLiteral("Find medicine and units"), QStringLiteral("ابحث عن الدواء ووحداته")));
    connect(findProductButton_, &QPushButton::clicked, this, [this] { findProducts(); });
    productSearchState_ = userColumn({});
    productOptions_ = userColumn({}, 8);

    chosenHeading_ = userColumn({});
    namesFailed_ = userFailure(L::tr(QStringLiteral("The names were not saved. Try again."),
                                     QStringLiteral("لم تُحفظ الأسماء. حاول مرة أخرى.")),
                               QStringLiteral("setup-names-failed"));
    saveNamesButton_ = button(TvButtonKind::secondary, QStringLiteral("setup-save-names"),
                              L::tr(QStringLiteral("Save names"), QStringLiteral("حفظ الأسماء")));
    connect(saveNamesButton_, &QPushButton::clicked, this, [this] { saveNames(); });
    descriptionFailed_ = userColumn({});
    // The button starts without a label, because renderChosen() sets it: "Save description", or
    // "Try again" after a failure.
    saveDescriptionButton_ = button(TvButtonKind::secondary, QStringLiteral("setup-save-description"), {});
    connect(saveDescriptionButton_, &QPushButton::clicked, this, [this] { saveDescription(); });
    unitCards_ = userColumn({}, 8);
    createPackagingButton_ = button(TvButtonKind::primary, QStringLiteral("setup-create-packaging"),
                                    L::tr(QStringLiteral("Create packaging unit"), QStringLiteral("إنشاء وحدة تعبئة")));
    connect(createPackagingButton_, &QPushButton::clicked, this, [this] { createPackaging(); });
    // Everything that needs a chosen medicine sits in this one column, so renderChosen() can show
    // or hide it with a single call.
    chosen_ = userColumn({
        chosenHeading_.data(),
        requiredField(editName_, L::tr(QStringLiteral("English name"), QStringLiteral("الاسم بالإنجليزية"))),
        labeledField(L::tr(QStringLiteral("Arabic name"), QStringLiteral("الاسم بالعربية")), editNameAr_),
        noteText(L::tr(QStringLiteral("Screens in Arabic show the Arabic name. Printed receipts always show the English "
                                      "name. Main shows new names after its next Full Sync."),
                       QStringLiteral("تعرض الشاشات العربية الاسم بالعربية. تطبع الإيصالات الاسم بالإنجليزية دائمًا. "
                                      "تعرض المحطة الرئيسية الأسماء الجديدة بعد المزامنة الكاملة التالية."))),
        namesFailed_.data(),
        saveNamesButton_.data(),
        labeledField(L::tr(QStringLiteral("Description"), QStringLiteral("الوصف")), editDescription_),
        descriptionFailed_.data(),
        saveDescriptionButton_.data(),
        unitCards_.data(),
        requiredField(unitCode_, L::tr(QStringLiteral("Unit code"), QStringLiteral("رمز الوحدة"))),
        requiredField(unitName_, L::tr(QStringLiteral("New unit"), QStringLiteral("وحدة جديدة"))),
        requiredField(unitFactor_, L::tr(QStringLiteral("Base units per package"), QStringLiteral("الوحدات الأساسية لكل عبوة"))),
        isBaseUnit_,
        isSellable_,
        createPackagingButton_.data(),
    });
    return new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Medicine packaging"), QStringLiteral("تعبئة الدواء")),
        .children = {requiredField(reference_, L::tr(QStringLiteral("Medicine (name or own code)"),
                                                     QStringLiteral("الدواء (الاسم أو الرمز الخاص)"))),
                     findProductButton_.data(), productSearchState_.data(), productOptions_.data(), chosen_.data()}});
}

// Built like the medicine panel: empty containers for the search, and one column for what needs a
// chosen product. The heading and the hint stay blank until renderCentral() knows the catalogue
// name.
QWidget* SaleSetupScreen::centralPanel() {
    findCentralButton_ = button(TvButtonKind::secondary, QStringLiteral("setup-central-find"),
                                L::tr(QStringLiteral("Find product"), QStringLiteral("ابحث عن المنتج")));
    connect(findCentralButton_, &QPushButton::clicked, this, [this] { findCentral(); });
    centralSearchState_ = userColumn({});
    centralOptions_ = userColumn({}, 8);
    centralHeading_ = subheading({});
    centralHeading_->setObjectName(QStringLiteral("setup-central-heading"));
    centralHint_ = noteText({}, QStringLiteral("setup-central-names-hint"));
    centralFailed_ = userFailure(L::tr(QStringLiteral("The names were not saved. Try again."),
                                       QStringLiteral("لم تُحفظ الأسماء. حاول مرة أخرى.")),
                                 QStringLiteral("setup-central-names-failed"));
    saveCentralButton_ = button(TvButtonKind::secondary, QStringLiteral("setup-save-central-names"),
                                L::tr(QStringLiteral("Save names"), QStringLiteral("حفظ الأسماء")));
    connect(saveCentralButton_, &QPushButton::clicked, this, [this] { saveCentralNames(); });
    centralBackButton_ = button(TvButtonKind::ghost, QStringLiteral("setup-central-names-back"),
                                L::tr(QStringLiteral("Back to the central name"), QStringLiteral("العودة إلى الاسم المركزي")));
    // Going back to the central name is a save with both names empty, because an empty name means
    // that the central product's name is shown. It takes the same path as the save button, so a
    // failure appears in the same place.
    connect(centralBackButton_, &QPushButton::clicked, this, [this] {
        centralName_->clear();
        centralNameAr_->clear();
        saveCentralNames();
    });
    centralChosen_ = userColumn({
        centralHeading_.data(),
        labeledField(L::tr(QStringLiteral("English name"), QStringLiteral("الاسم بالإنجليزية")), centralName_),
        labeledField(L::tr(QStringLiteral("Arabic name"), QStringLiteral("الاسم بالعربية")), centralNameAr_),
        centralHint_.data(),
        centralFailed_.data(),
        saveCentralButton_.data(),
        centralBackButton_.data(),
    });
    return new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Central product names"), QStringLiteral("أسماء المنتجات المركزية")),
        .subtitle = L::tr(QStringLiteral("The pharmacy's own English and Arabic names of a product from the central catalogue."),
                          QStringLiteral("أسماء الصيدلية الخاصة بالإنجليزية والعربية لمنتج من الكتالوج المركزي.")),
        .children = {labeledField(L::tr(QStringLiteral("Product (name)"), QStringLiteral("المنتج (الاسم)")), centralSearch_),
                     findCentralButton_.data(), centralSearchState_.data(), centralOptions_.data(),
                     centralChosen_.data()}});
}

QWidget* SaleSetupScreen::savedPanel() {
    reloadButton_ = new TvButton(tvButton(TvButtonKind::ghost));
    reloadButton_->setObjectName(QStringLiteral("setup-reload-history"));
    reloadButton_->setLeading(new IconGlyph(QStringLiteral("refresh"), 22, &ToveraColors::text));
    reloadButton_->setToolTip(L::tr(QStringLiteral("Reload saved setup results"), QStringLiteral("إعادة تحميل نتائج الإعداد المحفوظة")));
    // The button shows only an icon, so a screen reader needs the words from the tooltip as its
    // name.
    reloadButton_->setAccessibleName(reloadButton_->toolTip());
    // Reads the journal again through the same operation as the first load; the new entries arrive
    // with the changed signal.
    connect(reloadButton_, &QPushButton::clicked, this, [this] { controller_.load(); });
    savedList_ = userColumn({}, 8);
    return new UserPanel(UserPanelSetup{.title = L::tr(QStringLiteral("Saved setup results"), QStringLiteral("نتائج الإعداد المحفوظة")),
                                        .trailing = reloadButton_.data(),
                                        .children = {savedList_.data()}});
}

// Copies the state of the controller and of the two searches into the widgets that exist. It may
// run at any time and as often as needed: it starts no operation and leaves the text of the input
// fields alone.
void SaleSetupScreen::render() {
    if (!body_) return;
    const bool busy = controller_.busy();
    body_->setBusy(busy);

    clearLayout(notices_->layout());
    const std::optional<std::string>& problem = controller_.problem();
    // The two save failures are shown beside the fields they belong to, by renderChosen() and
    // renderCentral(). The other problems appear at the top of the page, and a code without words
    // of its own gets the general text.
    if (problem && *problem != "DESCRIPTION_NOT_SAVED" && *problem != "NAMES_NOT_SAVED") {
        const QString text =
            *problem == "PERMISSION_DENIED"
                ? L::tr(QStringLiteral("The server denied permission for this action."), QStringLiteral("رفض الخادم صلاحية هذا الإجراء."))
            : *problem == "INVALID_INPUT"
                ? L::tr(QStringLiteral("Check the required fields and package factor. A base unit must have factor 1, "
                                       "with up to six decimal places."),
                        QStringLiteral("راجع الحقول المطلوبة ومعامل العبوة. يجب أن يكون معامل الوحدة الأساسية 1 وبحد "
                                       "أقصى ست منازل عشرية."))
                : L::tr(QStringLiteral("Setup did not finish. Check the saved setup results before another action."),
                        QStringLiteral("لم يكتمل الإعداد. راجع النتائج المحفوظة قبل إجراء آخر."));
        userColumnLayout(notices_)->addWidget(userFailure(text, QStringLiteral("setup-problem")));
    }
    // With no problem to show, the empty column is hidden and does not take part in the layout.
    notices_->setVisible(notices_->layout()->count() > 0);

    // The fields are locked during an operation, so the text that was sent is still the text in
    // the field when the operation ends and clears or refills it. The two searches do not count as
    // operations and leave the fields open.
    for (QLineEdit* edit : {productName_.edit, productNameAr_, productCode_, reference_.edit, editName_.edit,
                            editNameAr_, unitCode_.edit, unitName_.edit, unitFactor_.edit, centralSearch_,
                            centralName_, centralNameAr_}) {
        edit->setEnabled(!busy);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{productDescription_, editDescription_, category_,
                                                            hasBatches_, expires_, isBaseUnit_, isSellable_}) {
        control->setEnabled(!busy);
    }
    // The controller decides whether a product may be created now; the page does not repeat its
    // conditions.
    createProductButton_->setEnabled(controller_.canCreateProduct());
    renderProductSearch();
    renderChosen();
    renderCentral();
    renderSaved();
}

void SaleSetupScreen::renderProductSearch() {
    const bool busy = controller_.busy();
    // The search has a flag of its own beside busy, because findProducts() asks the client
    // directly and the controller does not become busy through it.
    findProductButton_->setEnabled(!busy && controller_.active() && controller_.loaded() && !products_.searching);
    clearLayout(productSearchState_->layout());
    if (products_.searching) {
        userColumnLayout(productSearchState_)->addWidget(userProgressLine(QStringLiteral("setup-product-searching")));
    } else {
        // A failure is tested first, because searched can still be set from an earlier search.
        // Next comes a search without a match, and otherwise the note that invites a search.
        const QString note =
            products_.failed ? L::tr(QStringLiteral("Medicines could not be loaded. Check the connection and search again."),
                                     QStringLiteral("تعذر تحميل الأدوية. تحقق من الاتصال وابحث مجددًا."))
            : products_.searched && products_.results.empty()
                ? L::tr(QStringLiteral("No pharmacy-only medicine matches this."), QStringLiteral("لا يوجد دواء خاص بالصيدلية مطابق."))
                : L::tr(QStringLiteral("Search the pharmacy's own medicines, then choose one."),
                        QStringLiteral("ابحث في أدوية الصيدلية الخاصة ثم اختر واحدًا."));
        userColumnLayout(productSearchState_)->addWidget(noteText(note, QStringLiteral("setup-product-note")));
    }
    clearLayout(productOptions_->layout());
    for (std::size_t i = 0; i < products_.results.size(); ++i) {
        const LocalProduct& product = products_.results[i];
        // The number in the object name is the position in the current matches, starting at 0, and
        // not a property of the product.
        auto* option = button(TvButtonKind::secondary, QStringLiteral("setup-product-option-%1").arg(i), medicineName(product), true);
        option->setEnabled(!busy);
        // The handler gets its own copy of the id, because the list of matches is cleared or
        // replaced while the button may still exist.
        const std::string id = product.id();
        connect(option, &QPushButton::clicked, this, [this, id] { pickProduct(id); });
        userColumnLayout(productOptions_)->addWidget(option);
    }
    productOptions_->setVisible(!products_.results.empty());
}

void SaleSetupScreen::renderChosen() {
    const std::optional<LocalProduct>& product = controller_.product();
    // The column is hidden as soon as the controller drops its product, for example when the user
    // types in the search field. Nothing below may run without a product.
    chosen_->setVisible(product.has_value());
    if (!product) return;
    const bool open = !controller_.busy() && controller_.active();
    // The heading is drawn again at each render, since a saved name or a new choice changes both
    // the title and the details link.
    clearLayout(chosenHeading_->layout());
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    const QString name = q(product->nameIn(L::isArabic()));
    TextView* title = subheading(name);
    title->setObjectName(QStringLiteral("setup-product-heading"));
    row->addWidget(title, 1);
    // The link keeps copies of the id and the row, not a reference to the controller's product,
    // which can be replaced or cleared while the link exists.
    const std::string productId = product->id();
    const std::string raw = product->rawResult();
    auto* details = new ProductDetailsLink(
        name, [productId, raw]() -> QCoro::Task<ProductMedical> { co_return ownProductDetails(productId, rawOf(raw)); },
        std::nullopt, true);
    details->setObjectName(QStringLiteral("setup-product-details"));
    row->addWidget(details);
    userColumnLayout(chosenHeading_)->addWidget(heading);

    // Both name forms report the same problem code. While a central product is chosen the failure
    // belongs to its panel, so it is not shown here as well.
    namesFailed_->setVisible(controller_.problem() == std::optional<std::string>("NAMES_NOT_SAVED") &&
                             !controller_.chosenCentral());
    saveNamesButton_->setEnabled(open);
    const bool descriptionFailed = controller_.problem() == std::optional<std::string>("DESCRIPTION_NOT_SAVED");
    clearLayout(descriptionFailed_->layout());
    if (descriptionFailed) {
        NoticeBanner* notice =
            controller_.descriptionUncertain()
                ? userFailure(L::tr(QStringLiteral("The description was not saved."), QStringLiteral("لم يُحفظ الوصف.")),
                              QStringLiteral("setup-description-failed"))
                : userFailure(L::tr(QStringLiteral("The description was not saved. Try again."),
                                    QStringLiteral("لم يُحفظ الوصف. حاول مرة أخرى.")),
                              QStringLiteral("setup-description-failed"));
        // When it is uncertain whether the description was saved, the main text leaves out "Try
        // again" and the reason asks the user to check the internet first.
        if (controller_.descriptionUncertain()) {
            notice->setReason(L::tr(QStringLiteral("Check the internet, then try again."),
                                    QStringLiteral("تحقق من الإنترنت، ثم حاول مرة أخرى.")));
        }
        userColumnLayout(descriptionFailed_)->addWidget(notice);
    }
    descriptionFailed_->setVisible(descriptionFailed);
    // The button keeps its action and only changes its words: after a failure it sends the text
    // that is in the field now.
    saveDescriptionButton_->setText(descriptionFailed ? L::tr(QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى"))
                                                      : L::tr(QStringLiteral("Save description"), QStringLiteral("حفظ الوصف")));
    saveDescriptionButton_->setEnabled(open);
    createPackagingButton_->setEnabled(controller_.canCreatePackaging());

    // The key is the product id followed by the raw text of each unit, and the cards are drawn
    // again only when it changes. The id is part of it so that two products without units still
    // differ. The method returns here when nothing changed, so anything that must run at each
    // render belongs above this line.
    std::string unitsNow = product->id();
    for (const LocalPackaging& unit : controller_.packaging()) unitsNow += unit.rawResult();
    if (unitsNow == unitsShown_) return;
    unitsShown_ = std::move(unitsNow);
    clearLayout(unitCards_->layout());
    int position = 0;
    for (const LocalPackaging& unit : controller_.packaging()) {
        const Json raw = rawOf(unit.rawResult());
        auto* card = new QWidget;
        // The cards are numbered from 0. After the loop the counter equals the number of cards,
        // which decides below whether the column is shown.
        card->setObjectName(QStringLiteral("setup-unit-%1").arg(position++));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(new TextView(q(textOf(raw, "display_name").value_or(std::string())), {.size = 15, .weight = QFont::DemiBold}));
        // A unit without a code or a factor still gets its line; the missing value goes in as an
        // empty text.
        const QString word = unitWord(L::isArabic(), q(textOf(raw, "unit_code").value_or(std::string())));
        const QString factor = displayDecimal(q(textOf(raw, "base_unit_factor").value_or(std::string())), 0);
        // Isolated, so a Latin code beside Arabic keeps its place.
        lines->addWidget(noteText(QChar(0x2068) + word + QChar(0x2069) + kDot + QChar(0x2066) + factor + QChar(0x2069)));
        // The chip appears only for a real true. A missing key, another type or false leaves it
        // out, and a row that is not an object is ruled out before the iterator is used.
        const auto sellable = raw.is_object() ? raw.find("is_sellable") : raw.end();
        if (raw.is_object() && sellable != raw.end() && sellable->is_boolean() && sellable->get<bool>()) {
            auto* chipRow = new QHBoxLayout;
            chipRow->addWidget(new StatusChip(L::tr(QStringLiteral("Can be sold"), QStringLiteral("قابل للبيع")), TvTone::ok));
            chipRow->addStretch(1);
            lines->addLayout(chipRow);
        }
        userColumnLayout(unitCards_)->addWidget(card);
    }
    unitCards_->setVisible(position > 0);
}

void SaleSetupScreen::renderCentral() {
    const bool open = !controller_.busy() && controller_.active();
    // The controller does not become busy during this search either, so the search's own flag
    // keeps the button closed until the answer is there.
    findCentralButton_->setEnabled(open && !centrals_.searching);
    const std::optional<CentralProductNames>& chosen = controller_.chosenCentral();
    clearLayout(centralSearchState_->layout());
    // With a product chosen and no search running this area stays empty, because the invitation to
    // search would only distract from the names below it.
    if (centrals_.searching) {
        userColumnLayout(centralSearchState_)->addWidget(userProgressLine(QStringLiteral("setup-central-searching")));
    } else if (!chosen) {
        const QString note =
            centrals_.failed ? L::tr(QStringLiteral("Products could not be loaded. Check the connection and search again."),
                                     QStringLiteral("تعذر تحميل المنتجات. تحقق من الاتصال وابحث مجددًا."))
            : centrals_.searched && centrals_.results.empty()
                ? L::tr(QStringLiteral("No central product of this pharmacy matches this."),
                        QStringLiteral("لا يوجد منتج مركزي لهذه الصيدلية مطابق."))
                : L::tr(QStringLiteral("Search the central products, then choose one."),
                        QStringLiteral("ابحث في المنتجات المركزية ثم اختر واحدًا."));
        userColumnLayout(centralSearchState_)->addWidget(noteText(note, QStringLiteral("setup-central-note")));
    }
    clearLayout(centralOptions_->layout());
    for (std::size_t i = 0; i < centrals_.results.size(); ++i) {
        const CentralProductNames& names = centrals_.results[i];
        // An Arabic page prefers the Arabic name, then come the pharmacy's own name and the
        // catalogue name. With an own name "Cough syrup" and no Arabic name, an Arabic page shows
        // "Cough syrup". The reference points into the matches and is used only in this turn of
        // the loop.
        const std::string& label = L::isArabic() && names.ownNameAr ? *names.ownNameAr
                                   : names.ownName                   ? *names.ownName
                                                                     : names.catalogueName;
        auto* option = button(TvButtonKind::secondary, QStringLiteral("setup-central-option-%1").arg(i), q(label), true);
        option->setEnabled(!controller_.busy());
        // The names are captured as a copy, because pickCentral() clears the list they come from.
        connect(option, &QPushButton::clicked, this, [this, names] { pickCentral(names); });
        userColumnLayout(centralOptions_)->addWidget(option);
    }
    centralOptions_->setVisible(!centrals_.results.empty());

    centralChosen_->setVisible(chosen.has_value());
    if (!chosen) return;
    const QString catalogueName = q(chosen->catalogueName);
    centralHeading_->setText(catalogueName);
    // The catalogue name appears in the empty field, so the user sees which name applies when none
    // is typed.
    centralName_->setPlaceholderText(catalogueName);
    centralHint_->setText(
        L::tr(QStringLiteral("Leave a name empty to show the central product's name (") + catalogueName +
                  QStringLiteral("). Printed receipts always show the English name. Main shows new names after its next Full Sync."),
              QStringLiteral("اترك الاسم فارغًا لعرض اسم المنتج المركزي (") + catalogueName +
                  QStringLiteral("). تطبع الإيصالات الاسم بالإنجليزية دائمًا. تعرض المحطة الرئيسية الأسماء الجديدة بعد المزامنة الكاملة التالية.")));
    // A chosen product is certain at this point, so the shared problem code belongs to this panel.
    centralFailed_->setVisible(controller_.problem() == std::optional<std::string>("NAMES_NOT_SAVED"));
    saveCentralButton_->setEnabled(open);
    centralBackButton_->setEnabled(open);
}

void SaleSetupScreen::renderSaved() {
    const bool busy = controller_.busy();
    reloadButton_->setEnabled(!busy);
    // Drawn again only when what it shows changed, not on every keystroke elsewhere.
    std::string shownNow = std::to_string(busy) + std::to_string(controller_.loaded()) +
                           controller_.absentPackaging().value_or(std::string());
    // The key also holds busy, loaded and the unit found absent, because each of them changes a
    // button or a text in the list. The language is not part of it; build() clears the key for
    // that case.
    for (const StoredSaleSetup& entry : controller_.entries()) shownNow += entry.text();
    if (shownNow == savedShown_) return;
    savedShown_ = std::move(shownNow);
    clearLayout(savedList_->layout());
    // The pointers lead into the controller's entries and are used only within this call, before
    // the journal can be read again.
    std::vector<const StoredSaleSetup*> shown;
    for (const StoredSaleSetup& entry : controller_.entries()) {
        if (entry.kind() == "CUSTOMER" || entry.kind() == "PACKAGING" || entry.kind() == "LOCAL_PRODUCT") {
            shown.push_back(&entry);
        }
    }
    // An empty list is reported only after the journal was read; before that nobody knows whether
    // there are results.
    if (shown.empty() && controller_.loaded()) {
        savedList_->layout()->addWidget(userMuted(
            L::tr(QStringLiteral("No saved setup actions for this account."), QStringLiteral("لا توجد إجراءات إعداد محفوظة لهذا الحساب.")),
            QStringLiteral("setup-no-history")));
    }
    // Runs from the last entry back to the first, so the end of the controller's list is at the
    // top of the page.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const StoredSaleSetup& entry = **it;
        const std::string state = entry.state();
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("setup-entry-") + q(entry.id()));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(4);
        lines->addWidget(new TextView(entryName(entry), {.size = 15, .weight = QFont::DemiBold}));
        lines->addWidget(noteText(L::tr(kindWords(entry.kind()))));
        auto* status = new TextView(L::tr(stateWords(entry)), {.size = 14, .weight = QFont::Medium, .color = stateColour(state)});
        status->setObjectName(QStringLiteral("setup-state-") + q(state));
        lines->addWidget(status);
        const QString id = q(entry.id());
        // Only a creation in doubt gets a button, and it looks for what already exists instead of
        // sending the request again, which could create the product twice. A customer in doubt
        // shows its state without a button.
        if (state == "UNKNOWN" && entry.kind() == "LOCAL_PRODUCT") {
            auto* observe = button(TvButtonKind::secondary, QStringLiteral("setup-observe-") + id,
                                   L::tr(QStringLiteral("Check existing products · do not recreate"),
                                         QStringLiteral("تحقق من المنتجات الموجودة · لا تعد الإنشاء")),
                                   true);
            observe->setEnabled(!busy);
            // A product goes through checkProduct() of this screen, because the user may have to
            // choose between several matches. The id is copied, since the entries can be replaced
            // by the next reading.
            connect(observe, &QPushButton::clicked, this, [this, id = entry.id()] { checkProduct(id); });
            lines->addWidget(observe);
        } else if (state == "UNKNOWN" && entry.kind() == "PACKAGING") {
            auto* observe = button(TvButtonKind::secondary, QStringLiteral("setup-observe-") + id,
                                   L::tr(QStringLiteral("Check existing units · do not recreate"),
                                         QStringLiteral("تحقق من الوحدات الموجودة · لا تعد الإنشاء")),
                                   true);
            observe->setEnabled(!busy);
            // A unit needs no choice, so the controller is called directly and its result is drawn
            // through the changed signal.
            connect(observe, &QPushButton::clicked, this, [this, id = entry.id()] { controller_.observePackaging(id); });
            lines->addWidget(observe);
            // A fresh reading found no compatible unit: the user may say it was never made.
            if (controller_.absentPackaging() == std::optional<std::string>(entry.id())) {
                auto* absent = button(TvButtonKind::ghost, QStringLiteral("setup-packaging-not-created-") + id,
                                      L::tr(QStringLiteral("None of these: it was not created"),
                                            QStringLiteral("لا شيء مما سبق: لم يُنشأ")),
                                      true);
                absent->setEnabled(!busy);
                connect(absent, &QPushButton::clicked, this,
                        [this, id = entry.id()] { controller_.settlePackagingNotCreated(id); });
                lines->addWidget(absent);
            }
        }
        savedList_->layout()->addWidget(card);
        // A divider stands between two cards but not after the last one: three entries get two
        // dividers.
        if (it + 1 != shown.rend()) savedList_->layout()->addWidget(thinDivider());
    }
}

// Writes the controller's product into the fields and replaces what is there, so it may run only
// after a choice or a successful save, or on the first show. Without a product the fields stay as
// they are.
void SaleSetupScreen::showChosen() {
    const std::optional<LocalProduct>& product = controller_.product();
    if (!product) return;
    // This does not send textEdited, so the choice stays. The field then shows the name in the
    // page language together with the own code.
    reference_.edit->setText(medicineName(*product));
    editDescription_->setPlainText(q(product->description().value_or(std::string())));
    // The field is for the English name, so it takes name() and not the name in the page language
    // that the heading shows.
    editName_.edit->setText(q(product->name()));
    editNameAr_->setText(q(product->nameAr().value_or(std::string())));
}

// Fills the central form from the controller's choice. An own name that is absent becomes an empty
// field, and the catalogue name then shows through as the placeholder.
void SaleSetupScreen::showCentral() {
    const std::optional<CentralProductNames>& chosen = controller_.chosenCentral();
    if (!chosen) return;
    centralSearch_->setText(q(chosen->catalogueName));
    centralName_->setText(q(chosen->ownName.value_or(std::string())));
    centralNameAr_->setText(q(chosen->ownNameAr.value_or(std::string())));
}

QCoro::Task<void> SaleSetupScreen::createProduct() {
    // With a blank English name nothing is sent; check() has already shown the mark.
    if (!check({&productName_})) co_return;
    // The screen can be closed while the coroutine waits. The pointer then reads null, and no
    // member may be touched after that.
    QPointer<SaleSetupScreen> self(this);
    QCoro::Task<void> creating = controller_.createProduct(
        s(category_->currentData().toString()), s(productCode_->text()), s(productDescription_->toPlainText()),
        expires_->isChecked(), hasBatches_->isChecked(), s(productName_.edit->text()), s(productNameAr_->text()));
    co_await std::move(creating);
    // Only a product held by the controller after the wait counts as a result. Without one the
    // typed text stays in the fields for another try.
    if (!self || !controller_.product()) co_return;
    productName_.edit->clear();
    productNameAr_->clear();
    productCode_->clear();
    productDescription_->clear();
    // The form for the new product is empty again, and the product appears in the packaging panel,
    // where its units are added next.
    showChosen();
}

QCoro::Task<void> SaleSetupScreen::createPackaging() {
    if (!check({&editName_, &unitCode_, &unitName_, &unitFactor_})) co_return;
    // Remembers the entries known before the request, so the new one can be told from older units
    // that were confirmed earlier.
    std::set<std::string> before;
    for (const StoredSaleSetup& entry : controller_.entries()) before.insert(entry.id());
    QPointer<SaleSetupScreen> self(this);
    QCoro::Task<void> creating =
        controller_.createPackaging(s(unitName_.edit->text()), s(trimmedText(unitFactor_.edit->text())),
                                    isBaseUnit_->isChecked(), isSellable_->isChecked(), s(trimmedText(unitCode_.edit->text())));
    co_await std::move(creating);
    if (!self) co_return;
    // Success means a confirmed unit whose id was not there before. With a and b known and c added
    // as CONFIRMED, the fields are cleared; with c as UNKNOWN or REJECTED they keep their text.
    const bool made = std::any_of(controller_.entries().begin(), controller_.entries().end(), [&](const StoredSaleSetup& entry) {
        return entry.kind() == "PACKAGING" && entry.state() == "CONFIRMED" && !before.contains(entry.id());
    });
    if (!made) co_return;
    // Only the code and the name are cleared. The factor and the ticks stay as they are for the
    // next unit.
    unitCode_.edit->clear();
    unitName_.edit->clear();
}

QCoro::Task<void> SaleSetupScreen::findProducts() {
    const QString text = trimmedText(reference_.edit->text());
    // A blank text would search for nothing in particular, and a second search while one runs
    // could bring its answer in the wrong order.
    if (text.isEmpty() || products_.searching) co_return;
    products_.searching = true;
    products_.failed = false;
    // Drawn before the wait, so the progress line appears and the search button closes while the
    // request is on its way.
    render();
    QPointer<SaleSetupScreen> self(this);
    // Stays empty when the request fails, which keeps a failure apart from a search that worked
    // and found nothing.
    std::optional<std::vector<LocalProduct>> found;
    try {
        QCoro::Task<std::vector<LocalProduct>> searching = controller_.client().localProducts(controller_.login(), s(text));
        found = co_await std::move(searching);
    } catch (...) {
        // Uses no member of the screen, so it may run even when the screen was closed during the
        // wait; the check for that follows directly after.
        logFailure(kTag, std::current_exception());
    }
    if (!self) co_return;
    products_.searching = false;
    if (!found) {
        // The matches of an earlier search are kept, so a lost connection does not take away a
        // list the user could still choose from.
        products_.failed = true;
        render();
        co_return;
    }
    products_.results = std::move(*found);
    products_.searched = true;
    render();
    // A single match is chosen without a click. The id is copied first, because pickProduct()
    // clears the list that holds it.
    if (products_.results.size() == 1) {
        const std::string id = products_.results.front().id();
        QCoro::Task<void> picking = pickProduct(id);
        co_await std::move(picking);
    }
}

QCoro::Task<void> SaleSetupScreen::pickProduct(std::string productId) {
    QPointer<SaleSetupScreen> self(this);
    QCoro::Task<void> loading = controller_.loadProduct(std::move(productId));
    co_await std::move(loading);
    // If the product could not be loaded, the matches stay on the page and the user can pick
    // again.
    if (!self || !controller_.product()) co_return;
    products_.results.clear();
    products_.searched = false;
    render();
    showChosen();
}

// The shared end of the three save actions, for the names, the description and the central names.
// The save has already started when it arrives here, because a QCoro task runs from the moment it
// is called.
QCoro::Task<void> SaleSetupScreen::afterNamesSave(QCoro::Task<void> saving, bool central) {
    QPointer<SaleSetupScreen> self(this);
    co_await std::move(saving);
    // After a problem the typed text stays, so the user can try again without entering it anew.
    // After a success the fields show what the controller holds now.
    if (!self || controller_.problem()) co_return;
    if (central) {
        showCentral();
    } else {
        showChosen();
    }
}

QCoro::Task<void> SaleSetupScreen::saveNames() {
    // The controller takes the Arabic name first and the English name second. Both are strings, so
    // the compiler would not notice a swap.
    QCoro::Task<void> saving = controller_.saveNames(s(editNameAr_->text()), s(editName_.edit->text()));
    QCoro::Task<void> after = afterNamesSave(std::move(saving), false);
    co_await std::move(after);
}

QCoro::Task<void> SaleSetupScreen::saveDescription() {
    // The text is sent as typed, so an empty field sends an empty description.
    QCoro::Task<void> saving = controller_.saveDescription(s(editDescription_->toPlainText()));
    QCoro::Task<void> after = afterNamesSave(std::move(saving), false);
    co_await std::move(after);
}

QCoro::Task<void> SaleSetupScreen::saveCentralNames() {
    QCoro::Task<void> saving = controller_.saveCentralNames(s(centralNameAr_->text()), s(centralName_->text()));
    QCoro::Task<void> after = afterNamesSave(std::move(saving), true);
    co_await std::move(after);
}

QCoro::Task<void> SaleSetupScreen::findCentral() {
    const QString text = trimmedText(centralSearch_->text());
    if (text.isEmpty() || centrals_.searching) co_return;
    centrals_.searching = true;
    centrals_.failed = false;
    render();
    QPointer<SaleSetupScreen> self(this);
    std::optional<std::vector<CentralProductNames>> found;
    // This search lets its failures reach the caller and does not set the controller's problem, so
    // they are caught here and shown in the search area.
    try {
        QCoro::Task<std::vector<CentralProductNames>> searching = controller_.findCentral(s(text));
        found = co_await std::move(searching);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    if (!self) co_return;
    centrals_.searching = false;
    if (!found) {
        centrals_.failed = true;
        render();
        co_return;
    }
    centrals_.results = std::move(*found);
    centrals_.searched = true;
    // A single match is chosen at once. pickCentral() redraws the page itself, so the method can
    // end here.
    if (centrals_.results.size() == 1) {
        pickCentral(centrals_.results.front());
        co_return;
    }
    render();
}

// Takes the names by value, so clearing the matches below cannot destroy them. The choice is made
// first, because render() and showCentral() both read it from the controller.
void SaleSetupScreen::pickCentral(CentralProductNames names) {
    controller_.pickCentral(std::move(names));
    centrals_.results.clear();
    centrals_.searched = false;
    render();
    showCentral();
}

// Settles a product whose creation is in doubt. The controller first looks for matching products;
// if it cannot decide alone it leaves a pending choice, the user is asked, and the answer goes
// back through settleProduct().
QCoro::Task<void> SaleSetupScreen::checkProduct(std::string entryId) {
    QPointer<SaleSetupScreen> self(this);
    // The id is passed as a copy, because it is needed again after the wait to recognise the
    // pending choice and to settle the entry.
    QCoro::Task<void> observing = controller_.observeProduct(entryId);
    co_await std::move(observing);
    if (!self) co_return;
    const std::optional<PendingProductChoice>& pending = controller_.pendingChoice();
    // No choice for this entry means there is nothing to ask. A choice that belongs to another
    // entry is left alone.
    if (!pending || pending->entryId != entryId) {
        showChosen();
        co_return;
    }
    // Copied, because the controller's pending choice can change while the dialog is open, and the
    // answer is an index into exactly this list.
    const std::vector<LocalProduct> candidates = pending->candidates;
    std::vector<CounterOption> options;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        options.push_back({medicineName(candidates[i]) + createdText(candidates[i]),
                           QStringLiteral("setup-product-choice-%1").arg(i)});
    }
    // Added last, so its index equals the number of candidates, which is how the answer is told
    // apart below.
    options.push_back({L::tr(QStringLiteral("None of these: it was not created"), QStringLiteral("لا شيء مما سبق: لم يُنشأ")),
                       QStringLiteral("setup-product-not-created")});
    QCoro::Task<std::optional<int>> asking =
        showCounterChoice(this, L::tr(QStringLiteral("Which of these is the product you created?"), QStringLiteral("أي من هذه هو المنتج الذي أنشأته؟")),
                          {}, std::move(options), QStringLiteral("setup-product-choice"));
    const std::optional<int> picked = co_await std::move(asking);
    // Closing the dialog without an answer settles nothing: the entry stays in doubt and can be
    // checked again.
    if (!self || !picked) co_return;
    const auto index = static_cast<std::size_t>(*picked);
    std::optional<LocalProduct> product;
    // With two candidates the answers 0 and 1 give a product, and 2 leaves it empty, which tells
    // the controller that the product was not created.
    if (index < candidates.size()) product = candidates[index];
    QCoro::Task<void> settling = controller_.settleProduct(entryId, std::move(product));
    co_await std::move(settling);
    if (self) showChosen();
}

}  // namespace tovera
