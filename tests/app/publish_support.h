#pragma once
// What the publishing tests share: an album of real photos made in a test's folder, the files
// of a folder as a map (to compare what stands at a destination before and after), and the
// questions of a publish answered from a script.

#include "app/PublishTransport.h"
#include "core/AlbumModel.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace PublishSupport {

// An album whose page is folder/index.htm, showing a small JPEG for each of names (made in
// folder/photos/, with its name as its comment) on a grid of 2 x 2, with thumbnails when
// thumbnails is set and on several pages when split is set.
Album MakeAlbum(const QString& folder, const QStringList& names, bool thumbnails = true, bool split = false);

// Every file under folder (hidden ones too) by its path from folder, with its content.
QMap<QString, QByteArray> Tree(const QString& folder);
// The paths of Tree(folder) only.
QStringList Paths(const QString& folder);
// The names anywhere under folder that a publish gives its files on their way.
QStringList Leftovers(const QString& folder);

// Answers each question from what the test set; records what was asked.
class ScriptedQuestions final : public Publish::Questions {
public:
    bool TrustAnswer = false;
    QStringList Passphrases;  // answers in order; none left: declined
    QStringList Passwords;

    struct Asked {
        QString What;  // "host key", "passphrase", "password"
        QString About; // the host, the key file or the account
        QString Detail;  // the key's type and fingerprint
        bool Again = false;
    };
    QList<Asked> Calls;

    bool TrustNewHostKey(const QString& host, const QString& keyType, const QString& fingerprint) override;
    std::optional<QString> Passphrase(const QString& keyFile, bool again) override;
    std::optional<QString> Password(const QString& account, bool again) override;
};

}  // namespace PublishSupport
