#include "redmine/HttpReply.h"

#include <QList>
#include <QStringDecoder>

namespace Quorvel::App_Data {

namespace {

QByteArray declaredCharset(const QByteArray& contentType)
{
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.size() > 8 && trimmed.left(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

} // namespace

bool HttpReply::text(QString* text, QString* error) const
{
    const QByteArray charset = declaredCharset(ContentType);
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    if (!decoder.isValid()) {
        *error = QStringLiteral("The character set '%1' declared by the reply is not supported")
                     .arg(QString::fromLatin1(charset));
        return false;
    }
    *text = decoder.decode(Body);
    return true;
}

HttpReply HttpReply::failed(Failure failure, const QString& message)
{
    HttpReply reply;
    reply.failure = failure;
    reply.errorMessage = message;
    return reply;
}

} // namespace Quorvel::App_Data
