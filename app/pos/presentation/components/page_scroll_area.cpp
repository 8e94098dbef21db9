#include "pos/presentation/components/page_scroll_area.h"

#include <QScrollArea>

namespace {

// Asks for the whole height of its content: Qt's own scroll area caps its wish
// at 24 lines of text, which squeezes a dialog sized by its wish into
// scrolling although the window has room for all of it.
class WholeContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QSize content = widget() != nullptr ? widget()->sizeHint() : QSize();
        return content.expandedTo(QSize(0, 0)) + QSize(frame, frame);
    }
};

} // namespace

QScrollArea* pageScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new WholeContentScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}
