#include "sheet_pages.h"

#include "core/controls/app_version_text.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_numeric_pad.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/staff_avatar_switcher.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "ui/fluid_modal_container.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QCoro::Task<QString> knownVersion()
{
    co_return QStringLiteral("2.4.0+57");
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppTypography::titleMedium().font());
    return label;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppTypography::labelMedium().font());
    return label;
}

QWidget* buttons(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* label;
        const char* icon;
        KestroButtonVariant variant;
    } variants[] = {
        {"Settle Order", "point_of_sale", KestroButtonVariant::primary},
        {"Cash Drop", "payments", KestroButtonVariant::success},
        {"Pay Later", "schedule", KestroButtonVariant::warning},
        {"Void Order", "block", KestroButtonVariant::danger},
        {"Cancel", "close", KestroButtonVariant::outline},
    };
    int column = 0;
    for (const auto& variant : variants) {
        auto* button = new KestroAsyncButton(QString::fromLatin1(variant.label), box);
        button->setVariant(variant.variant);
        button->setIcon(AppIcons::icon(QString::fromLatin1(variant.icon)));
        grid->addWidget(button, 0, column++);
    }
    auto* loading = new KestroAsyncButton(QStringLiteral("Printing"), box);
    loading->setLoading(true);
    grid->addWidget(loading, 1, 0);
    auto* expanded = new KestroAsyncButton(QStringLiteral("Close Shift and Print Z-Report"), box);
    expanded->setExpanded(true);
    expanded->setVariant(KestroButtonVariant::outline);
    expanded->setIcon(AppIcons::icon(QStringLiteral("print")));
    grid->addWidget(expanded, 1, 1, 1, 4);
    return box;
}

QWidget* badges(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* text;
        KestroBadgeVariant variant;
    } variants[] = {
        {"OPEN TILL", KestroBadgeVariant::success},   {"Pending", KestroBadgeVariant::warning},
        {"OUT OF STOCK", KestroBadgeVariant::danger}, {"Table 4", KestroBadgeVariant::neutral},
        {"VIP", KestroBadgeVariant::primary},
    };
    for (const auto& variant : variants) {
        row->addWidget(new KestroBadge(QString::fromLatin1(variant.text), variant.variant, box));
    }
    auto* withIcon = new KestroBadge(QStringLiteral("Synced"), KestroBadgeVariant::success, box);
    withIcon->setIcon(AppIcons::icon(QStringLiteral("cloud_done")));
    row->addWidget(withIcon);
    auto* narrow =
        new KestroBadge(QStringLiteral("Pending kitchen confirmation for table 12"), KestroBadgeVariant::warning, box);
    narrow->setMaximumWidth(120);
    row->addWidget(narrow);
    row->addStretch();
    return box;
}

QWidget* textFields(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* name = new KestroTextField(box);
    name->setLabel(QStringLiteral("Customer name"));
    name->setHint(QStringLiteral("Full name"));
    name->setPrefixIcon(AppIcons::icon(QStringLiteral("person")));
    grid->addWidget(name, 0, 0);

    auto* amount = new KestroTextField(box);
    amount->setLabel(QStringLiteral("Amount"));
    amount->setPrefixText(QStringLiteral("Rs. "));
    amount->setPrefixIcon(AppIcons::icon(QStringLiteral("payments")));
    amount->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    amount->setText(QStringLiteral("1,250.00"));
    grid->addWidget(amount, 0, 1);

    auto* phone = new KestroTextField(box);
    phone->setLabel(QStringLiteral("Phone"));
    phone->setPlaceholder(QStringLiteral("03XX XXXXXXX"));
    phone->setErrorText(QStringLiteral("Phone number is required."));
    grid->addWidget(phone, 1, 0);

    auto* pin = new KestroTextField(box);
    pin->setLabel(QStringLiteral("Manager PIN"));
    pin->setObscureText(true);
    pin->setText(QStringLiteral("123456"));
    grid->addWidget(pin, 1, 1, Qt::AlignTop);
    return box;
}

