/*
 * Shows each message in its own self-deleting box without blocking, and keeps the application's
 * wait cursor in step with a busy flag.
 */
#include "QtFinderOperator.h"

#include <QApplication>
#include <QMessageBox>

QtFinderOperator::~QtFinderOperator()
{
    setBusy(false);
}

void QtFinderOperator::inform(const QString &title, const QString &text)
{
    QString shown = text;
    // The pair is replaced first; otherwise "a\r\nb" would end up with two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    auto *box = new QMessageBox(QMessageBox::Information, title, shown, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(m_parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [this] {
        if (m_messageClosed)
            m_messageClosed();
    });
    box->show();
}

void QtFinderOperator::setBusy(bool busy)
{
    // Override cursors stack, so a repeated call must neither push a second one nor restore one
    // that was not set here.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
