// control_sheet <output folder>: draws a sheet with every common control in the
// light and the dark theme, offscreen, and writes control_sheet_light.png and
// control_sheet_dark.png into the folder.

#include "core/controls/app_version_text.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_text_field.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "ui/fluid_modal_container.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A plain round mark; the controls paint icons in their own foreground colour.
QIcon dotIcon()
{
    // The circle takes the square from 6 to 30 in both directions, which leaves 6 clear pixels on
    // each side of the 36.
    QPixmap pixmap(36, 36);
    // A new QPixmap holds undefined pixels, so it has to be cleared before anything is painted on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    // Without an outline the circle stays exactly 24 pixels wide.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(6, 6, 24, 24));
    return QIcon(pixmap);
}

// The co_return alone makes this a coroutine. It waits on nothing, so the task can finish without
// the event loop, and the sheet needs no real version lookup.
QCoro::Task<QString> knownVersion()
{
    co_return QStringLiteral("2.4.0+57");
}

// The parent owns the label; buildSheet still has to add it to its layout.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(AppTypography::titleMedium().font());
    return label;
}

// Row 0 shows one button per variant in columns 0 to 4; row 1 shows a loading button and an
// expanded one. The box owns its buttons and belongs to the parent, so deleting the sheet frees
// them all.
QWidget* buttons(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* label;
        KestroButtonVariant variant;
    } variants[] = {
        {"Settle Order", KestroButtonVariant::primary}, {"Cash Drop", KestroButtonVariant::success},
        {"Pay Later", KestroButtonVariant::warning},    {"Void Order", KestroButtonVariant::danger},
        {"Cancel", KestroButtonVariant::outline},
    };
    int column = 0;
    for (const auto& variant : variants) {
        auto* button = new KestroAsyncButton(QString::fromLatin1(variant.label), box);
        button->setVariant(variant.variant);
        button->setIcon(dotIcon());
        // The column is used first and counted up after: "Settle Order" lands in column 0 and
        // "Cancel" in column 4.
        grid->addWidget(button, 0, column++);
    }
    auto* loading = new KestroAsyncButton(QStringLiteral("Printing"), box);
    loading->setLoading(true);
    grid->addWidget(loading, 1, 0);
    auto* expanded = new KestroAsyncButton(QStringLiteral("Close Shift and Print Z-Report"), box);
    expanded->setExpanded(true);
    expanded->setVariant(KestroButtonVariant::outline);
    // One row high and four columns wide, from column 1 to 4, so it ends below "Cancel". The span
    // has to grow if another variant is added above.
    grid->addWidget(expanded, 1, 1, 1, 4);
    return box;
}

// Shows one badge per variant, then one with an icon and one held to a small width, all in a
// single row.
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
        auto* badge = new KestroBadge(QString::fromLatin1(variant.text), variant.variant, box);
        row->addWidget(badge);
    }
    auto* withIcon = new KestroBadge(QStringLiteral("Synced"), KestroBadgeVariant::success, box);
    withIcon->setIcon(dotIcon());
    row->addWidget(withIcon);
    auto* narrow =
        new KestroBadge(QStringLiteral("Pending kitchen confirmation for table 12"), KestroBadgeVariant::warning, box);
    // The cap holds however long the text is, so this badge shows how a long text is drawn in at
    // most 120 pixels.
    narrow->setMaximumWidth(120);
    row->addWidget(narrow);
    // The stretch takes the width left over, so the badges stay together on the left instead of
    // spreading over the row.
    row->addStretch();
    return box;
}

// A grid of two by two: a field with a hint and one with a prefix and icon above, one in its error
// state and one with hidden text below.
QWidget* textFields(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* name = new KestroTextField(box);
    name->setLabel(QStringLiteral("Customer name"));
    name->setHint(QStringLiteral("Full name"));
    grid->addWidget(name, 0, 0);

    auto* amount = new KestroTextField(box);
    amount->setLabel(QStringLiteral("Amount"));
    amount->setPrefixText(QStringLiteral("Rs. "));
    amount->setPrefixIcon(dotIcon());
    amount->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    // The text is given with its grouping comma already in place; the currency prefix is set apart
    // from it and is not part of the text.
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
    // The phone field beside it carries an error text that can make the row taller. Aligned to the
    // top, this field keeps its own height instead of being centred or stretched in the row.
    grid->addWidget(pin, 1, 1, Qt::AlignTop);
    return box;
}

