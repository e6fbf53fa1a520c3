#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

namespace tovera {

class TextView;

// One branch's segment of a share bar.
struct SharePart {
    double fraction;
    QColor color;
};

// A share of gross sales: the label and, at the row's end, "<value> (<n>%)";
// under it a track filled from the reading start by min(max(percent, 0), 100)
// percent, in the brand colour, or split into the parts' colours.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    ShareBar(const QString& label, const QString& valueText, double percent, std::vector<SharePart> parts = {},
             QWidget* parent = nullptr);

    void set(const QString& label, const QString& valueText, double percent, std::vector<SharePart> parts = {});

    // "<value> (<percent rounded half away from zero>%)"; 0 for a percent that is not a number.
    static QString figureText(const QString& valueText, double percent);
    // The filled share of the track, 0 to 1.
    static double filled(double percent);
    // The flex weights of the parts above 0 (fraction x 1000, at least 1), in order.
    static std::vector<std::pair<int, QColor>> segments(const std::vector<SharePart>& parts);

    double percent() const noexcept { return percent_; }
    const std::vector<SharePart>& parts() const noexcept { return parts_; }
    QString figure() const;

private:
    class Track;

    TextView* label_;
    TextView* figure_;
    Track* track_;
    double percent_ = 0;
    std::vector<SharePart> parts_;
};

}  // namespace tovera
