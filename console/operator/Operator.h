#pragma once

#include "settings/SerialSettings.h"

#include <QString>
#include <QUrl>

#include <optional>

enum class MessageIcon { Information, Warning, Error, Question };
// The answer Enter gives to a question: "Não" for one whose "Sim" destroys something.
enum class DefaultAnswer { Yes, No };

// Everything the console asks of or tells the person at the screen. The application shows
// dialogs; tests script the answers and record what was shown.
class Operator {
public:
    virtual ~Operator() = default;

    // Shows a message and returns when the operator has closed it.
    virtual void inform(const QString &title, const QString &text,
        MessageIcon icon = MessageIcon::Information)
        = 0;
    // Shows a message and returns at once. For what a terminal's bytes cause: the code that
    // read them must go on serving that terminal and the others while the box is open.
    virtual void notify(const QString &title, const QString &text,
        MessageIcon icon = MessageIcon::Information)
        = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &title, const QString &text,
        MessageIcon icon = MessageIcon::Question, DefaultAnswer preselected = DefaultAnswer::Yes)
        = 0;
    virtual std::optional<QString> chooseFile(const QString &title, const QString &folder,
        const QString &filter)
        = 0;
    // A file to write: the chooser opens on `proposed` (folder and file name); a name typed
    // without an extension gets `defaultSuffix`.
    virtual std::optional<QString> chooseSaveFile(const QString &title, const QString &proposed,
        const QString &filter, const QString &defaultSuffix)
        = 0;
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &folder) = 0;
    virtual bool open(const QUrl &url) = 0;
    // The serial settings dialog of one port; nothing when the operator cancels.
    virtual std::optional<SerialSettings> editSerialPort(const SerialSettings &current) = 0;
};
