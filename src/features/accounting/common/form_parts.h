#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/controls/tovera_panel.h"
#include "ui/controls/content_width_combo_box.h"

namespace tovera {

// A panel of a form or summary: an optional heading (title, subtitle, a
// trailing button) over its child. Flush lets a table run to the panel's
// edges, with a small gap under the heading.
class TitledPanel : public ToveraPanel {
    Q_OBJECT
public:
    struct Setup {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        QWidget* trailing = nullptr;
        QWidget* child = nullptr;
        bool flush = false;
        // The narrower inner margin of the phone layout.
        bool phone = false;
    };

    explicit TitledPanel(Setup setup, QWidget* parent = nullptr);
};

// One row of a summary: the label on the reading side, the amount (already
// formatted) at the far end in the money direction, an optional note under
// it. A strong line (a total) sets the label semi-bold and the amount bold.
QWidget* amountLine(const QString& label, const QString& amount, bool strong = false,
                    const std::optional<QString>& note = std::nullopt, const QString& amountKey = {});

// A value that cannot be typed, in an input's box under its label; the value box is keyed `key`.
QWidget* readOnlyField(const QString& label, const QString& value, const QString& key = {});

// A filter's drop-down `width` wide, or as wide as its longest choice needs, so that no choice shows cut once picked.
void widenToChoices(QComboBox& choice, int width);

// A drop-down of labelled choices. It shows the choice whose value is the
// field's value, and no selection while none is; picking tells on-changed,
// and without on-changed the field is read-only.
template <class T>
class PickField : public ContentWidthComboBox {
public:
    using Choices = std::vector<std::pair<T, QString>>;

    PickField(std::optional<T> value, Choices choices, std::function<void(const T&)> onChanged, const QString& key,
              QWidget* parent = nullptr)
        : ContentWidthComboBox(parent), choices_(std::move(choices)), onChanged_(std::move(onChanged)) {
        setObjectName(key);
        setMinimumHeight(48);
        // Twelve rows: a year's months open without scrolling.
        setMaxVisibleItems(12);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        for (const auto& [choice, label] : choices_) addItem(label);
        setEnabled(static_cast<bool>(onChanged_));
        setValue(value);
        connect(this, &QComboBox::activated, this, [this](int index) {
            if (onChanged_ && index >= 0 && index < static_cast<int>(choices_.size())) onChanged_(choices_[index].first);
        });
    }

    void setValue(const std::optional<T>& value) {
        int shown = -1;
        for (std::size_t at = 0; value && at < choices_.size(); ++at) {
            if (choices_[at].first == *value) shown = static_cast<int>(at);
        }
        setCurrentIndex(shown);
    }

private:
    Choices choices_;
    std::function<void(const T&)> onChanged_;
};

}  // namespace tovera
