/*
 * Lays out a staff list as a horizontally scrolling row of avatar buttons and keeps the highlight
 * in step with the selected member. A new list discards the row's widgets and builds fresh ones,
 * while a new selection only walks the existing tiles, so each highlight can ease between its two
 * states. A click hands the member to the owner's callback and leaves the strip as it is; the
 * highlight moves once the owner calls setSelected. With no staff, the row holds placeholders
 * centred between two stretches.
 */
#include "core/controls/staff_avatar_switcher.h"

#include "core/controls/control_painting.h"
#include "core/controls/eased_selection.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/guarded_call.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace {

constexpr int tileWidth = 76;
// The circle ends at 2 + 52 = 54 and the captions start 4 below it, at 58, which leaves 28 pixels
// for the name and role lines.
constexpr int tileHeight = 86;
constexpr int tileSpacing = 8;
constexpr double avatarDiameter = 52;
constexpr double avatarTop = 2;
constexpr double badgeDiameter = 20;
constexpr int badgeIconSize = 12;
constexpr int placeholderIconSize = 26;
constexpr int highlightAnimationMs = 200;
constexpr int placeholderCount = 3;

// Used by both tiles and placeholders, so the circles keep one size and height. In a 76-wide tile
// the left edge is (76 - 52) / 2 = 12, so the circle spans 12 to 64 across and 2 to 54 down.
QRectF avatarBox(int width)
{
    return {(width - avatarDiameter) / 2, avatarTop, avatarDiameter, avatarDiameter};
}

QString firstWord(const QString& name)
{
    // Blanks are trimmed and collapsed first; otherwise a leading blank would make the first
    // section empty. A blank name gives an empty string.
    return name.simplified().section(u' ', 0, 0);
}

// The first character of `word`, both halves of it when it lies outside the
// basic plane (an emoji, say), upper-cased.
QString firstLetter(const QString& word)
{
    // The size test has to come first: it keeps at(0) from being reached on an empty word, which
    // then yields an empty string.
    const int length = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
    return word.left(length).toUpper();
}

// One member: a button whose text is the member's initials. It is checked while
// the member is selected; a tap never toggles it, the owner decides.
class StaffAvatarTile : public QAbstractButton {
public:
    // The initial selection goes to both the checked state and the highlight. setSelected compares
    // with the checked state alone, so the two must start out equal.
    StaffAvatarTile(const StaffUser& staff, bool isSelected, QWidget* parent)
        : QAbstractButton(parent)
        , _staffId(staff.id)
        , _name(firstWord(staff.name))
        , _role(staff.role)
        , _isManager(staff.isManager())
        , _highlight(new EasedSelection(this, highlightAnimationMs, isSelected))
    {
        setObjectName(QStringLiteral("staffAvatar_%1").arg(staff.id));
        setText(StaffAvatarSwitcher::initials(staff.name));
        // The button's text is only the initials, so assistive tools get the full name and the
        // role from here.
        setAccessibleName(QStringLiteral("%1, %2").arg(staff.name, staff.role));
        setCheckable(true);
        setChecked(isSelected);
        // Tab can focus a tile but a click can't, so tapping a member leaves the keyboard focus
        // where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(tileWidth, tileHeight);
    }

    qint64 staffId() const { return _staffId; }

    // The checked state flips at once and the circle follows over 200 ms. Returning early when
    // nothing changes keeps a repeated call from starting the easing again.
    void setSelected(bool isSelected)
    {
        if (isSelected == isChecked()) {
            return;
        }
        setChecked(isSelected);
        _highlight->easeTo(isSelected);
    }

protected:
    // The base class would flip a checkable button on every click. With this empty, clicked is
    // still emitted but the checked state changes only through setSelected.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        const double scale = UiScaleBuildContext::textScale(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF avatar = avatarBox(width());
        _paintAvatar(painter, avatar, colors, scale);
        // Painted after the avatar, because the badge overlaps its rim and has to lie on top.
        if (_isManager) {
            _paintManagerBadge(painter, avatar, colors);
        }
        _paintCaptions(painter, avatar.bottom() + 4, colors, scale);
    }

    void changeEvent(QEvent* event) override
    {
        // Colours and text scale are looked up on each paint and not stored, so a repaint is
        // enough to follow a new theme.
        if (event->type() == QEvent::StyleChange) {
            update();
        }
        QAbstractButton::changeEvent(event);
    }

