#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QList>
#include <QWidget>

class QVariantAnimation;

// A PIN entry as dots: filled (in the strong accent, unless told another
// colour role) for each digit typed, in the danger colour while the last
// attempt failed. A change of size or colour eases over `animationMs` from
// whatever the dots show at that moment.
class KestroPinDots : public QWidget {
    Q_OBJECT

public:
    static constexpr int animationMs = 180;

    explicit KestroPinDots(QWidget* parent = nullptr);

    void display(int count, int filled, bool isError);
    void setFillRole(KestroColorRole fill);
    int filled() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One dot between its two looks: `filled` 0 is empty, 1 filled; `error` 0 is
    // the plain colours, 1 the danger colour.
    struct Look {
        double filled = 0;
        double error = 0;
        bool operator==(const Look&) const = default;
    };

    Look _lookNow(int index) const;

    KestroColorRole _fill = &KestroColorsExtension::accentStrong;
    QList<Look> _from;
    QList<Look> _to;
    double _progress = 1;
    QVariantAnimation* _animation;
};
