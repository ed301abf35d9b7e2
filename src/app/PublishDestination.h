#pragma once
// Where 公開 sends an album: a folder on an SSH server, written "sftp://user@host:port/folder/",
// or a folder of this machine (a mounted web root, a synced folder), written as its path.
//
// The address is read as a URL: the user name and the folder may carry percent escapes ("%20"
// for a space, "%23" for "#", UTF-8 bytes for any other character), and must where a character
// would end the part it is in. The folder after the host is a path on the server from its root
// ("sftp://host/var/www/"); "/~/" at its start makes it relative to the login folder
// ("sftp://host/~/public_html/"). The user and the port may be left out (this machine's user
// name, port 22). A password never belongs in an address: one is refused.

#include <QString>

namespace Publish {

struct Destination {
    enum class Kind { None, Folder, Sftp };
    Kind Type = Kind::None;
    // Folder: the local folder's absolute path, as given (native separators allowed).
    QString Folder;
    // Sftp: the user (empty: this machine's), the host name or address (an IPv6 address
    // without its brackets), the port, and the folder on the server, decoded, with "/" at its
    // end: absolute ("/var/www/album/") or from the login folder ("public_html/", "" for the
    // login folder itself).
    QString User;
    QString Host;
    int Port = 22;
    QString RemoteFolder;

    bool IsSet() const { return Type != Kind::None; }
    // How the destination is written in the album file and shown to the user: the address with
    // the escapes it needs, or the folder's path.
    QString Text() const;
    // "user@host" (with ":port" when not 22), for questions and messages.
    QString Account() const;
};

struct ParsedDestination {
    bool Ok = false;
    Destination Value;
    QString Problem;  // a Japanese sentence naming what is wrong, when not Ok
};

// An "sftp://" address (the scheme in any letter case), or an absolute path of a local folder
// ("file://" URLs too). Empty text is no destination, and not Ok. Nothing here looks at the
// network or the disk.
ParsedDestination ParseDestination(const QString& text);

// Whether text is written as an SFTP address rather than a folder's path.
bool IsSftpAddress(const QString& text);

}  // namespace Publish
