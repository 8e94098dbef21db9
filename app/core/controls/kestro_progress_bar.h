#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

// How far something has gone: a rounded bar of a colour role over a track,
// filled to a fraction, or, with no measure, a segment running along it.
class KestroProgressBar : public QWidget {
    Q_OBJECT

public:
    KestroProgressBar(int height, KestroColorRole tone, QWidget* parent = nullptr);

    // The track under the bar: a role of the theme at an opacity.
    void setTrack(KestroColorRole track, double opacity = 1.0);
    // None: progress without a measure.
    void setFraction(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KestroColorRole _tone;
    KestroColorRole _track;
    double _trackOpacity = 0.15;
    std::optional<double> _fraction = 0.0;
    QVariantAnimation* _run;
    double _runPosition = 0;
};
