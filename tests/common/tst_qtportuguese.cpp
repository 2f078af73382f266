// Qt's own texts in Portuguese once the programs have loaded Qt's translations: the standard
// buttons, the file chooser and the socket errors that reach the operator.
#include "QtPortuguese.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

class TestQtPortuguese : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the tests and skips them all when it fails, so no text is compared
    // while the translation is absent.
    void initTestCase() { QVERIFY(QtPortuguese::install(*qApp)); }

    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "&Sim";
        QTest::newRow("no") << int(QMessageBox::No) << QString::fromUtf8("&Não");
        QTest::newRow("ok") << int(QMessageBox::Ok) << "OK";
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "Cancelar";
    }

    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // One int column serves both classes, because QMessageBox and QDialogButtonBox give their
        // standard buttons the same values; the label is then checked in both.
        const auto standard = QMessageBox::StandardButton(button);
        QMessageBox box(
            QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("?"), standard);
        QCOMPARE(box.button(standard)->text(), text);
        QDialogButtonBox buttons { QDialogButtonBox::StandardButtons(button) };
        QCOMPARE(buttons.button(QDialogButtonBox::StandardButton(button))->text(), text);
    }

    void fileChooser()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Arquivo Hex"), QDir::tempPath());
        // A native chooser has no QLabel children, so the labels below can be found only in Qt's
        // own dialog.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The lookup goes by object names inside Qt's dialog; a renamed label gives null, and the
        // check ends the test before it is dereferenced.
        auto *name = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("&Nome do arquivo:"));
        auto *look = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(look);
        QCOMPARE(look->text(), QStringLiteral("Procurar em:"));
    }

    void addressInUse()
    {
        QTcpServer first;
        // No port is given, so the system picks a free one and serverPort() names it for the
        // second server. The first must still be listening then, or the second listen would
        // succeed.
        QVERIFY(first.listen(QHostAddress::LocalHost));
        QTcpServer second;
        QVERIFY(!second.listen(QHostAddress::LocalHost, first.serverPort()));
        QCOMPARE(second.serverError(), QAbstractSocket::AddressInUseError);
        QCOMPARE(second.errorString(), QString::fromUtf8("O endereço associado já está em uso"));
    }
};

QTEST_MAIN(TestQtPortuguese)
#include "tst_qtportuguese.moc"
