#pragma once

#include <QFile>
#include <QTest>

// A body a real Redmine sent, from tests/fixtures/redmine-replies.
inline QByteArray RedmineReply(const QString& name)
{
    QFile file(QStringLiteral(QUORVEL_FIXTURES "/redmine-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}