// The modal card as it sits on a screen of 760 × 420.
QWidget* modal(QWidget* parent)
{
    auto* screen = new QWidget(parent);
    screen->setFixedSize(760, 420);

    FluidModalContainer::Parameters parameters;
    parameters.title = QStringLiteral("Cash Movement");
    parameters.subtitle = QStringLiteral("Record money paid into or out of the drawer");
    parameters.leading = new KestroBadge(QStringLiteral("TILL"), KestroBadgeVariant::primary);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* reason = new KestroTextField(body);
    reason->setLabel(QStringLiteral("Reason"));
    reason->setHint(QStringLiteral("Why is cash moving?"));
    column->addWidget(reason);
    parameters.child = body;
    auto* footer = new QWidget();
    auto* actions = new QHBoxLayout(footer);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch();
    auto* cancel = new KestroAsyncButton(QStringLiteral("Cancel"), footer);
    cancel->setVariant(KestroButtonVariant::outline);
    actions->addWidget(cancel);
    actions->addWidget(new KestroAsyncButton(QStringLiteral("Record"), footer));
    parameters.footer = footer;
    parameters.width = 580;

    new FluidModalContainer(std::move(parameters), screen);
    return screen;
}

// Three keypads as the screens fill them: the PIN pad (with ✓), the cash
// entry (no ✓) and a PIN pad locked out (disabled).
QWidget* keypads(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    const struct {
        const char* caption;
        bool showSubmit;
        bool isDisabled;
    } pads[] = {{"With ✓", true, false}, {"Without ✓", false, false}, {"Disabled", true, true}};
    for (const auto& pad : pads) {
        auto* column = new QVBoxLayout();
        column->setSpacing(8);
        column->addWidget(caption(QString::fromUtf8(pad.caption), box));
        auto* keypad = new KestroNumericPad([](const QString&) {}, [] {}, [] {}, pad.showSubmit, box);
        keypad->setEnabled(!pad.isDisabled);
        keypad->setFixedWidth(260);
        column->addWidget(keypad);
        row->addLayout(column);
    }
    row->addStretch();
    return box;
}

StaffUser staffMember(qint64 id, const char* name, const char* role)
{
    StaffUser member;
    member.id = id;
    member.name = QString::fromUtf8(name);
    member.role = QString::fromUtf8(role);
    return member;
}

QWidget* staffStrips(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(caption(QStringLiteral("Staff loading"), box));
    column->addWidget(new StaffAvatarSwitcher(
        {}, std::nullopt, [](const StaffUser&) {}, box));
    const QList<StaffUser> team{
        staffMember(1, "Ayesha Khan", "Manager"),   staffMember(2, "Bilal Ahmed", "Cashier"),
        staffMember(3, "Sara", "Cashier"),          staffMember(4, "Omar Farooq", "Shift Lead"),
        staffMember(5, "Zainab Ali Raza", "Owner"), staffMember(6, "Muhammad Abdullah", "Waiter"),
    };
    column->addWidget(caption(QStringLiteral("Manager selected"), box));
    column->addWidget(new StaffAvatarSwitcher(
        team, team.first(), [](const StaffUser&) {}, box));
    return box;
}

} // namespace

SheetPage SheetPages::controls()
{
    return {QStringLiteral("controls"),
            [](const AppTheme& theme, QSize) {
                auto sheet = std::make_unique<QWidget>();
                sheet->setAutoFillBackground(true);
                auto* column = new QVBoxLayout(sheet.get());
                // The sheet is sized by hand; a window size constraint would only ask
                // the offscreen platform for hints it does not support.
                column->setSizeConstraint(QLayout::SetNoConstraint);
                column->setContentsMargins(24, 24, 24, 24);
                column->setSpacing(16);
                const QString themeName =
                    theme.brightness == AppTheme::Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
                column->addWidget(heading(QStringLiteral("Common controls: ") + themeName, sheet.get()));
                column->addWidget(buttons(sheet.get()));
                column->addWidget(badges(sheet.get()));
                column->addWidget(textFields(sheet.get()));
                column->addWidget(modal(sheet.get()));
                column->addWidget(keypads(sheet.get()));
                column->addWidget(staffStrips(sheet.get()));
                column->addWidget(new AppVersionText(QStringLiteral("v"), knownVersion(), sheet.get()));
                sheet->resize(960, column->sizeHint().height());
                return sheet;
            },
            true};
}
