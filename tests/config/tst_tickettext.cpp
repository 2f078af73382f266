// The kiosk ticket: line adjustment by alignment, the 296-character body, and the rules of
// the next ticket number while the operator edits it.
#include "ScriptedOperator.h"
#include "config/TicketNumber.h"
#include "config/TicketText.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QSignalSpy>
#include <QtTest>

// The data tables carry TicketAlignment as a column, and QTest::addColumn and QFETCH work only
// with types known to Qt's meta-type system. The macro has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(TicketAlignment)

namespace
{

QString blanks(int count)
{
    return QString(count, u' ');
}

// Member order matters: number is declared last, so it is destroyed first, while the settings and
// the operator it was built with still exist.
struct NumberFixture {
    Settings settings;
    ScriptedOperator op;
    std::unique_ptr<TicketNumber> number;

    // The fields are declared before the TicketNumber is built on them. The unique_ptr makes this
    // order possible, since a plain member would be constructed before this body runs.
    NumberFixture()
    {
        SettingsCatalog::declareAll(settings);
        number = std::make_unique<TicketNumber>(settings, op);
    }
    QString text() const { return settings.text(TicketNumber::kField); }
    bool enabled() const { return settings.isEnabled(TicketNumber::kField); }
    // Writes straight to the settings and raises no focus event, so a test has to call fieldLeft
    // or fieldClicked itself to get the text reformatted.
    void type(const QString &text) { settings.setText(TicketNumber::kField, text); }
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Tests build
// their own ticket or fixture, so they share no state and don't depend on order.
class TestTicketText : public QObject
{
    Q_OBJECT

private slots:
    void ajustaLinha_data()
    {
        QTest::addColumn<TicketAlignment>("alignment");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!");
        // Guards the sample: 26 letters, 10 digits and one mark make 37. With another length the
        // "37 unchanged" rows would no longer sit on the limit.
        QCOMPARE(full.size(), 37);
        const auto center = TicketAlignment::Center;
        const auto left = TicketAlignment::Left;
        const auto right = TicketAlignment::Right;

        QTest::newRow("centre, odd length") << center << "ABC" << blanks(17) + "ABC" + blanks(17);
        // Four characters leave 33 blanks, which can't be halved: 17 go in front and 16 behind.
        QTest::newRow("centre, even length: spare blank in front")
            << center << "ABCD" << blanks(17) + "ABCD" + blanks(16);
        QTest::newRow("centre, one character") << center << "A" << blanks(18) + "A" + blanks(18);
        // The single spare blank follows the same rule and goes in front, with none behind.
        QTest::newRow("centre, 36 characters") << center << full.left(36) << " " + full.left(36);
        QTest::newRow("centre, empty") << center << "" << blanks(37);
        QTest::newRow("centre, 37 unchanged") << center << full << full;
        // AjustaLinha pads but doesn't cut: 40 characters come back as 40. Limiting a line to 37
        // is the work of setLines.
        QTest::newRow("centre, longer unchanged") << center << full + "XYZ" << full + "XYZ";
        QTest::newRow("left") << left << "ABC"
                              << "ABC" + blanks(34);
        QTest::newRow("left, empty") << left << "" << blanks(37);
        QTest::newRow("left, longer unchanged") << left << full + "+" << full + "+";
        QTest::newRow("right") << right << "ABC" << blanks(34) + "ABC";
        // Blanks that belong to the line count as text, so " A B " is five characters long and
        // gets 32 more in front.
        QTest::newRow("right, keeps inner blanks") << right << " A B " << blanks(32) + " A B ";
        QTest::newRow("right, 37 unchanged") << right << full << full;
    }

    void ajustaLinha()
    {
        QFETCH(TicketAlignment, alignment);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        TicketText ticket;
        ticket.setAlignment(alignment);
        QCOMPARE(ticket.AjustaLinha(line), expected);
    }

