/*
 * Turns the callbacks of a link into text that a test can compare. They all append to one list, so
 * the order across messages, units and fingerprints shows. Message texts and the last image are
 * also kept apart from it, because the image's line gives a byte count and not its content.
 */
#pragma once

#include "link/LinkReceiver.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records every unit the link hands on, in order, as "kind:channel:content" lines, so a test
// can compare the whole sequence at once.
class RecordingReceiver final : public LinkReceiver {
public:
    QStringList calls;
    QStringList messages;
    QByteArray lastImage;
    // Lets a test act like the dispatcher (switch a mode on a message, say).
    std::function<void(const QString &message, int channel)> onMessage;

    void ProcessaMensagem(const QString &message, int channel) override
    {
        // Recorded before onMessage runs, so whatever the hook sets off in the link is listed
        // after the message that caused it.
        messages.append(message);
        calls.append(QStringLiteral("message:%1:%2").arg(channel).arg(message));
        if (onMessage)
            onMessage(message, channel);
    }
    void RecebeColeta(int channel, const QByteArray &unit) override { unitCall("coleta", channel, unit); }
    void RecebeLista(int channel, const QByteArray &unit) override { unitCall("lista", channel, unit); }
    void RecebeSinaleiros(int channel, const QByteArray &unit) override { unitCall("sinaleiros", channel, unit); }
    void RecebeHorarios(int channel, const QByteArray &unit) override { unitCall("horarios", channel, unit); }
    void RecebeListaSAT(int channel, const QByteArray &unit) override { unitCall("sat", channel, unit); }
    void VerificaDigital(int terminal, int channel, const QByteArray &image, quint16 byteCount) override
    {
        lastImage = image;
        // The count is the one the link passed, not image.size(); compare lastImage for the bytes.
        calls.append(QStringLiteral("verifica:%1:%2:%3").arg(terminal).arg(channel).arg(byteCount));
    }
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) override
    {
        calls.append(QStringLiteral("grava:%1:%2:%3").arg(channel).arg(badge).arg(hex.size()));
    }
    void collectionEnded(int) override { calls.append(QStringLiteral("fim-coleta")); }

private:
    void unitCall(const char *kind, int channel, const QByteArray &unit)
    {
        // Latin-1 turns each byte into one character, so control and high bytes stay comparable.
        calls.append(QStringLiteral("%1:%2:%3").arg(QLatin1String(kind)).arg(channel).arg(QString::fromLatin1(unit)));
    }
};
