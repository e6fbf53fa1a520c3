#pragma once

#include <QDialog>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace tovera {

// One option of a choice dialog.
struct CounterOption {
    QString text;
    QString key;  // empty for none
};

// A modal list of options under a title: choosing one closes the dialog with
// its index; "Cancel", Escape and closing give nothing.
class CounterChoiceDialog : public QDialog {
    Q_OBJECT
public:
    CounterChoiceDialog(const QString& title, const QString& subtitle, const std::vector<CounterOption>& options,
                        QWidget* parent = nullptr);

signals:
    void chosen(int index);
};

// Opens the dialog over the context's window, named `key` when given; the
// chosen index, or none.
QCoro::Task<std::optional<int>> showCounterChoice(QWidget* context, QString title, QString subtitle,
                                                  std::vector<CounterOption> options, QString key = {});

}  // namespace tovera
