#pragma once

#include <QString>

#include <array>

#include <array>
#include <functional>
#include <vector>

#include "ui/controls/busy_button.h"
#include "ui/tovera_language.h"

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tovera {

class TextView;

// What both sign-in forms lay out alike, in the form's own column: a heading and its line, the account
// number, username and password with their "Required" marks at the end of the labels' lines, the submit
// button and a place for notices under it. Enter moves to the next field, and in the
// password presses the button.
class SignInFields {
public:
    struct Keys {
        QString heading;
        std::array<QString, 3> fields;
        QString submit;
    };
    struct Texts {
        Words heading;
        Words line;
        std::array<Words, 3> labels;
        Words submit;
    };

    SignInFields(QWidget* form, const Keys& keys);

    // The texts in the language in force; while busy the fields are locked and
    // the button says it is signing in. With no action the button is disabled.
    void show(const Texts& texts, bool busy, BusyButton::Action submit);
    // Replaces the notices under the button.
    void showNotices(const std::vector<QWidget*>& notices);
    // Marks every field `missing` finds, until it is filled in; true when none is.
    bool markMissing(const std::function<bool(const QString&)>& missing);

    QLineEdit* accountNumber() const noexcept { return fields_[0].edit; }
    QLineEdit* username() const noexcept { return fields_[1].edit; }
    QLineEdit* password() const noexcept { return fields_[2].edit; }
    BusyButton* submitButton() const noexcept { return submit_; }
    // The form's column, for what a form adds below the button.
    QVBoxLayout* column() const noexcept { return column_; }

private:
    struct Field {
        QLineEdit* edit;
        TextView* label;
        TextView* required;
    };

    static Field makeField(QVBoxLayout* layout, const QString& key, bool secret);

    QVBoxLayout* column_;
    TextView* heading_;
    TextView* line_;
    std::array<Field, 3> fields_;
    QVBoxLayout* notices_;
    BusyButton* submit_;
};

}  // namespace tovera
