#pragma once
// Every question the program asks the user (a file, a colour, yes or no) and every message it
// shows goes through DialogService::Current(). The product answers with the real dialogs
// (QtDialogService); tests install a scripted stand-in (testkit/ScriptedDialogs.h) that shows
// nothing, records each call and answers from a queue.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

class QWidget;

// What a file dialog is handed.
struct FileDialogRequest {
    QWidget* owner = nullptr;
    // The dialog's form of the filter: display text and pattern list ("*.gif;*.jpg"), pair after
    // pair, each text followed by one NUL; the whole list ends in one NUL more.
    QString filter;
    qint32 flags = 0;   // OFN_* bits, unchanged
    QString fileName;   // the text the file-name field starts with
    QString folder;     // the folder the dialog starts in; empty: the dialog's own choice
    QString defaultSuffix;  // save: added to a name typed without an extension
};

// What a file dialog gives back.
struct FileDialogAnswer {
    bool chosen = false;   // false: cancelled or failed
    QStringList files;     // full paths of the chosen files, each with its own folder
};

// What a colour dialog is handed.
struct ColorRequest {
    QWidget* owner = nullptr;
    ColorValue initialColor = 0;                  // used only with CC_RGBINIT
    qint32 flags = 0;                             // colour-dialog bits, unchanged
    std::array<ColorValue, 16> customColors{};    // the custom-colour table the dialog starts with
};

struct ColorAnswer {
    bool chosen = false;  // false: cancelled or failed
    ColorValue color = 0;
};

// Colour-dialog bit: start on ColorRequest::initialColor.
inline constexpr qint32 CC_RGBINIT = 0x1;

enum class Answer { Yes, No };
// The answer to "save the changes first?".
enum class SaveChoice { Save, Discard, Cancel };
enum class MessageKind { Error, Information };

class DialogService {
public:
    virtual ~DialogService() = default;

    // An open dialog: one existing file, several, or any name in an existing folder, as the
    // OFN_* bits of the request say.
    virtual FileDialogAnswer GetOpenFileName(const FileDialogRequest& request) = 0;
    // A save dialog: one name, existing or new, in an existing folder; it asks nothing about
    // replacing a file of that name.
    virtual FileDialogAnswer GetSaveFileName(const FileDialogRequest& request) = 0;
    virtual ColorAnswer ChooseColor(const ColorRequest& request) = 0;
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

    // The service every question goes through.
    static DialogService& Current();
    // Test only: routes every question to service (not owned) until reset; nullptr resets.
    static void SetForTesting(DialogService* service);

    // The Qt name filters for a filter in the dialog's form: "text (pattern pattern ...)" for
    // each pair, in order; a pair with an empty display text ends the list. With
    // upperCaseToo, each pattern is followed by its upper-case spelling (when that differs),
    // for dialogs that match names in their letter case.
    static QStringList NameFiltersOf(const QString& dialogFilter, bool upperCaseToo = false);
};
