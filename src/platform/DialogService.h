#pragma once
// Every question the program asks the user (a file, a colour, yes or no) and every message it
// shows goes through DialogService::Current(). The product answers with the real dialogs
// (QtDialogService); tests install a scripted stand-in (testkit/ScriptedDialogs.h) that shows
// nothing, records each call and answers from a queue.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What every file question says. The caption empty: the dialog's own ("Open", "Save As").
struct FileQuestion {
    QString caption;
    // The file types offered, first one selected: "HTML画像ﾌｧｲﾙ (*.gif *.jpg)". Patterns match
    // names in any letter case.
    QStringList nameFilters;
    QString folder;    // the folder the dialog starts in; empty: the dialog's own choice
    QString fileName;  // the text the name field starts with
};

// One existing file.
struct OpenFileQuestion : FileQuestion {};

// One or more existing files, in any number.
struct OpenFilesQuestion : FileQuestion {};

// One name, of an existing file or a new one, in an existing folder.
struct SaveFileQuestion : FileQuestion {
    QString defaultSuffix;          // added to a name typed without an extension
    bool askBeforeReplacing = false;  // whether choosing an existing file asks first
};

// One existing folder, starting in folder (empty: the dialog's own choice).
struct FolderQuestion {
    QString caption;
    QString folder;
};

// A colour, starting on startColor. The dialog's 16 custom colours start white every time:
// what the user defines in one dialog is not kept for the next.
struct ColorQuestion {
    Rgb startColor;
};

// The look of a heading's text, starting on style.
struct FontStyleQuestion {
    FontStyle style;
};

// The program's own font style dialog, which the window layer provides (this layer knows no
// such dialog): the edited record, or nothing when the dialog was closed without it.
using FontStyleEditor = std::optional<FontStyle> (*)(QWidget* owner, const FontStyle& style);

enum class Answer { Yes, No };
// The answer to "save the changes first?".
enum class SaveChoice { Save, Discard, Cancel };
enum class MessageKind { Error, Information };

class DialogService {
public:
    virtual ~DialogService() = default;

    // The full path of the file chosen, or nothing after a cancel.
    virtual std::optional<QString> OpenFile(QWidget* owner, const OpenFileQuestion& question) = 0;
    // The full path of each file chosen, each with its own folder, in the order the dialog gives
    // them; nothing after a cancel.
    virtual std::optional<QStringList> OpenFiles(QWidget* owner, const OpenFilesQuestion& question) = 0;
    // The full path of the name chosen, or nothing after a cancel.
    virtual std::optional<QString> SaveFile(QWidget* owner, const SaveFileQuestion& question) = 0;
    // The colour chosen, or nothing after a cancel.
    virtual std::optional<Rgb> ChooseColor(QWidget* owner, const ColorQuestion& question) = 0;
    // A box with Yes and No and no icon.
    virtual Answer AskYesNo(QWidget* owner, const QString& title, const QString& text) = 0;
    // A box with 保存, 保存しない and キャンセル, and a question icon.
    virtual SaveChoice AskSaveChanges(QWidget* owner, const QString& title, const QString& text) = 0;
    // A box with an OK button and the icon of its kind.
    virtual void ShowMessage(QWidget* owner, MessageKind kind, const QString& title,
                             const QString& text) = 0;
    // A box with one line of text to type, starting with initial, and OK and キャンセル: the
    // line as typed, or nothing after a cancel.
    virtual std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                           const QString& initial) = 0;

    // The record as the font style dialog leaves it after "決定", or nothing after "閉じる".
    virtual std::optional<FontStyle> EditFontStyle(QWidget* owner, const FontStyleQuestion& question) = 0;
    // The full path of the folder chosen, or nothing after a cancel.
    virtual std::optional<QString> ChooseFolder(QWidget* owner, const FolderQuestion& question) = 0;
    // A box with one line to type a secret into (a password, a passphrase), shown as dots, and
    // OK and キャンセル: the secret, or nothing after a cancel. The box keeps nothing of it.
    virtual std::optional<QString> AskSecret(QWidget* owner, const QString& title, const QString& label) = 0;

    // The service every question goes through.
    static DialogService& Current();
    // Test only: routes every question to service (not owned) until reset; nullptr resets.
    static void SetForTesting(DialogService* service);
    // The font style dialog that answers EditFontStyle for the real dialogs, installed by the
    // window layer before any heading is edited; a stand-in of the tests shows it too when no
    // answer is scripted.
    static void SetFontStyleEditor(FontStyleEditor editor);
    static FontStyleEditor InstalledFontStyleEditor();
};
