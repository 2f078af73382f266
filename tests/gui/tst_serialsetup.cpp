// The serial port settings dialog offscreen: it shows the settings it was given in Portuguese,
// hands back what the operator edited, and accepts port names that are typed rather than listed.
#include "link/ui/SerialSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// A SerialSetupDialog is built from a SerialSettings value, its controls are found by object name,
// and the tests compare what they show or what settings() hands back. A choice's stored word lives
// in the combo entry's data and its Portuguese caption in the entry's text, so choose() and
// values() work on the data while captions() checks the text. Qt Test runs a slot ending in _data
// first to fill the table its partner fetches from. Declaring the metatype lets a whole
// SerialSettings value travel through such a table.
Q_DECLARE_METATYPE(SerialSettings)

namespace
{

// Six of the seven arguments are strings, so swapping two of them still compiles. The tail "8",
// "1", "None", "None" reads data bits, stop bits, parity, flow control, which is not the order of
// the usual "8N1" notation.
SerialSettings make(const QString &port, const QString &baudRate, int customBaudRate,
    const QString &dataBits, const QString &stopBits, const QString &parity,
    const QString &flowControl)
{
    SerialSettings s;
    s.port = port;
    s.baudRate = baudRate;
    s.customBaudRate = customBaudRate;
    s.dataBits = dataBits;
    s.stopBits = stopBits;
    s.parity = parity;
    s.flowControl = flowControl;
    return s;
}

// The stored values behind a list's entries.
QStringList values(const QComboBox *list)
{
    QStringList data;
    // An entry without data yields an empty string here, so a list filled with captions alone
    // would fail the comparisons in choicesAreTheStoredOnes().
    for (int i = 0; i < list->count(); ++i)
        data << list->itemData(i).toString();
    return data;
}

} // namespace

