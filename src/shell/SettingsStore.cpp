#include "shell/SettingsStore.h"

#include "records/SettingsFile.h"
#include "redmine/Console.h"
#include "shell/UnbookedEntryScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// What a thing at the settings path is, when it is no regular file.
QString NotAFile(mode_t mode)
{
    QString kind = QStringLiteral("something else");
    if (S_ISDIR(mode))
        kind = QStringLiteral("a folder");
    else if (S_ISFIFO(mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISSOCK(mode))
        kind = QStringLiteral("a socket");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = QStringLiteral("a device");
    return QStringLiteral("is %1, not a regular file").arg(kind);
}

// Appends up to `limit` bytes of `fd` to `bytes`, until its end; 0, or the error number.
int ReadUpTo(int fd, qint64 limit, QByteArray& bytes)
{
    constexpr qint64 Piece = 64 * 1024;
    while (limit > 0) {
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(std::min(Piece, limit)));
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            bytes.resize(at);
            return error;
        }
        bytes.resize(at + got);
        if (got == 0)
            return 0;
        limit -= got;
    }
    return 0;
}

// True when `path` is already the user's private regular file holding exactly `text`: then a
// save has nothing to do, and an idle laptop's disk is not woken every interval for it.
bool HoldsExactly(const QByteArray& path, const QByteArray& text)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) == (S_IRUSR | S_IWUSR) && info.st_size == text.size();
    if (same) {
        // One byte more than expected tells a file that grew since the look above.
        QByteArray bytes;
        same = ReadUpTo(fd, text.size() + 1, bytes) == 0 && bytes == text;
    }
    ::close(fd);
    return same;
}

// The time entry a bad file still holds and that waits to be booked: looked for in what was
// read of it already, then in what follows, a piece at a time, up to `limit` bytes in all.
std::optional<Timer> UnbookedEntryIn(const QByteArray& read, int fd, qint64 limit)
{
    UnbookedEntryScanner scanner;
    qint64 scanned = read.size();
    bool more = scanner.Feed(read);
    QByteArray piece;
    while (more && scanned < limit) {
        piece.clear();
        if (ReadUpTo(fd, std::min<qint64>(64 * 1024, limit - scanned), piece) != 0 || piece.isEmpty())
            break;
        scanned += piece.size();
        more = scanner.Feed(piece);
    }
    return scanner.Entry();
}

// Narrows what was moved aside to the user alone: it may hold the key. A link has no rights of
// its own, and what it points to is not ours to change.
void MakeMovedAsidePrivate(const QByteArray& path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    const mode_t wanted = S_ISDIR(info.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    if ((info.st_mode & 07777) != wanted)
        ::chmod(path.constData(), wanted);
}

} // namespace

QString SettingsStore::FolderState::Describe() const
{
    return QStringLiteral("the settings folder %1 %2").arg(Path, Problem);
}

SettingsStore::SettingsStore(QString folder, QString knownProblem)
    : m_folder(std::move(folder))
    , m_lastFailure(std::move(knownProblem))
{
}

QString SettingsStore::LastFailure() const
{
    std::lock_guard lock(m_failureMutex);
    return m_lastFailure;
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

SettingsStore::FolderState SettingsStore::PrepareHomeDirectory()
{
    const QString home = ChooseHomeFolder(
        UserProfileFolder(), Variable("HOME"), Variable("USERPROFILE"), QDir::currentPath());
    return PrepareSettingsFolder(home);
}

SettingsStore::FolderState SettingsStore::PrepareSettingsFolder(const QString& homeFolder)
{
    FolderState folder { JoinPath(homeFolder, QStringLiteral(".Quorvel")), QString() };
    const QByteArray path = QFile::encodeName(folder.Path);
    // stat, not lstat: a settings folder that is a link to one elsewhere is the user's choice.
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0) {
        if (!QDir().mkpath(QFileInfo(folder.Path).dir().path())) {
            folder.Problem = QStringLiteral("cannot be created: its parent folder cannot be created");
            return folder;
        }
        if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            folder.Problem = QStringLiteral("cannot be created: ") + ErrnoText(errno);
            return folder;
        }
        if (::stat(path.constData(), &info) != 0) {
            folder.Problem = QStringLiteral("cannot be created: ") + ErrnoText(errno);
            return folder;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        folder.Problem = QStringLiteral("is not a folder");
        return folder;
    }
    // Someone else's folder is neither read nor written: its files are not this user's settings,
    // and a key written there would be that user's to read.
    if (info.st_uid != ::geteuid()) {
        folder.Problem = QStringLiteral("belongs to another user");
        return folder;
    }
    // Made by an older version or by hand with wider rights: the file in it holds the key.
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(path.constData(), S_IRWXU) != 0) {
        folder.Problem = QStringLiteral("cannot be made private: ") + ErrnoText(errno);
        return folder;
    }
    if (::access(path.constData(), R_OK | W_OK | X_OK) != 0)
        folder.Problem = QStringLiteral("cannot be written: ") + ErrnoText(errno);
    return folder;
}

