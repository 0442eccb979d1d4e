#include "platform/shell/dialogs.h"

#include "platform/notify/exception_message.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Texts are shown as they are: a device name or an error text must never be read as
// markup.
DialogAnswer Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::Ok:
        return DialogAnswer::Ok;
    default:
        return DialogAnswer::No;
    }
}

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

QString Dialogs::OpenFileName(const QString&, const QString&) {
    return {};
}

QString Dialogs::SaveFileName(const QString&, const QString&, const QString&) {
    return {};
}

std::optional<int> Dialogs::AskNumber(const QString&, int, int) {
    return std::nullopt;
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& suggested,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter);
}

std::optional<int> QtDialogs::AskNumber(const QString& text, int minimum, int maximum) {
    bool ok = false;
    const int number = QInputDialog::getInt(QApplication::activeWindow(), ApplicationTitle(), text,
                                            minimum, minimum, maximum, 1, &ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void ShowException(Dialogs& dialogs, const std::exception_ptr& error) {
    dialogs.ShowErrorBox(ExceptionMessage(error));
}
