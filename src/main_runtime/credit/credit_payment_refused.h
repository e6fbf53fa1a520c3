#pragma once

#include <exception>
#include <string>

namespace tovera {

// The refusal of a credit or insurance payment; the screens word its code.
// Text: "Credit payment refused: <code>".
class CreditPaymentRefused : public std::exception {
public:
    explicit CreditPaymentRefused(std::string code);

    const std::string& code() const noexcept { return code_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string text_;
};

}  // namespace tovera
