#pragma once

#include "dialogs/Command.h"

#include <QObject>
#include <QString>

namespace Quorvel {
class RedmineView;
}

namespace Quorvel {

// Backing data of the About window: the version text, the home-page button's
// caption and the command that button runs.
class AboutDialogViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString AppVersion READ AppVersion WRITE SetAppVersion NOTIFY PropertyChanged)
    Q_PROPERTY(QString HomePageText READ HomePageText WRITE SetHomePageText NOTIFY PropertyChanged)

public:
    explicit AboutDialogViewModel(const Quorvel::RedmineView& owner, QObject* parent = nullptr);

    QString AppVersion() const { return m_appVersion; }
    void SetAppVersion(const QString& value)
    {
        SetProperty(m_appVersion, value, QStringLiteral("AppVersion"));
    }
    QString HomePageText() const { return m_homePageText; }
    void SetHomePageText(const QString& value)
    {
        SetProperty(m_homePageText, value, QStringLiteral("HomePageText"));
    }
    const Command& OpenWebsiteCommand() const { return m_openWebsiteCommand; }

    // The address of the system's home page, fixed when the program is built.
    static QString HomePageUrl();

    // Opens the address in the user's browser without waiting for it. Never
    // fails outward: a browser that cannot be started is reported on the
    // console only.
    static void OpenUrl(const QString& url);

    // Stores the value and tells the listeners, unless it is unchanged.
    template <class T> bool SetProperty(T& field, const T& value, const QString& propertyName)
    {
        if (field == value)
            return false;
        field = value;
        emit PropertyChanged(propertyName);
        return true;
    }

signals:
    void PropertyChanged(const QString& propertyName);

private:
    QString m_appVersion;
    QString m_homePageText;
    Command m_openWebsiteCommand;
};

} // namespace Quorvel
