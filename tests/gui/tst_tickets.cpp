// The direct-command buttons, the display counter and the ticket frame of the main window,
// offscreen: each button sends its packet, the number field follows its editing rules, and
// the ticket text window keeps or takes the body.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "ShownText.h"
#include "config/TicketText.h"
#include "config/ui/LcdLabel.h"
#include "config/ui/TFormTexto.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// Upper limit for the waiting checks. They poll and go on as soon as the condition holds, so the
// full time is spent only on a failure.
constexpr int kWaitMs = 3000;

// Counts the pixels whose green part is above 0xC0: 192 is not counted, 193 is. It lets a test
// judge what was really painted rather than what text() reports. An empty image gives 0.
int brightPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).green() > 0xC0;
    return count;
}

} // namespace

// Works the main window and its ticket text window through their widgets. Every case starts from
// the console and windows that init() builds, picks a terminal model where the controls depend on
// one, and then compares the bytes written to the in-memory port, the settings, the ticket body or
// the operator's messages. The cases about focus must call activate() before focusOn(), since a
// widget reports focus only in the active window.
class TestTickets : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    // The time stands still at this moment, so the date and time packet can be compared byte for
    // byte.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    // Borrowed pointers to ports that were handed over to the console; init() empties the list
    // before a new console fills it.
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;
    // Set anew by each init(); after cleanup() it points to a deleted window until then.
    TFormTexto *m_texto = nullptr; // owned by the window

    // Without a second argument the search starts at the main window. It covers all descendants,
    // and the ticket text window is one of them, so passing m_texto keeps the search to that
    // window's own controls. A missing control ends the whole run, so callers never get null.
    template<typename T> T *control(const QString &name, QWidget *in = nullptr)
    {
        T *widget = (in ? in : m_window.get())->findChild<T *>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }

    Settings &settings() { return m_console->settings(); }
    TicketText &ticket() { return m_console->ticketText(); }
    // Looked up at each call instead of being kept, because every case has a new window.
    QLineEdit *number() { return control<QLineEdit>(QStringLiteral("edNumTicket")); }
    QPushButton *alterar() { return control<QPushButton>(QStringLiteral("btAlterar")); }

    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is emitted by hand.
    void chooseModel(int model)
    {
        auto *models = control<QComboBox>(QStringLiteral("cbTipoTeminal"));
        models->setCurrentIndex(model);
        emit models->activated(model);
    }

    void activate()
    {
        m_window->activateWindow();
        // A failed check here leaves only this helper: the failure is recorded, but the calling
        // test goes on.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Moves the focus the way Tab would, so the field's and the frame's leaving rules run.
    void focusOn(QWidget *widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), kWaitMs);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_ports.clear();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto port = std::make_unique<MemorySerialPort>();
            m_ports.append(port.get());
            return port;
        });
        // The main window is built before the console starts, the ticket text window after it.
        // Handing the latter over makes btTexto open the very window that the test holds.
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_texto = new TFormTexto(m_window.get(), m_console->ticketText());
        m_window->setTicketTextWindow(m_texto);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Deletes the ticket text window along with the main window, while the console's
        // TicketText, which both were given access to, still exists.
        m_window.reset();
        m_console.reset();
    }

    // Each row gives the button, the index of the tab it is on and the exact bytes expected.
    // Display lines are sixteen characters wide and centred, with an odd space left over going to
    // the right: BEM VINDO has nine characters, so it gets three spaces before and four after.
    void buttonsSendTheirPackets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray acesso = "     Acesso     ";
        // The E and the word Entrada go with the direction that the test chooses, entry 1 of
        // cbSentido.
        QTest::newRow("Liberar Terminal")
            << "btLiberar" << 0 << QByteArray("01;02;E;05;    Entrada     ;    Liberada    ;\r");
        QTest::newRow("Bloquear") << "btBloquear" << 0
                                  << "01;03;05;" + acesso + ";   Bloqueado    ;\r";
        QTest::newRow("Nao Cadastrado")
            << "btNaoCadastrado" << 0
            << QByteArray("01;04;05;      Nao       ;   Cadastrado   ;\r");
        QTest::newRow("Rele Auxiliar") << "btReleAuxiliar" << 0 << QByteArray("01;06;10;\r");
        // Only the first message is filled in by the test, so the second line travels as sixteen
        // spaces rather than as an empty field.
        QTest::newRow("Enviar") << "btEnviarMensagem" << 0
                                << "01;17;03;   BEM VINDO    ;" + QByteArray(16, ' ') + ";\r";
        QTest::newRow("Receber Valor") << "btReceberValor" << 0 << QByteArray("01;24;\r");
        // Day, month, two-digit year, hour, minute and second come from m_clock: 15, 03, 24, 14,
        // 05, 09.
        QTest::newRow("Data e Hora")
            << "btDataHora" << 1 << QByteArray("01;01;15;03;24;14;05;09;06;\r");
        QTest::newRow("Anti-Horario") << "btResetAntiH" << 1 << QByteArray("01;23;1;\r");
        QTest::newRow("Horario") << "btResetH" << 1 << QByteArray("01;23;2;\r");
        QTest::newRow("Ambos") << "btResetAmbos" << 1 << QByteArray("01;23;3;\r");
        QTest::newRow("Gravar Mensagem")
            << "btGravarMensagem" << 2
            << QByteArray("01;05;01;    LINHA 1     ;    LINHA 2     ;\r");
        QTest::newRow("Verificar") << "btVerificarFirmware" << 2 << QByteArray("01;29;\r");
    }

    void buttonsSendTheirPackets()
    {
        QFETCH(QString, button);
        QFETCH(int, page);
        QFETCH(QByteArray, expected);

        chooseModel(0); // Catraca ZPT shows the counters
        auto *direction = control<QComboBox>(QStringLiteral("cbSentido"));
        direction->setCurrentIndex(1);
        // Emitted by hand for the same reason as in chooseModel().
        emit direction->activated(1);
        settings().setText(Key::edMsg1, QStringLiteral("BEM VINDO"));
        control<QCheckBox>(QStringLiteral("ckMsgPadrao"))->setChecked(true);
        // No device of this name is needed, since the factory in init() supplies the port whatever
        // it is called.
        settings().serialPort(1).port = QStringLiteral("memory");
        control<QPushButton>(QStringLiteral("btIniciar"))->click();
        QVERIFY(m_ports[0]->isOpen());
        // Anything written while the link was starting is thrown away, because the comparison
        // below is with the whole buffer.
        m_ports[0]->written.clear();

        m_window->pages()->setCurrentIndex(page);
        auto *pressed = control<QPushButton>(button);
        QVERIFY(pressed->isVisible());
        QTest::mouseClick(pressed, Qt::LeftButton);
        // Equality, not a search: one click must write this packet once, with nothing before or
        // after it, and must do so before the click returns.
        QCOMPARE(m_ports[0]->written, expected);
        QVERIFY(m_operator.shown.isEmpty());
    }

    void displayCounterIsADotMatrix()
    {
        chooseModel(0);
        auto *display = control<LcdLabel>(QStringLiteral("lbLCD"));
        QVERIFY(display->isVisible());
        // With no text yet the display must paint no bright pixel, so unlit dots have to stay at
        // or below the threshold of brightPixels(). That is what gives the later count above 0 its
        // meaning.
        QCOMPARE(brightPixels(display->grab().toImage()), 0);
        // Written to the settings and not to the label, so this also covers the way from the
        // stored value to the display.
        settings().setText(Key::lbLCD, QStringLiteral("<-000125  000090->"));
        QCOMPARE(display->text(), QStringLiteral("<-000125  000090->"));
        QVERIFY(brightPixels(display->grab().toImage()) > 0);

        // A glyph is seven rows of bits. The hyphen has just the middle row, and 0x1F sets five
        // bits, the full width of five dots.
        QCOMPARE(LcdLabel::glyph(u'-'), (LcdLabel::Glyph { 0, 0, 0, 0x1F, 0, 0, 0 }));
        // Small letters share the capitals' glyphs, and a character without a glyph, here the euro
        // sign, is drawn as a question mark.
        QCOMPARE(LcdLabel::glyph(u'a'), LcdLabel::glyph(u'A'));
        QCOMPARE(LcdLabel::glyph(QChar(0x20AC)), LcdLabel::glyph(u'?'));
        QVERIFY(LcdLabel::glyph(u'8') != LcdLabel::glyph(u'0'));
    }

    void numberFieldEditing()
    {
        chooseModel(3); // Totem ZPT prints tickets
        activate();
        QVERIFY(number()->isVisible());
        QVERIFY(!number()->isEnabled());
        QCOMPARE(shownText(alterar()), QStringLiteral("Alterar"));
        QCOMPARE(number()->text(), QStringLiteral("0000000000000001"));

        // Starting to edit turns the button into "OK", moves the focus to the field and strips the
        // leading zeros, so sixteen digits become a plain 1.
        QTest::mouseClick(alterar(), Qt::LeftButton);
        QCOMPARE(shownText(alterar()), QStringLiteral("OK"));
        QVERIFY(number()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(number()->hasFocus(), kWaitMs);
        QCOMPARE(number()->text(), QStringLiteral("1"));

        number()->selectAll();
        // The x is dropped and the digits around it stay, which gives 25.
        QTest::keyClicks(number(), "2x5");
        QCOMPARE(number()->text(), QStringLiteral("25"));

        // Leaving the field inside the frame: sixteen digits, still editing.
        focusOn(alterar());
        // Two rules run at different moments: leaving the field pads the number, leaving the frame
        // ends the editing. The button belongs to the frame, so only the first applies here.
        QTRY_COMPARE_WITH_TIMEOUT(number()->text(), QStringLiteral("0000000000000025"), kWaitMs);
        QCOMPARE(shownText(alterar()), QStringLiteral("OK"));
        QVERIFY(number()->isEnabled());

        // Coming back to the field strips the zeros again, so the operator always edits the short
        // form.
        QTest::mouseClick(number(), Qt::LeftButton);
        QCOMPARE(number()->text(), QStringLiteral("25"));

        // Leaving the frame ends the editing.
        focusOn(control<QLineEdit>(QStringLiteral("edMsg1")));
        QTRY_COMPARE_WITH_TIMEOUT(number()->text(), QStringLiteral("0000000000000025"), kWaitMs);
        // The stored number is the padded one, the same text that the field shows.
        QCOMPARE(settings().text(Key::edNumTicket), QStringLiteral("0000000000000025"));
        QCOMPARE(shownText(alterar()), QStringLiteral("Alterar"));
        QVERIFY(!number()->isEnabled());
        QVERIFY(m_operator.shown.isEmpty());
    }

    void okEndsTheEditing()
    {
        chooseModel(3);
        activate();
        QTest::mouseClick(alterar(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(number()->hasFocus(), kWaitMs);
        number()->selectAll();
        QTest::keyClicks(number(), "7");
        // The second click ends the editing although the focus stays inside the frame. The 7 is
        // padded to sixteen digits just as when the frame is left.
        QTest::mouseClick(alterar(), Qt::LeftButton);
        QCOMPARE(shownText(alterar()), QStringLiteral("Alterar"));
        QVERIFY(!number()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(number()->text(), QStringLiteral("0000000000000007"), kWaitMs);
    }

    void emptyNumberIsReported()
    {
        chooseModel(3);
        activate();
        QTest::mouseClick(alterar(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(number()->hasFocus(), kWaitMs);
        number()->selectAll();
        // With everything selected, one Backspace empties the field.
        QTest::keyClick(number(), Qt::Key_Backspace);
        QCOMPARE(number()->text(), QString());
        // edMsg2 lies outside the frame, so the editing ends with nothing in the field. An empty
        // number is reported once and is not padded to zeros: the field stays empty, yet the
        // button goes back to "Alterar".
        focusOn(control<QLineEdit>(QStringLiteral("edMsg2")));
        QTRY_COMPARE_WITH_TIMEOUT(m_operator.shown.size(), 1, kWaitMs);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Erro"));
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("'' is not a valid integer value"));
        QCOMPARE(number()->text(), QString());
        QCOMPARE(shownText(alterar()), QStringLiteral("Alterar"));
    }

    void textoShowsTheBodyModally()
    {
        chooseModel(3);
        ticket().setLines({ "BEM", "VINDO" });
        bool wasModal = false;
        QStringList shownLines;
        // Queued before the click, because the click does not return until the modal window
        // closes; the window's own event loop runs this block. It therefore has to close the
        // window itself, or the test would hang.
        QTimer::singleShot(0, m_texto, [&] {
            // The findings are only recorded here and checked after the click. A failing QVERIFY
            // inside the block would return from the block alone and leave the window open.
            wasModal = m_texto->isVisible() && m_texto->isModal();
            for (int i = 0; i < TicketText::kLines; ++i)
                shownLines << m_texto->lineField(i)->text();
            m_texto->lineField(0)->setText(QStringLiteral("OUTRO"));
            control<QPushButton>(QStringLiteral("btCancelar"), m_texto)->click();
        });
        control<QPushButton>(QStringLiteral("btTexto"))->click();
        QVERIFY(wasModal);
        // A body set with two lines is shown as eight, the rest empty.
        QCOMPARE(shownLines, QStringList({ "BEM", "VINDO", "", "", "", "", "", "" }));
        QVERIFY(!m_texto->isVisible());
        // OUTRO was typed before "Cancelar", so the first line must still be the former one.
        QCOMPARE(ticket().lines()[0], QStringLiteral("BEM"));
    }

    // Lines and alignment follow different rules: the lines are taken only with "OK", whereas a
    // clicked alignment applies even when the window is cancelled. The typed list is the former
    // body with the first and the last line replaced.
    void textWindowOkOrCancel_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<QString>("alignmentChoice");
        QTest::addColumn<QStringList>("expectedLines");
        QTest::addColumn<int>("expectedAlignment");
        const QStringList former { "BEM", "VINDO", "", "", "", "", "", "" };
        const QStringList typed { "PRIMEIRA", "VINDO", "", "", "", "", "", "OITAVA" };
        QTest::newRow("OK takes the lines") << "btOK"
                                            << "rbEsquerda" << typed << int(TicketAlignment::Left);
        QTest::newRow("Cancelar keeps the body, the alignment applies")
            << "btCancelar"
            << "rbDireita" << former << int(TicketAlignment::Right);
        // Not a button name: the test recognises this word and presses the key instead.
        QTest::newRow("Escape is Cancelar") << "escape"
                                            << "rbDireita" << former << int(TicketAlignment::Right);
        QTest::newRow("OK centred") << "btOK"
                                    << "rbCentraliza" << typed << int(TicketAlignment::Center);
    }

    // Besides the stored values, the last check builds a line with the chosen alignment. A line is
    // 37 characters wide, so a single X gets 36 spaces on one side, or 18 on each side when
    // centred.
    void textWindowOkOrCancel()
    {
        QFETCH(QString, closeWith);
        QFETCH(QString, alignmentChoice);
        QFETCH(QStringList, expectedLines);
        QFETCH(int, expectedAlignment);

        ticket().setLines({ "BEM", "VINDO" });
        // Starting from centred makes the rows that expect left or right prove a real change.
        ticket().setAlignment(TicketAlignment::Center);
        m_texto->loadTicket();
        // Unlike the click on btTexto, open() returns at once, so the test can work the window
        // from here without a timer. The fields are loaded from the body just before it.
        m_texto->open();
        QVERIFY(QTest::qWaitForWindowExposed(m_texto));
        m_texto->lineField(0)->setText(QStringLiteral("PRIMEIRA"));
        m_texto->lineField(7)->setText(QStringLiteral("OITAVA"));
        control<QRadioButton>(alignmentChoice, m_texto)->click();
        if (closeWith == QLatin1String("escape"))
            QTest::keyClick(m_texto->lineField(0), Qt::Key_Escape);
        else
            control<QPushButton>(closeWith, m_texto)->click();

        QVERIFY(!m_texto->isVisible());
        QCOMPARE(ticket().lines(), expectedLines);
        QCOMPARE(int(ticket().alignment()), expectedAlignment);
        // The next ticket is built with that choice.
        QCOMPARE(ticket().AjustaLinha(QStringLiteral("X")),
            ticket().alignment() == TicketAlignment::Right ? QString(36, u' ') + "X"
                : ticket().alignment() == TicketAlignment::Left
                ? "X" + QString(36, u' ')
                : QString(18, u' ') + "X" + QString(18, u' '));
    }

    void textWindowLooks()
    {
        QCOMPARE(m_texto->windowTitle(), QStringLiteral("FormTexto"));
        QStringList labels;
        for (const QLabel *label : m_texto->findChildren<QLabel *>())
            labels << label->text();
        // The 296 in the label is eight lines of 37 characters, the same limit that is typed
        // against at the end of this test.
        QVERIFY(
            labels.contains(QStringLiteral("Mensagem no corpo do Ticket: (Max. 296 caracteres)")));
        for (int i = 1; i <= 8; ++i)
            QVERIFY2(
                labels.contains(QStringLiteral("%1ªLinha").arg(i)), qPrintable(QString::number(i)));
        QCOMPARE(shownText(control<QRadioButton>(QStringLiteral("rbEsquerda"), m_texto)),
            QStringLiteral("Alinha Esquerda"));
        QCOMPARE(shownText(control<QRadioButton>(QStringLiteral("rbDireita"), m_texto)),
            QStringLiteral("Alinha Direita"));
        auto *centre = control<QRadioButton>(QStringLiteral("rbCentraliza"), m_texto);
        QCOMPARE(shownText(centre), QStringLiteral("Centraliza"));
        // Centred is the choice in a window made from a new, untouched ticket text.
        QVERIFY(centre->isChecked());
        QCOMPARE(
            shownText(control<QPushButton>(QStringLiteral("btOK"), m_texto)), QStringLiteral("OK"));
        QCOMPARE(shownText(control<QPushButton>(QStringLiteral("btCancelar"), m_texto)),
            QStringLiteral("Cancelar"));

        QLineEdit *line = m_texto->lineField(3);
        // Forty characters are typed and the last three must be refused.
        QTest::keyClicks(line, QString(40, u'z'));
        QCOMPARE(line->text(), QString(37, u'z'));
    }

    // A ticket line travels inside the ticket's packet: ";" and line breaks are dropped,
    // typed or pasted.
    void ticketLinesDropFieldSeparators()
    {
        QLineEdit *line = m_texto->lineField(2);
        line->clear();
        QTest::keyClicks(line, QStringLiteral("PROMO;10%"));
        // Only the separator goes; the percent sign stays.
        QCOMPARE(line->text(), QStringLiteral("PROMO10%"));
        QGuiApplication::clipboard()->setText(QStringLiteral(" HOJE;\r\nSO"));
        // The paste goes in at the cursor, after the typed text. Of " HOJE;\r\nSO" the semicolon
        // and both line break characters vanish and the leading space stays, so the two pieces
        // join as HOJESO.
        line->paste();
        QCOMPARE(line->text(), QStringLiteral("PROMO10% HOJESO"));
    }
};

// Supplies main() with the application object that the widgets and the clipboard need.
QTEST_MAIN(TestTickets)
#include "tst_tickets.moc"
