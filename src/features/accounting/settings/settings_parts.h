#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/tovera_language.h"

class QBoxLayout;
class QDialog;
class QLineEdit;

namespace tovera {
class TextView;
class ToggleButton;
class TvButton;
}  // namespace tovera

// The small controls and date texts the settings tabs share. The supplier
// pages have namesakes of their own (errorLine among them).
namespace tovera::settings {

// The text without the white space around it (Unicode's, byte-order mark included).
QString trimmed(const QString& text);

// The window is narrower than 600: the settings tabs take their phone layout.
bool isPhone(const QWidget* widget);

// The calendar date of the text's leading "YYYY-MM-DD", rolled over as a
// calendar does (2024-02-30 is 1 March 2024); none otherwise.
std::optional<QDate> parseIso(const std::optional<QString>& text);
// The first ten characters of an ISO text as a business date in the language in force.
QString showDate(const QString& iso);
// Every YYYY-MM-DD standing as a word of its own, shown through showDate.
QString readableDates(const QString& text);

// The small muted line under a setting.
TextView* basisLine(const QString& text, const QString& key = {});
// The small line of a value that cannot be used, in the error tone.
TextView* errorLine(const QString& text, const QString& key);
// A field under its label, the two heard apart.
QWidget* plainField(const QString& label, QWidget* field);

struct FieldSetup {
    QString key;
    QString hint;
    // A unit or mark inside the field at its end.
    QString suffix;
    bool enabled = true;
    // Typed left to right whatever the page's direction.
    bool leftToRight = false;
    std::function<void(const QString&)> onChanged;
};

// A one-line text field under its label.
struct SettingsField {
    QWidget* view;
    QLineEdit* edit;
};
SettingsField settingsField(const QString& label, const QString& text, FieldSetup setup);

// The dialog's content with a 24 margin, scrolling up and down when it is
// taller than the window; the dialog is `width` wide, or the window's width less 24.
void scrollingDialog(QDialog* dialog, QWidget* content, int width);

// A surface panel with its heading (title, optional subtitle) over its children.
QWidget* settingsPanel(const QString& title, const std::optional<QString>& subtitle, std::vector<QWidget*> children);

// A surface panel with its heading (and an action at its end) over a table
// that runs to the panel's edges, then the notes when there are any.
QWidget* tablePanel(const QString& title, const std::optional<QString>& subtitle, QWidget* action, QWidget* table,
                    std::vector<QWidget*> notes = {});

// A row of on/off choices keyed "<prefix>-<suffix>": on a phone they share one
// line equally (each at least 120 wide), otherwise they wrap (each at least
// 220). A press tells the choice's index (also of the one chosen); without
// on-pick the choices are disabled.
class ChoiceButtons : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString suffix;
        Words label;
    };
    ChoiceButtons(const QString& prefix, std::vector<Choice> choices, std::optional<std::size_t> chosen,
                  std::function<void(std::size_t)> onPick, QWidget* parent = nullptr);

    void choose(std::optional<std::size_t> index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool phone);

    std::vector<ToggleButton*> buttons_;
    std::optional<bool> phone_;
};

// Its items side by side, sharing the width by their stretch, or one under
// another on a phone or where the row is narrower than its items ask; it
// turns as its width crosses either.
class FlipRow : public QWidget {
    Q_OBJECT
public:
    FlipRow(std::vector<std::pair<QWidget*, int>> items, int wideGap, int phoneGap, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
    int wideGap_;
    int phoneGap_;
};

// ChoiceButtons over values: the chosen one is the choice whose value equals the row's.
template <class T>
struct ValueChoice {
    T value;
    QString suffix;
    Words label;
};

template <class T>
class ChoiceRow : public ChoiceButtons {
public:
    ChoiceRow(const QString& prefix, std::vector<ValueChoice<T>> choices, const T& value,
              std::function<void(const T&)> onChanged, QWidget* parent = nullptr)
        : ChoiceButtons(prefix, labels(choices), indexOf(choices, value), picker(choices, std::move(onChanged)), parent),
          values_(std::move(choices)) {}

    void setValue(const T& value) { choose(indexOf(values_, value)); }

private:
    static std::vector<Choice> labels(const std::vector<ValueChoice<T>>& choices) {
        std::vector<Choice> shown;
        for (const ValueChoice<T>& choice : choices) shown.push_back({choice.suffix, choice.label});
        return shown;
    }
    static std::optional<std::size_t> indexOf(const std::vector<ValueChoice<T>>& choices, const T& value) {
        for (std::size_t at = 0; at < choices.size(); ++at) {
            if (choices[at].value == value) return at;
        }
        return std::nullopt;
    }
    static std::function<void(std::size_t)> picker(const std::vector<ValueChoice<T>>& choices,
                                                   std::function<void(const T&)> onChanged) {
        if (!onChanged) return {};
        std::vector<T> values;
        for (const ValueChoice<T>& choice : choices) values.push_back(choice.value);
        return [values = std::move(values), onChanged = std::move(onChanged)](std::size_t at) { onChanged(values[at]); };
    }

    std::vector<ValueChoice<T>> values_;
};

// A day chosen through the date picker: the day as a business date, or the
// placeholder in muted text; without on-pick it is disabled. The picker runs
// from the first date (1 January 2000) to the last (1 January five years on).
class DateBox : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString label;
        QString key;
        std::optional<QString> value;
        std::function<void(const QString& iso)> onPick;
        std::optional<QDate> first;
        std::optional<QDate> last;
        QString placeholder;
    };
    explicit DateBox(Setup setup, QWidget* parent = nullptr);

    void setValue(std::optional<QString> value);
    TvButton* button() const noexcept { return button_; }
    // What the button shows.
    QString shownText() const;

private:
    void open();
    void refresh();

    Setup setup_;
    TvButton* button_;
    TextView* text_;
};

}  // namespace tovera::settings

namespace tovera::settings {

// Content that takes another layout when the window crosses the phone width:
// it is made again by `make` for the new layout.
class PhoneSwitch : public QWidget {
    Q_OBJECT
public:
    explicit PhoneSwitch(std::function<QWidget*(bool phone)> make, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();

    std::function<QWidget*(bool phone)> make_;
    std::optional<bool> phone_;
    QWidget* held_ = nullptr;
};

}  // namespace tovera::settings
