/*
 * Holds the typed text of a customer form, decides which parts apply, and turns a save into JSON
 * fields and new addresses. The constructor fills the editable values from the row being changed.
 * save() then normalises the phone, runs check() and, if that finds no problem, calls fields() and
 * toJson(). The order matters: fields() parses the ID number again and would throw on text that
 * check() refuses. check() follows the visibility rules too, so a hidden discount value or credit
 * limit cannot block a save.
 */
#include "features/credit/customer_form_state.h"

#include <QRegularExpression>

#include <algorithm>

#include "features/main/count_numbers.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

// Stays within 0-9 on purpose: QChar::isDigit would also accept Arabic-Indic digits and let them
// into the normalised phone and ID number.
bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool asciiCapital(QChar c) { return c >= u'A' && c <= u'Z'; }

// Drops white space inside the text as well as around it: with "-" as removed, "ab-12 34" gives
// "ab1234".
QString withoutAny(const QString& text, QStringView removed) {
    QString kept;
    for (QChar c : trimmedText(text))
        if (!isWhiteSpace(c.unicode()) && !removed.contains(c)) kept += c;
    return kept;
}

std::optional<QString> textMember(const std::optional<Json>& row, const char* key) {
    if (!row) return std::nullopt;
    const auto found = row->find(key);
    if (found == row->end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

CustomerDiscountKind kindOf(const std::optional<Json>& customer) {
    const std::optional<QString> kind = textMember(customer, "discount_kind");
    if (kind == QStringLiteral("PERCENT")) return CustomerDiscountKind::percent;
    if (kind == QStringLiteral("FIXED")) return CustomerDiscountKind::fixed;
    return CustomerDiscountKind::none;
}

// Whether a typed plain decimal is above `bound`; a text that is no plain decimal is not.
bool above(const QString& typed, const char* bound) {
    try {
        return compareDecimals(typed.toStdString(), bound) > 0;
    } catch (const FormatException&) {
        // False lets check() refuse unreadable text through its "not above 0" test, so stray
        // letters need no test of their own.
        return false;
    }
}

bool creditLimitTaken(const QString& text) {
    // The pattern takes "500" and "500.25" but not "500.", ".5" or "1.234". It lets "0.00"
    // through, which the comparison with 0 then refuses.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]{1,2})?")));
    return shape.match(text).hasMatch() && above(text, "0");
}

// The reverse of kindOf(): both must spell the kinds alike, or a saved kind would load as none.
Json kindJson(CustomerDiscountKind kind) {
    switch (kind) {
        case CustomerDiscountKind::percent: return "PERCENT";
        case CustomerDiscountKind::fixed: return "FIXED";
        case CustomerDiscountKind::none: break;
    }
    return nullptr;
}

}  // namespace

// Upper-casing comes before the tests, so "ab-123 456" is taken as "AB123456". Digits alone are
// judged as a national ID: "123456789" fails with "national id" although its length would suit a
// passport.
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
        // Must match the text thrown for a wrong count of digits; changed in one place only, that
        // case would get the passport sentence.
        if (failure.message() == "national id")
            return arabic ? QStringLiteral("الرقم القومي 14 رقمًا.") : QStringLiteral("A national ID number is 14 digits.");
        return arabic ? QStringLiteral("اكتب الرقم القومي من 14 رقمًا أو رقم جواز السفر (من 6 إلى 20 حرفًا ورقمًا).")
                      : QStringLiteral("Type the 14-digit national ID or the passport number (6 to 20 letters and digits).");
    }
}

// A leading "+" stays in the result but is not counted: "+1 (23) 45-678" gives "+12345678", 8
// digits. A "+" further in fails the digit test.
std::optional<std::string> customerPhone(const QString& text) {
    const QString normal = withoutAny(text, u"-()");
    const QStringView digits = normal.startsWith(u'+') ? QStringView(normal).mid(1) : QStringView(normal);
    if (digits.size() < 7 || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), asciiDigit)) return std::nullopt;
    return normal.toStdString();
}

// The landmark counts here though complete() ignores it: an address with just a landmark is
// neither empty nor complete, so check() refuses it.
bool CustomerNewAddress::empty() const {
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) { return isBlankText(part); });
}

