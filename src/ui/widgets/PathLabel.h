#pragma once
// A display label that holds a path: the full path is its text; when it is wider than the
// label, the start is elided on the screen so that the file name stays readable, and the tool
// tip tells it whole.

#include <QLabel>

class PathLabel : public QLabel {
    Q_OBJECT

public:
    PathLabel(const QString& objectName, const QString& accessibleName, QWidget* parent);

    QString Path() const { return text(); }
    void SetPath(const QString& path);
    // Whether Delete (or Backspace) with the focus on the label empties it; off at start.
    void SetClearedByDelete(bool on) { clearedByDelete_ = on; }

    QSize minimumSizeHint() const override;

signals:
    void pathChanged();

public:
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool clearedByDelete_ = false;
};
