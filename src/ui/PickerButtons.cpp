// SBTN_Click: the sixteen buttons of the panels that fetch a colour, a path or a heading style
// into the label beside them, and the add, delete and clear buttons of the image list.
#include "ui/frmMain.h"

#include "images/ImageListOps.h"
#include "platform/Pickers.h"
#include "platform/UserPrompts.h"
#include "ui/FontStyleSummary.h"
#include "ui/ImageDropList.h"
#include "ui/frmFont.h"

#include <QLabel>
#include <QRadioButton>

void frmMain::SBTN_Click(qint16 Index)
{
    // Every file question starts from an empty name, never from the label's present value.
    QString path;
    switch (Index) {
    case 0:
        PickColor(this, *DSP[5]);
        break;
    case 1:
        if (PickFile(this, path, PickOneImage) == PickCancelled)
            return;
        SetPathCaption(6, path);
        SelectOption(1);
        break;
    case 2:
        // A cancel leaves the empty name: the output file is then unset, and Create says so.
        PickFile(this, path, PickPageFile);
        SetPathCaption(7, path);
        break;
    case 3:
    case 5: {
        const int record = Index == 3 ? 0 : 1;
        frmFont dialog(HeadingStyles, this);
        dialog.intFontIndex = qint16(record);
        dialog.exec();
        // Made again however the dialog closed: after "閉じる" from the unchanged record.
        DSP[Index == 3 ? 8 : 10]->setText(DescribeFontStyle(HeadingStyles[size_t(record)]));
        break;
    }
    case 4:
    case 6: {
        if (PickFile(this, path, PickOneImage) == PickCancelled)
            return;
        SetPathCaption(Index == 4 ? 9 : 11, path);
        const qint16 none = Index == 4 ? 2 : 5;  // "つけない"; "見出しの下" is two further on
        if (OPT[size_t(none)]->isChecked())
            SelectOption(qint16(none + 2));
        break;
    }
    case 7:
        if (PickFile(this, path, PickSeveralImages) == PickChosen)
            AddSelection({path});
        ShowImageCount();
        break;
    case 8:
        ImageListOps::RemoveImage(*LST, ImageList, EditedIndex, qint16(LST->currentRow()));
        ShowImageCount();
        break;
    case 9:
        if (UserPrompts::AskYesNo(this, QStringLiteral("確認"),
                                  QStringLiteral("全ての画像＆コメントを消しますか？"))
            != UserPrompts::Answer::Yes)
            return;
        ImageListOps::ClearImages(*LST, ImageList, EditedIndex);
        ShowImageCount();
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        // Link targets (even buttons) are pages, link images (odd) pictures. A cancel empties
        // the label, which is how a link or its image is removed.
        PickFile(this, path, Index % 2 == 0 ? PickPageFile : PickOneImage);
        SetPathCaption(qint16(Index + 6), path);
        break;
    default:
        break;
    }
}
