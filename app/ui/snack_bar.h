#pragma once

#include <QWidget>

#include <chrono>

class QLabel;
class QTimer;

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
    // for `duration`. The notice belongs to that navigator, so it outlives the
    // screen that asked for it.
    static SnackBar* showMessage(QWidget* context, const QString& message, SnackBarKind kind = SnackBarKind::neutral,
                                 std::chrono::milliseconds duration = standardDuration);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(QWidget* host, const QString& message, QColor background, QColor text, std::chrono::milliseconds duration);

    void _place();
    void _dismiss();

    QColor _background;
    QLabel* _label;
    QTimer* _timer;
};
