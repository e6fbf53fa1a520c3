#pragma once

#include <QWidget>

#include <optional>

#include "ui/design/tv_tone.h"

namespace tovera {

class TextView;

// A title over a detail line, each at most two lines with an ellipsis; the
// detail in the tone's colour, or muted without a tone.
class TwoLine : public QWidget {
    Q_OBJECT
public:
    TwoLine(const QString& title, const QString& detail, std::optional<TvTone> tone = std::nullopt,
            QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    void setTone(std::optional<TvTone> tone);


private:
    TextView* title_;
    TextView* detail_;
};

}  // namespace tovera
