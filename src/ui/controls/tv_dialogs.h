#pragma once

#include <QDialog>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"

namespace tovera {

class TextView;

// What a confirmation asks.
struct TvConfirm {
    QString title;
    QString message;
    QString confirmLabel;
    QString confirmKey;
    // None: "Cancel" / "إلغاء".
    std::optional<QString> cancelLabel;
    QString cancelKey;
    // None: the primary style. Removals pass the delete kind's style.
    std::optional<TvButtonStyle> confirmStyle;
    std::optional<TvTextStyle> messageStyle;
    // The dialog's own key.
    QString key;
};

// A modal confirmation: the title, the message, a text button that closes it
// rejected (false) and a filled button that closes it accepted (true).
class TvConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TvConfirmDialog(const TvConfirm& confirm, QWidget* parent = nullptr);

    TvButton* confirmButton() const noexcept { return confirm_; }
    TvButton* cancelButton() const noexcept { return cancel_; }

private:
    TvButton* cancel_;
    TvButton* confirm_;
};

// Shows a TvConfirmDialog over the context's window; true only when its
// confirm button closed it. The cancel button, Escape, closing the window or
// the context going away all count as not confirmed.
QCoro::Task<bool> showTvConfirm(QWidget* context, TvConfirm confirm);

// What a form dialog shows around its content.
struct TvForm {
    QString title;
    QString submitLabel;
    // The width of the content's box.
    int width = 420;
    // None: "Cancel" / "إلغاء".
    std::optional<QString> cancelLabel;
    QString submitKey;
    // None: the primary style.
    std::optional<TvButtonStyle> submitStyle;
};

// A modal dialog around a form: the cancel button closes it with no result;
// the submit button, also pressed by Enter, runs the submit action, which
// validates, works and closes the dialog itself. Without a submit action the
// submit button is disabled.
class TvFormDialog : public QDialog {
    Q_OBJECT
public:
    using Submit = std::function<void(TvFormDialog&)>;

    TvFormDialog(const TvForm& form, QWidget* content, Submit onSubmit = {}, QWidget* parent = nullptr);

    void setOnSubmit(Submit onSubmit);
    TvButton* submitButton() const noexcept { return submit_; }
    TvButton* cancelButton() const noexcept { return cancel_; }

private:
    TvButton* cancel_;
    TvButton* submit_;
    Submit onSubmit_;
};

}  // namespace tovera
