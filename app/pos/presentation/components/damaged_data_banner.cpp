/*
 * Shows a fixed warning as an icon beside wrapping text, over a painted background with a rule
 * along the bottom edge. The layout places the child widgets, while paintEvent draws the strip
 * behind them; the two share ruleWidth and must agree on it.
 */
#include "pos/presentation/components/damaged_data_banner.h"

#include "core/controls/icon_view.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int iconSize = 24;
constexpr int ruleWidth = 2;

} // namespace

const QString DamagedDataBanner::message = QStringLiteral(
    "Local data on this register is damaged. Keep this register running and call support before closing the day.");

DamagedDataBanner::DamagedDataBanner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("damagedDataBanner"));
    auto* row = new QHBoxLayout(this);
    // The bottom margin is 12 + 2 = 14, which keeps the content clear of the painted rule.
    row->setContentsMargins(24, 12, 24, 12 + ruleWidth);
    row->setSpacing(12);
    row->addWidget(new IconView(QStringLiteral("warning"), iconSize, &KestroColorsExtension::danger, this), 0,
                   Qt::AlignVCenter);
    auto* text = new ThemedLabel(message, AppTypography::titleMedium(), &KestroColorsExtension::danger, this);
    text->setObjectName(QStringLiteral("damagedDataBannerText"));
    text->setWordWrap(true);
    // The stretch of 1 gives the text the width left beside the icon, where it wraps.
    row->addWidget(text, 1);
}

void DamagedDataBanner::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    // The background goes first because it covers the whole widget and would hide the rule.
    painter.fillRect(rect(), colors.dangerBackground);
    painter.fillRect(QRect(0, height() - ruleWidth, width(), ruleWidth), colors.danger);
}
