// Firmware files and the loader's answers to them: whatever a file holds, the check either
// refuses it with a line inside the file or accepts lines that are records, the last and
// only the last being the end record; and whatever bytes a loader answers with, the upload
// sends only the file's lines, in order, each at most as often as the resend bound allows.
// (The line a write belongs to is what the upload says; the bytes must be that line's.)
//
// Input: the file's text up to the first 0xFF byte (all of it when there is none); what
// follows is the loader's answers, handed to the upload in chunks of 1 to 4 bytes.

#include "FuzzSupport.h"
#include "link/TrafficLog.h"
#include "maint/FirmwareFile.h"
#include "maint/FirmwareUpload.h"
#include "maint/UpdateChannel.h"

#include <QCoreApplication>

namespace
{

// The records used when the input's file is refused, so the answers are always exercised.
const QList<QByteArray> kFallbackImage { ":020000040800F2",
    ":10010000214601360121470136007EFE09D2190140", ":00000001FF" };

// Records each write with the line the upload says it is sending.
class RecordingChannel final : public UpdateChannel
{
public:
    const FirmwareUpload *upload = nullptr;
    QList<std::pair<int, QByteArray>> written;
    bool write(const QByteArray &bytes) override
    {
        written.append({ upload->lineNumber() - 1, bytes });
        return true;
    }
    QString errorString() const override { return {}; }
    void answer(const QByteArray &bytes) { emit received(bytes); }
};

void checkFile(const FirmwareFile &file, const QByteArray &content)
{
    if (!file.isValid()) {
        if (!file.lines().isEmpty())
            fuzzFail(QStringLiteral("a refused file still has lines to send"));
        if (file.problemLine() < 0 || file.problemLine() > file.lineCount())
            fuzzFail(QStringLiteral("problem at line %1 of %2")
                         .arg(file.problemLine())
                         .arg(file.lineCount()));
        return;
    }
    const QList<QByteArray> &lines = file.lines();
    if (lines.isEmpty() || !FirmwareFile::isEndRecord(lines.last()))
        fuzzFail(QStringLiteral("accepted without ending on the end record: ") + debugText(lines));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(':') || lines.at(i).contains('\r')
            || lines.at(i).contains('\n'))
            fuzzFail(QStringLiteral("accepted line %1 is not a record: ").arg(i + 1)
                + debugText(lines.at(i)));
        if (i + 1 < lines.size() && FirmwareFile::isEndRecord(lines.at(i)))
            fuzzFail(QStringLiteral("an end record before the last line: ") + debugText(lines));
    }
    if (lines.size() > file.lineCount())
        fuzzFail(QStringLiteral("more lines to send than the file holds"));
    // The accepted lines, written out again, are accepted as they are.
    const FirmwareFile again = FirmwareFile::parse(lines.join("\r\n") + "\r\n");
    if (!again.isValid() || again.lines() != lines)
        fuzzFail(
            QStringLiteral("the accepted lines are not accepted again: ") + debugText(content));
}

void checkUpload(const QList<QByteArray> &lines, const QByteArray &answers)
{
    RecordingChannel channel;
    TrafficLog log;
    FirmwareUpload upload(channel, log);
    channel.upload = &upload;
    upload.start(lines);
    for (qsizetype at = 0; at < answers.size() && upload.isRunning();) {
        const qsizetype length = 1 + quint8(answers.at(at)) % 4;
        channel.answer(answers.mid(at, length));
        at += length;
    }
    int index = -1; // the line in progress; none before the first write
    int repeats = 0;
    for (const auto &[line, sent] : std::as_const(channel.written)) {
        // Each write is the line in progress again or the next one, as it is in the file.
        if (line < 0 || line >= lines.size() || sent != lines.at(line) + '\r')
            fuzzFail(QStringLiteral("line %1 sent as ").arg(line + 1) + debugText(sent));
        if (line == index + 1) {
            index = line;
            repeats = 1;
        } else if (line == index) {
            if (++repeats > FirmwareUpload::kMaxResends + 1)
                fuzzFail(QStringLiteral("line %1 sent %2 times").arg(line + 1).arg(repeats));
        } else {
            fuzzFail(QStringLiteral("line %1 sent after line %2").arg(line + 1).arg(index + 1));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    // The upload's watchdog is a timer, which wants an application object.
    static int argc = 1;
    static char name[] = "fuzz_firmwarefile";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\xFF');
    const QByteArray content = split < 0 ? input : input.left(split);
    const QByteArray answers = split < 0 ? QByteArray() : input.mid(split + 1);

    const FirmwareFile file = FirmwareFile::parse(content);
    checkFile(file, content);
    checkUpload(file.isValid() ? file.lines() : kFallbackImage, answers);
    return 0;
}