    void startsEmptyAndCentred()
    {
        TicketText ticket;
        QCOMPARE(ticket.alignment(), TicketAlignment::Center);
        QCOMPARE(ticket.lines(), QStringList(8, QString()));
        // Empty lines still take their full width in the body: 8 lines of 37 blanks make 296.
        QCOMPARE(ticket.body(), blanks(296));
    }

    void bodyOfEightFullLines()
    {
        TicketText ticket;
        QStringList lines;
        for (int i = 0; i < 8; ++i)
            lines << QString(37, QChar(u'a' + i));
        ticket.setLines(lines);
        // Set after the lines, yet without effect here, because a line of 37 has no room for
        // padding.
        ticket.setAlignment(TicketAlignment::Right);
        QCOMPARE(ticket.body().size(), 296);
        QCOMPARE(ticket.body(), lines.join(QString()));
    }

    void bodyOfShortLinesIsPadded_data()
    {
        QTest::addColumn<TicketAlignment>("alignment");
        QTest::addColumn<QString>("expected");
        const QString rest = blanks(37 * 6);
        // BEM leaves 34 blanks, split 17 and 17; VINDO leaves 32, split 16 and 16. The six lines
        // not given add 222 blanks, which brings the total to 296.
        QTest::newRow("centre") << TicketAlignment::Center
                                << blanks(17) + "BEM" + blanks(17) + blanks(16) + "VINDO"
                + blanks(16) + rest;
        QTest::newRow("left") << TicketAlignment::Left
                              << "BEM" + blanks(34) + "VINDO" + blanks(32) + rest;
        QTest::newRow("right") << TicketAlignment::Right
                               << blanks(34) + "BEM" + blanks(32) + "VINDO" + rest;
    }

    void bodyOfShortLinesIsPadded()
    {
        QFETCH(TicketAlignment, alignment);
        QFETCH(QString, expected);
        TicketText ticket;
        ticket.setLines({ "BEM", "VINDO" });
        ticket.setAlignment(alignment);
        QCOMPARE(ticket.body().size(), 296);
        QCOMPARE(ticket.body(), expected);
    }

    void setLinesKeepsEightOfAtMost37()
    {
        TicketText ticket;
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << QString::number(i);
        // Two limits are tested at once: ten lines against eight, and 40 characters against 37.
        ten[0] = QString(40, u'x');
        ticket.setLines(ten);
        const QStringList lines = ticket.lines();
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QString(37, u'x'));
        QCOMPARE(lines[7], QStringLiteral("8"));
        QCOMPARE(ticket.body().size(), 296);

        // A shorter list replaces the whole text: lines two to eight become empty and keep nothing
        // from the previous call.
        ticket.setLines({ "one" });
        QCOMPARE(ticket.lines(), QStringList({ "one", "", "", "", "", "", "", "" }));
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: not a number
        // Leading zeros don't change the base: the text is read as decimal 25, not as octal, which
        // would give 21.
        QTest::newRow("sixteen digits") << "0000000000000025" << 25;
        QTest::newRow("plain") << "25" << 25;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // One more than the largest 32-bit int gives no value, rather than wrapping round to a
        // negative number.
        QTest::newRow("one beyond") << "2147483648" << -1;
        QTest::newRow("many digits") << "99999999999999999999" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letter") << "12a" << -1;
        QTest::newRow("sign") << "-5" << -1;
        QTest::newRow("blank") << " 5" << -1;
    }

    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<int> number = TicketNumber::read(text);
        // A missing value becomes -1 so that one int column can describe both outcomes.
        QCOMPARE(number.value_or(-1), expected);
    }

    void sixteenDigits()
    {
        QCOMPARE(TicketNumber::sixteenDigits(1), QStringLiteral("0000000000000001"));
        // The largest int has ten digits, so six zeros fill it up to sixteen.
        QCOMPARE(TicketNumber::sixteenDigits(2147483647), QStringLiteral("0000002147483647"));
    }

