/*
 * Asks what to do with the items in the active cart before another order is recalled. ask shows
 * the dialog and waits; each of the three buttons goes through _choose, which completes the
 * dialog's route with the choice. The dialog leaves the cart alone, so acting on the answer is up
 * to the caller.
 */
#include "pos/presentation/screens/orders/recall_choice_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "ui/dialog_route.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RecallChoiceDialog::RecallChoiceDialog(const QString& question, QWidget* parent)
    : KestroDialogFrame(parent)
{
    setObjectName(QStringLiteral("recallChoiceDialog"));
    setMaximumWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(new ThemedLabel(QStringLiteral("Active Cart Has Items"), AppTypography::titleMedium(),
                                      &KestroColorsExtension::textPrimary, this));
    auto* text = new ThemedLabel(question, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, this);
    // The dialog is at most 520 px wide, so a long question has to wrap onto more lines.
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch();
    auto* cancel =
        new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary, QString(), this);
    cancel->setObjectName(QStringLiteral("recallCancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { _choose(RecallChoice::cancel); });
    row->addWidget(cancel);
    auto* discard = new KestroTextButton(QStringLiteral("Discard & Recall"), &KestroColorsExtension::danger,
                                         QStringLiteral("delete"), this);
    discard->setObjectName(QStringLiteral("recallDiscardButton"));
    discard->setOutlined(true);
    connect(discard, &QAbstractButton::clicked, this, [this] { _choose(RecallChoice::discard); });
    row->addWidget(discard);
    auto* park = new KestroAsyncButton(QStringLiteral("Park & Recall"), this);
    park->setObjectName(QStringLiteral("recallParkButton"));
    park->setIcon(AppIcons::icon(QStringLiteral("archive")));
    // This button takes its action through setOnTap, where the other two connect to the clicked
    // signal, but the choice ends in the same method.
    park->setOnTap([this] { _choose(RecallChoice::park); });
    row->addWidget(park);
    column->addLayout(row);
}

// The question is taken by value, so the coroutine holds its own copy and does not depend on the
// caller's string.
QCoro::Task<std::optional<RecallChoice>> RecallChoiceDialog::ask(QWidget* context, QString question)
{
    co_return co_await showDialog<RecallChoice>(context, new RecallChoiceDialog(question));
}

// Looks up the route from the dialog itself, so it works only while the dialog is shown in one;
// otherwise the tap does nothing. Completing the route is the last step, and the dialog is not
// used after it.
void RecallChoiceDialog::_choose(RecallChoice choice)
{
    if (Route* route = Route::of(this)) {
        route->complete(choice);
    }
}
