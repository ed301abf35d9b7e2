// The album's image list and its copies: a copy holds what the list held when it was copied,
// whichever of the two changes afterwards, by any of the ways a list changes; lists compare by
// their entries, whether they share them or not.

#include "core/AlbumModel.h"

#include <QTest>

#include <utility>

namespace {

ImageList ThreeImages()
{
    ImageList images;
    images.Append({QStringLiteral("/p/a.jpg"), QStringLiteral("一枚目")});
    images.Append({QStringLiteral("/p/b.jpg"), QStringLiteral("二枚目")});
    images.Append({QStringLiteral("/p/c.jpg"), QString()});
    return images;
}

enum class Change { Comment, Swap, Append, RemoveAt, Clear, Reserve };

void Apply(Change change, ImageList& images)
{
    switch (change) {
    case Change::Comment:
        images[1].Comment = QStringLiteral("書き換え");
        break;
    case Change::Swap:
        // As the image list's model moves its rows.
        std::swap(images[0], images[2]);
        break;
    case Change::Append:
        images.Append({QStringLiteral("/p/d.jpg"), QStringLiteral("四枚目")});
        break;
    case Change::RemoveAt:
        images.RemoveAt(0);
        break;
    case Change::Clear:
        images.Clear();
        break;
    case Change::Reserve:
        images.Reserve(1000);
        break;
    }
}

}  // namespace

Q_DECLARE_METATYPE(Change)

class TestImageListCopies : public QObject {
    Q_OBJECT

private slots:
    void aChangeStaysWithTheListChanged_data();
    void aChangeStaysWithTheListChanged();
    void listsCompareByTheirEntries();
};

void TestImageListCopies::aChangeStaysWithTheListChanged_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("changeTheCopy");  // else the list copied from
    QTest::addColumn<bool>("visible");        // the change shows in the entries
    const struct {
        const char* name;
        Change change;
        bool visible;
    } changes[] = {
        {"a comment written through the index", Change::Comment, true},
        {"two entries swapped", Change::Swap, true},
        {"an entry appended", Change::Append, true},
        {"an entry removed", Change::RemoveAt, true},
        {"every entry cleared", Change::Clear, true},
        {"room reserved", Change::Reserve, false},
    };
    for (const auto& c : changes) {
        QTest::addRow("%s, in the copy", c.name) << c.change << true << c.visible;
        QTest::addRow("%s, in the list copied from", c.name) << c.change << false << c.visible;
    }
}

void TestImageListCopies::aChangeStaysWithTheListChanged()
{
    QFETCH(Change, change);
    QFETCH(bool, changeTheCopy);
    QFETCH(bool, visible);
    const ImageList before = ThreeImages();
    ImageList original = ThreeImages();
    ImageList copy = original;
    const ImageList bystander = copy;  // a third holder of the same entries
    QVERIFY(copy.SharesEntriesWith(original));

    ImageList& changed = changeTheCopy ? copy : original;
    const ImageList& kept = changeTheCopy ? original : copy;
    Apply(change, changed);

    // The list not changed, and the bystander, hold what they held; entry by entry, not merely
    // by the comparison, which a shared list would pass.
    for (const ImageList* unchanged : {&kept, &bystander}) {
        QCOMPARE(unchanged->Count(), before.Count());
        for (int i = 0; i < before.Count(); ++i) {
            QCOMPARE((*unchanged)[i].Path, before[i].Path);
            QCOMPARE((*unchanged)[i].Comment, before[i].Comment);
        }
    }
    QVERIFY(kept.SharesEntriesWith(bystander));
    QVERIFY(!changed.SharesEntriesWith(kept));
    QCOMPARE(changed == kept, !visible);

    ImageList expected = ThreeImages();
    Apply(change, expected);
    QVERIFY(changed == expected);
}

void TestImageListCopies::listsCompareByTheirEntries()
{
    // Built apart, the same entries: equal.
    QVERIFY(ThreeImages() == ThreeImages());
    QVERIFY(!ThreeImages().SharesEntriesWith(ThreeImages()));
    ImageList other = ThreeImages();
    other[2].Path = QStringLiteral("/p/C.jpg");
    QVERIFY(!(other == ThreeImages()));

    // Every empty list is the same list: new, cleared, emptied one by one, moved from.
    ImageList cleared = ThreeImages();
    cleared.Clear();
    ImageList emptied = ThreeImages();
    while (!emptied.IsEmpty())
        emptied.RemoveAt(0);
    ImageList movedFrom = ThreeImages();
    const ImageList movedTo = std::move(movedFrom);
    QCOMPARE(movedTo.Count(), 3);
    for (const ImageList* empty : {&cleared, &emptied, &movedFrom}) {
        QVERIFY(*empty == ImageList());
        QCOMPARE(empty->Count(), 0);
        QCOMPARE(empty->UpperBound(), qint16(-1));
        QVERIFY(empty->Entries().empty());
    }
    // A list moved from takes entries again.
    QVERIFY(movedFrom.Append({QStringLiteral("/p/e.jpg"), QString()}));
    QCOMPARE(movedFrom.Count(), 1);
    QCOMPARE(movedTo.Count(), 3);
}

QTEST_APPLESS_MAIN(TestImageListCopies)
#include "tst_imagelistcopies.moc"
