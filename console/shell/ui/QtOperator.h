#pragma once

#include "operator/Operator.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QMessageBox;
class QWidget;

// The operator's side of the console: message boxes and file dialogs over the main window.
class QtOperator final : public Operator {
public:
    void setParentWindow(QWidget *window) { m_parent = window; }

    void inform(const QString &title, const QString &text, MessageIcon icon) override;
    void notify(const QString &title, const QString &text, MessageIcon icon) override;
    bool ask(const QString &title, const QString &text, MessageIcon icon,
        DefaultAnswer preselected) override;
    std::optional<QString> chooseFile(const QString &title, const QString &folder,
        const QString &filter) override;
    std::optional<QString> chooseSaveFile(const QString &title, const QString &proposed,
        const QString &filter, const QString &defaultSuffix) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &folder) override;
    bool open(const QUrl &url) override;
    std::optional<SerialSettings> editSerialPort(const SerialSettings &current) override;

private:
    QWidget *m_parent = nullptr;
    // The boxes shown without waiting that are still open, by title and text: a terminal that
    // repeats itself raises its box again rather than piling up copies.
    // Shared with the boxes, which may outlive this operator.
    using Notices = QHash<QString, QPointer<QMessageBox>>;
    std::shared_ptr<Notices> m_openNotices = std::make_shared<Notices>();
};
