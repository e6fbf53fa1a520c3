#include "features/credit/customer_form_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "platform/desktop/dialog_result.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool asciiCapital(QChar c) { return c >= u'A' && c <= u'Z'; }

QString withoutAny(const QString& text, QStringView removed) {
    QString kept;
    for (QChar c : trimmedText(text))
        if (!isWhiteSpace(c.unicode()) && !removed.contains(c)) kept += c;
    return kept;
}

QLineEdit* formField(const QString& key, bool ltr) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(44);
    if (ltr) field->setLayoutDirection(Qt::LeftToRight);
    else wordsDirection(field);
    return field;
}

std::optional<QString> textMember(const std::optional<Json>& row, const char* key) {
    if (!row) return std::nullopt;
    const auto found = row->find(key);
    if (found == row->end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

std::optional<std::string> customerIdNumber(const QString& text) {
    const QString normal = withoutAny(text, u"-").toUpper();
    if (normal.isEmpty()) return std::nullopt;
    if (std::all_of(normal.begin(), normal.end(), asciiDigit)) {
        if (normal.size() != 14) throw FormatException("national id");
        return normal.toStdString();
    }
    const bool shape = std::all_of(normal.begin(), normal.end(), [](QChar c) { return asciiDigit(c) || asciiCapital(c); });
    if (!shape || normal.size() < 6 || normal.size() > 20 || std::none_of(normal.begin(), normal.end(), asciiCapital))
        throw FormatException("passport");
    return normal.toStdString();
}

std::optional<QString> customerIdNumberProblem(const QString& text, bool arabic) {
    try {
        customerIdNumber(text);
        return std::nullopt;
    } catch (const FormatException& failure) {
        if (failure.message() == "national id")
            return arabic ? QStringLiteral("الرقم القومي 14 رقمًا.") : QStringLiteral("A national ID number is 14 digits.");
        return arabic ? QStringLiteral("اكتب الرقم القومي من 14 رقمًا أو رقم جواز السفر (من 6 إلى 20 حرفًا ورقمًا).")
                      : QStringLiteral("Type the 14-digit national ID or the passport number (6 to 20 letters and digits).");
    }
}

std::optional<std::string> customerPhone(const QString& text) {
    const QString normal = withoutAny(text, u"-()");
    const QStringView digits = normal.startsWith(u'+') ? QStringView(normal).mid(1) : QStringView(normal);
    if (digits.size() < 7 || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), asciiDigit)) return std::nullopt;
    return normal.toStdString();
}

// One new address being typed: governorate, city or area, street, building, landmark.
struct CustomerForm::Address {
    QWidget* box;
    TextView* heading;
    std::array<QLineEdit*, 5> fields;

    QString text(std::size_t i) const { return trimmedText(fields[i]->text()); }
    bool empty() const {
        return std::all_of(fields.begin(), fields.end(), [](QLineEdit* field) { return isBlankText(field->text()); });
    }
    bool complete() const {
        return std::none_of(fields.begin(), fields.begin() + 4, [](QLineEdit* field) { return isBlankText(field->text()); });
    }
    Json toJson(const std::string& name, const std::string& phone) const {
        Json address = {{"recipient_name", name},
                        {"recipient_phone_normalized", phone},
                        {"country_code", "EG"},
                        {"governorate", text(0).toStdString()},
                        {"region_city", text(1).toStdString()},
                        {"street", text(2).toStdString()},
                        {"building_number", text(3).toStdString()}};
        if (!text(4).isEmpty()) address["landmark"] = text(4).toStdString();
        return address;
    }
};