class TestSerialSetup : public QObject
{
    Q_OBJECT

private:
    // The lookup goes through nested children and needs both the name and the widget type to
    // match. QVERIFY cannot be used in a function that returns a value, so a missing control ends
    // the whole run through qFatal. The dialog keeps ownership of the widget returned.
    template<typename T> static T *control(const QDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    static void choose(const QDialog &dialog, const char *list, const QString &text)
    {
        auto *combo = control<QComboBox>(dialog, list);
        // Searching by stored word keeps the callers independent of the captions: "Custom" selects
        // the rate shown as "Personalizada".
        const int index = combo->findData(text);
        // A failure here returns from choose() but not from the test that called it. The test is
        // still marked as failed, though its next lines run.
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }

private slots:
    void choicesAreTheStoredOnes()
    {
        // The braces matter: with parentheses around SerialSettings() this line would declare a
        // function instead of a dialog.
        const SerialSetupDialog dialog { SerialSettings() };
        // Comparing string lists covers length and order as well as content, so an added, missing
        // or moved entry fails.
        QCOMPARE(values(control<QComboBox>(dialog, "cbBaudRate")), SerialSettings::baudRates());
        QCOMPARE(
            values(control<QComboBox>(dialog, "cbDataBits")), SerialSettings::dataBitsChoices());
        QCOMPARE(
            values(control<QComboBox>(dialog, "cbStopBits")), SerialSettings::stopBitsChoices());
        QCOMPARE(values(control<QComboBox>(dialog, "cbParity")), SerialSettings::parityChoices());
        QCOMPARE(values(control<QComboBox>(dialog, "cbFlowControl")),
            SerialSettings::flowControlChoices());
        // The port list's entries are not compared with anything here; what the test fixes is that
        // the operator can type into it.
        QVERIFY(control<QComboBox>(dialog, "cbPort")->isEditable());
    }

    void speaksPortuguese()
    {
        const SerialSetupDialog dialog { SerialSettings() };
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuração da Porta Serial"));
        const auto *form = dialog.findChild<QFormLayout *>();
        QVERIFY(form);
        QStringList labels;
        // Labels are read from the form layout row by row, so the comparison below also fixes
        // their order on the screen. A label widget that is not a QLabel is skipped and would show
        // up as a missing text.
        for (int row = 0; row < form->rowCount(); ++row) {
            if (auto *label = qobject_cast<QLabel *>(
                    form->itemAt(row, QFormLayout::LabelRole)->widget()))
                labels << label->text();
        }
        QCOMPARE(labels,
            QStringList({ "Porta:", "Velocidade (bit/s):", "Velocidade personalizada:",
                "Bits de dados:", "Bits de parada:", "Paridade:", "Controle de fluxo:" }));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        // The caption depends on the list and not just on the stored word: "Custom" is
        // "Personalizada" for the rate but "Personalizado" for the flow control, and "None" is
        // "Nenhuma" for parity but "Nenhum" for flow.
        QTest::newRow("custom rate") << "cbBaudRate" << "Custom" << "Personalizada";
        QTest::newRow("a rate reads as it is") << "cbBaudRate" << "9600" << "9600";
        // The stored word keeps the decimal point while the caption has the decimal comma.
        QTest::newRow("one and a half stop bits") << "cbStopBits" << "1.5" << "1,5";
        QTest::newRow("no parity") << "cbParity" << "None" << "Nenhuma";
        QTest::newRow("odd") << "cbParity" << "Odd" << QString::fromUtf8("Ímpar");
        QTest::newRow("even") << "cbParity" << "Even" << "Par";
        QTest::newRow("mark") << "cbParity" << "Mark" << "Marca";
        QTest::newRow("space") << "cbParity" << "Space" << QString::fromUtf8("Espaço");
        QTest::newRow("hardware flow") << "cbFlowControl" << "Hardware" << "Hardware (RTS/CTS)";
        QTest::newRow("software flow") << "cbFlowControl" << "Software" << "Software (XON/XOFF)";
        QTest::newRow("no flow control") << "cbFlowControl" << "None" << "Nenhum";
        QTest::newRow("custom flow") << "cbFlowControl" << "Custom" << "Personalizado";
    }

    // The operator reads Portuguese; the settings file keeps its own words.
    void captions()
    {
        QFETCH(QString, list);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        const SerialSetupDialog dialog { SerialSettings() };
        auto *combo = control<QComboBox>(dialog, qPrintable(list));
        const int index = combo->findData(value);
        // findData() gives -1 for an unknown word. Stopping here reports that, rather than a
        // confusing empty caption in the comparison that follows.
        QVERIFY(index >= 0);
        QCOMPARE(combo->itemText(index), caption);
    }

    void roundTrip_data()
    {
        QTest::addColumn<SerialSettings>("settings");
        QTest::newRow("initial COM1") << make("COM1", "115200", 9600, "8", "1", "None", "None");
        QTest::newRow("pseudo-terminal, 9600 8N1")
            << make("/dev/pts/3", "9600", 9600, "8", "1", "None", "None");
        QTest::newRow("custom rate")
            << make("/dev/ttyUSB0", "Custom", 250000, "8", "1", "None", "Hardware");
        QTest::newRow("7E2, software flow")
            << make("COM2", "19200", 9600, "7", "2", "Even", "Software");
        QTest::newRow("5 bits, 1.5 stop, mark")
            << make("ttyS4", "110", 9600, "5", "1.5", "Mark", "Custom");
        // The rate in use is 256000, so 31250 plays no part in it, yet it has to come back
        // unchanged instead of being reset.
        QTest::newRow("6 bits, odd, custom rate kept while unused")
            << make("COM7", "256000", 31250, "6", "1", "Odd", "None");
        // A custom rate of 1 fails if the spin box has a higher minimum, because the box would
        // raise the value on the way in.
        QTest::newRow("space parity") << make("COM1", "Custom", 1, "8", "2", "Space", "None");
    }

    void roundTrip()
    {
        QFETCH(SerialSettings, settings);
        SerialSetupDialog dialog(settings);
        QCOMPARE(control<QComboBox>(dialog, "cbPort")->currentText(), settings.port);
        // The entry's data is compared, not the visible text, since for "Custom" the two differ.
        QCOMPARE(control<QComboBox>(dialog, "cbBaudRate")->currentData().toString(), settings.baudRate);
        const SerialSettings back = dialog.settings();
        // Fields are compared one at a time before the whole value, so a failure names the field
        // that was lost. The last check then exercises operator== itself.
        QCOMPARE(back.port, settings.port);
        QCOMPARE(back.baudRate, settings.baudRate);
        QCOMPARE(back.customBaudRate, settings.customBaudRate);
        QCOMPARE(back.dataBits, settings.dataBits);
        QCOMPARE(back.stopBits, settings.stopBits);
        QCOMPARE(back.parity, settings.parity);
        QCOMPARE(back.flowControl, settings.flowControl);
        QVERIFY(back == settings);
    }

    void typedPortComesBack()
    {
        SerialSetupDialog dialog { make("COM1", "9600", 9600, "8", "1", "None", "None") };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *port = control<QComboBox>(dialog, "cbPort");
        QVERIFY(port->lineEdit());
        // Selecting the old text makes the typing replace it; otherwise the new name would be
        // joined to "COM1".
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QStringLiteral("/dev/pts/7"));
        // settings() already reflects the typed text before OK is pressed. The same check after
        // the click shows that accepting does not put the former port back.
        QCOMPARE(dialog.settings().port, QStringLiteral("/dev/pts/7"));

        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        // The button is found by its standard role, so the test does not depend on its caption.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().port, QStringLiteral("/dev/pts/7"));
        QCOMPARE(dialog.settings().baudRate, QStringLiteral("9600"));
    }

