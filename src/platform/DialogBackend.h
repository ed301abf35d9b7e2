#pragma once
// The open-file and colour dialogs behind one replaceable interface. clsCommonDialog hands each
// dialog call to DialogBackend::Current(): normally the backend that shows the real Qt dialogs;
// tests put a scripted backend in its place (see ScriptedDialogBackend.h).

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

class QWidget;

// What an open-file call hands to the dialog.
struct OpenFileRequest {
    QWidget* owner = nullptr;
    // The dialog's form of the filter: display text and pattern list ("*.gif;*.jpg"), pair after
    // pair, each text followed by one NUL; the whole list ends in one NUL more.
    QString filter;
    qint32 flags = 0;   // OFN_* bits, unchanged
    QString fileName;   // the text the file-name field starts with
};

// What the open-file dialog gives back.
struct OpenFileAnswer {
    bool chosen = false;       // false: cancelled or failed
    QStringList files;         // full paths of the chosen files, all in one folder
};

// What a colour call hands to the dialog.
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

class DialogBackend {
public:
    virtual ~DialogBackend() = default;

    virtual OpenFileAnswer GetOpenFileName(const OpenFileRequest& request) = 0;
    virtual ColorAnswer ChooseColor(const ColorRequest& request) = 0;

    // The backend every dialog goes through.
    static DialogBackend& Current();
    // Test only: routes every dialog to backend (not owned) until reset; nullptr resets.
    static void SetForTesting(DialogBackend* backend);
    static void ResetForTesting();

    // The Qt name filters for a filter in the dialog's form: "text (pattern pattern ...)" for
    // each pair, in order; a pair with an empty display text ends the list.
    static QStringList NameFiltersOf(const QString& dialogFilter);
};

// The backend that shows the real QFileDialog and QColorDialog.
class QtDialogBackend final : public DialogBackend {
public:
    OpenFileAnswer GetOpenFileName(const OpenFileRequest& request) override;
    ColorAnswer ChooseColor(const ColorRequest& request) override;
};
