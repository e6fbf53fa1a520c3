#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tovera {

class TvButton;

// Opens the kit's date picker over `over`'s window between `first` and
// `last`, at `initial`; a confirmed day goes to `picked`, a cancel does nothing.
void pickDate(QWidget* over, QDate first, QDate last, QDate initial, std::function<void(QDate)> picked);

// A text field for a day as "YYYY-MM-DD", its text always left to right,
// with a calendar button at the end of the page's direction that opens the
// date picker. The field's key is
// `key`; the button's is `key` followed by "-pick", or none without a key.
class TvDateField : public QWidget {
    Q_OBJECT
public:
    explicit TvDateField(const QString& key = {}, std::optional<QDate> lastDate = std::nullopt,
                         QWidget* parent = nullptr);

    QLineEdit* edit() const noexcept { return edit_; }
    QString text() const;
    void setText(const QString& text);
    TvButton* pickButton() const noexcept { return pick_; }

    // Opens the picker between 1 January ten years back and the last date
    // (1 January ten years on without one), at the field's day or today,
    // moved into that range.
    void openPicker();

signals:
    // Every change of the text, typed or picked.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void placePick();

    QLineEdit* edit_;
    TvButton* pick_;
    std::optional<QDate> lastDate_;
};

}  // namespace tovera
