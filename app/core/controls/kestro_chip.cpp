/*
 * Draws a selectable pill with an optional leading icon or spinner, a label, a count pill and a
 * trailing icon. Selection is the button's checked state, but a tap does not change it: the owner
 * answers clicked() by calling setSelected(). Busy is held by the spinner's visibility alone. The
 * width helpers feed both the size hint and the painting, so they must agree with what is drawn,
 * while _look() turns tone, selection and style into the colours for one paint.
 */
#include "core/controls/kestro_chip.h"

#include "core/controls/control_painting.h"
#include "core/controls/eased_selection.h"
#include "core/controls/kestro_spinner.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 14;
constexpr int glyphSide = 18;
constexpr int iconGap = 8;
constexpr int countHeight = 22;
constexpr int countPadding = 7;
constexpr int countGap = 8;
// The share of the tone mixed into the surface: 0 would be the plain surface, 1 the full tone.
constexpr double tint = 0.12;
constexpr int easeMs = 180;

} // namespace

KestroChip::KestroChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , _spinner(new KestroSpinner(glyphSide, &KestroColorsExtension::textSecondary, this))
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(minimumHeight);
    // Hidden explicitly, since showing the chip would otherwise show this child too and isBusy()
    // would turn true.
    _spinner->hide();
}

void KestroChip::setIconName(QString iconName)
{
    if (iconName != _iconName) {
        _iconName = std::move(iconName);
        updateGeometry();
        update();
    }
}

void KestroChip::setCount(std::optional<int> count)
{
    // A count of 0 still shows a pill with "0"; only no value removes it. Count and badge share
    // one text, so the later call wins.
    setBadge(count ? QString::number(*count) : QString());
}

void KestroChip::setBadge(const QString& badge)
{
    if (badge != _pillText) {
        _pillText = badge;
        updateGeometry();
        update();
    }
}

void KestroChip::setTone(KestroColorRole tone)
{
    if (tone != _tone) {
        _tone = tone;
        update();
    }
}

void KestroChip::setSelectedLook(SelectedLook look)
{
    _selectedLook = look;
    // Made once, at the current selection, so that choosing the look does not itself start an
    // animation. _outlinedInToneLook() relies on it being there.
    if (look == SelectedLook::outlinedInTone && _easedSelection == nullptr) {
        _easedSelection = new EasedSelection(this, easeMs, isSelected());
    }
    update();
}

void KestroChip::setTintedWhenIdle(bool isTinted)
{
    if (isTinted != _isTintedWhenIdle) {
        _isTintedWhenIdle = isTinted;
        update();
    }
}

void KestroChip::setTrailingIconName(QString iconName)
{
    if (iconName != _trailingIconName) {
        _trailingIconName = std::move(iconName);
        updateGeometry();
        update();
    }
}

void KestroChip::setLabelTakesTone(bool takesTone)
{
    // Matters only for a selected chip in the tinted look; the filled and outlined looks choose
    // their own label colour.
    _labelTakesTone = takesTone;
    update();
}

bool KestroChip::isSelected() const
{
    return isChecked();
}

// Select through this method rather than setChecked(), which alone would leave the eased value and
// the width behind. A call with the present state does nothing, so it does not restart the easing.
void KestroChip::setSelected(bool isSelected)
{
    if (isSelected != isChecked()) {
        setChecked(isSelected);
        if (_easedSelection != nullptr) {
            _easedSelection->easeTo(isSelected);
        }
        // The label's weight changes with the selection, and with it the width.
        updateGeometry();
    }
}

bool KestroChip::isBusy() const
{
    // Asks whether the spinner would show if the chip did, so the answer also holds while the chip
    // itself is off screen.
    return _spinner->isVisibleTo(this);
}

