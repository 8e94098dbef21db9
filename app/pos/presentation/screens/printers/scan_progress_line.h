#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

// The scan's progress: a rounded accent bar over a track, filled to a
// fraction, or, with no measure, a segment running along it.
class ScanProgressLine : public QWidget {
    Q_OBJECT

public:
    explicit ScanProgressLine(QWidget* parent = nullptr);

    // None: progress without a measure.
    void setFraction(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> _fraction;
    QVariantAnimation* _run;
    double _runPosition = 0;
};
