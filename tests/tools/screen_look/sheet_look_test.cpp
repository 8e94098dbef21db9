#include "colour_reading.h"
#include "kept_looks.h"
#include "page_walk.h"
#include "sheet_catalogue.h"
#include "sheet_picture.h"
#include "tools/screen_sheet/sheet_environment.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "support/qstring_printer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The controls of the kit (app/core/controls), by class: what they hold is
// styled by the kit, whatever its class.
const QStringList kitClasses = QString::fromLatin1(KESTRO_KIT_CLASSES).split(u',', Qt::SkipEmptyParts);

// Qt's own inputs and buttons, which take none of the theme's look unless a
// kit control holds them.
const QStringList stockControls{
    QStringLiteral("QPushButton"),    QStringLiteral("QToolButton"), QStringLiteral("QCheckBox"),
    QStringLiteral("QRadioButton"),   QStringLiteral("QLineEdit"),   QStringLiteral("QTextEdit"),
    QStringLiteral("QPlainTextEdit"), QStringLiteral("QComboBox"),   QStringLiteral("QSpinBox"),
    QStringLiteral("QDoubleSpinBox"), QStringLiteral("QTabBar"),     QStringLiteral("QSlider")};

constexpr int smallestTarget = 44;
constexpr double textContrast = 4.5;
// Icons and large titles (24 px, or 18.66 px bold and heavier).
constexpr double largeContrast = 3.0;

QColor over(const QColor& colour, double opacity, const QColor& under)
{
    const auto mix = [opacity](int top, int bottom) {
        return int(std::lround(top * opacity + bottom * (1 - opacity)));
    };
    return {mix(colour.red(), under.red()), mix(colour.green(), under.green()), mix(colour.blue(), under.blue())};
}

// A foreground on a background that the common controls fix, whatever its
// contrast: the variants' labels, the badges' texts, a field's hint.
struct FixedPair {
    QString what;
    QColor foreground;
    QColor background;
};

QList<FixedPair> fixedPairs(const KestroColorsExtension& c)
{
    QList<FixedPair> pairs;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const struct {
        const char* variant;
        QColor face;
        QColor label;
    } buttons[] = {{"primary", c.accent, black},
                   {"success", c.success, white},
                   {"warning", c.warning, white},
                   {"danger", c.danger, white}};
    for (const auto& button : buttons) {
        const QString what = QStringLiteral("the %1 button's label").arg(QLatin1String(button.variant));
        pairs.append({what, button.label, button.face});
        // Busy, its face at 65 % over what lies under it.
        for (const QColor& under : {c.surface, c.background}) {
            pairs.append({what + QStringLiteral(" while busy"), button.label, over(button.face, 0.65, under)});
        }
    }
    pairs.append({QStringLiteral("the success badge"), c.success, c.successBackground});
    pairs.append({QStringLiteral("the warning badge"), c.warning, c.warningBackground});
    pairs.append({QStringLiteral("the danger badge"), c.danger, c.dangerBackground});
    pairs.append({QStringLiteral("the neutral badge"), c.textSecondary, c.surfaceSubtle});
    for (const QColor& under : {c.surface, c.background}) {
        pairs.append({QStringLiteral("the primary badge"), c.accent, over(c.accent, 0.15, under)});
    }
    pairs.append({QStringLiteral("a text field's hint"), c.textMuted, c.surfaceSubtle});
    pairs.append({QStringLiteral("a text field's prefix"), c.textSecondary, c.surfaceSubtle});
    return pairs;
}

bool near(int channel, int expected, int tolerance)
{
    return std::abs(channel - expected) <= tolerance;
}

// Whether `reading` is that pair: the same background, and a foreground
// between the background and the pair's foreground near the latter (glyph
// edges blend the two).
bool isPair(const ColourReading& reading, const FixedPair& pair)
{
    const QColor& background = reading.background;
    if (!near(background.red(), pair.background.red(), 6) || !near(background.green(), pair.background.green(), 6)
        || !near(background.blue(), pair.background.blue(), 6)) {
        return false;
    }
    for (double share = 0.6; share <= 1.0001; share += 0.05) {
        const QColor blended = over(pair.foreground, share, pair.background);
        if (near(reading.foreground.red(), blended.red(), 10) && near(reading.foreground.green(), blended.green(), 10)
            && near(reading.foreground.blue(), blended.blue(), 10)) {
            return true;
        }
    }
    return false;
}

