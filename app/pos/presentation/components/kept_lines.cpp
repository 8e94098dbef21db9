/*
 * Reserves label height through a minimum height, which an event filter works out again whenever
 * the label's font changes.
 */
#include "pos/presentation/components/kept_lines.h"

#include <QEvent>
#include <QLabel>

namespace {

// Holds the label at least `lines` lines high in its font of the moment.
class LineRoom : public QObject {
public:
    LineRoom(QLabel& label, int lines)
        : QObject(&label)
        , _lines(lines)
    {
        _apply(label);
        label.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) {
            _apply(*static_cast<QLabel*>(watched));
        }
        // False lets the label handle the font change itself too.
        return false;
    }

private:
    void _apply(QLabel& label) const
    {
        const QMargins margins = label.contentsMargins();
        // Two lines at a spacing of 18 with margins of 2 above and below give 40.
        label.setMinimumHeight(_lines * label.fontMetrics().lineSpacing() + margins.top() + margins.bottom());
    }

    int _lines;
};

} // namespace

void keepRoomForLines(QLabel& label, int lines)
{
    QSizePolicy policy = label.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label.setSizePolicy(policy);
    // The label is the filter's QObject parent and deletes it.
    new LineRoom(label, lines);
}
