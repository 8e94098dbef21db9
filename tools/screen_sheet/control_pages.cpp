/*
 * Builds the picture page that shows the common controls side by side, in states the code sets by
 * hand. SheetPages::controls() returns a page name together with a function that builds the
 * widget, so no widget exists until that function is called with a theme. Helpers each build one
 * section as a plain widget, and the page function stacks the sections in a single column.
 * Controls are mostly made without a parent and handed to captioned(), which becomes their owner
 * and lays them out in a row. The clicks lead nowhere, because the page is made to be looked at.
 */
#include "sheet_pages.h"

#include "core/controls/app_version_text.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_check_box.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_choice_card.h"
#include "core/controls/kestro_dialog_frame.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_drop_down.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_numeric_pad.h"
#include "core/controls/kestro_pin_dots.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/kestro_switch.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/staff_avatar_switcher.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "ui/fluid_modal_container.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A coroutine that never suspends: its result is ready as soon as it is called. The text is fixed,
// so the picture stays the same whatever version is being built.
QCoro::Task<QString> knownVersion()
{
    co_return QStringLiteral("2.4.0+57");
}

// Sets the font and no colour, so the text is drawn in the colour of the palette it inherits.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppTypography::titleMedium().font());
    return label;
}

// Shared by captioned(), keypads() and staffStrips(), so the small labels above the samples look
// the same throughout the page.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppTypography::labelMedium().font());
    return label;
}

// Lays the buttons out on a grid of five columns: the five variants fill row 0, and row 1 holds
// the loading button followed by one wide button under the rest.
QWidget* buttons(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Labels and icon names are narrow strings read with fromLatin1() below, so an entry with
    // characters outside Latin-1 would come out garbled.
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
    // Runs from 0 to 4 over the five entries. The span of the wide button further down counts on
    // that number.
    int column = 0;
    for (const auto& variant : variants) {
        auto* button = new KestroAsyncButton(QString::fromLatin1(variant.label), box);
        button->setVariant(variant.variant);
        button->setIcon(AppIcons::icon(QString::fromLatin1(variant.icon)));
        grid->addWidget(button, 0, column++);
    }
    // No variant is set here, so the loading state is shown on the button's default look.
    auto* loading = new KestroAsyncButton(QStringLiteral("Printing"), box);
    loading->setLoading(true);
    grid->addWidget(loading, 1, 0);
    auto* expanded = new KestroAsyncButton(QStringLiteral("Close Shift and Print Z-Report"), box);
    expanded->setExpanded(true);
    expanded->setVariant(KestroButtonVariant::outline);
    expanded->setIcon(AppIcons::icon(QStringLiteral("print")));
    // Row 1, column 1, one row high and four columns wide: it covers columns 1 to 4 and ends level
    // with "Cancel" above. A sixth variant would need a span of 5 to keep the edges in line.
    grid->addWidget(expanded, 1, 1, 1, 4);
    return box;
}

// A row of controls, left-aligned, with their caption above.
QWidget* captioned(const QString& text, const QList<QWidget*>& controls, QWidget* parent)
{
    // The caption and the controls all end up as children of this box, so deleting the box deletes
    // them too. A control may therefore be passed to one captioned() call and no other.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(text, box));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    for (QWidget* control : controls) {
        // The row belongs to no widget until addLayout() below, and until then addWidget() does
        // not give the control a parent. Setting it here makes the box the owner at once.
        control->setParent(box);
        // Stretch 0 with vertical centring lets controls of different heights share one centre
        // line instead of being pulled to the height of the tallest.
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    // Takes up the width left over, which keeps the controls packed to the left.
    row->addStretch();
    column->addLayout(row);
    return box;
}

