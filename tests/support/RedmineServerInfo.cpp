/*
 * Reads the JSON file named by QUORVEL_REDMINE_INFO into an object. Each failing step fills only
 * the error text and returns at once, leaving the object empty, so Ok() holds only when the object
 * was taken.
 */
#include "RedmineServerInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Quorvel::Testing {

RedmineServerInfo RedmineServerInfo::Load()
{
    RedmineServerInfo info;
    const QString path = qEnvironmentVariable("QUORVEL_REDMINE_INFO");
    if (path.isEmpty()) {
        info.m_error = QStringLiteral("QUORVEL_REDMINE_INFO is not set: run this test through ctest, whose "
                                      "\"redmine\" fixture starts the real Redmine");
        return info;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        info.m_error = QStringLiteral("the real Redmine is not running: %1 cannot be read (%2); "
                                      "the \"redmine\" test fixture writes it when the server has started")
                           .arg(path, file.errorString());
        return info;
    }
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON that is an array or a bare value fails here too, not only text that does not
    // parse.
    if (!document.isObject()) {
        info.m_error = QStringLiteral("%1 holds no JSON object: %2").arg(path, parseError.errorString());
        return info;
    }
    info.m_json = document.object();
    return info;
}

QString RedmineServerInfo::String(const QString& key) const
{
    const auto value = m_json.value(key);
    // A member that exists but is not a string, such as 3 or true, also gives a null QString.
    return value.isString() ? value.toString() : QString();
}

} // namespace Quorvel::Testing