// The modal card as it sits on a screen of 760 × 420.
QWidget* modal(QWidget* parent)
{
    // The screen has no layout, so nothing positions the card inside it until placeCards does.
    auto* screen = new QWidget(parent);
    screen->setFixedSize(760, 420);

    FluidModalContainer::Parameters parameters;
    parameters.title = QStringLiteral("Cash Movement");
    parameters.subtitle = QStringLiteral("Record money paid into or out of the drawer");
    auto* leading = new KestroBadge(QStringLiteral("TILL"), KestroBadgeVariant::primary);
    parameters.leading = leading;
    // Body and footer own the widgets made inside them but have no parent themselves yet; they
    // reach the container through the parameters.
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

    // No pointer is kept: the screen is the parent, and placeCards finds the card again by its
    // type. The parameters are moved from and must not be used after this.
    new FluidModalContainer(std::move(parameters), screen);
    return screen;
}

// Where a dialog would put the card: centred at the top, sized by its own rules
// once the theme has set its fonts.
void placeCards(QWidget& sheet)
{
    // The search goes through all levels, which it must, since the card is a child of the screen
    // and not of the sheet itself.
    for (auto* card : sheet.findChildren<FluidModalContainer*>()) {
        const QSize size = card->sizeHint();
        // A card with a hint 580 wide on the screen of 760 gets x = (760 - 580) / 2 = 90, and its
        // top edge sits 16 pixels down.
        card->setGeometry((card->parentWidget()->width() - size.width()) / 2, 16, size.width(), size.height());
    }
}

// Stacks the sections from top to bottom in the order they are added. The sheet has no parent, so
// the caller owns it and everything in it.
QWidget* buildSheet(const QString& title)
{
    auto* sheet = new QWidget();
    sheet->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(sheet);
    // The sheet is sized by hand; a window size constraint would only ask the
    // offscreen platform for hints it does not support.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(heading(title, sheet));
    column->addWidget(buttons(sheet));
    column->addWidget(badges(sheet));
    column->addWidget(textFields(sheet));
    column->addWidget(modal(sheet));
    column->addWidget(new AppVersionText(QStringLiteral("v"), knownVersion(), sheet));
    return sheet;
}

// Builds a new sheet for each theme and deletes it on return. The steps depend on each other:
// theme, size, show, place the cards, then grab. Returns false when the image could not be saved.
bool render(const AppTheme& theme, const QString& title, const QString& path)
{
    const std::unique_ptr<QWidget> sheet(buildSheet(title));
    // Laid out and drawn as if shown, without a window on any screen.
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    theme.apply(*sheet);
    // The height is asked for after the theme is applied, because the fonts decide it. The width
    // of 860 less two margins of 24 leaves 812, enough for the modal's screen of 760.
    sheet->resize(860, sheet->sizeHint().height());
    sheet->show();
    // Handles the events that showing the sheet has queued, so that the cards' size hints are
    // settled before placeCards reads them.
    QApplication::processEvents();
    placeCards(*sheet);
    // A second round lets the cards lay out their contents in the new geometry before the picture
    // is taken.
    QApplication::processEvents();
    // QPixmap takes the image format from the file suffix, so the path must end in one it can
    // write.
    return sheet->grab().save(path);
}

// Every message on standard error, warnings marked so that a reader (or the
// test) can pick them out.
void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    // Debug and info messages get no mark; critical and fatal ones share the same one.
    const char* mark =
        type == QtWarningMsg ? "QWARN " : (type == QtCriticalMsg || type == QtFatalMsg ? "QCRITICAL " : "");
    std::fprintf(stderr, "%s%s\n", mark, qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    // Installed before the application object exists, so that messages from its start are caught
    // too.
    qInstallMessageHandler(&writeMessage);
    // QApplication picks its platform while it is constructed, so the variable must be set before
    // that. A value the caller has set stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The program name counts as the first argument. The list is read from QApplication because it
    // has already taken out the options meant for Qt. Wrong usage exits with 2, a failure with 1.
    if (arguments.size() != 2) {
        std::fputs("usage: control_sheet <output folder>\n", stderr);
        return 2;
    }
    const QDir folder(arguments[1]);
    // Creates the folder itself with any missing parents, and also succeeds when it is already
    // there.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fputs("control_sheet: cannot create the output folder\n", stderr);
        return 1;
    }
    // If the light sheet fails, the dark one is not drawn; if only the dark one fails, the light
    // image stays in the folder.
    const bool isWritten = render(AppTheme::light(), QStringLiteral("Common controls: light"),
                                  folder.filePath(QStringLiteral("control_sheet_light.png")))
        && render(AppTheme::dark(), QStringLiteral("Common controls: dark"),
                  folder.filePath(QStringLiteral("control_sheet_dark.png")));
    if (!isWritten) {
        std::fputs("control_sheet: cannot write the images\n", stderr);
        return 1;
    }
    return 0;
}
