/*
 * Turns what a user writes as a destination into a Destination, and a Destination back into text.
 * ParseDestination trims the text, hands an SFTP address to ParseAddress and takes the rest as a
 * local folder; a failure leaves through Refused with its sentence. ParseAddress cuts the address
 * into raw parts first and undoes escapes afterwards, part by part, so an escaped separator never
 * moves a boundary. Destination::Text puts the escapes back.
 */
#include "app/PublishDestination.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace Publish {

namespace {

constexpr QLatin1StringView Scheme{"sftp://"};

bool IsAsciiLetterOrDigit(char16_t c)
{
    // Ranges rather than QChar::isLetter, which would also accept Japanese or full-width letters.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Characters that stand as they are in a path segment of an address; every other ASCII
// character is written as its escape. Characters beyond ASCII stand as they are, so that a
// folder named in Japanese reads as itself.
bool StandsInSegment(char16_t c)
{
    // "%" is absent from the list on purpose: a literal one has to become "%25", or Unescaped
    // would read it as the start of an escape.
    return IsAsciiLetterOrDigit(c) || c > 0x7F || QStringView(u"-._~!$&'()*+,;=:@").contains(QChar(c));
}

// alsoEscape names characters that are fine in a folder but would end the part being written. They
// must be ASCII: the escape is made from the UTF-16 unit, not from UTF-8 bytes.
QString Escaped(const QString& text, const QString& alsoEscape)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (StandsInSegment(u) && !alsoEscape.contains(c))
            out += c;
        else
            out += u'%' + QString::number(uint(u), 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

// A part of an address with its escapes undone; false when an escape is broken or the bytes
// are not UTF-8.
bool Unescaped(QStringView part, QString& out)
{
    // fromPercentEncoding reports no error, so a "%" without two hex digits, as in "100%", has to
    // be caught before it runs.
    static const QRegularExpression broken(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (part.contains(broken))
        return false;
    const QByteArray bytes = QByteArray::fromPercentEncoding(part.toUtf8());
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces invalid bytes instead of failing; encoding again shows it. "%FF" comes
    // back as EF BF BD and is refused.
    if (text.toUtf8() != bytes)
        return false;
    out = text;
    return true;
}

// Meant for decoded text, so that an escaped line break ("%0A") is found as well.
bool HasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// "%" is not accepted, so a host is never unescaped; a name beyond ASCII has to be given in its
// "xn--" form.
bool IsHostCharacter(QChar c)
{
    return IsAsciiLetterOrDigit(c.unicode()) || c == u'-' || c == u'.' || c == u'_';
}

ParsedDestination Refused(const QString& problem)
{
    ParsedDestination parsed;
    parsed.Problem = problem;
    return parsed;
}

ParsedDestination ParseAddress(const QString& text)
{
    const QString example = QCoreApplication::translate("PublishDestination", "\n例: sftp://user@example.jp/home/user/public_html/album/");
    const QStringView rest = QStringView(text).mid(Scheme.size());
    if (rest.contains(u'?') || rest.contains(u'#')) {
        return Refused(QCoreApplication::translate("PublishDestination", "アドレスに「?」や「#」は書けません。フォルダー名の「#」は %23、「?」は %3F と書いてください。")
                       + example);
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        return Refused(QCoreApplication::translate("PublishDestination", "アドレスにフォルダーがありません。ホスト名のあとに「/」とフォルダーを書いてください"
                                      "（ログインしたフォルダーからなら「/~/」）。")
                       + example);
    }
    const QStringView authority = rest.left(slash);
    const QStringView path = rest.mid(slash);

    Destination d;
    d.Type = Destination::Kind::Sftp;
    QStringView hostPort = authority;
    // The last "@" divides, so "a@b@host" is user "a@b" on "host".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QStringView userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        // Tested before decoding: a bare ":" would start a password, while "%3A" is a colon within
        // the user name.
        if (userInfo.contains(u':'))
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスにパスワードは書けません。パスワードは接続するときに尋ねます。"));
        if (userInfo.isEmpty() || !Unescaped(userInfo, d.User) || d.User.isEmpty() || HasControl(d.User))
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのユーザー名が正しくありません。") + example);
    }
    QStringView host = hostPort;
    QStringView port;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスの「[」に対応する「]」がありません。"));
        // For "[::1]:22", close is 4: the host is the 3 characters "::1", and ":22" is left for
        // the port.
        host = hostPort.mid(1, close - 1);
        const QStringView after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return Refused(QCoreApplication::translate("PublishDestination", "アドレスのホスト名のあとが正しくありません。"));
            port = after.mid(1);
        }
        for (const QChar c : host) {
            if (!c.isDigit() && !QStringView(u"abcdefABCDEF:.").contains(c))
                return Refused(QCoreApplication::translate("PublishDestination", "アドレスの IPv6 アドレスが正しくありません。"));
        }
        // "[cafe]" passes the letters above. Text and Account add brackets only when Host has a
        // colon, so a bracketed host without one cannot be kept.
        if (!host.contains(u':'))
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスの IPv6 アドレスが正しくありません。"));
    } else if (const qsizetype colon = hostPort.indexOf(u':'); colon >= 0) {
        // The first colon divides, so IPv6 needs its brackets: "fe80::1" becomes host "fe80" with
        // port ":1", which the number check refuses.
        host = hostPort.left(colon);
        port = hostPort.mid(colon + 1);
        if (port.isEmpty())
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのポート番号がありません。"));
    }
    if (host.isEmpty())
        return Refused(QCoreApplication::translate("PublishDestination", "アドレスにホスト名がありません。") + example);
    if (!hostPort.startsWith(u'[')) {
        for (const QChar c : host) {
            if (!IsHostCharacter(c))
                return Refused(QCoreApplication::translate("PublishDestination", "アドレスのホスト名「%1」に使えない文字があります。").arg(host.left(80)));
        }
    }
    d.Host = host.toString();
    // The endsWith test is for "[::1]:", whose empty port would otherwise pass as the default 22.
    if (!port.isEmpty() || hostPort.endsWith(u':')) {
        bool ok = false;
        const int number = port.toInt(&ok);
        bool digits = !port.isEmpty();
        // toInt alone would accept a sign, as in "+22".
        for (const QChar c : port)
            digits &= c.isDigit() && c.unicode() < 0x80;
        if (!ok || !digits || number < 1 || number > 65535)
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのポート番号「%1」は 1〜65535 の数ではありません。").arg(port.left(20)));
        d.Port = number;
    }

    // Empty parts are dropped, so "/a//b" and "/a/b/" name the same folder.
    const QList<QStringView> rawSegments = path.split(u'/', Qt::SkipEmptyParts);
    // "/~/" first: the folder is taken from the login folder, as SFTP takes a relative path.
    const bool fromLogin = !rawSegments.isEmpty() && rawSegments.first() == u"~";
    QStringList segments;
    for (const QStringView raw : rawSegments.mid(fromLogin ? 1 : 0)) {
        QString segment;
        if (!Unescaped(raw, segment))
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのフォルダー「%1」の「%」のあとが正しくありません。").arg(raw.left(80)));
        // A decoded "%2F" would be taken for a separator once the segments are joined.
        if (segment.isEmpty() || segment.contains(u'/') || segment.contains(QChar(u'\0')) || HasControl(segment))
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのフォルダー「%1」に使えない文字があります。").arg(raw.left(80)));
        // Compared after decoding, so "%2E%2E" is refused too.
        if (segment == u"." || segment == u"..")
            return Refused(QCoreApplication::translate("PublishDestination", "アドレスのフォルダーに「.」や「..」は書けません。"));
        segments << segment;
    }
    if (fromLogin) {
        // The first character alone tells the two forms apart later: "/~/" gives "", "/~/a" gives
        // "a/", while "/a" gives "/a/" below.
        d.RemoteFolder = segments.isEmpty() ? QString() : segments.join(u'/') + u'/';
    } else {
        d.RemoteFolder = u'/' + (segments.isEmpty() ? QString() : segments.join(u'/') + u'/');
    }
    ParsedDestination parsed;
    parsed.Ok = true;
    parsed.Value = d;
    return parsed;
}

}  // namespace

