#pragma once

#include <QList>
#include <QWidget>

class QVariantAnimation;

// The PIN entry as dots: filled for each digit typed, in the danger colour
// while the last attempt failed. A change of size or colour eases over
// `animationMs` from whatever the dots show at that moment.
class PinDots : public QWidget {
public:
    static constexpr int animationMs = 180;

    explicit PinDots(QWidget* parent = nullptr);

    void display(int count, int filled, bool isError);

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

    QList<Look> _from;
    QList<Look> _to;
    double _progress = 1;
    QVariantAnimation* _animation;
};
