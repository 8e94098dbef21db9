#pragma once

#include <QObject>

class QEvent;

// Watches every event of the application for someone touching the screen: a
// press, a drag with a button held, a release, a touch or a pen on a tablet. It
// only looks: every event goes on to where it was going, so a press on a
// control counts and still works the control. Hovering and keys are not
// activity. One event may be seen once per widget it passes through on its
// way, so one tap can signal more than once.
class PointerActivityFilter : public QObject {
    Q_OBJECT

public:
    // Watches the application's events until destroyed.
    explicit PointerActivityFilter(QObject* parent = nullptr);
    ~PointerActivityFilter() override;

    static bool isActivity(const QEvent& event);

signals:
    void activity();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