bool IsSftpAddress(const QString& text)
{
    return text.trimmed().startsWith(Scheme, Qt::CaseInsensitive);
}

ParsedDestination ParseDestination(const QString& given)
{
    const QString text = given.trimmed();
    if (text.isEmpty())
        return Refused(QCoreApplication::translate("PublishDestination", "公開先が指定されていません。"));
    if (text.contains(QChar(u'\0')))
        return Refused(QCoreApplication::translate("PublishDestination", "公開先に NUL 文字があります。"));
    if (IsSftpAddress(text))
        return ParseAddress(text);
    QString folder = text;
    if (folder.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(folder);
        if (!url.isValid() || !url.isLocalFile())
            return Refused(QCoreApplication::translate("PublishDestination", "公開先「%1」は読めないアドレスです。").arg(text.left(200)));
        folder = url.toLocalFile();
    } else if (text.contains(QLatin1String("://"))) {
        return Refused(QCoreApplication::translate("PublishDestination", "公開先「%1」には送れません。SFTP のアドレス (sftp://…) か、このコンピューターの"
                                      "フォルダーを指定してください。")
                           .arg(text.left(200)));
    }
    // ":/..." is a path into the program's own resources for Qt, no folder of the machine.
    if (folder.startsWith(u':') || !QDir::isAbsolutePath(folder) || HasControl(folder))
        return Refused(QCoreApplication::translate("PublishDestination", "公開先のフォルダー「%1」は絶対パスではありません。").arg(text.left(200)));
    ParsedDestination parsed;
    parsed.Ok = true;
    parsed.Value.Type = Destination::Kind::Folder;
    // cleanPath works on "/", hence the conversion on both sides. Unlike in an address, ".." is
    // resolved here: "C:/www//a/../b/" becomes "C:\www\b".
    parsed.Value.Folder = QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
    return parsed;
}

QString Destination::Text() const
{
    switch (Type) {
    case Kind::None:
        return QString();
    case Kind::Folder:
        return Folder;
    case Kind::Sftp:
        break;
    }
    QString text = Scheme;
    if (!User.isEmpty())
        text += Escaped(User, QStringLiteral(":@")) + u'@';
    text += Host.contains(u':') ? u'[' + Host + u']' : Host;
    if (Port != 22)
        text += u':' + QString::number(Port);
    // An empty RemoteFolder counts as the login folder and ends the address at "/~/".
    const bool fromLogin = !RemoteFolder.startsWith(u'/');
    text += fromLogin ? QStringLiteral("/~/") : QStringLiteral("/");
    for (const QString& segment : RemoteFolder.split(u'/', Qt::SkipEmptyParts))
        text += Escaped(segment, QString()) + u'/';
    return text;
}

// For reading only: the user name is not escaped, so the result is no address to parse. A
// Destination that is not set gives empty text.
QString Destination::Account() const
{
    if (Type == Kind::Folder)
        return Folder;
    QString account = User.isEmpty() ? QString() : User + u'@';
    account += Host.contains(u':') ? u'[' + Host + u']' : Host;
    if (Port != 22)
        account += u':' + QString::number(Port);
    return account;
}

}  // namespace Publish
