/*
 * Lays out a row of checkable buttons that never check themselves. A click passes through the
 * container, which emits the index; the checked state changes only when the owner calls
 * setSelected. Look and tab ink are kept in the container and pushed down to each button, which
 * then picks its own height, face and colours while painting. The container itself draws only the
 * shared track, and only in the segments look.
 */
#include "core/controls/kestro_segmented_choice.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int glyphSide = 16;
constexpr int iconGap = 4;
constexpr int padding = 12;
constexpr double trackRadius = 12;
constexpr double inset = 3;
constexpr int textMargin = 4;
constexpr int tabHeight = 48;
constexpr double underlineWidth = 2.5;

// One segment, drawn either as a raised face or as a tab. Its checked flag is the sole record of
// the selection, which the container reads back through isChecked.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(const KestroSegmentedChoice::Segment& segment, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(segment.icon)
    {
        setText(segment.label);
        setObjectName(segment.objectName);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(KestroSegmentedChoice::minimumHeight);
    }

    // Measured in the bold weight of the selected state, so selecting a segment neither changes
    // its hint nor makes the row shift. A bold label 40 wide with an icon asks for 40 + 20 + 24 =
    // 84; one 10 wide without an icon would need 34 and gets 44.
    QSize sizeHint() const override
    {
        const int width = QFontMetrics(_font(true)).horizontalAdvance(text()) + _iconWidth() + 2 * padding;
        return {std::max(KestroSegmentedChoice::minimumHeight, width), KestroSegmentedChoice::minimumHeight};
    }

    // Narrower than the size hint on purpose: a tight row may squeeze segments down to 44 wide,
    // and painting then elides the label.
    QSize minimumSizeHint() const override { return {KestroSegmentedChoice::minimumHeight, sizeHint().height()}; }

    void setTab(bool isTab, KestroColorRole selectedInk)
    {
        _isTab = isTab;
        _selectedTabInk = selectedInk;
        // The explicit minimum overrides the 44 of the hints, which is how a tab gets its 48.
        setMinimumHeight(isTab ? tabHeight : KestroSegmentedChoice::minimumHeight);
        updateGeometry();
        update();
    }

protected:
    // Left empty so that a click does not toggle the button. The clicked signal still goes out,
    // and its handler sees the state from before the tap.
    void nextCheckState() override { }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) {
            updateGeometry();
        }
        QAbstractButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A tab gives up a strip at the bottom for the underline, and its content is centred in
        // what remains. A segment stays 3 inside on each side so the track shows around it.
        const QRectF face = _isTab ? QRectF(rect()).adjusted(0, 0, 0, -underlineWidth)
                                   : QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath shape;
        shape.addRoundedRect(face, trackRadius - inset, trackRadius - inset);
        if (isChecked() && _isTab) {
            painter.fillRect(QRectF(0, height() - underlineWidth, width(), underlineWidth), colors.accent);
        } else if (isChecked()) {
            painter.fillPath(shape, colors.surface);
            painter.setPen(QPen(colors.accent, 1.5));
            painter.drawPath(shape);
        }
        ControlPainting::paintPressFeedback(painter, shape, *this, colors);
        // A selected segment keeps its text colour on the raised face.
        const QColor selectedInk = _isTab ? colors.*_selectedTabInk : colors.textPrimary;
        QColor ink = isChecked() ? selectedInk : colors.textSecondary;
        if (!isEnabled()) {
            ink = colors.textMuted;
        }
        const QFont font = _font(isChecked());
        const QFontMetrics metrics(font);
        // With a face 94 wide and an icon, the label has 94 - 8 - 20 = 66 before it is elided.
        const int room = int(face.width()) - 2 * textMargin - _iconWidth();
        const QString shown =
            metrics.horizontalAdvance(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
        // Capped at the face width, so content too wide for the face starts at its left edge
        // rather than outside it.
        const int contentWidth = std::min(int(face.width()), metrics.horizontalAdvance(shown) + _iconWidth());
        double left = face.center().x() - contentWidth / 2.0;
        if (!_icon.isEmpty()) {
            const QRectF box(left, face.center().y() - glyphSide / 2.0, glyphSide, glyphSide);
            // Only an enabled, selected segment gives its icon the strong accent; tabs, unselected
            // and disabled segments draw it in the label's colour.
            AppIcons::paint(painter, box, _icon, isChecked() && isEnabled() && !_isTab ? colors.accentStrong : ink);
            left += _iconWidth();
        }
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(left, face.top(), face.right() - left, face.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         shown);
    }

private:
    QFont _font(bool isSelected) const
    {
        return AppTypography::labelMedium()
            .withWeight(isSelected ? 700 : 500)
            .font(UiScaleBuildContext::textScale(this));
    }

    int _iconWidth() const { return _icon.isEmpty() ? 0 : glyphSide + iconGap; }

    QString _icon;
    bool _isTab = false;
    KestroColorRole _selectedTabInk = &KestroColorsExtension::textPrimary;
};

} // namespace

KestroSegmentedChoice::KestroSegmentedChoice(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype index = 0; index < segments.size(); ++index) {
        auto* button = new SegmentButton(segments[index], this);
        // The button's place in the list is captured by value and looked up when the click
        // arrives, by which time the list is filled. Order in the list must therefore match the
        // order given.
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (_reportsEveryTap || !_segments[index]->isChecked()) {
                emit chosen(int(index));
            }
        });
        _segments.append(button);
        row->addWidget(button, 1);
    }
}

void KestroSegmentedChoice::setLook(Look look)
{
    _look = look;
    // The cast holds because the constructor puts nothing but SegmentButton objects into the list.
    for (QAbstractButton* segment : std::as_const(_segments)) {
        static_cast<SegmentButton*>(segment)->setTab(look == Look::tabs, _selectedTabInk);
    }
    update();
}

// Reapplies the current look, since that is the path by which the ink reaches the buttons.
void KestroSegmentedChoice::setSelectedTabInk(KestroColorRole ink)
{
    _selectedTabInk = ink;
    setLook(_look);
}

void KestroSegmentedChoice::setReportsEveryTap(bool reportsEveryTap)
{
    _reportsEveryTap = reportsEveryTap;
}

int KestroSegmentedChoice::selected() const
{
    for (qsizetype index = 0; index < _segments.size(); ++index) {
        if (_segments[index]->isChecked()) {
            return int(index);
        }
    }
    return -1;
}

// An index outside the row, such as -1, unchecks every segment, and selected() then returns -1.
void KestroSegmentedChoice::setSelected(int index)
{
    for (qsizetype position = 0; position < _segments.size(); ++position) {
        _segments[position]->setChecked(position == index);
    }
}

// An index out of range yields a null pointer, so callers must check it unless they know the
// count.
QAbstractButton* KestroSegmentedChoice::segment(int index) const
{
    return _segments.value(index);
}

void KestroSegmentedChoice::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (_look == Look::tabs) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    painter.fillPath(track, KestroColorsBuildContext::colors(this).surfaceSubtle);
}