QWidget* textAndIconButtons(QWidget* parent)
{
    // The buttons start without a parent; captioned() adopts them at the end, so one left out of
    // its list would neither be shown nor freed. The second argument names an entry of
    // KestroColorsExtension and not a colour value, so nothing here depends on which theme is
    // drawn.
    auto* cancel = new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary);
    auto* settle = new KestroTextButton(QStringLiteral("Settle in Hub"), &KestroColorsExtension::accentStrong,
                                        QStringLiteral("open_in_new"));
    auto* discard = new KestroTextButton(QStringLiteral("Discard & Recall"), &KestroColorsExtension::danger,
                                         QStringLiteral("delete"));
    discard->setOutlined(true);
    auto* viewAll = new KestroTextButton(QStringLiteral("View All"), &KestroColorsExtension::accentStrong,
                                         QStringLiteral("chevron_right"));
    // The one text button here whose icon is asked to follow its text, as suits an arrow that
    // points onwards.
    viewAll->setIconAfterText(true);
    auto* disabled = new KestroTextButton(QStringLiteral("Switch Cashier"), &KestroColorsExtension::danger,
                                          QStringLiteral("logout"));
    // This button has a danger role and an icon as well, so the picture shows how the disabled
    // state treats both.
    disabled->setEnabled(false);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"));
    // "Close" keeps the icon button's default colour role, while this one is given another, so the
    // two can be compared next to each other.
    auto* back = new KestroIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"));
    back->setColorRole(&KestroColorsExtension::textPrimary);
    auto* outlined = new KestroIconButton(QStringLiteral("delete_sweep"), QStringLiteral("Clear Ticket"));
    outlined->setOutlined(true);
    auto* busy = new KestroIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"));
    busy->setBusy(true);
    auto* inert = new KestroIconButton(QStringLiteral("print"), QStringLiteral("Print"));
    inert->setEnabled(false);
    return captioned(QStringLiteral("Text buttons and icon buttons (plain, outlined, busy, disabled)"),
                     {cancel, settle, discard, viewAll, disabled, close, back, outlined, busy, inert}, parent);
}

// Returns a chip without a parent, which the caller must pass on to captioned(). Leaving out the
// icon still calls setIconName(), with an empty name.
KestroChip* chip(const QString& text, const QString& icon = {})
{
    auto* made = new KestroChip(text);
    made->setIconName(icon);
    return made;
}

// Makes the chips first and sorts them into three captioned rows at the end. The order in those
// lists, not the order of creation, decides where a chip appears.
QWidget* chips(QWidget* parent)
{
    // Left exactly as chip() makes it, as the plain sample the changed chips are compared with.
    auto* idle = chip(QStringLiteral("Rs. 5,000"));
    auto* tinted = chip(QStringLiteral("Rs. 10,000"));
    tinted->setSelected(true);
    // Tone and selection are separate settings: this chip is selected like the one before it, but
    // in the warning tone.
    auto* reason = chip(QStringLiteral("Customer Request"));
    reason->setTone(&KestroColorsExtension::warning);
    reason->setSelected(true);
    auto* filled = chip(QStringLiteral("All Items"));
    // The look is a setting of its own and says how the chip is drawn once selected. setSelected()
    // is still needed for it to show.
    filled->setSelectedLook(KestroChip::SelectedLook::filled);
    filled->setSelected(true);
    filled->setCount(24);
    auto* recommended = chip(QStringLiteral("Recommended"), QStringLiteral("auto_awesome"));
    recommended->setTone(&KestroColorsExtension::warning);
    // Never selected, so its tint comes from this setting alone. "Orders" below is set up the same
    // way, with another icon and count.
    recommended->setTintedWhenIdle(true);
    recommended->setCount(6);
    auto* orders = chip(QStringLiteral("Orders"), QStringLiteral("receipt_long"));
    orders->setTone(&KestroColorsExtension::warning);
    orders->setTintedWhenIdle(true);
    orders->setCount(3);
    auto* paidOut = chip(QStringLiteral("Paid Out (Expense)"), QStringLiteral("remove"));
    paidOut->setTone(&KestroColorsExtension::danger);
    // Joins two settings shown apart above: the filled look and a tone other than the default.
    paidOut->setSelectedLook(KestroChip::SelectedLook::filled);
    paidOut->setSelected(true);
    auto* sort = chip(QStringLiteral("Newest"), QStringLiteral("sort"));
    sort->setTrailingIconName(QStringLiteral("arrow_drop_down"));
    auto* syncing = chip(QString(), QStringLiteral("sync"));
    syncing->setBusy(true);
    auto* disabled = chip(QStringLiteral("Dine-In"));
    disabled->setEnabled(false);
    // Prepares a chip that takes an outline in its tone when selected, but leaves it unselected.
    // The caller picks which one is selected, so the same set-up serves both the selected and the
    // idle sample.
    const auto outlined = [](const QString& text, const QString& icon, KestroColorRole tone, const QString& badge) {
        auto* transport = chip(text, icon);
        transport->setTone(tone);
        transport->setSelectedLook(KestroChip::SelectedLook::outlinedInTone);
        transport->setBadge(badge);
        return transport;
    };
    auto* network = outlined(QStringLiteral("Wi-Fi / LAN"), QStringLiteral("wifi"), &KestroColorsExtension::success,
                             QStringLiteral("Port 9100"));
    // Selected here and not in the helper, because the USB chip beside it has to stay idle.
    network->setSelected(true);
    auto* usb = outlined(QStringLiteral("USB Direct"), QStringLiteral("usb"), &KestroColorsExtension::accent,
                         QStringLiteral("Countertop"));
    // Each row is created as a child of this box and then added to its column, so the chips hang
    // two levels below it: box, row, chip.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(captioned(QStringLiteral("Chips: idle, selected (tinted, warning, filled with count)"),
                                {idle, tinted, reason, filled}, box));
    column->addWidget(captioned(QStringLiteral("Chips: tinted idle with count, filled danger, trailing icon, busy, "
                                               "disabled"),
                                {recommended, orders, paidOut, sort, syncing, disabled}, box));
    column->addWidget(
        captioned(QStringLiteral("Chips outlined in their tone, with a badge: selected, idle"), {network, usb}, box));
    return box;
}

