#pragma once
// Where 公開 sends the album: an SFTP address typed in (sftp://user@host/folder/), or a folder of
// this machine, typed or chosen with "フォルダー...". What is typed is checked as it is typed;
// OK takes only a destination that reads. No password is ever typed here: it is asked for when
// the server wants one, and kept only while the program runs.
//
// Controls: PublishTo the line, PublishFolder "フォルダー...", PublishProblem what is wrong with
// the line, BTN(0) "OK", BTN(1) "キャンセル".

#include <QDialog>

#include <optional>

class KeyButton;
class QLabel;
class QLineEdit;

class PublishDialog : public QDialog {
    Q_OBJECT

public:
    PublishDialog(const QString& destination, QWidget* owner);

    // The destination as written in the line, blanks at its ends cut.
    QString Destination() const;

    // Asks with the dialog, starting from destination: what was accepted, or nothing after a
    // cancel.
    static std::optional<QString> Ask(QWidget* owner, const QString& destination);

private:
    void Check();
    void ChooseFolder();

    QLineEdit* m_line = nullptr;
    KeyButton* m_folder = nullptr;
    QLabel* m_problem = nullptr;
    KeyButton* m_ok = nullptr;
    KeyButton* m_cancel = nullptr;
};