QString shownText(const QWidget* widget)
{
    if (const auto* badge = qobject_cast<const KestroBadge*>(widget)) {
        return badge->text();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        return box->currentText();
    }
    return widget->property("text").toString();
}

bool showsIcon(const QWidget* widget)
{
    if (qobject_cast<const IconView*>(widget) != nullptr) {
        return true;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return !button->icon().isNull();
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && !label->pixmap().isNull();
}

bool isBadgeOrChip(const QWidget* widget)
{
    return qobject_cast<const KestroBadge*>(widget) != nullptr || qobject_cast<const KestroChip*>(widget) != nullptr;
}

// Whether a badge or a chip draws its text cut short for want of width: a
// badge ends it in an ellipsis, a chip narrower than it asks for does.
bool isCutForWidth(const QWidget* widget)
{
    if (const auto* badge = qobject_cast<const KestroBadge*>(widget)) {
        return badge->visibleText() != badge->text();
    }
    const auto* chip = qobject_cast<const KestroChip*>(widget);
    return chip != nullptr && !chip->text().isEmpty() && chip->width() < chip->sizeHint().width();
}

bool isLarge(const QFont& font)
{
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return pixels >= 24 || (pixels >= 18.66 && font.weight() >= QFont::Bold);
}

// What a tap on `widget` lands on: a field takes taps on the whole control it
// is the focus of.
QRect tapTarget(const WalkedWidget& walked, const QList<WalkedWidget>& all)
{
    if (qobject_cast<const QLineEdit*>(walked.widget) == nullptr) {
        return walked.rect;
    }
    QRect target = walked.rect;
    for (const WalkedWidget& other : all) {
        if (other.widget->focusProxy() == walked.widget) {
            target = target.united(other.rect);
        }
    }
    return target;
}

// Whether a widget inside `widget` shows `text`: a card that lays its title
// out in a label of its own keeps the text only to name itself, and the
// label is read instead.
bool isShownInside(const QWidget* widget, const QString& text, const QList<WalkedWidget>& walked)
{
    return std::any_of(walked.begin(), walked.end(), [widget, &text](const WalkedWidget& other) {
        return other.widget != widget && widget->isAncestorOf(other.widget) && shownText(other.widget) == text;
    });
}

bool isClickable(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr
        || qobject_cast<const QAbstractSlider*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr;
}

// The scroll areas around `widget` scrolled down from their top.
QList<const QAbstractScrollArea*> scrolledDownAround(const QWidget* widget, const QWidget& page)
{
    QList<const QAbstractScrollArea*> areas;
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr && holder != &page;
         holder = holder->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(holder->parentWidget());
        if (area != nullptr && area->viewport() == holder && area->verticalScrollBar()->value() > 0) {
            areas.append(area);
        }
    }
    return areas;
}

// The class of the nearest widget around `widget` whose last row of pixels on
// `page` is `bottom`.
QString holderEndingAt(const QWidget* widget, int bottom, const QWidget& page)
{
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr && holder != &page;
         holder = holder->parentWidget()) {
        if (holder->mapTo(&page, QPoint(0, holder->height() - 1)).y() == bottom) {
            return QString::fromLatin1(holder->metaObject()->className());
        }
    }
    return QString::fromLatin1(page.metaObject()->className());
}

bool isInsideKit(const QWidget* widget, const QWidget& page)
{
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr && holder != &page;
         holder = holder->parentWidget()) {
        if (kitClasses.contains(QString::fromLatin1(holder->metaObject()->className()))) {
            return true;
        }
    }
    return false;
}

// Whether a kept look's widget name stands for `name`: the same name, or, for
// a name ending in "*", every name that begins with the rest (the rows of one
// list, named after their data).
bool namesWidget(const QString& kept, const QString& name)
{
    return kept.endsWith(u'*') ? name.startsWith(kept.chopped(1)) : kept == name;
}

