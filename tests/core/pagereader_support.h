#pragma once
// Shared by the page reader's tests: where their pages lie (the page writer's tests' tree), the
// pages of an album as the writer makes them, the albums the cases start from, and a readable
// first difference of two albums.

#include "pagewriter_support.h"

#include "core/AlbumModel.h"
#include "core/PageWriter.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace PageReaderTestSupport {

// Where the tests' pages lie: the tree of the writer's tests, page at <root>/album/page.htm.
struct Place {
    PageWriterTestSupport::AlbumTree Tree;
    QString Folder;  // <root>/album/, where the page's references start
    QString At(const QString& relative) const { return Tree.At(relative); }
};

using AlbumEdit = void (*)(Album&, const Place&);

// A temporary folder holding the tree, with a folder standing for the program's, which an image
// without a file refers to (a folder: no picture); false with *error on failure.
bool MakePlace(std::unique_ptr<QTemporaryDir>* root, Place* place, QString* error);
// Undoes MakePlace.
void RemovePlace(std::unique_ptr<QTemporaryDir>* root);

// The page the writer makes of album at pagePath, in code page 932; empty when it makes none.
QByteArray PageOf(const Album& album, const QString& pagePath);

// text in brackets with its line breaks and surrogates spelt out, for failure messages.
QString Show(const QString& text);

// The first field in which two albums differ, readable in a failure message; empty when equal.
QString AlbumDifference(const Album& want, const Album& got);

// An album that shows every value on its page: all of it comes back.
Album RichAlbum(const Place& place);

// A small album for the inference cases: one row of three cells, nothing else of note.
Album SmallAlbum(const Place& place);

void Add(Album& album, const QString& path, const QString& comment);

// Every page of an album as the writer makes them for several pages, in memory; sources: the
// pictures shown in place of grid images.
QList<QByteArray> PagesOf(const Album& album, const PageWriter::ImageSources* sources = nullptr);
// The same, showing the grid images through views.
QList<QByteArray> PagesOf(const Album& album, const PageWriter::PhotoViews& views);

// The album of the writer's three-page expected pages (tests/core/tst_pageset.cpp), as its
// pages tell it: the files of the two blanked pictures are not on them, nor the lower text's
// final line break.
Album ThreePagesAsRead(const Place& place, bool ownLinks);

}  // namespace PageReaderTestSupport

Q_DECLARE_METATYPE(PageReaderTestSupport::AlbumEdit)