private:
    void _paintAvatar(QPainter& painter, const QRectF& avatar, const KestroColorsExtension& colors, double scale) const
    {
        const auto mix = [this](const QColor& plain, const QColor& selected) {
            return KestroColorsExtension::lerpColor(plain, selected, _highlight->value());
        };
        // Grows with the highlight from 1 to 2.5 pixels; halfway through the easing it is 1.75.
        const double ringWidth = 1 + 1.5 * _highlight->value();
        painter.setPen(QPen(mix(colors.border, colors.accentStrong), ringWidth));
        painter.setBrush(mix(colors.surfaceSubtle, colors.accent));
        // A pen is centred on the outline it draws, so the ellipse shrinks by half the ring width.
        // The outer edge then stays on the avatar box while the ring thickens.
        painter.drawEllipse(avatar.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
        if (hasFocus()) {
            painter.setPen(QPen(colors.accent, 2));
            painter.setBrush(Qt::NoBrush);
            // The focus ring sits 3 pixels outside the avatar, which would put its top at 2 - 3 =
            // -1, beyond the tile. Intersecting with the tile inset by 1, half the pen's width,
            // moves the top to 1 so the stroke isn't cut off.
            painter.drawEllipse(avatar.adjusted(-3, -3, 3, 3).intersected(QRectF(rect()).adjusted(1, 1, -1, -1)));
        }
        painter.setPen(mix(colors.textPrimary, QColor(Qt::black)));
        painter.setFont(AppTypography::titleMedium().withWeight(700).font(scale));
        painter.drawText(avatar, Qt::AlignCenter, text());
    }

    static void _paintManagerBadge(QPainter& painter, const QRectF& avatar, const KestroColorsExtension& colors)
    {
        // On the avatar's rim at its lower right, ringed in the surface colour so
        // it stands apart from the avatar.
        const double offset = avatar.width() / 2 * 0.7071;
        // 0.7071 is the sine and cosine of 45 degrees. With a radius of 26 the badge's centre lies
        // about 18.4 pixels right of and below the avatar's centre.
        const QPointF centre = avatar.center() + QPointF(offset, offset);
        const QRectF badge(centre.x() - badgeDiameter / 2, centre.y() - badgeDiameter / 2, badgeDiameter,
                           badgeDiameter);
        painter.setPen(QPen(colors.surface, 2));
        painter.setBrush(colors.warning);
        painter.drawEllipse(badge);
        const QRectF iconBox(centre.x() - badgeIconSize / 2.0, centre.y() - badgeIconSize / 2.0, badgeIconSize,
                             badgeIconSize);
        AppIcons::paint(painter, iconBox, QStringLiteral("shield"), QColor(Qt::white));
    }

    void _paintCaptions(QPainter& painter, double top, const KestroColorsExtension& colors, double scale) const
    {
        // Captions go by the checked state, not the eased value, so weight and colour switch in
        // one step while the circle still fades.
        const bool isSelected = isChecked();
        const QFont nameFont = AppTypography::labelMedium().withWeight(isSelected ? 700 : 600).font(scale);
        const QFont roleFont = AppTypography::caption().font(scale);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics roleMetrics(roleFont);
        // The name's height comes from its font, and the role line starts where this box ends, so
        // the two don't overlap at a larger text scale.
        const QRectF nameBox(0, top, width(), nameMetrics.height());
        painter.setFont(nameFont);
        painter.setPen(isSelected ? colors.textPrimary : colors.textSecondary);
        painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
                         nameMetrics.elidedText(_name, Qt::ElideRight, width()));
        painter.setFont(roleFont);
        painter.setPen(colors.textMuted);
        painter.drawText(QRectF(0, nameBox.bottom(), width(), roleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         roleMetrics.elidedText(_role, Qt::ElideRight, width()));
    }

    qint64 _staffId;
    QString _name;
    QString _role;
    bool _isManager;
    EasedSelection* _highlight;
};

