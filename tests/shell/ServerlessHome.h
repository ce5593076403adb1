#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// HOME for a test that builds the program's own window without a server: a fresh folder whose
// settings file names no server, so the window starts as after any later start, without the
// first-start settings dialog over it. False when the folder or its file cannot be made.
inline bool MakeServerlessHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkdir(QStringLiteral(".Quorvel"));
    QFile settings(home.filePath(QStringLiteral(".Quorvel/.Quorvel.json")));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write(R"({"RedmineUrl":"","ApiKey":"","ShowAllIssues":false,"ShowWatcher":false,)"
                   R"("IssueListUpdateInterval":60,"TimeEntryInterval":60,"LastIssue":0,)"
                   R"("IssueTime":{"Issue":0,"UserID":0,"Activity":0,"Seconds":0,"Submitted":true}})");
    return true;
}
