/*
 * Draws a row of equally stretched buttons and reports taps on those not selected. Selection runs
 * one way: a click emits the index, and the checked marks move only when the owner calls
 * setSelected. Until that first call no segment is marked.
 */
#include "pos/presentation/screens/printers/segmented_choice.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int segmentIconSize = 18;

// One segment, painted entirely here. Its checked flag serves as the selected mark and picks the
// accent or the secondary ink.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const SegmentedChoice::Segment& segment, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(segment.icon)
    {
        setText(segment.label);
        setObjectName(segment.objectName);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(AppTypography::labelMedium().font());
        setMinimumHeight(40);
    }

    QSize sizeHint() const override
    {
        // The 6 is the gap between icon and label, and the 24 is spare width around them: a label
        // 50 wide with an icon asks for 50 + 24 + 24 = 98.
        const int iconWidth = _icon.isEmpty() ? 0 : segmentIconSize + 6;
        return {fontMetrics().horizontalAdvance(text()) + iconWidth + 24, 40};
    }

protected:
    // A checkable button normally flips its own state here on a click. Doing nothing keeps the
    // mark as setSelected left it, which the click handler below relies on when it tests
    // isChecked.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(face, 8, 8);
            painter.fillPath(shape, ControlPainting::withOpacity(colors.accent, 0.15));
            painter.setPen(QPen(colors.accent, 1));
            painter.drawPath(shape);
        }
        const QColor ink = isChecked() ? colors.accent : colors.textSecondary;
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, int(face.width()) - 8);
        const int iconWidth = _icon.isEmpty() ? 0 : segmentIconSize + 6;
        // Icon and label are centred as one block. Capping the block at the face width keeps its
        // left edge from falling outside the face.
        const int contentWidth = std::min(int(face.width()), fontMetrics().horizontalAdvance(shown) + iconWidth);
        double left = face.center().x() - contentWidth / 2.0;
        if (!_icon.isEmpty()) {
            AppIcons::paint(painter,
                            QRectF(left, face.center().y() - segmentIconSize / 2.0, segmentIconSize, segmentIconSize),
                            _icon, ink);
            left += iconWidth;
        }
        painter.setPen(ink);
        painter.drawText(QRectF(left, face.top(), face.right() - left, face.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         shown);
    }

private:
    QString _icon;
};

} // namespace

SegmentedChoice::SegmentedChoice(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (qsizetype index = 0; index < segments.size(); ++index) {
        auto* button = new SegmentButton(segments[index], this);
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            // The click has not altered the checked state, so this still tells whether the tapped
            // segment was already the selected one; such a tap emits nothing.
            if (!_segments[index]->isChecked()) {
                emit chosen(int(index));
            }
        });
        _segments.append(button);
        row->addWidget(button, 1);
    }
}

void SegmentedChoice::setSelected(int index)
{
    // Every button is set, which clears the previous mark without remembering it. An index outside
    // the list, such as -1, leaves all segments unmarked. setChecked emits no clicked signal, so
    // this can't lead back to chosen.
    for (qsizetype position = 0; position < _segments.size(); ++position) {
        _segments[position]->setChecked(position == index);
    }
}