QWidget* choices(QWidget* parent)
{
    // Each option is a group of three values. The third is left empty throughout, and the paper
    // sizes below leave out the icon as well.
    auto* orderType = new KestroSegmentedChoice({{QStringLiteral("Dine-In"), QStringLiteral("restaurant"), {}},
                                                 {QStringLiteral("Takeaway"), QStringLiteral("takeout_dining"), {}},
                                                 {QStringLiteral("Delivery"), QStringLiteral("delivery_dining"), {}}});
    orderType->setSelected(1);
    // Fixes the width of the three options together, so the row does not depend on how wide the
    // control would make itself.
    orderType->setFixedWidth(420);
    auto* paper = new KestroSegmentedChoice({{QStringLiteral("80mm"), {}, {}}, {QStringLiteral("58mm"), {}, {}}});
    paper->setSelected(0);
    auto* restock = new KestroCheckBox(QStringLiteral("Restock"));
    restock->setChecked(true);
    // Never ticked: it shows the state a check box starts in, which the caption calls empty. The
    // switch named "off" relies on its starting state in the same way.
    auto* unchecked = new KestroCheckBox(QStringLiteral("Restock"));
    auto* disabledBox = new KestroCheckBox(QStringLiteral("Restock"));
    disabledBox->setEnabled(false);
    auto* on = new KestroSwitch();
    on->setChecked(true);
    auto* off = new KestroSwitch();
    return captioned(QStringLiteral("Segmented choice, check boxes (ticked, empty, disabled), switches (on, off)"),
                     {orderType, paper, restock, unchecked, disabledBox, on, off}, parent);
}