bool CustomerNewAddress::complete() const {
    // The range stops before landmark and so covers indexes 0 to 3. This relies on landmark
    // staying last in Part, after the required parts.
    return std::none_of(parts.begin(), parts.begin() + landmark, [](const QString& part) { return isBlankText(part); });
}

// The recipient is the customer, as save() hands in. Required parts are written untested because
// check() has already refused an address lacking one.
Json CustomerNewAddress::toJson(const std::string& name, const std::string& phone) const {
    const auto text = [this](Part part) { return trimmedText(parts[part]).toStdString(); };
    Json address = {{"recipient_name", name},
                    {"recipient_phone_normalized", phone},
                    {"country_code", "EG"},
                    {"governorate", text(governorate)},
                    {"region_city", text(city)},
                    {"street", text(street)},
                    {"building_number", text(building)}};
    if (!isBlankText(parts[landmark])) address["landmark"] = text(landmark);
    return address;
}

// use_ is initialised first because the class declares it first. walkIn_ and discountKind_ are
// computed from it, so it must stay declared above them.
CustomerFormState::CustomerFormState(CustomerFormUse use)
    : use_(std::move(use)), walkIn_(customerFlag("is_walk_in")), discountKind_(kindOf(use_.customer)) {
    name = textMember(use_.customer, "name").value_or(QString());
    phone = textMember(use_.customer, "phone_normalized").value_or(QString());
    idNumber = textMember(use_.customer, "id_number").value_or(QString());
    discountValue = plainDecimal(textMember(use_.customer, "discount_value").value_or(QString()));
    discountActive = customerFlag("discount_active");
    // A row without a status is an active customer.
    active = textMember(use_.customer, "status").value_or(QStringLiteral("ACTIVE")) == QStringLiteral("ACTIVE");
    onAccount = customerFlag("on_account");
    creditLimit = plainDecimal(textMember(use_.customer, "credit_limit").value_or(QString()));
}

bool CustomerFormState::customerFlag(const char* key) const {
    if (!use_.customer) return false;
    const auto found = use_.customer->find(key);
    return found != use_.customer->end() && *found == true;
}

void CustomerFormState::chooseDiscountKind(CustomerDiscountKind kind) {
    discountKind_ = kind;
    // The test looks at the saved row, not the previous choice. A saved FIXED discount that is off
    // stays off when changed to PERCENT; for a customer saved without a kind, each kind chosen
    // turns it on again.
    if (kind != CustomerDiscountKind::none && kindOf(use_.customer) == CustomerDiscountKind::none) discountActive = true;
}

bool CustomerFormState::discountDetailsShown() const {
    return !use_.phoneAndIdOnly && use_.showDiscount && discountKind_ != CustomerDiscountKind::none;
}

bool CustomerFormState::pointsNoticeShown() const {
    // The notice is for a discount this edit would newly switch on, so one already active in the
    // row does not raise it.
    if (!discountDetailsShown() || !discountActive || customerFlag("discount_active") || walkIn_) return false;
    // Points count as on unless the row says false.
    if (!use_.customer) return true;
    const auto points = use_.customer->find("loyalty_active");
    return points == use_.customer->end() || *points != false;
}

bool CustomerFormState::walkInNoteShown() const { return !use_.phoneAndIdOnly && use_.showAccount && walkIn_; }

bool CustomerFormState::accountShown() const { return !use_.phoneAndIdOnly && use_.showAccount && !walkIn_; }

bool CustomerFormState::creditLimitShown() const { return accountShown() && onAccount; }

int CustomerFormState::newAddressNumber(std::size_t position) const {
    // Position counts from 0: with two saved addresses the first new one is number 3.
    return static_cast<int>(use_.savedAddresses.size() + position + 1);
}

std::vector<QString> CustomerFormState::savedAddressLines() const {
    std::vector<QString> lines;
    for (const Json& address : use_.savedAddresses) {
        QStringList parts;
        for (const char* key : {"street", "building_number", "region_city", "governorate"}) {
            const std::optional<QString> part = textMember(address, key);
            if (part && !isBlankText(*part)) parts << *part;
        }
        lines.push_back(parts.join(QStringLiteral(", ")));
    }
    return lines;
}