QString colourName(const QColor& colour)
{
    return colour.name().toUpper();
}

// The findings of one picture, one line each.
class Findings {
public:
    Findings(QString page, const SheetPicture& picture, const KestroColorsExtension& colors)
        : _page(std::move(page))
        , _picture(picture.name())
        , _colors(colors)
        , _pairs(fixedPairs(colors))
    {
    }

    void check(const QImage& image, const QList<WalkedWidget>& walked, const QWidget& page)
    {
        for (const WalkedWidget& widget : walked) {
            if (!widget.isWhollyInView() && widget.visibleRect.isEmpty()) {
                continue;
            }
            _checkContrast(image, widget, walked);
            _checkTarget(widget, walked);
            _checkStock(widget, page);
            _checkFont(widget);
            _checkCutText(widget);
            _checkCutByScrolledTop(widget, walked, page);
            _checkCutByBottom(widget, walked, page);
        }
        _checkPopupRows(walked);
    }

    const QStringList& lines() const { return _lines; }

private:
    void _add(const WalkedWidget& widget, const QString& finding)
    {
        _lines.append(QStringLiteral("%1: %2: %3").arg(_picture, widget.description(), finding));
    }

    // Whether the page keeps that look of `widget` on purpose; for contrast,
    // `reading` holds the colours read.
    bool _isKept(const QWidget* widget, LookCheck check, const ColourReading* reading = nullptr) const
    {
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        for (const KeptLook& kept : keptLooks()) {
            if (kept.check != check || !namesWidget(kept.widget, name) || !_page.startsWith(kept.pages)) {
                continue;
            }
            if (kept.foreground == nullptr || reading == nullptr
                || isPair(*reading, {kept.why, _colors.*kept.foreground, reading->background})) {
                return true;
            }
        }
        return false;
    }

    void _checkContrast(const QImage& image, const WalkedWidget& widget, const QList<WalkedWidget>& walked)
    {
        // A control that cannot be used is left out, as the accessibility
        // rules leave out inactive components.
        if (!widget.widget->isEnabled()) {
            return;
        }
        // Only partly in view, with the rest in reach of scrolling, its text
        // may lie in the part out of view, and its border or a corner would be
        // read for it: it is read on a picture that shows it whole.
        if (!widget.isWhollyInView() && !widget.isCutOff()) {
            return;
        }
        const QString text = shownText(widget.widget);
        const bool isIcon = text.isEmpty() && showsIcon(widget.widget);
        if (text.isEmpty() ? !isIcon : isShownInside(widget.widget, text, walked)) {
            return;
        }
        // Cut by the edge of its window or scroll area, a widget may show no
        // more than a strip of its face and border: it is read where at least
        // half of it is in view, which holds a centred line of text or icon.
        if (2 * widget.visibleRect.height() < widget.rect.height()
            || 2 * widget.visibleRect.width() < widget.rect.width()) {
            return;
        }
        QList<QRect> covered;
        for (const WalkedWidget& other : walked) {
            if (other.widget->parentWidget() == widget.widget) {
                covered.append(other.visibleRect);
            }
        }
        const std::optional<ColourReading> reading = readColours(image, widget.rect, widget.visibleRect, covered);
        if (!reading.has_value()) {
            return;
        }
        const double needed = isIcon || isLarge(widget.widget->font()) ? largeContrast : textContrast;
        if (reading->contrast() >= needed) {
            return;
        }
        for (const FixedPair& pair : _pairs) {
            if (isPair(*reading, pair)) {
                return;
            }
        }
        if (_isKept(widget.widget, LookCheck::Contrast, &*reading)) {
            return;
        }
        _add(widget,
             QStringLiteral("contrast %1:1 (needs %2:1): %3 %4 on %5")
                 .arg(reading->contrast(), 0, 'f', 2)
                 .arg(needed, 0, 'f', 1)
                 .arg(isIcon ? QStringLiteral("icon") : QStringLiteral("text \"%1\"").arg(text.left(40)),
                      colourName(reading->foreground), colourName(reading->background)));
    }

