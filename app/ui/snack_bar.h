#pragma once

#include <QWidget>

#include <chrono>
#include <memory>

class Clock;
class ClockTimer;
class QLabel;

enum class SnackBarKind {
    neutral,
    success,
    danger,
};

// A floating notice at the bottom of the window, above every route (the navigator
// keeps widgets that are not routes on top). One is shown
// at a time: a new notice takes the place of the current one at once.
class SnackBar : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds standardDuration{4000};

    // Shows `message` on the root navigator of `context` (else on its window)
    // for `duration` as `clock` counts it. The notice belongs to that navigator,
    // so it outlives the screen that asked for it; `clock` must outlive it too.
    static SnackBar* showMessage(QWidget* context, const Clock& clock, const QString& message,
                                 SnackBarKind kind = SnackBarKind::neutral,
                                 std::chrono::milliseconds duration = standardDuration);
    ~SnackBar() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(QWidget* host, const QString& message, QColor background, QColor text, std::unique_ptr<ClockTimer> timer);

    void _place();
    void _dismiss();

    QColor _background;
    QLabel* _label;
    std::unique_ptr<ClockTimer> _timer;
};
