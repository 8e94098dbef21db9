#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The register's on-screen keypad: rows 1 2 3, 4 5 6, 7 8 9, then ⌫, 0 and ✓
// (or an empty cell when the ✓ key is not shown). It keeps no digits: each
// reacting key gives a light haptic tap and calls the owner's action, and what a
// digit means is the owner's. Disabling the pad (QWidget::setEnabled) stops
// every key, ⌫ included. Keys are buttons: Tab reaches them and Space presses them.
class KestroNumericPad : public QWidget {
    Q_OBJECT

public:
    using DigitAction = std::function<void(const QString& digit)>;
    using Action = std::function<void()>;

    static constexpr int keyHeight = 64;
    static constexpr int spacing = 12;

    // An empty onSubmit leaves a shown ✓ key drawn but inert.
    KestroNumericPad(DigitAction onDigit, Action onBackspace, Action onSubmit, bool showSubmit,
                     QWidget* parent = nullptr);

    // The owner's submit action may come and go (a PIN dialog accepts ✓ only
    // while a digit is typed); empty makes the ✓ key inert.
    void setOnSubmit(Action onSubmit);

private:
    struct KeySpec {
        QString objectName;
        QString label; // empty for an icon key
        QString icon;
        KestroColorRole foreground;
        QString accessibleName;
    };

    QAbstractButton* _buildKey(const KeySpec& spec, Action tap);
    void _press(const Action& action);

    DigitAction _onDigit;
    Action _onBackspace;
    Action _onSubmit;
    QAbstractButton* _submitKey = nullptr;
};
