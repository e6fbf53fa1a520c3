#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "ui/tovera_language.h"

namespace tovera {

// The normalised ID number, none for a blank text; fails with the format
// failure "national id" (digits, not 14 of them) or "passport".
std::optional<std::string> customerIdNumber(const QString& text);
// None when customerIdNumber takes the text, else the sentence that says why.
std::optional<QString> customerIdNumberProblem(const QString& text, bool arabic);
// Blanks, dashes and brackets removed; none unless 7 to 15 digits remain, after an optional "+".
std::optional<std::string> customerPhone(const QString& text);

// What the opener lets the customer form show; fixed for the form's life.
struct CustomerFormUse {
    // The row being changed; none for a new customer.
    std::optional<Json> customer;
    bool phoneAndIdOnly = false;
    bool showDiscount = false;
    bool showStatus = false;
    bool showAccount = false;
    // The customer's address rows, shown read-only.
    std::vector<Json> savedAddresses;
};

enum class CustomerDiscountKind { none, percent, fixed };

// One new address being typed.
struct CustomerNewAddress {
    enum Part { governorate, city, street, building, landmark };
    std::array<QString, 5> parts;

    bool empty() const;
    // Governorate, city, street and building given; the landmark may be blank.
    bool complete() const;
    Json toJson(const std::string& name, const std::string& phone) const;
};

struct CustomerFormResult {
    Json fields;
    std::vector<Json> addresses;
};

// What the customer form holds while it is open, the rules of which of its
// parts show, and the checks and fields of a save. It sends nothing.
class CustomerFormState {
public:
    explicit CustomerFormState(CustomerFormUse use);

    const CustomerFormUse& use() const noexcept { return use_; }
    bool changing() const noexcept { return use_.customer.has_value(); }
    bool walkIn() const noexcept { return walkIn_; }

    QString name;
    QString phone;
    QString idNumber;
    QString discountValue;
    bool discountActive = false;
    bool active = true;
    bool onAccount = false;
    QString creditLimit;
    std::vector<CustomerNewAddress> newAddresses;

    CustomerDiscountKind discountKind() const noexcept { return discountKind_; }
    // A kind chosen for a customer without one turns the discount on.
    void chooseDiscountKind(CustomerDiscountKind kind);

    bool discountDetailsShown() const;
    bool pointsNoticeShown() const;
    bool walkInNoteShown() const;
    bool accountShown() const;
    bool creditLimitShown() const;
    // "Address" and its number, counted after the saved ones.
    int newAddressNumber(std::size_t position) const;
    // Street, building, city and governorate of each saved address, those given.
    std::vector<QString> savedAddressLines() const;

    // The problem of the last save, none before one or after a good one.
    const std::optional<Words>& problem() const noexcept { return problem_; }
    // The result, or none with the problem set.
    std::optional<CustomerFormResult> save();

private:
    std::optional<Words> check(const std::optional<std::string>& normalPhone) const;
    Json fields(const std::string& normalPhone) const;
    bool customerFlag(const char* key) const;

    CustomerFormUse use_;
    bool walkIn_;
    CustomerDiscountKind discountKind_;
    std::optional<Words> problem_;
};

}  // namespace tovera