QString SettingsStore::EnsureHomeDirectory()
{
    const QString home = ChooseHomeFolder(
        UserProfileFolder(), Variable("HOME"), Variable("USERPROFILE"), QDir::currentPath());
    return EnsureSettingsFolder(home);
}

QString SettingsStore::EnsureSettingsFolder(const QString& homeFolder)
{
    const FolderState folder = PrepareSettingsFolder(homeFolder);
    if (!folder.Usable()) {
        QString line = folder.Describe();
        line[0] = line[0].toUpper();
        Console::Line(line);
    }
    return folder.Path;
}

QString SettingsStore::ForeignFolder() const
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(m_folder).constData(), &info) == 0 && info.st_uid != ::geteuid())
        return QStringLiteral("the settings folder %1 belongs to another user").arg(m_folder);
    return {};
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
        // A link at the settings path is moved itself, not what it points to.
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0) {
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
    result.Settings.IssueTime = std::make_shared<Timer>();

    const QString path = FilePath();
    const QByteArray name = QFile::encodeName(path);
    // Through a link: a settings file kept elsewhere (with the user's dotfiles) is read there.
    struct stat found
    {
    };
    if (::stat(name.constData(), &found) != 0 || !ForeignFolder().isEmpty()) {
        result.Outcome = LoadOutcome::Missing;
        return result;
    }

    QString problem;
    QByteArray bytes;
    std::optional<Timer> unbooked;
    Quorvel::Settings loaded;
    if (!S_ISREG(found.st_mode)) {
        // Not even opened: a named pipe would hold the start until something wrote to it.
        problem = NotAFile(found.st_mode);
    } else if (const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
               fd < 0) {
        problem = QStringLiteral("cannot be read (%1)").arg(ErrnoText(errno));
    } else {
        struct stat opened
        {
        };
        if (::fstat(fd, &opened) != 0) {
            problem = QStringLiteral("cannot be read (%1)").arg(ErrnoText(errno));
        } else if (!S_ISREG(opened.st_mode)) {
            // Something else took the file's place since the look above; the open did not wait.
            problem = NotAFile(opened.st_mode);
        } else {
            // A file made by an older version or by hand may be readable by others; so would its
            // moved-aside copy be, which keeps the same file.
            if ((opened.st_mode & 07777) != (S_IRUSR | S_IWUSR))
                ::fchmod(fd, S_IRUSR | S_IWUSR);
            if (opened.st_size > MaxFileSize) {
                // No settings record comes near this size: the file is not read as one.
                problem = QStringLiteral("is too large (%1 bytes)").arg(opened.st_size);
            } else if (const int readError = ReadUpTo(fd, MaxFileSize + 1, bytes); readError != 0) {
                // At most one byte over the limit, also when the file grows meanwhile.
                problem = QStringLiteral("cannot be read (%1)").arg(ErrnoText(readError));
            } else if (bytes.size() > MaxFileSize) {
                problem = QStringLiteral("is too large (more than %1 bytes)").arg(MaxFileSize);
            } else {
                const QString text = DecodeText(bytes);
                if (text.trimmed().isEmpty()) {
                    ::close(fd);
                    result.Outcome = LoadOutcome::Blank;
                    return result;
                }
                const auto read = Quorvel::SettingsContract::Default().Settings.Read(text.toUtf8());
                if (!read.Ok())
                    problem = QStringLiteral("is not valid (%1)").arg(read.Error);
                else if (!read.Record)
                    problem = QStringLiteral("is not valid (it holds null)");
                else
                    loaded = *read.Record;
            }
            // Whatever made the file bad, time it holds that was not booked yet is to be told,
            // from as much of the file as the look for it reads.
            if (!problem.isEmpty())
                unbooked = UnbookedEntryIn(bytes, fd, MaxScannedSize);
        }
        ::close(fd);
    }

    if (!problem.isEmpty()) {
        result.Outcome = LoadOutcome::Bad;
        result.UnbookedEntry = std::move(unbooked);
        QString movedTo;
        const int moveError = MoveAside(&movedTo);
        if (moveError == 0) {
            MakeMovedAsidePrivate(QFile::encodeName(movedTo));
            result.MovedAsideAs = movedTo;
            Console::Line(QStringLiteral("Settings file %1 %2; moved aside as %3, using the defaults")
                              .arg(path, problem, movedTo));
        } else
            Console::Line(
                QStringLiteral("Settings file %1 %2 and could not be moved aside (%3); using the defaults")
                    .arg(path, problem, ErrnoText(moveError)));
        return result;
    }

    if (!loaded.IssueTime)
        loaded.IssueTime = std::make_shared<Timer>();
    // Written before entries named their server: it was counted for the address beside it.
    if (!loaded.IssueTime->Submitted && loaded.IssueTime->Server.isEmpty())
        loaded.IssueTime->Server = loaded.RedmineUrl;
    result.Settings = std::move(loaded);
    result.Outcome = LoadOutcome::Loaded;
    return result;
}

