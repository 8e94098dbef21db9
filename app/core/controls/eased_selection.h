#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

// How selected a control looks, from 0 to 1: a change eases over `durationMs`
// and repaints `widget` at each step. A widget not on screen takes its new look
// at once, since nothing should ease out of sight.
class EasedSelection : public QObject {
public:
    EasedSelection(QWidget* widget, int durationMs, bool isSelected = false);

    double value() const { return _value; }
    void easeTo(bool isSelected);

private:
    QWidget* _widget;
    QVariantAnimation* _animation;
    double _value;
};