QWidget* steppersAndFields(QWidget* parent)
{
    // The steppers are given three empty arguments and take their value as text. Nothing on this
    // page changes the value afterwards.
    auto* quantity = new KestroStepper({{}, {}, {}});
    quantity->setValue(QStringLiteral("3"));
    auto* last = new KestroStepper({{}, {}, {}});
    last->setValue(QStringLiteral("1"));
    // At a value of 1 the decrease side shows a delete icon in the danger role. The page sets the
    // value and the icon separately, so a change to one must be matched by hand in the other.
    last->setDecreaseIcon(QStringLiteral("delete"), &KestroColorsExtension::danger);
    auto* none = new KestroStepper({{}, {}, {}});
    none->setValue(QStringLiteral("0"));
    // The bar on going lower is set explicitly next to the value "0". Changing the text alone
    // would leave the decrease side as it is.
    none->setCanDecrease(false);
    auto* dropDown = new KestroDropDown();
    dropDown->addItems({QStringLiteral("Petty Cash Expense"), QStringLiteral("Supplier Payment")});
    // Holds the drop-down at one width, whatever the length of its entries.
    dropDown->setFixedWidth(260);
    auto* dots = new KestroPinDots();
    dots->display(6, 4, false);
    auto* refused = new KestroPinDots();
    // The last argument is what the caption calls refused; the row of dots above passes false and
    // stands for a PIN being typed.
    refused->display(4, 4, true);
    return captioned(QStringLiteral("Steppers (value, last unit, at zero), drop-down, PIN dots (typed, refused)"),
                     {quantity, last, none, dropDown, dots, refused}, parent);
}

// The row must fit the page's inner width of 1232 (1280 less two margins of 24). Six cards of 150
// take 900 and the nine gaps of 12 take 108, which leaves 224 for the divider and the three
// spinners.
QWidget* cardsAndSpinners(QWidget* parent)
{
    // Builds a card with one label in the column the card itself provides. The label has the card
    // as its parent; the card has none until captioned() adopts it.
    const auto card = [](const QString& text, const KestroCard::Look& look) {
        auto* made = new KestroCard(look, nullptr);
        made->column()->addWidget(
            new ThemedLabel(text, AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, made));
        made->setFixedWidth(150);
        return made;
    };
    const auto choice = [](const QString& text, bool isChosen) {
        // The text is given twice: to the card through setText() and to a label laid out inside
        // it. A change to the wording goes through the single parameter, so the two stay equal.
        auto* made = new KestroChoiceCard();
        made->setText(text);
        made->setChosen(isChosen);
        made->setShowsRadio(true);
        // The width matches the plain cards. The height is fixed too, which keeps the chosen and
        // the unchosen card the same size.
        made->setFixedSize(150, 56);
        auto* row = new QHBoxLayout(made);
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(new ThemedLabel(text, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, made));
        return made;
    };
    auto* tender = choice(QStringLiteral("Cash"), true);
    auto* other = choice(QStringLiteral("Card"), false);
    auto* divider = new KestroDivider(Qt::Vertical);
    // Sets how long the upright line is, a little shorter than the choice cards of 56 beside it.
    divider->setFixedHeight(40);
    return captioned(
        QStringLiteral("Cards (plain, success, warning, danger), choice cards (chosen, not), divider, "
                       "spinners"),
        QList<QWidget*>{card(QStringLiteral("Card"), {}),
                        card(QStringLiteral("Success"), KestroCard::Look::tinted(&KestroColorsExtension::success)),
                        card(QStringLiteral("Warning"), KestroCard::Look::tinted(&KestroColorsExtension::warning)),
                        card(QStringLiteral("Danger"), KestroCard::Look::tinted(&KestroColorsExtension::danger)),
                        tender, other, divider, new KestroSpinner(18),
                        new KestroSpinner(28, &KestroColorsExtension::accentStrong),
                        new KestroSpinner(36, &KestroColorsExtension::textSecondary)},
        parent);
}

// A dialog's panel with its header band, as a printer failure shows it.
QWidget* dialogFrame(QWidget* parent)
{
    // Takes its parent directly and does not go through captioned(), so this section has no
    // caption above it.
    auto* frame = new KestroDialogFrame(parent);
    frame->setFixedSize(420, 150);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    // The header is a widget of its own and not a nested layout, because setHeaderBand() below has
    // to be given a widget.
    auto* header = new QWidget(frame);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 12);
    headerRow->addWidget(new ThemedLabel(QStringLiteral("Printing Failed"), AppTypography::titleLarge(),
                                         &KestroColorsExtension::textPrimary, header));
    column->addWidget(header);
    column->addWidget(new KestroDivider(Qt::Horizontal, frame));
    auto* body = new ThemedLabel(QStringLiteral("The dialog frame: an opaque panel of the theme."),
                                 AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, frame);
    body->setContentsMargins(20, 12, 20, 12);
    // Stretch 1 gives the body the height that is left of the 150 once the header and the divider
    // have theirs.
    column->addWidget(body, 1);
    // Tells the frame which of its children is the header and names the colour role for the band.
    // The body is not affected by this call.
    frame->setHeaderBand(header, &KestroColorsExtension::danger);
    return frame;
}