CustomerForm::CustomerForm(std::optional<Json> customer, bool phoneAndIdOnly, QWidget* parent)
    : QWidget(parent), customer_(std::move(customer)), phoneAndIdOnly_(phoneAndIdOnly) {
    setObjectName(QStringLiteral("customer-form"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    phone_ = formField(QStringLiteral("customer-form-phone"), true);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone_->setText(textMember(customer_, "phone_normalized").value_or(QString()));
    idNumber_ = formField(QStringLiteral("customer-form-id-number"), true);
    idNumber_->setText(textMember(customer_, "id_number").value_or(QString()));
    const QString phoneLabel = ToveraLanguage::tr(QStringLiteral("Phone"), QStringLiteral("الهاتف"));
    const QString idLabel = ToveraLanguage::tr(QStringLiteral("ID number (optional) · national ID or passport"),
                                               QStringLiteral("رقم الهوية (اختياري) · الرقم القومي أو جواز السفر"));
    if (phoneAndIdOnly_) {
        column->addWidget(new TextView(textMember(customer_, "name").value_or(QString()), TvTextStyle{15, QFont::DemiBold}, this));
        column->addWidget(labeledField(phoneLabel, phone_));
        column->addWidget(labeledField(idLabel, idNumber_));
        auto* note = new TextView(ToveraLanguage::tr(QStringLiteral("Saved online for the whole pharmacy. Name, discount and account stay in the user account."),
                                                     QStringLiteral("يُحفظ على الإنترنت للصيدلية كلها. الاسم والخصم والحساب تبقى في حساب المستخدم.")),
                                  fieldLabelStyle(), this);
        column->addWidget(note);
    } else {
        name_ = formField(QStringLiteral("customer-form-name"), false);
        name_->setText(textMember(customer_, "name").value_or(QString()));
        column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Name"), QStringLiteral("الاسم")), name_));
        column->addWidget(labeledField(phoneLabel, phone_));
        column->addWidget(labeledField(idLabel, idNumber_));
        addressColumn_ = new QVBoxLayout;
        addressColumn_->setSpacing(14);
        column->addLayout(addressColumn_);
        auto* add = new TvButton(tvButton(TvButtonKind::secondary),
                                 ToveraLanguage::tr(QStringLiteral("Add address (optional)"), QStringLiteral("إضافة عنوان (اختياري)")), this);
        add->setObjectName(QStringLiteral("customer-form-add-address"));
        connect(add, &QPushButton::clicked, this, [this] { addAddress(); });
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(add);
        addRow->addStretch(1);
        column->addLayout(addRow);
    }
    problem_ = new TextView({}, TvTextStyle{14, QFont::Medium, &ToveraColors::red}, this);
    problem_->setObjectName(QStringLiteral("customer-form-problem"));
    problem_->hide();
    column->addWidget(problem_);
}

CustomerForm::~CustomerForm() = default;

QString CustomerForm::title() const {
    if (phoneAndIdOnly_) return ToveraLanguage::tr(QStringLiteral("Change phone and ID number"), QStringLiteral("تعديل الهاتف ورقم الهوية"));
    return customer_ ? ToveraLanguage::tr(QStringLiteral("Change customer"), QStringLiteral("تعديل العميل"))
                     : ToveraLanguage::tr(QStringLiteral("New customer"), QStringLiteral("عميل جديد"));
}

QString CustomerForm::saveLabel() const {
    return customer_ ? ToveraLanguage::tr(QStringLiteral("Save"), QStringLiteral("حفظ"))
                     : ToveraLanguage::tr(QStringLiteral("Add customer"), QStringLiteral("إضافة العميل"));
}

void CustomerForm::addAddress() {
    auto address = std::make_unique<Address>();
    Address* held = address.get();
    held->box = new QWidget(this);
    auto* column = new QVBoxLayout(held->box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    held->heading = new TextView({}, TvTextStyle{15, QFont::DemiBold}, held->box);
    head->addWidget(held->heading, 1, Qt::AlignVCenter);
    auto* remove = new TvButton(tvButton(TvButtonKind::ghost), ToveraLanguage::tr(QStringLiteral("Remove"), QStringLiteral("حذف")), held->box);
    connect(remove, &QPushButton::clicked, this, [this, held] { removeAddress(held); });
    head->addWidget(remove);
    column->addLayout(head);
    const std::array<Words, 5> labels{{{QStringLiteral("Governorate"), QStringLiteral("المحافظة")},
                                       {QStringLiteral("City / area"), QStringLiteral("المدينة / المنطقة")},
                                       {QStringLiteral("Street"), QStringLiteral("الشارع")},
                                       {QStringLiteral("Building"), QStringLiteral("رقم المبنى")},
                                       {QStringLiteral("Landmark (optional)"), QStringLiteral("علامة مميزة (اختياري)")}}};
    for (std::size_t i = 0; i < 5; ++i) {
        held->fields[i] = formField({}, false);
        column->addWidget(labeledField(ToveraLanguage::tr(labels[i]), held->fields[i]));
    }
    addressColumn_->addWidget(held->box);
    addresses_.push_back(std::move(address));
    renumber();
}

void CustomerForm::removeAddress(Address* address) {
    const auto found = std::find_if(addresses_.begin(), addresses_.end(), [&](const auto& each) { return each.get() == address; });
    if (found == addresses_.end()) return;
    (*found)->box->hide();
    (*found)->box->setParent(nullptr);
    (*found)->box->deleteLater();
    addresses_.erase(found);
    renumber();
}

void CustomerForm::renumber() {
    static constexpr std::array<const char*, 5> parts{"governorate", "city", "street", "building", "landmark"};
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
        addresses_[i]->heading->setText(ToveraLanguage::tr(QStringLiteral("Address"), QStringLiteral("العنوان")) + u' ' +
                                        QString::number(i + 1));
        for (std::size_t k = 0; k < parts.size(); ++k)
            addresses_[i]->fields[k]->setObjectName(QStringLiteral("customer-address-%1-%2").arg(i).arg(QLatin1String(parts[k])));
    }
}

std::optional<QString> CustomerForm::problem(const std::optional<std::string>& phone) const {
    const bool arabic = ToveraLanguage::isArabic();
    if (!phoneAndIdOnly_ && isBlankText(name_->text()))
        return ToveraLanguage::tr(QStringLiteral("Enter the customer's name."), QStringLiteral("أدخل اسم العميل."));
    if (!phone)
        return ToveraLanguage::tr(QStringLiteral("Enter the customer's phone, 7 to 15 digits."),
                                  QStringLiteral("أدخل هاتف العميل من 7 إلى 15 رقمًا."));
    if (auto id = customerIdNumberProblem(idNumber_->text(), arabic)) return id;
    for (const auto& address : addresses_)
        if (!address->empty() && !address->complete())
            return ToveraLanguage::tr(QStringLiteral("Fill governorate, city, street and building for each address, or remove it."),
                                      QStringLiteral("املأ المحافظة والمدينة والشارع ورقم المبنى لكل عنوان أو احذفه."));
    return std::nullopt;
}

std::optional<CustomerFormResult> CustomerForm::save() {
    const std::optional<std::string> phone = customerPhone(phone_->text());
    if (const std::optional<QString> found = problem(phone)) {
        problem_->setText(*found);
        problem_->show();
        return std::nullopt;
    }
    const std::optional<std::string> id = customerIdNumber(idNumber_->text());
    const Json idValue = id ? Json(*id) : Json(nullptr);
    if (phoneAndIdOnly_) return CustomerFormResult{{{"phone_normalized", *phone}, {"id_number", idValue}}, {}};
    const std::string name = trimmedText(name_->text()).toStdString();
    Json fields = {{"name", name}, {"phone_normalized", *phone}};
    const bool hadId = customer_ && customer_->contains("id_number") && !(*customer_)["id_number"].is_null();
    if (id || hadId) fields["id_number"] = idValue;
    std::vector<Json> addresses;
    for (const auto& address : addresses_)
        if (!address->empty()) addresses.push_back(address->toJson(name, *phone));
    return CustomerFormResult{std::move(fields), std::move(addresses)};
}

QCoro::Task<std::optional<CustomerFormResult>> showCustomerForm(QWidget* context, std::optional<Json> customer,
                                                                bool phoneAndIdOnly) {
    auto* form = new CustomerForm(std::move(customer), phoneAndIdOnly);
    auto result = std::make_shared<std::optional<CustomerFormResult>>();
    TvForm frame;
    frame.title = form->title();
    frame.submitLabel = form->saveLabel();
    frame.submitKey = QStringLiteral("customer-form-save");
    frame.width = 420;
    QPointer<TvFormDialog> dialog = new TvFormDialog(frame, form, [form, result](TvFormDialog& self) {
        *result = form->save();
        if (*result) self.accept();
    }, context->window());
    dialog->setObjectName(QStringLiteral("customer-form-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