    void _checkTarget(const WalkedWidget& widget, const QList<WalkedWidget>& walked)
    {
        if (!isClickable(widget.widget)) {
            return;
        }
        const QRect target = tapTarget(widget, walked);
        if ((target.width() < smallestTarget || target.height() < smallestTarget)
            && !_isKept(widget.widget, LookCheck::TapTarget)) {
            _add(widget,
                 QStringLiteral("tap target %1 x %2 px (needs %3 x %3)")
                     .arg(target.width())
                     .arg(target.height())
                     .arg(smallestTarget));
        }
    }

    // A row of an opened drop-down or menu is a target of its own.
    void _checkRow(const WalkedWidget& opener, const QString& text, QSize row)
    {
        if ((row.width() < smallestTarget || row.height() < smallestTarget)
            && !_isKept(opener.widget, LookCheck::TapTarget)) {
            _add(opener,
                 QStringLiteral("row \"%1\" %2 x %3 px (needs %4 x %4)")
                     .arg(text.left(40))
                     .arg(row.width())
                     .arg(row.height())
                     .arg(smallestTarget));
        }
    }

    // Opens each drop-down and each menu shown on the page (a menu belongs to
    // the widget that opens it) and checks its rows.
    void _checkPopupRows(const QList<WalkedWidget>& walked)
    {
        for (const WalkedWidget& widget : walked) {
            auto* box = qobject_cast<QComboBox*>(widget.widget);
            if (box != nullptr && box->isEnabled()) {
                box->showPopup();
                const QAbstractItemView* list = box->view();
                for (int row = 0; row < box->count(); ++row) {
                    const QModelIndex index = list->model()->index(row, box->modelColumn(), box->rootModelIndex());
                    _checkRow(widget, box->itemText(row), list->visualRect(index).size());
                }
                box->hidePopup();
            }
            for (QMenu* menu : widget.widget->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
                menu->popup(widget.widget->mapToGlobal(QPoint()));
                const WalkedWidget opened{menu, menu->rect(), menu->rect(), menu->rect(), nullptr};
                for (QAction* action : menu->actions()) {
                    if (action->isVisible() && !action->isSeparator()) {
                        _checkRow(opened, action->text(), menu->actionGeometry(action).size());
                    }
                }
                menu->hide();
            }
        }
    }

    void _checkStock(const WalkedWidget& widget, const QWidget& page)
    {
        const QString className = QString::fromLatin1(widget.widget->metaObject()->className());
        if (stockControls.contains(className) && !isInsideKit(widget.widget, page)) {
            _add(widget, QStringLiteral("a stock %1 outside the kit's controls").arg(className));
        }
    }

    void _checkFont(const WalkedWidget& widget)
    {
        if (shownText(widget.widget).isEmpty()) {
            return;
        }
        const QString family = QFontInfo(widget.widget->font()).family();
        if (family != AppTypography::fontFamily() && family != AppIcons::fontFamily()) {
            _add(widget, QStringLiteral("font family \"%1\" (not \"%2\")").arg(family, AppTypography::fontFamily()));
        }
    }

    // A badge's or a chip's text is read whole, unless its screen cuts it on
    // purpose.
    void _checkCutText(const WalkedWidget& widget)
    {
        if (!isBadgeOrChip(widget.widget) || _isKept(widget.widget, LookCheck::CutText)) {
            return;
        }
        const QString text = shownText(widget.widget);
        if (isCutForWidth(widget.widget)) {
            _add(widget,
                 QStringLiteral("text \"%1\" cut short: %2 px wide, needs %3 px")
                     .arg(text.left(40))
                     .arg(widget.rect.width())
                     .arg(widget.widget->sizeHint().width()));
        } else if (text.endsWith(u'…')) {
            _add(widget, QStringLiteral("text \"%1\" handed over already cut short").arg(text.left(40)));
        }
    }

