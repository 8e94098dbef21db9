/*
 * Builds the light and the dark theme and puts one on the whole application or on a single widget
 * tree. light() and dark() supply the colours, and buildTheme derives the card, divider and
 * background from them. palette(), styleSheet() and font() then translate the theme into what Qt
 * understands. Both apply methods install the colours for the controls first and set the style
 * sheet last, because setting it is what makes widgets look again.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_typography.h"
#include "core/theme/color_scheme_build_context.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/touch_scrolling.h"
#include "core/theme/ui_scale_build_context.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// fromRgba keeps the alpha in the top byte, which QColor's own QRgb constructor ignores.
// 0xFFEAB308 is opaque with red 234, green 179 and blue 8.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Writes alpha on the same 0 to 255 scale as the other channels, so an opaque 0xFFEAB308 becomes
// "rgba(234, 179, 8, 255)".
QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Scales the alpha the colour already has instead of replacing it: 0.5 makes an opaque colour half
// transparent and takes one at 0.5 down to 0.25. The colour is a copy, so the caller's stays as it
// is.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

AppTheme buildTheme(AppTheme::Brightness brightness, const KestroColorsExtension& colors, AppTheme::ColorScheme scheme)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.fontFamily = AppTypography::fontFamily();
    theme.scaffoldBackground = colors.background;
    theme.colorScheme = std::move(scheme);
    theme.colors = colors;
    theme.divider = {.color = colors.border, .space = 1, .thickness = 1};
    // The card takes its surface from the role colours, as the style sheet does, while palette()
    // takes surface from the colour scheme. A new surface colour has to be set in both to reach
    // all of them.
    theme.card = {
        .color = colors.surface, .elevation = 0, .radius = 12, .borderWidth = 1, .borderColor = colors.border};
    return theme;
}

} // namespace

AppTheme AppTheme::light()
{
    return buildTheme(Brightness::light, KestroColorsExtension::light(),
                      {
                          .primary = argb(0xFFEAB308),
                          .onPrimary = argb(0xFFFFFFFF),
                          .secondary = argb(0xFFB45309),
                          .onSecondary = argb(0xFF000000),
                          .error = argb(0xFFB91C1C),
                          .onError = argb(0xFFFFFFFF),
                          .surface = argb(0xFFFFFFFF),
                          .onSurface = argb(0xFF000000),
                          .background = argb(0xFFFFFFFF),
                          .onBackground = argb(0xFF000000),
                      });
}

AppTheme AppTheme::dark()
{
    return buildTheme(Brightness::dark, KestroColorsExtension::dark(),
                      {
                          .primary = argb(0xFFF59E0B),
                          .onPrimary = argb(0xFF000000),
                          .secondary = argb(0xFFD97706),
                          .onSecondary = argb(0xFF000000),
                          .error = argb(0xFFEF4444),
                          .onError = argb(0xFF000000),
                          .surface = argb(0xFF1E293B),
                          .onSurface = argb(0xFFFFFFFF),
                          .background = argb(0xFF121212),
                          .onBackground = argb(0xFFFFFFFF),
                      });
}

QPalette AppTheme::palette() const
{
    // light() and dark() both fill in the role colours; the fallback serves a theme put together
    // without them.
    const KestroColorsExtension roles = colors.value_or(KestroColorsExtension::light());
    QPalette result;
    // setColor without a group sets the active, inactive and disabled colours alike, so the
    // palette does not mute disabled widgets. The :disabled rules in styleSheet() do that.
    result.setColor(QPalette::Window, scaffoldBackground);
    result.setColor(QPalette::WindowText, roles.textPrimary);
    result.setColor(QPalette::Base, colorScheme.surface);
    result.setColor(QPalette::AlternateBase, roles.surfaceSubtle);
    result.setColor(QPalette::Text, roles.textPrimary);
    // AppIcons draws a disabled icon that has no colour of its own in this role, and an enabled
    // one in WindowText, so changing either recolours those icons too.
    result.setColor(QPalette::PlaceholderText, roles.textMuted);
    result.setColor(QPalette::Button, colorScheme.surface);
    result.setColor(QPalette::ButtonText, colorScheme.onSurface);
    result.setColor(QPalette::Highlight, colorScheme.primary);
    result.setColor(QPalette::HighlightedText, colorScheme.onPrimary);
    result.setColor(QPalette::Link, colorScheme.secondary);
    result.setColor(QPalette::ToolTipBase, colorScheme.surface);
    result.setColor(QPalette::ToolTipText, colorScheme.onSurface);
    // Mid and Dark share the divider's colour, so a line the style draws from either role matches
    // the theme's own dividers.
    result.setColor(QPalette::Mid, divider.color);
    result.setColor(QPalette::Dark, divider.color);
    return result;
}

QString AppTheme::styleSheet() const
{
    const KestroColorsExtension c = colors.value_or(KestroColorsExtension::light());
    // Colours only: fonts come from AppTypography in code, because style sheets
    // cannot carry letter spacing.
    QString sheet;
    // Appends one rule on its own line. Where two rules set the same property for a widget, the
    // more specific selector wins, and between equals the later one, so the order of the calls
    // below matters.
    const auto rule = [&sheet](const QString& selector, const QString& body) {
        sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    // Under a style sheet Qt no longer hands the palette down to children, so the
    // text colour of every widget is set here.
    rule(QStringLiteral("QWidget"), QStringLiteral("color: %1;").arg(css(c.textPrimary)));
    rule(QStringLiteral("QScrollBar:vertical"), QStringLiteral("background: transparent; width: 8px; margin: 2px;"));
    rule(QStringLiteral("QScrollBar:horizontal"), QStringLiteral("background: transparent; height: 8px; margin: 2px;"));
    // The minimum size keeps the handle large enough to grab when the content is very long. The
    // height counts for a vertical bar and the width for a horizontal one.
    rule(QStringLiteral("QScrollBar::handle"),
         QStringLiteral("background-color: %1; border-radius: 2px; min-height: 24px; min-width: 24px;")
             .arg(css(c.textMuted)));
    // Removes the arrow buttons and the page areas, leaving the handle alone on a transparent bar.
    rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page"),
         QStringLiteral("background: none; border: none; width: 0px; height: 0px;"));
    rule(QStringLiteral("QToolTip"),
         QStringLiteral("color: %1; background-color: %2; border: 1px solid %3;")
             .arg(css(c.textPrimary), css(c.surface), css(c.border)));

    // The part after # is matched against a widget's objectName. Renaming a widget without
    // changing its selector here drops its styling with no error.
    rule(QStringLiteral("QFrame#kestroModalCard"),
         QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 16px;")
             .arg(css(c.surface), css(c.border)));
    rule(QStringLiteral("QFrame#kestroModalHeader"),
         QStringLiteral("background: transparent; border: none; border-bottom: 1px solid %1;").arg(css(c.border)));
    rule(QStringLiteral("QLabel#kestroModalTitle"), QStringLiteral("color: %1;").arg(css(c.textPrimary)));
    rule(QStringLiteral("QLabel#kestroModalSubtitle"), QStringLiteral("color: %1;").arg(css(c.textSecondary)));
    // Both the scroll area and the widget inside it have to be transparent for the card's surface
    // to show through.
    rule(QStringLiteral("QScrollArea#kestroModalBody, QWidget#kestroModalBodyContent"),
         QStringLiteral("background: transparent; border: none;"));
    // The footer has a fill of its own, so it repeats the card's 16px radius at the bottom; square
    // corners would stick out of the rounded card. At half opacity the card's surface still shows
    // through.
    rule(QStringLiteral("QFrame#kestroModalFooter"),
         QStringLiteral("background-color: %1; border: none; border-top: 1px solid %2; "
                        "border-bottom-left-radius: 16px; border-bottom-right-radius: 16px;")
             .arg(css(withOpacity(c.surfaceSubtle, 0.5)), css(c.border)));

    rule(QStringLiteral("QLabel#kestroTextFieldLabel"), QStringLiteral("color: %1;").arg(css(c.textSecondary)));
    rule(QStringLiteral("QFrame#kestroTextFieldBox"),
         QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 12px;")
             .arg(css(c.surfaceSubtle), css(c.border)));
    // Matches the dynamic property hasError and replaces just the border colour; width and radius
    // still come from the rule above. Qt evaluates such a selector when the widget is polished, so
    // a changed property shows after a repolish.
    rule(QStringLiteral("QFrame#kestroTextFieldBox[hasError=\"true\"]"),
         QStringLiteral("border-color: %1;").arg(css(c.danger)));
    // The surrounding box draws the fill and border, so the input itself has none. The object name
    // makes this rule outrank the general QLineEdit and QPlainTextEdit rule further down, which
    // still supplies what is not set here, such as selection-color.
    rule(QStringLiteral("QLineEdit#kestroTextFieldInput, QPlainTextEdit#kestroTextAreaInput"),
         QStringLiteral("background: transparent; border: none; padding: 0px; color: %1; "
                        "selection-background-color: %2;")
             .arg(css(c.textPrimary), css(c.accent)));
    // The property takes a decimal Unicode code point: 8226 is U+2022, the bullet.
    rule(QStringLiteral("QLineEdit#kestroTextFieldInput"), QStringLiteral("lineedit-password-character: 8226;"));
    rule(QStringLiteral("QLabel#kestroTextFieldPrefixText"), QStringLiteral("color: %1;").arg(css(c.textSecondary)));
    rule(QStringLiteral("QLabel#kestroTextFieldError"), QStringLiteral("color: %1;").arg(css(c.danger)));

    rule(QStringLiteral("QLabel#kestroVersionText"), QStringLiteral("color: %1;").arg(css(c.textMuted)));

    // Stock buttons and inputs, should any be shown, as the controls draw theirs:
    // the theme's colours and a target a finger can find.
    rule(QStringLiteral("QPushButton, QToolButton"),
         QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                        "padding: 8px 14px; min-height: 26px; min-width: 16px;")
             .arg(css(c.surface), css(c.textPrimary), css(c.border)));
    // The state rules name just what changes; padding, radius and minimum size carry over from the
    // rule above.
    rule(QStringLiteral("QPushButton:hover, QToolButton:hover"),
         QStringLiteral("background-color: %1;").arg(css(c.surfaceSubtle)));
    rule(QStringLiteral("QPushButton:checked, QToolButton:checked"),
         QStringLiteral("border: 2px solid %1;").arg(css(c.accent)));
    rule(QStringLiteral("QPushButton:disabled, QToolButton:disabled"),
         QStringLiteral("color: %1;").arg(css(c.textMuted)));
    rule(QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox"),
         QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; border-radius: 12px; "
                        "padding: 8px 12px; selection-background-color: %4; selection-color: %5;")
             .arg(css(c.surfaceSubtle), css(c.textPrimary), css(c.border), css(c.accent), css(colorScheme.onPrimary)));
    rule(QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled"),
         QStringLiteral("color: %1;").arg(css(c.textMuted)));
    // 44px matches the height of the stock buttons above: 26 of content, 8 of padding on both
    // sides and a 1px border on both sides.
    rule(QStringLiteral("QCheckBox, QRadioButton"), QStringLiteral("min-height: 44px; spacing: 10px;"));
    rule(QStringLiteral("QCheckBox::indicator, QRadioButton::indicator"),
         QStringLiteral("width: 22px; height: 22px; background-color: %1; border: 2px solid %2; border-radius: 6px;")
             .arg(css(c.surface), css(c.textSecondary)));
    // arg() replaces each occurrence of %1, so the one colour fills the box and its border. That
    // solid fill is what marks the checked state.
    rule(QStringLiteral("QCheckBox::indicator:checked, QRadioButton::indicator:checked"),
         QStringLiteral("background-color: %1; border-color: %1;").arg(css(c.accent)));
    rule(QStringLiteral("QMenu"),
         QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; padding: 4px;")
             .arg(css(c.surface), css(c.textPrimary), css(c.border)));
    // 20px of content and 12px of padding above and below make a 44px row.
    rule(QStringLiteral("QMenu::item"), QStringLiteral("padding: 12px 20px 12px 12px; min-height: 20px;"));
    rule(QStringLiteral("QMenu::item:selected"), QStringLiteral("background-color: %1;").arg(css(c.surfaceSubtle)));
    rule(QStringLiteral("QTabWidget::pane"), QStringLiteral("border: none;"));
    // The transparent bottom border reserves the 2px that the selected tab colours in, so choosing
    // a tab does not move its text. With 18px of content and 24px of padding a tab comes to 44px.
    rule(QStringLiteral("QTabBar::tab"),
         QStringLiteral("background: transparent; color: %1; padding: 12px 16px; min-height: 18px; "
                        "border: none; border-bottom: 2px solid transparent;")
             .arg(css(c.textSecondary)));
    rule(QStringLiteral("QTabBar::tab:selected"),
         QStringLiteral("color: %1; border-bottom: 2px solid %2;").arg(css(c.textPrimary), css(c.accent)));

    // A drop-down as the text fields are drawn, its list in the surface colour;
    // KestroDropDown draws the theme's arrow in place of the style's.
    rule(QStringLiteral("QComboBox"),
         QStringLiteral("background-color: %1; color: %2; border: 1px solid %3; border-radius: 12px; "
                        "padding: 0px 40px 0px 14px; min-height: 42px;")
             .arg(css(c.surfaceSubtle), css(c.textPrimary), css(c.border)));
    rule(QStringLiteral("QComboBox:focus"), QStringLiteral("border: 2px solid %1;").arg(css(c.accent)));
    // The button's 32px lie within the 40px of right padding set above, so a long entry stops
    // before the arrow.
    rule(QStringLiteral("QComboBox::drop-down"), QStringLiteral("border: none; width: 32px;"));
    rule(QStringLiteral("QComboBox::down-arrow"), QStringLiteral("image: none; width: 0px; height: 0px;"));
    rule(QStringLiteral("QComboBox:disabled"), QStringLiteral("color: %1;").arg(css(c.textMuted)));
    rule(QStringLiteral("QComboBox QAbstractItemView"),
         QStringLiteral("background-color: %1; border: 1px solid %2; selection-background-color: %3; "
                        "selection-color: %4;")
             .arg(css(c.surface), css(c.border), css(c.surfaceSubtle), css(c.textPrimary)));
    // Every row of an opened list is a target a finger can hit (rows that an
    // item delegate sizes; KestroDropDown lists through one).
    rule(QStringLiteral("QComboBox QAbstractItemView::item"), QStringLiteral("min-height: 44px;"));
    return sheet;
}

// The base text size is 14 pixels, scaled and rounded to a whole pixel: a factor of 1.25 gives
// 17.5 and so 18.
QFont AppTheme::font(UiScale scale) const
{
    QFont result(fontFamily);
    result.setPixelSize(qRound(14 * scale.factor()));
    return result;
}

// Does nothing without a QApplication, for instance under a plain QCoreApplication. It can be
// called again to switch themes: a style sheet is in place by then, so the style is left alone.
void AppTheme::applyToApplication() const
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    // One style on every platform, so a screen looks the same on any desktop. It is
    // chosen before the first style sheet, which then wraps it (and hides its name).
    if (application->styleSheet().isEmpty()
        && QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        // QApplication takes ownership of the new style and deletes the one it replaces.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    // These come before the style sheet: controls take up new colours when it repolishes them, and
    // would find the previous theme's if the order were reversed.
    KestroColorsBuildContext::installForApplication(colors);
    ColorSchemeBuildContext::installForApplication(colorScheme);
    TouchScrolling::installForApplication();
    // Icons without a colour read this palette at each drawing, so they follow the new theme
    // without being made again.
    QApplication::setPalette(palette());
    QApplication::setFont(font());
    // Setting the sheet repolishes every widget, which is how controls learn of a new theme.
    application->setStyleSheet(styleSheet());
}

// Themes root and the widgets inside it, and is the way to give them a scale of their own. The
// application's style and palette stay as they are, so icons without a colour are still drawn in
// the application's foreground, even where root has another theme.
void AppTheme::apply(QWidget& root, UiScale scale) const
{
    // As for the application, colours and scale are installed before the sheet, whose repolish
    // makes the controls read them.
    KestroColorsBuildContext::install(root, colors);
    ColorSchemeBuildContext::install(root, colorScheme);
    UiScaleBuildContext::install(root, scale);
    root.setPalette(palette());
    root.setFont(font(scale));
    // Setting the sheet repolishes every widget inside root, which is how controls
    // learn of a new palette or scale.
    root.setStyleSheet(styleSheet());
}
