/*
 * Puts the program's questions and notices to the operator through Qt dialogs placed over
 * m_parent, or over no window while that is null. Calls that need an answer run the dialog with
 * exec and return only when it closes; a cancelled chooser or setup dialog comes back as nullopt.
 * notify alone returns at once, and keeps its open boxes in a shared table so that a repeated
 * notice reuses its box.
 */
#include "shell/ui/QtOperator.h"

#include "link/ui/SerialSetupDialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Qt's own choosers speak Portuguese with the rest of the program; the desktop's would follow
// the computer's language.
constexpr QFileDialog::Option kQtDialogs = QFileDialog::DontUseNativeDialog;

// The information icon is also the fallback: a MessageIcon value without a case of its own ends at
// the last return.
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

void QtOperator::inform(const QString &title, const QString &text, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    // With Qt's default format, a text that looks like HTML would be drawn as markup; plain text
    // shows it character by character.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtOperator::notify(const QString &title, const QString &text, MessageIcon icon)
{
    // The icon is not part of the key: the same title and text with another icon raises the box
    // already open, which keeps its first icon.
    const QString key = title + QChar(u'\n') + text;
    if (QMessageBox *open = m_openNotices->value(key)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto *box = new QMessageBox(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    m_openNotices->insert(key, box);
    // Deleting on close fires destroyed, which drops the entry. The box holds only a weak
    // reference to the table, so when the operator has gone first, lock() gives null and nothing
    // is touched.
    QObject::connect(box, &QObject::destroyed, [notices = std::weak_ptr(m_openNotices), key] {
        if (const auto open = notices.lock())
            open->remove(key);
    });
    box->show();
}

bool QtOperator::ask(const QString &title, const QString &text, MessageIcon icon,
    DefaultAnswer preselected)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preselected == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    // Esc or closing the window counts as No, whichever button was preselected.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtOperator::chooseFile(const QString &title, const QString &folder,
    const QString &filter)
{
    const QString chosen = QFileDialog::getOpenFileName(
        m_parent, title, folder, filter, nullptr, kQtDialogs);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> QtOperator::chooseSaveFile(const QString &title, const QString &proposed,
    const QString &filter, const QString &defaultSuffix)
{
    // A dialog object is used because the static getSaveFileName takes no default suffix. With
    // suffix "csv", a typed "lista" comes back as "lista.csv", while a name that has an extension
    // keeps it.
    QFileDialog dialog(m_parent, title, QString(), filter);
    // Qt wants the options set before the dialog's other properties are changed.
    dialog.setOptions(kQtDialogs);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtOperator::chooseFolder(const QString &title, const QString &folder)
{
    // Passing options replaces the default ShowDirsOnly, so it is named again beside kQtDialogs.
    const QString chosen = QFileDialog::getExistingDirectory(
        m_parent, title, folder, QFileDialog::ShowDirsOnly | kQtDialogs);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

bool QtOperator::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<SerialSettings> QtOperator::editSerialPort(const SerialSettings &current)
{
    SerialSetupDialog dialog(current, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}
