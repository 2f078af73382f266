#pragma once

#include <QObject>
#include <QString>

#include <array>

// The two texts of a window's status bar, kept by the core and shown by the window.
class StatusPanels : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QString text(int panel) const { return m_texts.at(static_cast<size_t>(panel)); }
    void setText(int panel, const QString &text)
    {
        QString &slot = m_texts.at(static_cast<size_t>(panel));
        if (slot == text)
            return;
        slot = text;
        emit changed(panel, text);
    }

signals:
    void changed(int panel, const QString &text);

private:
    std::array<QString, 2> m_texts;
};
