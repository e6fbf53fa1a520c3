#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "ui/design/tv_tone.h"
#include "features/accounting/common/accounting_scope.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class TextView;
class TvButton;

// The small display parts of the banks, cash and card money pages.
namespace banks {

// The banks pages' phone layout: a window narrower than 640.
bool phoneLayout(const QWidget* widget);

// A 13 px muted line with 2 px above it.
TextView* subLine(const QString& text, const QString& key = {});
// The main line (semi-bold when strong) over subLine of the second when it is not empty.
QWidget* twoLines(const QString& main, const QString& sub, bool strong = false);
// A small tappable text action of a table or list row.
TvButton* rowAction(const QString& label, std::function<void()> onTap, const QString& key);
// A tick box first, then the title and the subtitle when given; a change calls on-changed.
QWidget* tickTile(const QString& key, std::function<void(bool)> onChanged, const QString& title, bool ticked,
                  const std::optional<QString>& subtitle = std::nullopt);

// A one-line text field of a form, at least 48 high.
QLineEdit* textField(const QString& key, const QString& value, const QString& hint = {}, int maxLength = 500);
// A muted note and an error line of a form.
TextView* noteLine(const QString& text, const QString& key = {});
TextView* errorLine(const QString& text, const QString& key);

// Runs a dialog's request; a refusal is worded under its form while the dialog is open, other failures pass on.
QCoro::Task<void> wordRefusalUnder(QPointer<QWidget> open, TextView* refusal, AccountingScope scope,
                                   std::function<QCoro::Task<void>()> send);
// Puts the page into its screen, edge to edge.
void holdPage(QWidget* screen, QWidget* page);
// Puts a dialog's form inside 24 px; the dialog is never shorter than its fields.
void holdForm(QWidget* dialog, QWidget* form);

// A part of a page drawn again, as a whole, when the window crosses the phone width.
class PhoneSwitch : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*(bool phone)>;
    explicit PhoneSwitch(Build build, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    Build build_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<bool> phone_;
};

}  // namespace banks
}  // namespace tovera