// Puts the badges in one row: five variants from a table, then one with an icon and one squeezed
// for width.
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
    // Its text needs far more than the 120 pixels allowed below, so it shows what a badge does
    // when room is short.
    auto* narrow =
        new KestroBadge(QStringLiteral("Pending kitchen confirmation for table 12"), KestroBadgeVariant::warning, box);
    // The name lets this one badge be found among its siblings, for example with findChild().
    // Renaming it breaks such a lookup without a compiler error.
    narrow->setObjectName(QStringLiteral("narrowBadge"));
    narrow->setMaximumWidth(120);
    row->addWidget(narrow);
    row->addStretch();
    return box;
}

// A grid of two by two with one kind of field in each cell: hint and icon, money with a prefix,
// error, and hidden text.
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
    // The currency sign is a prefix and not part of the text, so the field's own text is just
    // "1,250.00".
    amount->setPrefixText(QStringLiteral("Rs. "));
    amount->setPrefixIcon(AppIcons::icon(QStringLiteral("payments")));
    amount->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    amount->setText(QStringLiteral("1,250.00"));
    grid->addWidget(amount, 0, 1);

    auto* phone = new KestroTextField(box);
    phone->setLabel(QStringLiteral("Phone"));
    phone->setPlaceholder(QStringLiteral("03XX XXXXXXX"));
    // The error is set directly. No check runs on this page, so the message shows although nobody
    // has typed or submitted.
    phone->setErrorText(QStringLiteral("Phone number is required."));
    grid->addWidget(phone, 1, 0);

    auto* pin = new KestroTextField(box);
    pin->setLabel(QStringLiteral("Manager PIN"));
    pin->setObscureText(true);
    pin->setText(QStringLiteral("123456"));
    // The phone field in the same row carries an error message and may be taller. Aligning to the
    // top keeps the PIN field at its own height, level with the top of its neighbour.
    grid->addWidget(pin, 1, 1, Qt::AlignTop);
    return box;
}

// The modal card as it sits on a screen of 760 × 420.
QWidget* modal(QWidget* parent)
{
    // Stands in for the window behind the modal, so the container has a limited area to sit in and
    // does not spread over the whole sheet.
    auto* screen = new QWidget(parent);
    screen->setFixedSize(760, 420);

    FluidModalContainer::Parameters parameters;
    parameters.title = QStringLiteral("Cash Movement");
    parameters.subtitle = QStringLiteral("Record money paid into or out of the drawer");
    // The badge, the body and the footer are made without a parent and handed over through the
    // parameters. Their own contents are already their children, so each moves as one piece.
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
    // The stretch comes before the buttons and pushes them to the right edge of the footer.
    actions->addStretch();
    auto* cancel = new KestroAsyncButton(QStringLiteral("Cancel"), footer);
    cancel->setVariant(KestroButtonVariant::outline);
    actions->addWidget(cancel);
    actions->addWidget(new KestroAsyncButton(QStringLiteral("Record"), footer));
    parameters.footer = footer;
    parameters.width = 580;

    // The pointer is not kept, because the screen owns the container as its parent. The parameters
    // are moved from and must not be read after this line. No layout is set on the screen here, so
    // placing the card is left to the container.
    new FluidModalContainer(std::move(parameters), screen);
    return screen;
}