// The loading look: a faint person in a circle above a short bar.
class StaffPlaceholder : public QWidget {
public:
    explicit StaffPlaceholder(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("staffPlaceholder"));
        setFixedSize(tileWidth, tileHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF avatar = avatarBox(width());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceSubtle);
        painter.drawEllipse(avatar);
        const QRectF iconBox(0, 0, placeholderIconSize, placeholderIconSize);
        // The icon box is built at the origin and shifted by the difference of the two centres,
        // here (38, 28) - (13, 13) = (25, 15).
        AppIcons::paint(painter, iconBox.translated(avatar.center() - iconBox.center()), QStringLiteral("person"),
                        ControlPainting::withOpacity(colors.textMuted, 0.6));
        painter.drawRoundedRect(QRectF((width() - 44) / 2.0, avatar.bottom() + 8, 44, 8), 4, 4);
    }
};

} // namespace

StaffAvatarSwitcher::StaffAvatarSwitcher(QList<StaffUser> staff, std::optional<StaffUser> selected,
                                         SelectAction onSelect, QWidget* parent)
    : QWidget(parent)
    , _staff(std::move(staff))
    , _selected(std::move(selected))
    , _onSelect(std::move(onSelect))
    , _scrollArea(new QScrollArea(this))
    , _row(new QWidget())
    , _rowLayout(new QHBoxLayout(_row))
{
    setObjectName(QStringLiteral("staffAvatarSwitcher"));
    setFixedHeight(fixedHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scrollArea);

    _scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the viewport's width; without that the stretches in it would have no
    // spare room to share out.
    _scrollArea->setWidgetResizable(true);
    _scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is 98 high and a tile 86, so a scroll bar can take 12 pixels before the tiles lose
    // height.
    _scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip lies on whatever surface its screen has.
    _scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(tileSpacing);
    // The scroll area takes ownership of the row, which was made without a parent. The row's
    // layout must already be installed at this point, and it is.
    _scrollArea->setWidget(_row);
    _rebuild();
}

void StaffAvatarSwitcher::setStaff(QList<StaffUser> staff)
{
    // The selection is kept and matched against the new members during the rebuild.
    _staff = std::move(staff);
    _rebuild();
}

// An empty value clears the highlight. Stretches and placeholders fail the cast and are skipped.
void StaffAvatarSwitcher::setSelected(std::optional<StaffUser> selected)
{
    _selected = std::move(selected);
    for (int index = 0; index < _rowLayout->count(); ++index) {
        if (auto* tile = dynamic_cast<StaffAvatarTile*>(_rowLayout->itemAt(index)->widget())) {
            tile->setSelected(_selected.has_value() && _selected->id == tile->staffId());
        }
    }
}

QString StaffAvatarSwitcher::initials(const QString& name)
{
    // Simplifying first turns tabs and line breaks into single spaces, so splitting at a space is
    // enough: "ana  maria silva" gives "AM".
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return QStringLiteral("?");
    }
    if (words.size() < 2) {
        return firstLetter(words.first());
    }
    return firstLetter(words[0]) + firstLetter(words[1]);
}

void StaffAvatarSwitcher::_rebuild()
{
    // Later, not now: the tap that led here may still be running in a tile.
    while (QLayoutItem* item = _rowLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the layout, the widget is still a child of the row and would stay on screen
            // until its deletion runs.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it doesn't delete its widget.
        delete item;
    }
    if (_staff.isEmpty()) {
        _rowLayout->addStretch();
        for (int index = 0; index < placeholderCount; ++index) {
            _rowLayout->addWidget(new StaffPlaceholder(_row));
        }
        _rowLayout->addStretch();
        return;
    }
    for (const StaffUser& member : std::as_const(_staff)) {
        auto* tile = new StaffAvatarTile(member, _selected.has_value() && *_selected == member, _row);
        // The member is captured as a copy. A reference into _staff would dangle once setStaff
        // replaces the list, which the callback itself may do.
        connect(tile, &QAbstractButton::clicked, this, [this, member] {
            runGuarded([this, member] { _onSelect(member); }, QStringLiteral("StaffAvatarSwitcher"));
        });
        _rowLayout->addWidget(tile);
    }
    // One stretch at the end takes the spare width, so a short list stays packed at the start.
    _rowLayout->addStretch();
}
