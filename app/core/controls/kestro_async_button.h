#pragma once

#include "core/theme/kestro_button_variant.h"

#include <QAbstractButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class KestroSpinner;
class QVariantAnimation;

// The pill-shaped action button: while its action runs (or the caller says it is
// loading) it shows a spinner, dims its background and ignores taps and keys. A
// failing action leaves the button usable again; the failure is logged and
// reported, never thrown into the event loop.
//
// A QAbstractButton: it takes keyboard focus, Space or Enter presses it, screen
// readers see a button named by its text, and clicked() fires for each press
// the button reacts to.
class KestroAsyncButton : public QAbstractButton {
    Q_OBJECT

public:
    // What a tap runs. Return a task of a named coroutine (`[this] { return _save(); }`);
    // a coroutine lambda that captures would lose its captures after the first wait.
    using Action = std::function<QCoro::Task<>()>;

    static constexpr int fixedHeight = 52;

    explicit KestroAsyncButton(QString label, QWidget* parent = nullptr);

    // An empty action makes the button ignore taps.
    void setOnPressed(Action action);
    // An action that needs no waiting ("Park & Recall" closing its dialog): run
    // at once on a tap, as an action that finishes straight away.
    void setOnTap(std::function<void()> tap);
    // Work done at once as an action, for a table of actions some of which wait.
    static Action atOnce(std::function<void()> work);
    // The caller's own busy flag.
    bool isLoading() const;
    void setLoading(bool loading);
    // true: as wide as the space allows; false: as wide as its content.
    void setExpanded(bool expanded);
    KestroButtonVariant variant() const;
    void setVariant(KestroButtonVariant variant);

    // Loading, or its own action is under way.
    bool isBusy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Colors {
        QColor background;
        QColor foreground;
        QColor border; // invalid: no border
    };

    bool _reactsToPresses() const;
    QCoro::Task<> _handleTap();
    void _setRunning(bool running);
    void _busyChanged(bool wasBusy);
    Colors _colors() const;
    QFont _labelFont() const;
    int _leadingWidth() const;

    Action _onPressed;
    bool _isLoading = false;
    bool _isRunning = false;
    bool _expanded = false;
    KestroButtonVariant _variant = KestroButtonVariant::primary;
    // 1 when idle, 0.65 while busy; animates between them.
    double _backgroundOpacity = 1.0;
    QVariantAnimation* _opacityAnimation;
    KestroSpinner* _spinner;
};