// Three keypads as the screens fill them: the PIN pad (with ✓), the cash
// entry (no ✓) and a PIN pad locked out (disabled).
QWidget* keypads(QWidget* parent)
{
    // Each keypad sits in a column of its own under its caption. Three widths of 260 and two gaps
    // of 32 make 844 pixels, well within the page.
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
        // The captions contain ✓, which takes three bytes in UTF-8. Reading them with fromLatin1()
        // would show three wrong characters in its place.
        column->addWidget(caption(QString::fromUtf8(pad.caption), box));
        // The three callbacks do nothing, so a key press on this page has no effect outside the
        // keypad.
        auto* keypad = new KestroNumericPad([](const QString&) {}, [] {}, [] {}, pad.showSubmit, box);
        keypad->setEnabled(!pad.isDisabled);
        keypad->setFixedWidth(260);
        column->addWidget(keypad);
        row->addLayout(column);
    }
    row->addStretch();
    return box;
}

// Fills in the number, the name and the role and leaves any other field of StaffUser at its
// default.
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
    // An empty list with nobody selected is what the caption calls loading; no separate loading
    // flag is passed.
    column->addWidget(new StaffAvatarSwitcher(
        {}, std::nullopt, [](const StaffUser&) {}, box));
    // The names have one, two or three words, which covers short and long labels and different
    // initials.
    const QList<StaffUser> team{
        staffMember(1, "Ayesha Khan", "Manager"),   staffMember(2, "Bilal Ahmed", "Cashier"),
        staffMember(3, "Sara", "Cashier"),          staffMember(4, "Omar Farooq", "Shift Lead"),
        staffMember(5, "Zainab Ali Raza", "Owner"), staffMember(6, "Muhammad Abdullah", "Waiter"),
    };
    column->addWidget(caption(QStringLiteral("Manager selected"), box));
    // The selected person is the first in the list, here the manager the caption speaks of.
    // Reordering the team changes who is selected, and first() must not be called on an empty
    // list.
    column->addWidget(new StaffAvatarSwitcher(
        team, team.first(), [](const StaffUser&) {}, box));
    return box;
}

} // namespace

SheetPage SheetPages::controls()
{
    // The size passed in is ignored. This page is 1280 wide and as tall as its content, so it does
    // not follow the window sizes used for whole screens.
    return {QStringLiteral("controls"),
            [](const AppTheme& theme, QSize) {
                // The smart pointer owns the sheet until it is returned. The sections are children
                // of the sheet, so they are freed with it if building stops half-way.
                auto sheet = std::make_unique<QWidget>();
                // A plain QWidget does not paint a background of its own when it is a child; this
                // makes the sheet fill itself from its palette in any position.
                sheet->setAutoFillBackground(true);
                auto* column = new QVBoxLayout(sheet.get());
                // The sheet is sized by hand; a window size constraint would only ask
                // the offscreen platform for hints it does not support.
                column->setSizeConstraint(QLayout::SetNoConstraint);
                column->setContentsMargins(24, 24, 24, 24);
                column->setSpacing(16);
                // Used for the heading only. The sections below are built without being given the
                // theme.
                const QString themeName =
                    theme.brightness == AppTheme::Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
                column->addWidget(heading(QStringLiteral("Common controls: ") + themeName, sheet.get()));
                // The sections appear from top to bottom in the order of these calls.
                column->addWidget(buttons(sheet.get()));
                column->addWidget(textAndIconButtons(sheet.get()));
                column->addWidget(chips(sheet.get()));
                column->addWidget(choices(sheet.get()));
                column->addWidget(steppersAndFields(sheet.get()));
                column->addWidget(cardsAndSpinners(sheet.get()));
                column->addWidget(dialogFrame(sheet.get()));
                column->addWidget(badges(sheet.get()));
                column->addWidget(textFields(sheet.get()));
                column->addWidget(modal(sheet.get()));
                column->addWidget(keypads(sheet.get()));
                column->addWidget(staffStrips(sheet.get()));
                column->addWidget(new AppVersionText(QStringLiteral("v"), knownVersion(), sheet.get()));
                // Must come after the last addWidget(): the size hint counts the rows present at
                // that moment, so an earlier call would give a sheet too short for its content.
                sheet->resize(1280, column->sizeHint().height());
                return sheet;
            },
            true};
}