    void editingCycle()
    {
        NumberFixture f;
        // The spy is attached after construction, so it counts only the changes made by the two
        // clicks below.
        QSignalSpy captions(f.number.get(), &TicketNumber::buttonCaptionChanged);
        QVERIFY(!f.enabled());
        QCOMPARE(f.number->buttonCaption(), QStringLiteral("Alterar"));

        // The result tells whether the field is now open for editing: true on this click, false on
        // the one that closes it.
        QVERIFY(f.number->alterarClicked());
        QCOMPARE(f.number->buttonCaption(), QStringLiteral("OK"));
        QVERIFY(f.enabled());
        QCOMPARE(f.text(), QStringLiteral("1"));

        f.type("25");
        f.number->fieldLeft();
        QCOMPARE(f.text(), QStringLiteral("0000000000000025"));
        // Clicking the field strips the zeros for editing, and leaving it puts them back.
        f.number->fieldClicked();
        QCOMPARE(f.text(), QStringLiteral("25"));
        // Pads the number before the closing click, so the later check shows that closing keeps
        // the sixteen digits.
        f.number->fieldLeft();

        QVERIFY(!f.number->alterarClicked());
        QCOMPARE(f.number->buttonCaption(), QStringLiteral("Alterar"));
        QVERIFY(!f.enabled());
        QCOMPARE(f.text(), QStringLiteral("0000000000000025"));
        QCOMPARE(captions.size(), 2);
        QCOMPARE(captions[1][0].toString(), QStringLiteral("Alterar"));
        QVERIFY(f.op.shown.isEmpty());
    }

    void leavingTheFrameEndsEditing()
    {
        NumberFixture f;
        f.number->alterarClicked();
        f.type("0007");
        f.number->frameLeft();
        QCOMPARE(f.number->buttonCaption(), QStringLiteral("Alterar"));
        QVERIFY(!f.enabled());
        // Leaving the frame does not touch the text: leaving the field does.
        QCOMPARE(f.text(), QStringLiteral("0007"));
        // Padding works even though the frame has already closed the edit and disabled the field.
        f.number->fieldLeft();
        QCOMPARE(f.text(), QStringLiteral("0000000000000007"));
    }

    void emptyNumberIsReported_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        // This text consists of digits only, but read gives no value for it, so it is reported
        // just like the empty one.
        QTest::newRow("beyond 32 bits") << "2147483648";
    }

    void emptyNumberIsReported()
    {
        QFETCH(QString, typed);
        const QString message = QStringLiteral("'%1' is not a valid integer value").arg(typed);
        NumberFixture f;
        f.number->alterarClicked();
        f.type(typed);
        f.number->fieldLeft();
        // The rejected text stays as typed, neither padded nor cleared, so the operator can
        // correct it.
        QCOMPARE(f.text(), typed);
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, QStringLiteral("Erro"));
        QCOMPARE(f.op.shown[0].text, message);
        QCOMPARE(f.op.shown[0].icon, MessageIcon::Error);

        // A click only tidies a number; it has nothing to say about a text that is none.
        f.number->fieldClicked();
        QCOMPARE(f.op.shown.size(), 1);

        // "Alterar" with no number: reported, and the field opens so it can be corrected.
        f.number->frameLeft();
        QVERIFY(f.number->alterarClicked());
        QCOMPARE(f.op.shown.size(), 2);
        QCOMPARE(f.op.shown[1].text, message);
        QCOMPARE(f.number->buttonCaption(), QStringLiteral("OK"));
        QVERIFY(f.enabled());
        QCOMPARE(f.text(), typed);
        f.type("3");
        f.number->fieldLeft();
        QCOMPARE(f.text(), QStringLiteral("0000000000000003"));
        // Still two messages: leaving the field with a valid number pads it and reports nothing.
        QCOMPARE(f.op.shown.size(), 2);
    }
};

QTEST_MAIN(TestTicketText)
#include "tst_tickettext.moc"