void KestroChip::setBusy(bool isBusy)
{
    if (isBusy == this->isBusy()) {
        return;
    }
    // The spinner changes first, because the leading width behind the new size hint reads
    // isBusy(). The signal goes out last, when listeners can see the finished state.
    _spinner->setVisible(isBusy);
    setCursor(isBusy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateGeometry();
    update();
    emit busyChanged(isBusy);
}

QSize KestroChip::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : QFontMetrics(_labelFont()).horizontalAdvance(text());
    const int contentWidth = _leadingWidth() + textWidth + _countWidth() + _trailingWidth();
    // An icon alone sits in a circle.
    const int side = text().isEmpty() && _pillText.isEmpty() ? minimumHeight : contentWidth + 2 * padding;
    return {std::max(minimumHeight, side), minimumHeight};
}

QSize KestroChip::minimumSizeHint() const
{
    // Layouts are asked for the full label; paintEvent() elides only if the chip is made narrower
    // all the same.
    return sizeHint();
}

// QAbstractButton calls this on a click to flip the checked state. Left empty, clicked() still
// fires but the selection stays as it was.
void KestroChip::nextCheckState()
{
    // The owner decides what a tap selects.
}

void KestroChip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const Look look = _look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the border width, so the stroke stays inside the chip; a look without a border fills it
    // to the edge.
    const double inset = look.borderWidth / 2;
    const QRectF face = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(face, face.height() / 2, face.height() / 2);
    painter.fillPath(shape, look.fill);
    ControlPainting::paintPressFeedback(painter, shape, *this, colors);
    if (look.borderWidth > 0) {
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.drawPath(shape);
    }

    const QFont font = _labelFont();
    const int textWidth = text().isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text());
    const int available = width() - 2 * padding - _leadingWidth() - _countWidth() - _trailingWidth();
    // Cut only when the text does not fit: eliding at its own width may cut a pixel short.
    const QString shown =
        textWidth <= available ? text() : QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, available));
    const int shownWidth = std::min(textWidth, std::max(0, available));
    // The parts are centred as one group, so spare width is split evenly between both ends. From
    // here x moves on by each part's width in turn.
    double x = (width() - (_leadingWidth() + shownWidth + _countWidth() + _trailingWidth())) / 2.0;
    const double middle = height() / 2.0;
    if (_leadingWidth() > 0) {
        const QRectF box(x, middle - glyphSide / 2.0, glyphSide, glyphSide);
        if (isBusy()) {
            // The spinner is a child widget that paints itself; here it is only given the look's
            // colour and moved into the icon's place.
            _spinner->setFixedColor(look.icon);
            _spinner->move(box.topLeft().toPoint());
        } else {
            AppIcons::paint(painter, box, _iconName, look.icon);
        }
        x += _leadingWidth();
    }
    if (!shown.isEmpty()) {
        painter.setFont(font);
        painter.setPen(look.label);
        // The extra pixel gives the last glyph room against clipping; x moves on without it.
        painter.drawText(QRectF(x, 0, shownWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += shownWidth;
    }
    if (!_pillText.isEmpty()) {
        // _countWidth() includes the gap before the pill, so it is taken off again: a total of 30
        // leaves a pill 22 wide.
        const QRectF pill(x + countGap, middle - countHeight / 2.0, _countWidth() - countGap, countHeight);
        QPainterPath countShape;
        countShape.addRoundedRect(pill, countHeight / 2.0, countHeight / 2.0);
        painter.fillPath(countShape, look.countFill);
        painter.setFont(_countFont());
        painter.setPen(look.countText);
        painter.drawText(pill, Qt::AlignCenter, _pillText);
        x += _countWidth();
    }
    if (!_trailingIconName.isEmpty()) {
        // Only half the icon gap is used here, 4 pixels, and _trailingWidth() counts the same.
        AppIcons::paint(painter, QRectF(x + iconGap / 2.0, middle - glyphSide / 2.0, glyphSide, glyphSide),
                        _trailingIconName, look.icon);
    }
}

void KestroChip::changeEvent(QEvent* event)
{
    // A new theme or text scale reaches the chip as a style change.
    if (event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void KestroChip::mousePressEvent(QMouseEvent* event)
{
    // Busy, the press is taken and dropped, so it never reaches what lies beneath.
    if (isBusy()) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

// The order of the cases matters. The outlined look comes first because it covers both selected
// and idle itself, and the idle tint applies only when no selected look did. Look is filled by
// position, so its values must keep the order of its fields.
KestroChip::Look KestroChip::_look() const
{
    using ControlPainting::withOpacity;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor tone = colors.*_tone;
    const QColor tinted = KestroColorsExtension::lerpColor(colors.surface, tone, tint);
    Look look{colors.surface,       colors.border,       1, colors.textPrimary, colors.textSecondary,
              colors.surfaceSubtle, colors.textSecondary};
    if (_selectedLook == SelectedLook::outlinedInTone) {
        look = _outlinedInToneLook(colors);
    } else if (isSelected() && _selectedLook == SelectedLook::filled) {
        const QColor onTone = ControlPainting::readableOn(tone);
        // No border: the fill already carries the tone, and the count pill is a faint wash of the
        // label's colour.
        look = {tone, tone, 0, onTone, onTone, withOpacity(onTone, 0.18), onTone};
    } else if (isSelected()) {
        look = {tinted,
                tone,
                2,
                _labelTakesTone ? tone : colors.textPrimary,
                tone,
                tone,
                ControlPainting::readableOn(tone)};
    } else if (_isTintedWhenIdle) {
        look = {tinted, withOpacity(tone, 0.4), 1, colors.textPrimary, tone, tone, ControlPainting::readableOn(tone)};
    }
    // Comes last so that it overrides the label and icon of whichever look was chosen; fill and
    // border keep theirs.
    if (!isEnabled()) {
        look.label = colors.textMuted;
        look.icon = colors.textMuted;
    }
    return look;
}

KestroChip::Look KestroChip::_outlinedInToneLook(const KestroColorsExtension& colors) const
{
    using ControlPainting::withOpacity;
    using Lerp = KestroColorsExtension;
    const QColor tone = colors.*_tone;
    // Blends the idle and selected looks by the eased value. At 0 the border is 1 wide at 30%
    // opacity, at 1 it is 1.5 wide and opaque; halfway it is 1.25 wide at 65%. Needs
    // _easedSelection, which setSelectedLook() creates when it picks this look.
    const double selected = _easedSelection->value();
    const QColor fill = Lerp::lerpColor(colors.surface, Lerp::lerpColor(colors.surface, tone, tint), selected);
    return {fill,
            withOpacity(tone, 0.3 + 0.7 * selected),
            1 + 0.5 * selected,
            Lerp::lerpColor(colors.textSecondary, colors.textPrimary, selected),
            tone,
            withOpacity(tone, 0.12 + 0.13 * selected),
            tone};
}

QFont KestroChip::_labelFont() const
{
    // Bold text is usually wider, so measuring and painting must both use this font for the
    // current selection.
    return AppTypography::labelLarge().withWeight(isSelected() ? 700 : 500).font(UiScaleBuildContext::textScale(this));
}

QFont KestroChip::_countFont() const
{
    return AppTypography::labelSmall().withWeight(700).font(UiScaleBuildContext::textScale(this));
}

int KestroChip::_leadingWidth() const
{
    // A busy chip without an icon still needs room for the spinner and so grows. With an icon the
    // spinner takes its place and the width stays.
    if (_iconName.isEmpty() && !isBusy()) {
        return 0;
    }
    // The gap is dropped when neither label nor badge follows: 18 instead of 26, which keeps a
    // lone icon centred.
    return text().isEmpty() && _pillText.isEmpty() ? glyphSide : glyphSide + iconGap;
}

int KestroChip::_trailingWidth() const
{
    return _trailingIconName.isEmpty() ? 0 : iconGap / 2 + glyphSide;
}

int KestroChip::_countWidth() const
{
    if (_pillText.isEmpty()) {
        return 0;
    }
    // A badge text 8 wide takes 8 + 8 + 14 = 30, the gap before the pill included.
    return countGap + QFontMetrics(_countFont()).horizontalAdvance(_pillText) + 2 * countPadding;
}
