/*
 * Joins two icon keys and a label in a row and paints a pill behind them. Clicks on the keys are
 * forwarded as signals and change nothing here; the new value comes back from the owner as ready
 * text through setValue. The owner also enables or disables each key, and so enforces the limits
 * of the quantity.
 */
#include "core/controls/kestro_stepper.h"

#include "core/controls/kestro_icon_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int glyphSize = 20;
constexpr int valueWidth = 32;

// Builds either key with the same glyph, colour and fixed square side, so the two ends of the pill
// match.
KestroIconButton* key(const QString& icon, const QString& accessibleName, const QString& objectName, QWidget* parent)
{
    auto* button = new KestroIconButton(icon, accessibleName, parent);
    button->setObjectName(objectName);
    button->setGlyphSize(glyphSize);
    button->setColorRole(&KestroColorsExtension::textPrimary);
    button->setFixedSize(KestroIconButton::minimumSide, KestroIconButton::minimumSide);
    return button;
}

} // namespace

KestroStepper::KestroStepper(const Names& names, QWidget* parent)
    : QWidget(parent)
    , _decrease(key(QStringLiteral("remove"), QStringLiteral("Decrease"), names.decrease, this))
    , _value(new ThemedLabel(QString(), AppTypography::tabular(AppTypography::titleSmall()),
                             &KestroColorsExtension::textPrimary, this))
    , _increase(key(QStringLiteral("add"), QStringLiteral("Increase"), names.increase, this))
{
    _value->setObjectName(names.value);
    _value->setAlignment(Qt::AlignCenter);
    // Keeps the plus key in place while short values change, for example from 9 to 10. With keys
    // 44 wide the stepper is at least 44 + 32 + 44 = 120 wide.
    _value->setMinimumWidth(valueWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_decrease);
    row->addWidget(_value, 1);
    row->addWidget(_increase);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_decrease, &QAbstractButton::clicked, this, &KestroStepper::decreased);
    connect(_increase, &QAbstractButton::clicked, this, &KestroStepper::increased);
}

void KestroStepper::setValue(const QString& value)
{
    _value->setText(value);
}

// A disabled key emits no clicks, so this also silences the decreased signal.
void KestroStepper::setCanDecrease(bool canDecrease)
{
    _decrease->setEnabled(canDecrease);
}

void KestroStepper::setCanIncrease(bool canIncrease)
{
    _increase->setEnabled(canIncrease);
}

// Changes only how the key looks; a click still emits decreased, and the owner must call this
// again to restore the minus.
void KestroStepper::setDecreaseIcon(const QString& iconName, KestroColorRole color)
{
    _decrease->setIconName(iconName);
    _decrease->setColorRole(color);
}

void KestroStepper::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // The half pixel keeps the border, 1 wide and centred on its path, inside the widget. At a
    // height of 44 the face is 43 high and its ends have a radius of 21.5.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(face, face.height() / 2, face.height() / 2);
    painter.fillPath(pill, colors.surfaceSubtle);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(pill);
}