    // A body its screen scrolled down itself (nobody scrolls on the sheet)
    // cuts no text with its top edge: what it scrolled out of view goes
    // whole. A list a person scrolls may still cut its last row at the bottom.
    void _checkCutByScrolledTop(const WalkedWidget& widget, const QList<WalkedWidget>& walked, const QWidget& page)
    {
        const QString text = shownText(widget.widget);
        if (text.isEmpty() || isShownInside(widget.widget, text, walked)
            || _isKept(widget.widget, LookCheck::CutText)) {
            return;
        }
        for (const QAbstractScrollArea* area : scrolledDownAround(widget.widget, page)) {
            const int edge = area->viewport()->mapTo(&page, QPoint(0, 0)).y();
            if (widget.rect.top() < edge && edge <= widget.rect.bottom()) {
                _add(widget,
                     QStringLiteral("text \"%1\" cut by the top edge of %2, scrolled down %3 px")
                         .arg(text.left(40), QString::fromLatin1(area->metaObject()->className()))
                         .arg(area->verticalScrollBar()->value()));
            }
        }
    }

    // No text is cut by the bottom edge of the screen, whatever body runs
    // down to it: a cashier takes the screen for too small. (A body that ends
    // above a footer shows by its edge that it scrolls on.) Nor is a text cut
    // by a bottom edge that no scrolling moves it past. A list a person
    // scrolls may cut its last row at the screen's edge, where its page keeps
    // that look.
    void _checkCutByBottom(const WalkedWidget& widget, const QList<WalkedWidget>& walked, const QWidget& page)
    {
        const QString text = shownText(widget.widget);
        const QRect& shown = widget.visibleRect;
        if (text.isEmpty() || shown.isEmpty() || shown.bottom() == widget.rect.bottom()
            || isShownInside(widget.widget, text, walked)) {
            return;
        }
        const bool isCutByScreen = shown.bottom() == page.rect().bottom();
        const bool isCutForGood = widget.reachableRect.bottom() < widget.rect.bottom();
        const bool isKeptListRow =
            !isCutForGood && widget.scrollArea != nullptr && _isKept(widget.scrollArea, LookCheck::CutText);
        if ((!isCutByScreen && !isCutForGood) || isKeptListRow) {
            return;
        }
        const QString edge = isCutByScreen
            ? QStringLiteral("the screen")
            : QStringLiteral("%1, past scrolling").arg(holderEndingAt(widget.widget, shown.bottom(), page));
        _add(widget,
             QStringLiteral("text \"%1\" cut by the bottom edge of %2, %3 of %4 px in view")
                 .arg(text.left(40), edge)
                 .arg(shown.height())
                 .arg(widget.rect.height()));
    }

    QString _page;
    QString _picture;
    KestroColorsExtension _colors;
    QList<FixedPair> _pairs;
    QStringList _lines;
};

class SheetLook : public ::testing::TestWithParam<QString> { };

} // namespace

// Every picture of the page, in both themes and for each counter window:
// every text and icon stands out from what is actually behind it (colour
// pairs the common controls fix apart), every control, and every row of each
// drop-down and menu when opened, is at least 44 x 44 px, no stock Qt input or
// button stands outside the kit's controls, every text is set in the bundled
// font, every badge and chip shows its text whole (but where its screen cuts
// it on purpose), and no text is cut by the top edge of a body its screen
// scrolled, by the bottom edge of the screen (but a list's last row) or by one
// past scrolling. One line per finding: picture, widget, class, what was
// measured.
TEST_P(SheetLook, LooksAsTheKitAndTheThemeDrawIt)
{
    QStringList findings;
    for (const SheetPicture& picture : picturesOf(SheetEnvironment::catalogue().page(GetParam()))) {
        const std::unique_ptr<QWidget> shown = picture.show();
        const QImage image = shown->grab().toImage();
        Findings look(GetParam(), picture, picture.theme.colors.value_or(KestroColorsExtension::light()));
        look.check(image, walkPage(*shown), *shown);
        findings += look.lines();
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScreenSheet, SheetLook, ::testing::ValuesIn(SheetCatalogue::pageNames()),
                         [](const auto& page) { return page.param.toStdString(); });
