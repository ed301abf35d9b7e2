/*
 * Finds the files a publish left under a folder, and answers the questions of a publish from lists
 * the test filled, recording each question before it is answered.
 */
#include "publish_support.h"

#include "app/PublishRecord.h"

#include <QDir>
#include <QFileInfo>

namespace PublishSupport {

QStringList Leftovers(const QString& folder)
{
    QStringList found;
    for (const QString& path : Paths(folder)) {
        // Only the file's own name is tested, not its folders, but the path from folder is
        // returned.
        if (Publish::IsPublishLeftover(QFileInfo(path).fileName()))
            found << path;
    }
    return found;
}

bool ScriptedQuestions::TrustNewHostKey(const QString& host, const QString& keyType, const QString& fingerprint)
{
    Calls.append({QStringLiteral("host key"), host, keyType + u' ' + fingerprint, false});
    return TrustAnswer;
}

std::optional<QString> ScriptedQuestions::Passphrase(const QString& keyFile, bool again)
{
    Calls.append({QStringLiteral("passphrase"), keyFile, QString(), again});
    if (Passphrases.isEmpty())
        return std::nullopt;
    // Each answer is used once: with two passphrases set, a third question is declined.
    return Passphrases.takeFirst();
}

std::optional<QString> ScriptedQuestions::Password(const QString& account, bool again)
{
    Calls.append({QStringLiteral("password"), account, QString(), again});
    if (Passwords.isEmpty())
        return std::nullopt;
    return Passwords.takeFirst();
}

}  // namespace PublishSupport