std::optional<Words> CustomerFormState::check(const std::optional<std::string>& normalPhone) const {
    if (!use_.phoneAndIdOnly && isBlankText(name))
        return Words{QStringLiteral("Enter the customer's name."), QStringLiteral("أدخل اسم العميل.")};
    if (!normalPhone)
        return Words{QStringLiteral("Enter the customer's phone, 7 to 15 digits."),
                     QStringLiteral("أدخل هاتف العميل من 7 إلى 15 رقمًا.")};
    // The second call can be dereferenced because the text alone, not the language, decides
    // whether there is a problem.
    if (std::optional<QString> english = customerIdNumberProblem(idNumber, false))
        return Words{*english, *customerIdNumberProblem(idNumber, true)};
    // A wholly blank address is passed over here and dropped in save(), so an unused one needs no
    // removal.
    for (const CustomerNewAddress& address : newAddresses)
        if (!address.empty() && !address.complete())
            return Words{QStringLiteral("Fill governorate, city, street and building for each address, or remove it."),
                         QStringLiteral("املأ المحافظة والمدينة والشارع ورقم المبنى لكل عنوان أو احذفه.")};
    if (discountDetailsShown()) {
        const QString value = trimmedText(discountValue);
        if (!above(value, "0"))
            return Words{QStringLiteral("Enter a discount above 0."), QStringLiteral("أدخل خصمًا أكبر من 0.")};
        // Exactly 100 passes and 100.5 does not; a fixed discount has no upper bound here.
        if (discountKind_ == CustomerDiscountKind::percent && above(value, "100"))
            return Words{QStringLiteral("A percentage discount is at most 100."),
                         QStringLiteral("الخصم بالنسبة لا يزيد على 100.")};
    }
    if (creditLimitShown() && !creditLimitTaken(trimmedText(creditLimit)))
        return Words{QStringLiteral("Enter a credit limit above 0."), QStringLiteral("أدخل حد ائتمان أكبر من 0.")};
    return std::nullopt;
}

Json CustomerFormState::fields(const std::string& normalPhone) const {
    const std::optional<std::string> id = customerIdNumber(idNumber);
    const Json idValue = id ? Json(*id) : Json(nullptr);
    // This short form always sends the ID number, so a blank one goes as null even when none was
    // saved.
    if (use_.phoneAndIdOnly) return {{"phone_normalized", normalPhone}, {"id_number", idValue}};
    Json fields = {{"name", trimmedText(name).toStdString()}, {"phone_normalized", normalPhone}};
    // Clearing a saved ID number sends null; a form that never had one sends none.
    if (id || textMember(use_.customer, "id_number")) fields["id_number"] = idValue;
    if (use_.showStatus) fields["status"] = active ? "ACTIVE" : "BLOCKED";
    if (use_.showDiscount) {
        const bool chosen = discountKind_ != CustomerDiscountKind::none;
        // The three members go together: no discount sends null, null and false, whatever value
        // and switch the form still holds.
        fields["discount_kind"] = kindJson(discountKind_);
        fields["discount_value"] = chosen ? Json(trimmedText(discountValue).toStdString()) : Json(nullptr);
        fields["discount_active"] = chosen && discountActive;
    }
    // An account never had and left off sends nothing.
    if (accountShown() && (onAccount || customerFlag("on_account"))) {
        // Switching off an account the row had sends on_account false without a credit_limit.
        fields["on_account"] = onAccount;
        if (onAccount) fields["credit_limit"] = trimmedText(creditLimit).toStdString();
    }
    return fields;
}

std::optional<CustomerFormResult> CustomerFormState::save() {
    const std::optional<std::string> normalPhone = customerPhone(phone);
    // Assigned on each save, so a good one clears the earlier problem.
    problem_ = check(normalPhone);
    if (problem_) return std::nullopt;
    CustomerFormResult result{fields(*normalPhone), {}};
    if (use_.phoneAndIdOnly) return result;
    const std::string trimmedName = trimmedText(name).toStdString();
    for (const CustomerNewAddress& address : newAddresses)
        if (!address.empty()) result.addresses.push_back(address.toJson(trimmedName, *normalPhone));
    return result;
}

}  // namespace tovera
