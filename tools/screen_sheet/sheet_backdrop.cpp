/*
 * Paints a static, register-like screen and puts it at the bottom of a new navigator, so that a
 * dialog or sheet opened over it has something to dim.
 */
#include "sheet_backdrop.h"

#include "core/theme/app_typography.h"
#include "ui/page_route.h"

#include <QPainter>

namespace {

// What lies behind a dialog or sheet: a screen in the theme's background with
// a few lines of text.
class Backdrop : public QWidget {
public:
    explicit Backdrop(KestroColorsExtension colors)
        : _colors(std::move(colors))
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        painter.fillRect(rect(), _colors.background);
        painter.fillRect(QRect(0, 0, width(), 64), _colors.surface);
        painter.setPen(_colors.textPrimary);
        painter.setFont(AppTypography::headlineMedium().font());
        painter.drawText(QRect(24, 0, width(), 64), Qt::AlignVCenter, QStringLiteral("Register"));
        painter.setFont(AppTypography::bodyLarge().font());
        painter.setPen(_colors.textSecondary);
        // Baselines run from 120 to 120 + 7 * 72 = 624, so all eight lines fit the lower counter
        // window, 768 high.
        for (int line = 0; line < 8; ++line) {
            painter.drawText(QPoint(24, 120 + line * 72), QStringLiteral("Chicken Karahi  ·  Rs. 1,850"));
        }
    }

private:
    KestroColorsExtension _colors;
};

} // namespace

std::unique_ptr<Navigator> screenWith(const AppTheme& theme, QSize window, const std::function<void(Navigator&)>& open)
{
    auto navigator = std::make_unique<Navigator>();
    // A theme without the colours extension falls back to the light colours.
    const KestroColorsExtension colors = theme.colors.value_or(KestroColorsExtension::light());
    navigator->push(new PageRoute(new Backdrop(colors)));
    navigator->resize(window);
    // Runs last, so `open` finds the backdrop as the top route and the navigator already at the
    // window's size.
    open(*navigator);
    return navigator;
}
