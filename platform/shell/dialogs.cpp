/*
 * Shows the program's dialogs with Qt. Message boxes share one helper that parents them to the
 * active window and keeps their text plain, file choices use Qt's file dialogs, and Choose builds
 * its own modal list dialog. The base Dialogs file and choice calls answer as a cancel.
 */
#include "platform/shell/dialogs.h"

#include "platform/notify/exception_message.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Texts are shown as they are: a device name or an error text must never be read as
// markup.
DialogAnswer Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Only Yes and Ok are told apart; No and any other result, such as closing the box, come back
    // as No.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::Ok:
        return DialogAnswer::Ok;
    default:
        return DialogAnswer::No;
    }
}

// Reads the display name that Application::SetTitle sets. ShowMessage and ShowErrorBox use it as
// their caption, while MessageDlg uses a fixed Error or Warning caption.
QString ApplicationTitle() {
    return QApplication::applicationDisplayName();
}

} // namespace

DialogAnswer QtDialogs::MessageDlg(const QString& text, DialogType type, DialogButtons buttons) {
    const bool error = type == DialogType::Error;
    return Show(error ? QMessageBox::Critical : QMessageBox::Warning,
                error ? QStringLiteral("Error") : QStringLiteral("Warning"), text,
                buttons == DialogButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                : QMessageBox::Ok);
}

void QtDialogs::ShowMessage(const QString& text) {
    Show(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
}

void QtDialogs::ShowErrorBox(const QString& message) {
    Show(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok);
}

// The base versions answer as a cancel: an empty name here and in SaveFileName, and no index from
// Choose.
QString Dialogs::OpenFileName(const QString&, const QString&) {
    return {};
}

QString Dialogs::SaveFileName(const QString&, const QString&, const QString&) {
    return {};
}

std::optional<int> Dialogs::Choose(const ChoiceRequest&) {
    return std::nullopt;
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& suggested,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter);
}

std::optional<int> QtDialogs::Choose(const ChoiceRequest& request) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.caption);
    // Every widget is a child of the dialog on the stack, so all are freed when Choose returns.
    auto* items = new QComboBox(&dialog);
    items->addItems(request.items);
    items->setCurrentIndex(request.initial);
    items->setAccessibleName(request.caption);
    auto* description = new QLabel(&dialog);
    description->setWordWrap(true);
    auto* refusal = new QLabel(&dialog);
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("color: #B00000"));
    refusal->setAccessibleName(QStringLiteral("Why not"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* confirm = buttons->addButton(request.confirmText, QDialogButtonBox::AcceptRole);
    confirm->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(items);
    layout->addWidget(description);
    layout->addWidget(refusal);
    layout->addWidget(buttons);
    // Refreshes the description for the current item and clears any earlier refusal, so a refusal
    // shows only beside the item it was given for. It is called once before the dialog opens so
    // the initial item is described.
    const auto describe = [&] {
        description->setText(request.describe(items->currentIndex()));
        refusal->clear();
    };
    describe();
    QObject::connect(items, &QComboBox::currentIndexChanged, &dialog, describe);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The button has the accept role, but only the box's rejected signal is connected. The dialog
    // therefore accepts only when check returns empty. For example, check giving "in use" leaves
    // the dialog open with that text under the description.
    QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] {
        const QString why = request.check(items->currentIndex());
        if (why.isEmpty())
            dialog.accept();
        else
            refusal->setText(why);
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return items->currentIndex();
}

void ShowException(Dialogs& dialogs, const std::exception_ptr& error) {
    // Whichever Dialogs is passed gets the exception's text, so a scripted one records it as well.
    dialogs.ShowErrorBox(ExceptionMessage(error));
}
