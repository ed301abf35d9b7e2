#pragma once
// What the publishing tests of the application layer share beside the test kit's album and
// folder helpers: the names a publish leaves on their way, and the questions of a publish
// answered from a script.

#include "PublishFixture.h"

#include "app/PublishTransport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace PublishSupport {

using PublishFixture::MakeAlbum;
using PublishFixture::Paths;
using PublishFixture::Tree;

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
