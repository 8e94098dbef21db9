/*
 * Lays out a customer card once and refills it for each customer it is handed. The constructor
 * builds the avatar, names, badge, debt box and buttons; present() then stores the customer and
 * writes the texts, tones and visibility prepared in the presentation. The buttons emit signals
 * carrying the stored customer, so a tap always speaks for the last one presented. The card's
 * height comes from heightFor(), which the list also uses to place its rows.
 */
#include "pos/presentation/screens/customers/customer_tile.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Serves as both width and height; half of it, 20, is the corner radius, which turns the square
// avatar card into a circle.
constexpr int avatarSize = 40;

using CustomerHubPieces::button;
using CustomerHubPieces::label;

// A figure of the debt box: its caption above its value.
QVBoxLayout* figureColumn(ThemedLabel* caption, ThemedLabel* value)
{
    // The column has no parent yet, so the caller has to add it to a layout, as _buildDebtBox()
    // does.
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(caption);
    column->addWidget(value);
    return column;
}

} // namespace

// Members are initialised in the order the header declares them. _avatar has to stay declared
// before _initials, which takes it as its parent.
CustomerTile::CustomerTile(QWidget* parent)
    : KestroCard(KestroCard::Look{.radius = 12}, parent)
    , _avatar(new KestroCard(KestroCard::Look{.radius = avatarSize / 2.0}, this))
    , _initials(label(QString(), AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, _avatar))
    , _name(label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, this))
    , _phone(label(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    , _badge(new KestroBadge(QString(), KestroBadgeVariant::neutral, this))
{
    // The member is a plain QWidget pointer, so it is cast back to the KestroCard created above to
    // reach the fill and outline.
    auto* avatar = static_cast<KestroCard*>(_avatar);
    avatar->setFill(&KestroColorsExtension::accent, 0.12);
    avatar->setOutline(&KestroColorsExtension::accent, 0);
    avatar->setFixedSize(avatarSize, avatarSize);
    auto* avatarLayout = new QHBoxLayout(avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(_initials, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto* firstRow = new QHBoxLayout();
    firstRow->setSpacing(12);
    firstRow->addWidget(_avatar);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    names->addWidget(_name);
    names->addWidget(_phone);
    firstRow->addLayout(names, 1);
    firstRow->addWidget(_badge, 0, Qt::AlignTop);
    column->addLayout(firstRow);
    _debtBox = _buildDebtBox();
    column->addWidget(_debtBox);
    column->addWidget(_buildActions());
}

// Puts debt and available limit side by side with equal stretch. They share one box so present()
// can hide both at once.
QWidget* CustomerTile::_buildDebtBox()
{
    auto* box = new KestroCard(KestroCard::Look{.radius = 8}, this);
    box->setFill(&KestroColorsExtension::surfaceSubtle);
    box->setOutline(&KestroColorsExtension::border, 0);
    _debt = label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, box);
    _debt->setObjectName(QStringLiteral("customerDebt"));
    _available = label(QString(), AppTypography::titleSmall(), &KestroColorsExtension::success, box);
    _available->setObjectName(QStringLiteral("customerAvailable"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->addLayout(figureColumn(label(QStringLiteral("Current Tab Debt"), AppTypography::caption(),
                                      &KestroColorsExtension::textSecondary, box),
                                _debt),
                   1);
    row->addLayout(figureColumn(label(QStringLiteral("Available Limit"), AppTypography::caption(),
                                      &KestroColorsExtension::textSecondary, box),
                                _available),
                   1);
    return box;
}

QWidget* CustomerTile::_buildActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The leading stretch keeps the buttons at the right; when some are hidden, the others close
    // up.
    row->addStretch();
    _passbook = button(QStringLiteral("customerPassbook"), QStringLiteral("Passbook"), QStringLiteral("history"),
                       KestroButtonVariant::outline, actions);
    _settle = button(QStringLiteral("customerSettle"), QStringLiteral("Settle Debt"), QStringLiteral("payment"),
                     KestroButtonVariant::warning, actions);
    _edit = button(QStringLiteral("customerEdit"), QStringLiteral("Edit"), QStringLiteral("edit"),
                   KestroButtonVariant::outline, actions);
    _attach = button(QStringLiteral("customerAttach"), QStringLiteral("Attach to Cart"), QStringLiteral("check"),
                     KestroButtonVariant::primary, actions);
    // Pairs each button with the signal it raises. The loop below connects and places them in this
    // order, so a new button needs an entry here to work or to appear in the row.
    const std::pair<KestroAsyncButton*, void (CustomerTile::*)(const CustomerModel&)> taps[] = {
        {_passbook, &CustomerTile::passbookTapped},
        {_settle, &CustomerTile::settleTapped},
        {_edit, &CustomerTile::editTapped},
        {_attach, &CustomerTile::attachTapped},
    };
    for (const auto& [action, tapped] : taps) {
        // The connection is made once, and _customer is read at the moment of the click. A
        // recycled tile therefore reports its present customer without being connected again.
        connect(action, &QAbstractButton::clicked, this, [this, tapped] { emit(this->*tapped)(_customer); });
        row->addWidget(action);
    }
    return actions;
}

// Being static, it lets the list work out row positions before any tile exists.
int CustomerTile::heightFor(const CustomerTilePresentation& tile)
{
    return tile.showsDebtBox ? withDebtHeight : compactHeight;
}

// Sets every varying part on each call, also what is hidden or back to normal, because the tile
// may still carry another customer's look.
void CustomerTile::present(const CustomerModel& customer, const CustomerTilePresentation& tile)
{
    _customer = customer;
    setObjectName(QStringLiteral("customerTile_%1").arg(customer.id));
    // The outline is written in both cases, so a tile that last showed a customer over the limit
    // returns to the thin, plain border.
    setOutline(tile.isOverLimit ? &KestroColorsExtension::danger : &KestroColorsExtension::border,
               tile.isOverLimit ? 1.5 : 1);
    _initials->setText(tile.initials);
    _name->setText(tile.name);
    _phone->setText(tile.phone);
    // Without a badge text the badge is hidden and emptied.
    _badge->setVisible(tile.badgeText.has_value());
    _badge->setText(tile.badgeText.value_or(QString()));
    _badge->setVariant(CustomerHubPieces::badgeOf(tile.badgeTone));
    _debtBox->setVisible(tile.showsDebtBox);
    _debt->setText(tile.debtText);
    _debt->setColorRole(CustomerHubPieces::colorOf(tile.debtTone));
    _available->setText(tile.availableText);
    _passbook->setVisible(tile.showsPassbook);
    _settle->setVisible(tile.showsSettle);
    // This has to equal the height the list reserved for the row, or tiles would overlap or leave
    // gaps.
    setFixedHeight(heightFor(tile));
}
