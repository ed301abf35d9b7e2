#pragma once
// CommonDialog: the one way of asking the user for a file or a colour. Make a new object, set
// its properties, call ShowOpen or ShowColor (they return when the dialog is closed), test
// APIReturn and read FileName or Color. Every dialog goes through DialogService::Current().

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

class CommonDialog {
public:
    // Open-file option bits (the values of the platform's open-file dialog).
    static constexpr qint32 OFN_EXPLORER = 0x80000;         // folder and names separated by NULs
    static constexpr qint32 OFN_FILEMUSTEXIST = 0x1000;     // only existing files
    static constexpr qint32 OFN_PATHMUSTEXIST = 0x800;      // only names in existing folders
    static constexpr qint32 OFN_ALLOWMULTISELECT = 0x200;   // several files at once
    static constexpr qint32 OFN_HIDEREADONLY = 0x4;         // no read-only check box
    static constexpr qint32 OFN_OVERWRITEPROMPT = 0x2;      // save: ask before replacing a file

    // Shows the colour dialog; sets APIReturn, and Color after a choice.
    void ShowColor();
    // Shows the open-file dialog; sets APIReturn, and FileName after a choice: one full path,
    // or the folder and the chosen names separated by single NULs, no NUL at the end.
    void ShowOpen();
    // Shows the save dialog for one file that need not exist yet; sets APIReturn, and FileName
    // after a choice.
    void ShowSave();
    // After a choice: the full path of every chosen file, each with its own folder (a native
    // dialog's recent or search view can return files of several folders).
    QStringList SelectedFiles() const;

    // The file types offered: display text and pattern list, pair after pair, separated by
    // "|" or by NUL characters.
    void SetFilter(const QString& vNewValue);
    // Before ShowOpen: the text the file-name field starts with; after a choice: the choice.
    QString FileName() const;
    void SetFileName(const QString& vNewValue);
    // After a colour choice: the chosen colour; before ShowColor with CC_RGBINIT among the
    // flags, the colour the dialog starts on.
    ColorValue Color() const;
    void SetColor(ColorValue color) { color_ = color; }
    // Before ShowOpen or ShowSave: the folder the dialog starts in (empty: its own choice).
    void SetInitDir(const QString& folder) { initDir_ = folder; }
    // Save: the extension added to a name typed without one.
    void SetDefaultSuffix(const QString& suffix) { defaultSuffix_ = suffix; }
    // The dialog's option bits, handed to it unchanged.
    void SetFlags(qint32 vNewValue);
    // 1 after a choice, 0 after a cancel or a failure.
    qint32 APIReturn() const;
    // The window that owns the dialog while it is shown.
    void SetHwndOwner(QWidget* vNewValue);

private:
    // The dialog's form of a filter: each "|" becomes a NUL, one NUL is appended.
    static QString ConvertFilter(const QString& text);
    // Cuts the NULs off the end, then the blanks off both ends; inner NULs stay.
    static QString TrimNulls(const QString& text);

    void TakeFiles(bool chosen, const QStringList& files);

    ColorValue color_ = 0;
    QStringList selectedFiles_;
    QString fileName_;
    QString filter_;
    QString defaultSuffix_;
    QString initDir_;
    qint32 flags_ = 0;
    QWidget* hwndOwner_ = nullptr;
    qint32 apiReturn_ = 0;
};
