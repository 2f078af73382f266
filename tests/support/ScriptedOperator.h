#pragma once

#include "operator/Operator.h"

#include <QList>
#include <QQueue>
#include <QUrl>

#include <functional>

// An operator that answers from a script and records everything shown to it, so tests can
// assert the exact titles, icons and texts.
class ScriptedOperator final : public Operator {
public:
    struct Shown {
        QString title;
        QString text;
        MessageIcon icon;
        bool question;
        bool waited = true; // false: shown without waiting for the operator
        DefaultAnswer preselected = DefaultAnswer::Yes; // questions: what Enter answers
    };

    QList<Shown> shown;
    // Answers to questions in order; a question without a scripted answer gets No.
    QQueue<bool> answers;
    QQueue<std::optional<QString>> files;
    QQueue<std::optional<QString>> folders;
    QList<QString> chooserFolders; // the folder each chooser started in
    QList<QUrl> opened;
    struct SaveChooser {
        QString title;
        QString proposed;
        QString filter;
        QString defaultSuffix;
    };
    QList<SaveChooser> saveChoosers;
    QQueue<std::optional<SerialSettings>> serialEdits;
    bool openSucceeds = true;
    // Runs while a question is open, before it is answered: what the person does meanwhile.
    std::function<void()> whileAsked;

    void inform(const QString &title, const QString &text, MessageIcon icon) override
    {
        shown.append({ title, text, icon, false });
    }

    void notify(const QString &title, const QString &text, MessageIcon icon) override
    {
        shown.append({ title, text, icon, false, false });
    }

    bool ask(const QString &title, const QString &text, MessageIcon icon,
        DefaultAnswer preselected) override
    {
        shown.append({ title, text, icon, true, true, preselected });
        if (whileAsked)
            whileAsked();
        return answers.isEmpty() ? false : answers.dequeue();
    }

    std::optional<QString> chooseFile(const QString &, const QString &folder,
        const QString &) override
    {
        chooserFolders.append(folder);
        return files.isEmpty() ? std::nullopt : files.dequeue();
    }

    // The save chooser takes its answers from `files` too, and notes what it proposed.
    std::optional<QString> chooseSaveFile(const QString &title, const QString &proposed,
        const QString &filter, const QString &defaultSuffix) override
    {
        saveChoosers.append({ title, proposed, filter, defaultSuffix });
        return files.isEmpty() ? std::nullopt : files.dequeue();
    }

    std::optional<QString> chooseFolder(const QString &, const QString &folder) override
    {
        chooserFolders.append(folder);
        return folders.isEmpty() ? std::nullopt : folders.dequeue();
    }

    std::optional<SerialSettings> editSerialPort(const SerialSettings &) override
    {
        return serialEdits.isEmpty() ? std::nullopt : serialEdits.dequeue();
    }

    bool open(const QUrl &url) override
    {
        opened.append(url);
        return openSucceeds;
    }
};
