#pragma once

#include <QTreeView>

class LogPaneModel;
class QAction;

// One pane of the traffic log window: a list of one-line rows of equal height, so the view
// lays out only the rows on screen, however many lines the pane holds. A line wider than the
// pane scrolls sideways and shows whole in its tooltip. The view follows the end while the
// operator leaves it there; scrolled up, it keeps the same lines in sight as older ones give
// way.
class LogPaneView : public QTreeView
{
    Q_OBJECT

public:
    // Characters per line of the tooltip that shows a long line whole.
    static constexpr int kToolTipColumns = 100;

    explicit LogPaneView(const QString &name, QWidget *parent = nullptr);

    LogPaneModel &lines() const { return *m_lines; }
    // Hands what was appended to the view, keeping the operator's place in it.
    void publish();
    void clear();

    // The selected lines in their order, one per line of text, as copied.
    QString selectedLines() const;
    QAction *copyAction() const { return m_copy; }
    QAction *selectAllAction() const { return m_selectAll; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool atEnd() const;
    void rememberPlace();
    void restorePlace();
    int textWidth(qsizetype characters) const;

    LogPaneModel *m_lines;
    QAction *m_copy;
    QAction *m_selectAll;
    // Where the operator left the view, kept while the window is hidden.
    bool m_following = true;
    qint64 m_topLine = 0;
};
