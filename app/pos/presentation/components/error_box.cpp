/*
 * Paints a rounded, tinted frame behind an icon and a wrapping label, and ties the box's
 * visibility to whether the label holds text. It starts hidden, and setMessage is what shows or
 * hides it afterwards. A call to keepPlace makes the surrounding layout reserve the same space in
 * both states.
 */
#include "pos/presentation/components/error_box.h"

#include "core/controls/icon_view.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/components/kept_lines.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int iconSize = 20;
constexpr double cornerRadius = 10;

} // namespace

ErrorBox::ErrorBox(QWidget* parent, const QString& icon)
    : QWidget(parent)
    , _icon(new IconView(icon, iconSize, &KestroColorsExtension::danger, this))
    , _text(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(_icon, 0, Qt::AlignTop);
    _text->setObjectName(QStringLiteral("errorBoxText"));
    _text->setWordWrap(true);
    row->addWidget(_text, 1);
    hide();
}

void ErrorBox::setMessage(const QString& message)
{
    _text->setText(message);
    setVisible(!message.isEmpty());
}

void ErrorBox::keepPlace()
{
    keepRoomForLines(*_text, 2);
    // A one-line message sits in the middle of the room kept for two.
    layout()->setAlignment(_icon, Qt::AlignVCenter);
    // A layout normally gives a hidden widget's space away. The policy is a copy, so the changed
    // flag has no effect until it is set back.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    updateGeometry();
}

QString ErrorBox::message() const
{
    return _text->text();
}

void ErrorBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = colors.danger;
    ring.setAlphaF(0.35);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(colors.dangerBackground);
    // The half-pixel inset keeps the 1-pixel ring inside the widget: at a width of 100 the outline
    // runs from 0.5 to 99.5 and the pen covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
