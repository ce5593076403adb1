#include "shell/SettingsStore.h"

#include "records/SettingsSerializerContext.h"
#include "redmine/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Quorvel {

namespace {

const QString FileName = QStringLiteral("/.Quorvel.json");

std::optional<QString> Variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The text of the file: a byte-order mark chooses the encoding, else UTF-8.
QString DecodeText(const QByteArray& bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding);
    QString text = decoder(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

} // namespace

SettingsStore::SettingsStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString SettingsStore::UserProfileFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    // Look the account up the reentrant way: other threads may use the user database too.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : size_t(16384));
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return {};
}

QString SettingsStore::ChooseHomeFolder(const QString& userProfile,
    const std::optional<QString>& homeVariable, const std::optional<QString>& userProfileVariable,
    const QString& workingDirectory)
{
    if (!userProfile.trimmed().isEmpty())
        return userProfile;
    if (homeVariable)
        return *homeVariable;
    if (userProfileVariable)
        return *userProfileVariable;
    return workingDirectory;
}

QString SettingsStore::JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString SettingsStore::EnsureHomeDirectory()
{
    const QString home = ChooseHomeFolder(
        UserProfileFolder(), Variable("HOME"), Variable("USERPROFILE"), QDir::currentPath());
    return EnsureSettingsFolder(home);
}

QString SettingsStore::EnsureSettingsFolder(const QString& homeFolder)
{
    const QString folder = JoinPath(homeFolder, QStringLiteral(".Quorvel"));
    const QFileInfo info(folder);
    if (info.isDir())
        return folder;
    const QString parent = info.dir().path();
    if (!QDir().mkpath(parent)) {
        Console::Line(
            QStringLiteral("Could not create the settings folder %1: its parent folder cannot be created")
                .arg(folder));
        return folder;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
        const int error = errno;
        if (!QFileInfo(folder).isDir())
            Console::Line(
                QStringLiteral("Could not create the settings folder %1: %2").arg(folder, ErrnoText(error)));
    }
    return folder;
}

QString SettingsStore::FilePath() const
{
    return m_folder + FileName;
}

QString SettingsStore::BadFilePath(int number) const
{
    const QString first = FilePath() + QStringLiteral(".bad");
    return number == 0 ? first : first + QStringLiteral(".%1").arg(number);
}

int SettingsStore::MoveAside(QString* movedTo) const
{
    // An earlier bad file may hold a pending entry: the file goes to the first free name and
    // never replaces one. A hard link fails when the name is taken, so no name is checked and
    // then lost to a race; where there are no hard links (a folder, some file systems), a
    // rename to a name seen free does it.
    const QByteArray from = QFile::encodeName(FilePath());
    for (int number = 0; number < MaxBadFiles; ++number) {
        const QByteArray to = QFile::encodeName(BadFilePath(number));
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) != 0) {
                const int error = errno;
                ::unlink(to.constData());
                return error;
            }
            *movedTo = BadFilePath(number);
            return 0;
        }
        const int linkError = errno;
        if (linkError == EEXIST)
            continue;
        struct stat taken
        {
        };
        if (::lstat(to.constData(), &taken) == 0)
            continue;
        if (errno != ENOENT)
            return linkError;
        if (std::rename(from.constData(), to.constData()) != 0)
            return errno;
        *movedTo = BadFilePath(number);
        return 0;
    }
    return EEXIST;
}

SettingsStore::LoadResult SettingsStore::Load() const
{
    LoadResult result;
    result.settings.IssueTime = std::make_shared<Timer>();

    const QString path = FilePath();
    if (!QFileInfo::exists(path)) {
        result.outcome = LoadOutcome::Missing;
        return result;
    }

    QString problem;
    App_Data::Settings loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
    } else if (file.size() > MaxFileSize) {
        // No settings record comes near this size: the file is not read at all.
        problem = QStringLiteral("is too large (%1 bytes)").arg(file.size());
        file.close();
    } else {
        // At most one byte over the limit, also when the file grows or is no regular file.
        const QByteArray bytes = file.read(MaxFileSize + 1);
        const bool readFailed = file.error() != QFileDevice::NoError;
        const QString readError = file.errorString();
        file.close();
        if (readFailed) {
            problem = QStringLiteral("cannot be read (%1)").arg(readError);
        } else if (bytes.size() > MaxFileSize) {
            problem = QStringLiteral("is too large (more than %1 bytes)").arg(MaxFileSize);
        } else {
            const QString text = DecodeText(bytes);
            if (text.trimmed().isEmpty()) {
                result.outcome = LoadOutcome::Blank;
                return result;
            }
            const auto read = App_Data::SettingsSerializerContext::Default().Settings.Read(text.toUtf8());
            if (!read.ok())
                problem = QStringLiteral("is not valid (%1)").arg(read.error);
            else if (!read.record)
                problem = QStringLiteral("is not valid (it holds null)");
            else
                loaded = *read.record;
        }
    }

    if (!problem.isEmpty()) {
        result.outcome = LoadOutcome::Bad;
        QString movedTo;
        const int moveError = MoveAside(&movedTo);
        if (moveError == 0)
            Console::Line(QStringLiteral("Settings file %1 %2; moved aside as %3, using the defaults")
                              .arg(path, problem, movedTo));
        else
            Console::Line(
                QStringLiteral("Settings file %1 %2 and could not be moved aside (%3); using the defaults")
                    .arg(path, problem, ErrnoText(moveError)));
        return result;
    }

    if (!loaded.IssueTime)
        loaded.IssueTime = std::make_shared<Timer>();
    result.settings = std::move(loaded);
    result.outcome = LoadOutcome::Loaded;
    return result;
}

bool SettingsStore::Save(const App_Data::Settings& settings)
{
    return Save([&settings] { return settings; });
}

bool SettingsStore::Save(const std::function<App_Data::Settings()>& takeSnapshot)
{
    std::lock_guard turn(m_saveMutex);
    const QByteArray text = App_Data::SettingsSerializerContext::Default().Settings.Write(takeSnapshot());

    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        Console::Line(
            QStringLiteral("Could not save the settings file %1: %2").arg(FilePath(), file.errorString()));
        return false;
    }
    // The temporary file takes over the rights of an existing file; narrow them before the key
    // is written, whatever the old file allowed.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        Console::Line(
            QStringLiteral("Could not save the settings file %1: %2").arg(FilePath(), ErrnoText(error)));
        file.cancelWriting();
        return false;
    }
    if (file.write(text) != text.size() || !file.commit()) {
        Console::Line(
            QStringLiteral("Could not save the settings file %1: %2").arg(FilePath(), file.errorString()));
        return false;
    }
    return true;
}

} // namespace Quorvel
