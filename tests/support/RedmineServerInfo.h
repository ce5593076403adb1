#pragma once

#include <QJsonObject>
#include <QString>

namespace Quorvel::Testing {

// Where the real Redmine of this test run is and how to sign in to it: the
// JSON file that the "redmine" test fixture writes, named by the environment
// variable QUORVEL_REDMINE_INFO (format: tests/redmine/server/README.md).
//
//     const auto info = RedmineServerInfo::load();
//     QVERIFY2(info.ok(), qPrintable(info.error()));
//     const QString url = info.string("url");
class RedmineServerInfo
{
public:
    static RedmineServerInfo Load();

    bool Ok() const { return m_error.isEmpty(); }
    // Why the server cannot be used (no variable, no file, no JSON object).
    QString Error() const { return m_error; }
    const QJsonObject& Json() const { return m_json; }
    // A string member; a null QString when it is missing.
    QString String(const QString& key) const;

private:
    QJsonObject m_json;
    QString m_error;
};

} // namespace Quorvel::Testing