    void cancelRejects()
    {
        SerialSetupDialog dialog { SerialSettings() };
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A dialog's result is Rejected from the start, so the result alone would not show that
        // the click worked. Being hidden does.
        QVERIFY(dialog.isHidden());
    }

    void customRateOnlyForCustom_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("to Custom") << "115200"
                                   << "Custom" << false << true;
        QTest::newRow("from Custom") << "Custom"
                                     << "9600" << true << false;
        QTest::newRow("between rates") << "9600"
                                       << "57600" << false << false;
    }

    void customRateOnlyForCustom()
    {
        QFETCH(QString, initial);
        QFETCH(QString, chosen);
        QFETCH(bool, enabledBefore);
        QFETCH(bool, enabledAfter);
        // The starting rate comes in through the constructor, so the first check covers the state
        // set up while building, before a choice is made.
        SerialSetupDialog dialog { make("COM1", initial, 9600, "8", "1", "None", "None") };
        auto *custom = control<QSpinBox>(dialog, "edCustomBaudRate");
        QCOMPARE(custom->isEnabled(), enabledBefore);
        // The choice is made by setCurrentIndex(), which does not emit activated(). The spin box
        // therefore has to follow changes made by code too.
        choose(dialog, "cbBaudRate", chosen);
        QCOMPARE(custom->isEnabled(), enabledAfter);
        QCOMPARE(dialog.settings().baudRate, chosen);
    }

    void editsComeBack()
    {
        SerialSetupDialog dialog { SerialSettings() };
        choose(dialog, "cbBaudRate", QStringLiteral("Custom"));
        // The value must lie within the spin box's range, as setValue() would otherwise clamp it
        // and the final comparison would fail.
        control<QSpinBox>(dialog, "edCustomBaudRate")->setValue(62500);
        choose(dialog, "cbDataBits", QStringLiteral("7"));
        choose(dialog, "cbStopBits", QStringLiteral("2"));
        choose(dialog, "cbParity", QStringLiteral("Even"));
        choose(dialog, "cbFlowControl", QStringLiteral("Software"));
        // The blanks around the name are deliberate: "  COM9 " has to come back as "COM9", so
        // settings() trims what was typed.
        control<QComboBox>(dialog, "cbPort")->setCurrentText(QStringLiteral("  COM9 "));
        QCOMPARE(dialog.settings(), make("COM9", "Custom", 62500, "7", "2", "Even", "Software"));
    }
};

QTEST_MAIN(TestSerialSetup)
#include "tst_serialsetup.moc"