SettingsStore::SaveResult SettingsStore::Save(const Quorvel::Settings& settings)
{
    return Save([&settings] { return settings; });
}

SettingsStore::SaveResult SettingsStore::Save(const std::function<Quorvel::Settings()>& takeSnapshot)
{
    std::lock_guard turn(m_saveMutex);
    const QByteArray text = Quorvel::SettingsContract::Default().Settings.Write(takeSnapshot());

    QString error = ForeignFolder();
    // A file that no start reads back would lose the key and any pending time to the next one.
    if (error.isEmpty() && text.size() > MaxFileSize)
        error = QStringLiteral("the file would be larger than 1 MiB (%1 bytes), more than a start reads")
                    .arg(text.size());
    if (error.isEmpty())
        error = WriteFile(text);
    std::lock_guard lock(m_failureMutex);
    // A save is tried every cycle; a full disk would otherwise fill the console as well.
    if (!error.isEmpty() && error != m_lastFailure)
        Console::Line(QStringLiteral("Could not save the settings file %1: %2").arg(FilePath(), error));
    m_lastFailure = error;
    return { error };
}

void SettingsStore::SetFileCalls(FileCalls calls)
{
    std::lock_guard turn(m_saveMutex);
    m_fileCalls = std::move(calls);
}

QString SettingsStore::WriteFile(const QByteArray& text)
{
    QByteArray target = QFile::encodeName(FilePath());
    QByteArray folderName = QFile::encodeName(m_folder);
    // A settings file that is a link (into a folder of dotfiles, say) stays one: the file it
    // points to is replaced, by a new file made beside it. A link to nothing is replaced itself.
    struct stat info
    {
    };
    if (::lstat(target.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
            const qsizetype slash = target.lastIndexOf('/');
            folderName = slash > 0 ? target.left(slash) : QByteArray("/");
        }
    }
    // Compared with the disk, not with the last save: a file edited by hand, or written by an
    // older version, still takes this program's form at the first save.
    if (HoldsExactly(target, text))
        return {};
    // mkostemp makes the file 0600 whatever the umask, before a byte of the key is in it.
    QByteArray temporary = target + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return ErrnoText(errno);
    const auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return ErrnoText(error);
    };

    const char* data = text.constData();
    size_t left = size_t(text.size());
    while (left > 0) {
        const ssize_t written
            = m_fileCalls.Write ? m_fileCalls.Write(fd, data, left) : ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // No byte taken and no error: nothing more fits.
        if (written == 0)
            return fail(ENOSPC);
        data += written;
        left -= size_t(written);
    }
    // Some file systems report a full disk or a lost device only here, or at the close.
    if ((m_fileCalls.Sync ? m_fileCalls.Sync(fd) : ::fsync(fd)) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (std::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    // The new name itself reaches the disk with the folder. The file is in place whatever this
    // says, so a failure here is no failed save.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace Quorvel
