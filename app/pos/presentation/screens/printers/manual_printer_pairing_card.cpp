/*
 * Lets the user reach a network printer by typing its address, behind a header that folds a guide
 * open and shut. The address field is the one source for the target: _buildPrinter turns its text
 * into a printer whenever an action or _render needs one. _render runs after a controller change,
 * an edit of the address or a press on the header, and sets both the folding and the busy look of
 * the buttons. Header and guide must exist before it first runs.
 */
#include "pos/presentation/screens/printers/manual_printer_pairing_card.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "pos/presentation/screens/printers/success_notice.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The guide is built even though it starts folded, because _render reads the address field and
// sets the buttons whether or not they can be seen.
ManualPrinterPairingCard::ManualPrinterPairingCard(PrinterHardwareController* controller, const Clock& clock,
                                                   QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _clock(clock)
{
    setObjectName(QStringLiteral("manualPrinterPairingCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new KestroCard(this);
    outer->addWidget(card);
    // The header is a finger's height: the card's own margins give up the room.
    card->column()->setContentsMargins(16, 10, 16, 10);
    card->column()->addWidget(_buildHeader());
    _guide = _buildGuide();
    card->column()->addWidget(_guide);
    connect(_controller, &NotifierBase::changed, this, &ManualPrinterPairingCard::_render);
    // Folds the guide at once: _isExpanded starts false, and until this call the guide and both
    // arrows would count as shown.
    _render();
}

QWidget* ManualPrinterPairingCard::_buildHeader()
{
    // A flat pressable row as a whole: the header's pieces are laid out on it.
    auto* header = new KestroTextButton(QString(), &KestroColorsExtension::textPrimary, QString(), this);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setObjectName(QStringLiteral("manualPairingHeader"));
    header->setMinimumHeight(KestroTextButton::minimumHeight);
    // The button's own text is empty, so without this name a screen reader would have no caption
    // for it.
    header->setAccessibleName(QStringLiteral("CANNOT FIND PRINTER? (SETUP GUIDE)"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new KestroIconTile(QStringLiteral("help_outline"), PrinterSettingsParts::iconBoxSide,
                                      &KestroColorsExtension::accent, header),
                   0, Qt::AlignTop);
    auto* texts = PrinterSettingsParts::titleBlock(
        QStringLiteral("CANNOT FIND PRINTER? (SETUP GUIDE)"),
        QStringLiteral("Pair using the IP address from the printer self-test slip"), header);
    // Lets a press on the title or subtitle through to the header beneath, so the texts count as
    // part of the button. The attribute covers the block's child widgets too.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(texts, 1);
    // Both arrows are made once and _render shows the one that fits, so folding needs no change of
    // icon.
    _expandArrow = new IconView(QStringLiteral("expand_more"), 24, &KestroColorsExtension::textSecondary, header);
    _collapseArrow = new IconView(QStringLiteral("expand_less"), 24, &KestroColorsExtension::textSecondary, header);
    row->addWidget(_expandArrow);
    row->addWidget(_collapseArrow);
    connect(header, &QAbstractButton::clicked, this, &ManualPrinterPairingCard::_toggleGuide);
    return header;
}

// Builds divider, steps, address field and buttons in that order. The field has to come before the
// buttons' first use, since their actions read it through _buildPrinter.
QWidget* ManualPrinterPairingCard::_buildGuide()
{
    auto* guide = new QWidget(this);
    auto* column = new QVBoxLayout(guide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new KestroDivider(Qt::Horizontal, guide));

    auto* steps = new KestroCard(guide);
    steps->setLook({.fill = &KestroColorsExtension::background, .radius = 10});
    steps->column()->setSpacing(8);
    steps->column()->addWidget(new ThemedLabel(QStringLiteral("How to get your printer self-test slip:"),
                                               AppTypography::labelMedium(), &KestroColorsExtension::textPrimary,
                                               steps));
    steps->column()->addWidget(_buildStepRow(1, QStringLiteral("Turn printer power OFF."), steps));
    steps->column()->addWidget(
        _buildStepRow(2, QStringLiteral("Hold down the FEED button while turning power ON."), steps));
    steps->column()->addWidget(
        _buildStepRow(3, QStringLiteral("Printer will print a ticket showing its IP address."), steps));
    column->addWidget(steps);

    _ipController = new KestroTextField(guide);
    _ipController->setObjectName(QStringLiteral("manualIpField"));
    _ipController->lineEdit()->setObjectName(QStringLiteral("manualIpInput"));
    _ipController->setLabel(QStringLiteral("Printer IP Address (from test slip)"));
    _ipController->setHint(QStringLiteral("e.g. 192.168.0.201"));
    _ipController->setPrefixIcon(AppIcons::icon(QStringLiteral("lan")));
    _ipController->lineEdit()->setFont(AppTypography::tabular(AppTypography::bodyLarge()).font());
    // Filled before textChanged is connected. A signal at this point could run _render while
    // _guide and the three buttons are still unset. The prefill happens once, so a later change of
    // subnet does not overwrite what the user typed.
    _ipController->setText(PrinterHardwareController::defaultManualAddress(_controller->discovery().activeSubnet));
    // Whether the printer is busy depends on the address, so each edit checks again. If a test
    // runs on one address and the user types another that is idle, the buttons become usable.
    connect(_ipController, &KestroTextField::textChanged, this, &ManualPrinterPairingCard::_render);
    column->addWidget(_ipController);
    column->addWidget(_buildActions(guide));
    return guide;
}

// The badge is aligned to the top, so it stays beside the first line when the text wraps.
QWidget* ManualPrinterPairingCard::_buildStepRow(int number, const QString& text, QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new KestroBadge(QString::number(number), KestroBadgeVariant::primary, step), 0, Qt::AlignTop);
    auto* label = new ThemedLabel(text, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, step);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return step;
}

// Stores the three buttons in members because _render changes them later, then adds them to the
// wrapping row in the order they are made.
QWidget* ManualPrinterPairingCard::_buildActions(QWidget* parent)
{
    auto* actions = new QWidget(parent);
    auto* wrap = new WrapLayout(actions, 10);
    using PrinterSettingsParts::actionButton;
    _testPrintButton = actionButton(QStringLiteral("Connect & Print Test Slip"), QStringLiteral("print"),
                                    QStringLiteral("manualTestPrintButton"), KestroButtonVariant::primary, 44, actions);
    // The printer is built inside the handler. Built outside and captured, it would keep the
    // prefilled address whatever the user typed later.
    _testPrintButton->setOnTap([this] { _controller->sendTestPrint(_buildPrinter()); });
    _drawerButton = actionButton(QStringLiteral("Test Drawer"), QStringLiteral("point_of_sale"),
                                 QStringLiteral("manualTestDrawerButton"), KestroButtonVariant::outline, 44, actions);
    _drawerButton->setOnTap([this] { _controller->kickDrawer(_buildPrinter()); });
    _saveButton = actionButton(QStringLiteral("Save Printer"), QStringLiteral("bookmark"),
                               QStringLiteral("manualSavePrinterButton"), KestroButtonVariant::outline, 44, actions);
    // Unlike the two taps above, this hands the button a task, so it can follow the save until its
    // end.
    _saveButton->setOnPressed([this] { return _save(); });
    for (KestroAsyncButton* button : {_testPrintButton, _drawerButton, _saveButton}) {
        wrap->addWidget(button);
    }
    return actions;
}

// Passes the field's text on just as it stands. _render calls this on each edit, so manualPrinter
// also receives empty and half-typed addresses and has to cope with them. The paper width is the
// current default from the discovery state, as the form does not ask for one.
DiscoveredPrinter ManualPrinterPairingCard::_buildPrinter() const
{
    return PrinterHardwareController::manualPrinter(_ipController->text(), _controller->discovery().defaultPaperWidth);
}

// Changes the flag first, as _render derives the guide and both arrows from it.
void ManualPrinterPairingCard::_toggleGuide()
{
    _isExpanded = !_isExpanded;
    _render();
}

void ManualPrinterPairingCard::_render()
{
    // Hiding the guide does not clear it, so a typed address is still there when it is opened
    // again.
    _guide->setVisible(_isExpanded);
    _expandArrow->setVisible(!_isExpanded);
    _collapseArrow->setVisible(_isExpanded);
    // Asks about the printer that the field describes now. While it is busy the test button shows
    // the loading look and the other two wait disabled.
    const bool isBusy = _controller->isBusy(_buildPrinter());
    _testPrintButton->setLoading(isBusy);
    _drawerButton->setEnabled(!isBusy);
    _saveButton->setEnabled(!isBusy);
}

QCoro::Task<> ManualPrinterPairingCard::_save()
{
    // The printer is built before the wait begins, so editing the field during the save does not
    // change what is saved. The QPointer lets the notice find out whether the card still exists.
    return SuccessNotice::showAfter(QPointer<QWidget>(this), &_clock, _controller->savePrinter(_buildPrinter()));
}
