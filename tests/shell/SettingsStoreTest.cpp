// The settings file: where it lives, who may read it, how it loads and how a save survives a
// crash. Every case works in a temporary home folder.

#include "shell/SettingsStore.h"

#include "records/SettingsFile.h"
#include "support/ConsoleCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using Quorvel::Settings;
using Quorvel::SettingsStore;
using Outcome = SettingsStore::LoadOutcome;

// Registers std::optional<QString> as a QTest column type. This lets homeFolderChoice_data tell an
// unset environment variable (nullopt) from one set to an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// These are the exact bytes a save of default settings produces: compact, with members in this
// order. Several cases compare files byte for byte against it, so a change in the writer's member
// order or defaults must be mirrored here.
const QByteArray DefaultText
    = "{\"RedmineUrl\":\"\",\"ApiKey\":\"\",\"ShowAllIssues\":false,\"ShowWatcher\":false,"
      "\"IssueListUpdateInterval\":60,\"TimeEntryInterval\":60,\"LastIssue\":0,"
      "\"IssueTime\":{\"Issue\":0,\"UserID\":0,\"Activity\":0,\"Seconds\":0,\"Submitted\":true}}";

// The type bits of the thing at `path` itself (a link is a link); 0 when there is none.
mode_t Kind(const QString& path)
{
    struct stat info
    {
    };
    // lstat does not follow a link, so a link reports S_IFLNK. A missing path returns 0, which
    // matches no file type, and callers compare with mode_t(0) to mean "nothing there".
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

// The mode bits of the thing at `path` itself, unlike Mode, which follows a link.
int OwnMode(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so a comparison
    // with 0600 also catches a stray special bit. -1 above marks a missing path.
    return int(info.st_mode & 07777);
}

// What a link says it points to, as written in it; empty for anything else.
QByteArray LinkText(const QString& path)
{
    // readlink writes no terminating zero and returns the byte count, so left(size) cuts the
    // uninitialised tail. A link text of 4096 bytes or more comes back cut to 4096.
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    // A path that is missing or is not a link makes readlink return -1, which gives the empty
    // array.
    return size < 0 ? QByteArray() : text.left(size);
}

// The names in a folder, hidden ones included.
QStringList Entries(const QString& folder)
{
    // QDir::System is needed so that pipes, sockets and broken links are listed too. Leftovers of
    // those kinds would otherwise slip past an equality check on the folder's contents.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// The ids a booking check of an older version kept for a busy day: enough to take the file
// past what a start reads.
QByteArray ManyIds(int count)
{
    // Ids start at 1000001, so every id up to 9999999 has seven digits. For example, 150000 ids
    // take 150000 × 7 bytes plus 149999 commas, which is 1,199,999 bytes.
    QByteArray ids;
    for (int id = 1; id <= count; ++id) {
        if (id > 1)
            ids.append(',');
        ids.append(QByteArray::number(1000000 + id));
    }
    return ids;
}

// Unlike OwnMode, stat follows links, so through a link this reports the target's mode. A missing
// path gives -1.
int Mode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// An open failure and an empty file both give an empty array. Cases that must tell them apart
// check QFile::exists as well.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncate makes a shorter write replace a longer file whole. A failed QVERIFY or QCOMPARE here
// records the failure but returns only from this helper, so the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A record whose parts depend on one number, so a file that mixes two saves is recognised.
Settings Numbered(int n)
{
    // The key length 1 + (n × 7919) % 40000 moves a lot from one n to the next: n=1 gives 7920
    // characters, n=2 gives 15839 and n=6 gives 7515. A file that mixes two saves therefore shows
    // a key whose length no longer matches its LastIssue.
    Settings settings;
    settings.RedmineUrl = QStringLiteral("http://redmine.example/%1").arg(n);
    settings.ApiKey = QString(1 + (n * 7919) % 40000, QLatin1Char('k'));
    settings.LastIssue = n;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Seconds = qint64(n) * 3;
    return settings;
}

bool IsNumbered(const Settings& settings)
{
    // LastIssue is the one part taken as given. The URL, key and seconds are rebuilt from it and
    // compared, so a mix of two records, or a missing IssueTime, fails.
    const int n = settings.LastIssue;
    const Settings expected = Numbered(n);
    return settings.RedmineUrl == expected.RedmineUrl && settings.ApiKey == expected.ApiKey
        && settings.IssueTime && settings.IssueTime->Seconds == expected.IssueTime->Seconds;
}

// What tells a file that was replaced or written from one left alone.
struct FileStamp
{
    // A replace by rename gives a new inode, while a write in place keeps the inode but moves the
    // time. The defaults {0, -1} stand for a path that could not be stat'ed.
    ino_t inode = 0;
    qint64 modifiedNs = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp Stamp(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The time is folded into nanoseconds; for example tv_sec 10 and tv_nsec 5 give 10000000005.
    return { info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

// Child mode of the crash test: save numbered records until killed.
int SaveLoop(const QString& folder)
{
    // Runs in a child process started by killedSaverLeavesValidFile. It saves ever higher numbers
    // until it is killed, and returns 2 only if a save fails.
    SettingsStore store(folder);
    for (int n = 1;; ++n) {
        if (!store.Save(Numbered(n)))
            return 2;
        // "ready" is printed only after the first save has succeeded. From then on a settings file
        // exists, and any kill that follows lands during or between saves.
        if (n == 1) {
            std::fputs("ready\n", stdout);
            // stdout into a pipe is fully buffered, so without the flush the parent's
            // waitForReadyRead would see nothing and time out.
            std::fflush(stdout);
        }
    }
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
// main runs the slots in the declared order within one process.
class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void homeFolderChoice_data();
    void homeFolderChoice();
    void joinPath_data();
    void joinPath();
    void firstStartCreatesPrivateFolderOnly();
    void existingFolderKeepsItsFilesAndBecomesPrivate();
    void uncreatableFolderEndsNothing();
    void unusableFolderIsNamedAndNotUsed_data();
    void unusableFolderIsNamedAndNotUsed();
    void existingModesAreNarrowed_data();
    void existingModesAreNarrowed();
    void firstSaveWritesDefaults();
    void loadsAndRewrites_data();
    void loadsAndRewrites();
    void pendingEntryNamesItsServer_data();
    void pendingEntryNamesItsServer();
    void blankFileCountsAsMissing_data();
    void blankFileCountsAsMissing();
    void badFileIsMovedAside_data();
    void badFileIsMovedAside();
    void unreadableFileIsMovedAside();
    void sizeLimit_data();
    void sizeLimit();
    void hugeFileIsMovedAsideUnread();
    void badFilesNeverReplaceEarlierOnes();
    void badFileNamesItsUnbookedEntry_data();
    void badFileNamesItsUnbookedEntry();
    void notARegularFileIsMovedAsideWithoutWaiting_data();
    void notARegularFileIsMovedAsideWithoutWaiting();
    void linkedFileIsSavedThroughTheLink_data();
    void linkedFileIsSavedThroughTheLink();
    void noSaveWritesMoreThanALoadReads_data();
    void noSaveWritesMoreThanALoadReads();
    void failedWriteLeavesTheOldFile_data();
    void failedWriteLeavesTheOldFile();
    void fullFileSystemLeavesTheOldFile();
    void everySaveIsPrivate();
    void unchangedSaveLeavesTheDiskAlone();
    void saveReplacesAFileThatDiffers_data();
    void saveReplacesAFileThatDiffers();
    void concurrentSavesKeepSnapshotOrder();
    void killedSaverLeavesValidFile();
};

void SettingsStoreTest::homeFolderChoice_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<std::optional<QString>>("home");
    QTest::addColumn<std::optional<QString>>("userProfile");
    QTest::addColumn<QString>("expected");
    // Rows give the order of choice: a non-blank profile, then HOME if set even to empty, then
    // USERPROFILE, and last the working directory.
    const std::optional<QString> unset;
    const QString cwd = QStringLiteral("/work/dir");
    QTest::newRow("profile wins") << "/home/ann" << std::optional<QString>("/h")
                                  << std::optional<QString>("/u") << "/home/ann";
    QTest::newRow("no profile: HOME")
        << QString() << std::optional<QString>("/h") << std::optional<QString>("/u") << "/h";
    // A profile of blanks and tabs counts as no profile, so HOME is chosen.
    QTest::newRow("blank profile: HOME") << "  \t" << std::optional<QString>("/h") << unset << "/h";
    // HOME set to "" still wins over USERPROFILE, and the expected result is an empty path, not
    // the working directory.
    QTest::newRow("empty HOME counts as set")
        << "" << std::optional<QString>("") << std::optional<QString>("/u") << "";
    QTest::newRow("no HOME: USERPROFILE") << "" << unset << std::optional<QString>("/u") << "/u";
    QTest::newRow("nothing: working directory") << QString() << unset << unset << cwd;
}

void SettingsStoreTest::homeFolderChoice()
{
    QFETCH(QString, profile);
    QFETCH(std::optional<QString>, home);
    QFETCH(std::optional<QString>, userProfile);
    QFETCH(QString, expected);
    const QString chosen
        = SettingsStore::ChooseHomeFolder(profile, home, userProfile, QStringLiteral("/work/dir"));
    QCOMPARE(chosen, expected);
    // QString's == treats a null and an empty string as equal. This second check makes the "empty
    // HOME" row demand a non-null empty result.
    QCOMPARE(chosen.isNull(), expected.isNull());
}

void SettingsStoreTest::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // An empty folder yields the bare relative name, a trailing slash is not doubled, and the root
    // gives "/.Quorvel".
    QTest::newRow("empty folder gives a relative path") << ""
                                                        << ".Quorvel";
    QTest::newRow("absolute") << "/home/ann"
                              << "/home/ann/.Quorvel";
    QTest::newRow("trailing slash") << "/home/ann/"
                                    << "/home/ann/.Quorvel";
    QTest::newRow("root") << "/"
                          << "/.Quorvel";
}

void SettingsStoreTest::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(SettingsStore::JoinPath(folder, QStringLiteral(".Quorvel")), expected);
}

void SettingsStoreTest::firstStartCreatesPrivateFolderOnly()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    // HOME names a chain of folders that do not exist yet, so EnsureHomeDirectory must create
    // every level.
    qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/nested/user")));
    const QString folder = SettingsStore::EnsureHomeDirectory();
    // HOME is restored straight after the call, before any check, so a failing check cannot leave
    // later cases with a changed HOME.
    qputenv("HOME", oldHome);

    QCOMPARE(folder, home.path() + QStringLiteral("/nested/user/.Quorvel"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(Mode(folder), 0700);

    SettingsStore store(folder);
    QCOMPARE(store.FilePath(), folder + QStringLiteral("/.Quorvel.json"));
    const auto loaded = store.Load();
    // Missing is the result for a folder with no file, and it asks for the first-start flow with
    // default settings.
    QCOMPARE(loaded.Outcome, Outcome::Missing);
    QVERIFY(loaded.NeedsFirstStart());
    QVERIFY(loaded.Settings.IssueTime);
    QVERIFY(loaded.Settings.IssueTime->Submitted);
    QCOMPARE(loaded.Settings.TimeEntryInterval, 60);
    // A load of a missing file creates nothing: the folder is still empty afterwards.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void SettingsStoreTest::existingFolderKeepsItsFilesAndBecomesPrivate()
{
    // A folder made by an older version or by hand: what is in it stays, its rights narrow.
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.Quorvel");
    QVERIFY(QDir().mkdir(folder));
    // The folder starts at 0750, so there is something to narrow to 0700.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0750) == 0);
    WriteAll(folder + QStringLiteral("/other"), "keep");
    QCOMPARE(SettingsStore::EnsureSettingsFolder(home.path()), folder);
    QCOMPARE(Mode(folder), 0700);
    QCOMPARE(ReadAll(folder + QStringLiteral("/other")), QByteArray("keep"));
}

void SettingsStoreTest::uncreatableFolderEndsNothing()
{
    QTemporaryDir home;
    // A regular file stands where the home folder should be, so nothing can be created beneath it.
    const QString blocker = home.path() + QStringLiteral("/file");
    WriteAll(blocker, "not a folder");

    const auto [folder, lines] = Quorvel::Testing::ConsoleCapture::During(
        [&] { return SettingsStore::EnsureSettingsFolder(blocker); });
    // Even when creation fails, the intended path is returned, and exactly one console line names
    // it.
    QCOMPARE(folder, blocker + QStringLiteral("/.Quorvel"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(folder), qPrintable(lines.first()));

    SettingsStore store(folder);
    // A store over the folder that could not be made loads as Missing, and its save fails with one
    // console line instead of ending the program.
    QCOMPARE(store.Load().Outcome, Outcome::Missing);
    const auto save = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(Settings()); });
    QVERIFY(!save.Result);
    QCOMPARE(save.Lines.size(), 1);
}

void SettingsStoreTest::firstSaveWritesDefaults()
{
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    const auto loaded = store.Load();
    // Defaults loaded from a missing file are saved as exactly DefaultText with mode 0600.
    QVERIFY(store.Save(loaded.Settings));
    QCOMPARE(ReadAll(store.FilePath()), DefaultText);
    QCOMPARE(Mode(store.FilePath()), 0600);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(store.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral(".Quorvel.json") });
}

void SettingsStoreTest::loadsAndRewrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("issue");
    QTest::addColumn<QByteArray>("rewritten");

    // The rows show that unknown members such as Theme and Extra are dropped on rewrite and that
    // missing members take defaults. A leading byte-order mark is not written back, and an absent
    // or null IssueTime becomes the default settled entry.
    const QByteArray withUnknown = "{\"RedmineUrl\":\"http://r.example\",\"Theme\":\"dark\",\"LastIssue\":7,"
                                   "\"Extra\":{\"a\":[1,2]}}";
    const QByteArray rewrittenWithoutIssueTime
        = "{\"RedmineUrl\":\"http://"
          "r.example\",\"ApiKey\":\"\",\"ShowAllIssues\":false,\"ShowWatcher\":false,"
          "\"IssueListUpdateInterval\":60,\"TimeEntryInterval\":60,\"LastIssue\":7,"
          "\"IssueTime\":{\"Issue\":0,\"UserID\":0,\"Activity\":0,\"Seconds\":0,\"Submitted\":true}}";
    QTest::newRow("UTF-8 BOM, unknown members, no IssueTime")
        << QByteArray("\xEF\xBB\xBF") + withUnknown << "http://r.example" << 0 << rewrittenWithoutIssueTime;
    QTest::newRow("IssueTime null") << QByteArray("{\"RedmineUrl\":\"http://r.example\",\"LastIssue\":7,"
                                                  "\"IssueTime\":null}")
                                    << "http://r.example" << 0 << rewrittenWithoutIssueTime;

    // The UTF-16 row copies the string's code units as the host stores them after an FF FE mark.
    // The é checks that a character beyond ASCII survives decoding and comes back as UTF-8.
    QString utf16Text
        = QStringLiteral("{\"RedmineUrl\":\"http://r.example/\u00e9\",\"IssueTime\":{\"Issue\":42,"
                         "\"Submitted\":false}}");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // A pending entry (Submitted false) gains a Server member equal to the file's RedmineUrl, and
    // the absent LastIssue is written as 0.
    QTest::newRow("UTF-16 BOM, pending entry")
        << utf16 << QStringLiteral("http://r.example/\u00e9") << 42
        << QStringLiteral(
               "{\"RedmineUrl\":\"http://r.example/\u00e9\",\"ApiKey\":\"\",\"ShowAllIssues\":false,"
               "\"ShowWatcher\":false,\"IssueListUpdateInterval\":60,\"TimeEntryInterval\":60,"
               "\"LastIssue\":0,\"IssueTime\":{\"Issue\":42,\"UserID\":0,\"Activity\":0,\"Seconds\":0,"
               "\"Submitted\":false,\"Server\":\"http://r.example/\u00e9\"}}")
               .toUtf8();
}

void SettingsStoreTest::loadsAndRewrites()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, url);
    QFETCH(int, issue);
    QFETCH(QByteArray, rewritten);

    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    WriteAll(store.FilePath(), file);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QVERIFY(!loaded.NeedsFirstStart());
    QCOMPARE(loaded.Settings.RedmineUrl, url);
    QVERIFY(loaded.Settings.IssueTime);
    QCOMPARE(loaded.Settings.IssueTime->Issue, issue);
    QVERIFY(store.Save(loaded.Settings));
    QCOMPARE(ReadAll(store.FilePath()), rewritten);
    QVERIFY(!QFile::exists(store.BadFilePath()));
}

void SettingsStoreTest::pendingEntryNamesItsServer_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("server"); // of the entry as loaded, and again after a save

    // A pending entry without its own Server takes the file's RedmineUrl, keeping the port and the
    // trailing slash as written.
    QTest::newRow("older pending entry: the file's address")
        << QByteArray(R"({"RedmineUrl":"http://a.example:3000/","IssueTime":{"Issue":42,"Submitted":false}})")
        << "http://a.example:3000/";
    QTest::newRow("an entry's own server stays") << QByteArray(
        R"({"RedmineUrl":"http://b.example","IssueTime":{"Issue":42,"Submitted":false,)"
        R"("Server":"http://a.example:3000"}})") << "http://a.example:3000";
    // A settled entry gets no Server at all, and the expected text is empty.
    QTest::newRow("settled entry: none")
        << QByteArray(R"({"RedmineUrl":"http://a.example","IssueTime":{"Issue":42}})") << "";
}

void SettingsStoreTest::pendingEntryNamesItsServer()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, server);

    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    WriteAll(store.FilePath(), file);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QCOMPARE(loaded.Settings.IssueTime->Server, server);
    // Kept in the file, whatever address the file holds by the next start.
    Settings moved = loaded.Settings;
    // The address changes before the save, so the test shows that the entry's Server is stored on
    // its own and not rebuilt from RedmineUrl.
    moved.RedmineUrl = QStringLiteral("http://c.example");
    QVERIFY(store.Save(moved));
    QCOMPARE(store.Load().Settings.IssueTime->Server, server);
    // The "Server" member appears in the file exactly when the expected server is non-empty.
    QCOMPARE(ReadAll(store.FilePath()).contains("\"Server\""), !server.isEmpty());
}

void SettingsStoreTest::blankFileCountsAsMissing_data()
{
    QTest::addColumn<QByteArray>("file");
    // Empty, whitespace-only, and byte-order-mark-plus-whitespace files all load as Blank. They
    // are left on disk untouched and never moved aside.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("white space") << QByteArray(" \r\n\t  \n");
    QTest::newRow("BOM and white space") << QByteArray("\xEF\xBB\xBF  \n");
}

void SettingsStoreTest::blankFileCountsAsMissing()
{
    QFETCH(QByteArray, file);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    WriteAll(store.FilePath(), file);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Blank);
    QVERIFY(loaded.NeedsFirstStart());
    QVERIFY(loaded.Settings.IssueTime);
    QCOMPARE(loaded.Settings.ApiKey, QString(""));
    QCOMPARE(ReadAll(store.FilePath()), file);
    QVERIFY(!QFile::exists(store.BadFilePath()));
}

void SettingsStoreTest::badFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("file");
    // A wrong type is not defaulted: null, a string "true", a fraction for an integer, or an array
    // at the top all make the file Bad.
    QTest::newRow("malformed JSON") << QByteArray("{\"RedmineUrl\":\"http://r.example\",");
    QTest::newRow("the text null") << QByteArray("null");
    QTest::newRow("null for a number") << QByteArray("{\"LastIssue\":null}");
    QTest::newRow("null for a flag") << QByteArray("{\"ShowAllIssues\":null}");
    QTest::newRow("string for a flag") << QByteArray("{\"ShowAllIssues\":\"true\"}");
    QTest::newRow("fraction for a number") << QByteArray("{\"TimeEntryInterval\":1.5}");
    QTest::newRow("an array") << QByteArray("[1,2,3]");
}

void SettingsStoreTest::badFileIsMovedAside()
{
    QFETCH(QByteArray, file);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // An earlier bad file is already present, so this load must pick the next free name, .bad.1,
    // and leave the older one untouched.
    WriteAll(store.BadFilePath(), "an older bad file");
    WriteAll(store.FilePath(), file);

    const auto [loaded, lines] = Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); });
    QCOMPARE(loaded.Outcome, Outcome::Bad);
    QVERIFY(loaded.NeedsFirstStart());
    QVERIFY(loaded.Settings.IssueTime);
    QCOMPARE(loaded.Settings.IssueListUpdateInterval, 60);
    QCOMPARE(loaded.Settings.LastIssue, 0);
    QVERIFY(!QFile::exists(store.FilePath()));
    // The older bad file stays as it was; this one takes the next name.
    QCOMPARE(ReadAll(store.BadFilePath()), QByteArray("an older bad file"));
    QCOMPARE(ReadAll(store.BadFilePath(1)), file);
    QCOMPARE(lines.size(), 1);
    // The single console line names where the file went, so a user can find it.
    QVERIFY2(lines.first().contains(QStringLiteral(".Quorvel.json.bad.1")), qPrintable(lines.first()));
}

void SettingsStoreTest::sizeLimit_data()
{
    // A valid record padded with blanks to the size: up to 1 MiB it loads.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    // The limit is inclusive: a file of exactly MaxFileSize bytes loads, and one byte more is Bad.
    QTest::newRow("1 MiB") << SettingsStore::MaxFileSize << true;
    QTest::newRow("1 MiB and one byte") << SettingsStore::MaxFileSize + 1 << false;
    QTest::newRow("4 MiB") << 4 * SettingsStore::MaxFileSize << false;
}

void SettingsStoreTest::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    QByteArray file = "{\"RedmineUrl\":\"http://r.example\",\"LastIssue\":7}";
    // Trailing spaces are valid JSON, so the padding brings the file to exactly `size` bytes
    // without changing the record.
    file.append(QByteArray(size - file.size(), ' '));
    WriteAll(store.FilePath(), file);

    const auto [loaded, lines] = Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); });
    if (loads) {
        QCOMPARE(loaded.Outcome, Outcome::Loaded);
        QCOMPARE(loaded.Settings.LastIssue, 7);
        QVERIFY(lines.isEmpty());
        QCOMPARE(ReadAll(store.FilePath()), file);
    } else {
        QCOMPARE(loaded.Outcome, Outcome::Bad);
        QVERIFY(loaded.NeedsFirstStart());
        QCOMPARE(loaded.Settings.LastIssue, 0);
        QVERIFY(!QFile::exists(store.FilePath()));
        QCOMPARE(ReadAll(store.BadFilePath()), file);
        QCOMPARE(lines.size(), 1);
        // A file that is too large is moved aside whole with its bytes intact, and the console
        // says "too large".
        QVERIFY2(lines.first().contains(QStringLiteral("too large")), qPrintable(lines.first()));
    }
}

void SettingsStoreTest::hugeFileIsMovedAsideUnread()
{
    // 400 MB of holes: a loader that read it would hold it several times over in memory.
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // resize on an empty file makes a sparse file of 400,000,000 bytes that takes almost no disk
    // space.
    const qint64 size = 400LL * 1000 * 1000;
    {
        QFile file(store.FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    // The capture lives only in the inner scope, so it swallows the load's console line but not
    // the messages from the checks below.
    SettingsStore::LoadResult loaded;
    {
        Quorvel::Testing::ConsoleCapture capture;
        loaded = store.Load();
    }
    QCOMPARE(loaded.Outcome, Outcome::Bad);
    QVERIFY(!QFile::exists(store.FilePath()));
    // The moved-aside file keeps the full size, which shows it was renamed rather than copied or
    // cut.
    QCOMPARE(QFileInfo(store.BadFilePath()).size(), size);
}

void SettingsStoreTest::badFilesNeverReplaceEarlierOnes()
{
    // Each start that finds a bad file keeps it beside the earlier ones, any of which may hold
    // a time entry that was never booked.
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // Each of four loads finds a different cut-off file. The first goes to .bad and the next three
    // to .bad.1 through .bad.3, each with the issue number it held.
    for (int start = 0; start < 4; ++start) {
        const QByteArray bad = QByteArray("{\"IssueTime\":{\"Issue\":") + QByteArray::number(start) + ",";
        WriteAll(store.FilePath(), bad);
        {
            Quorvel::Testing::ConsoleCapture capture;
            QCOMPARE(store.Load().Outcome, Outcome::Bad);
        }
        QVERIFY(!QFile::exists(store.FilePath()));
    }
    QCOMPARE(ReadAll(store.BadFilePath()), QByteArray("{\"IssueTime\":{\"Issue\":0,"));
    for (int number = 1; number < 4; ++number)
        QCOMPARE(ReadAll(store.BadFilePath(number)),
            QByteArray("{\"IssueTime\":{\"Issue\":") + QByteArray::number(number) + ",");
    // No fifth name is used, so numbering has no gaps.
    QVERIFY(!QFile::exists(store.BadFilePath(4)));
}

void SettingsStoreTest::unreadableFileIsMovedAside()
{
    // A folder where the file belongs cannot be read as a file, even by root.
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // A folder stands where the file belongs. The load must report Bad, move the folder aside as
    // .bad, and still let a save write a fresh file.
    QVERIFY(QDir().mkdir(store.FilePath()));
    const auto [loaded, lines] = Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); });
    QCOMPARE(loaded.Outcome, Outcome::Bad);
    QCOMPARE(lines.size(), 1);
    QVERIFY(QFileInfo(store.BadFilePath()).isDir());
    QVERIFY(store.Save(loaded.Settings));
    QCOMPARE(ReadAll(store.FilePath()), DefaultText);
}

void SettingsStoreTest::everySaveIsPrivate()
{
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // A wide umask for the first save, and an existing file with wider rights for the second.
    const mode_t oldMask = ::umask(0);
    const bool firstSaved = store.Save(Numbered(1)).Saved();
    ::umask(oldMask);
    QVERIFY(firstSaved);
    QCOMPARE(Mode(store.FilePath()), 0600);

    // The existing file is widened to 0666 before the second save, which must bring it back to
    // 0600.
    QVERIFY(::chmod(QFile::encodeName(store.FilePath()).constData(), 0666) == 0);
    QVERIFY(store.Save(Numbered(2)));
    QCOMPARE(Mode(store.FilePath()), 0600);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QCOMPARE(loaded.Settings.LastIssue, 2);
}

void SettingsStoreTest::unchangedSaveLeavesTheDiskAlone()
{
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    QVERIFY(store.Save(Numbered(1)));
    const QByteArray before = ReadAll(store.FilePath());
    // The stamps of the file and of the folder are taken before the repeated saves. A rename into
    // the folder changes the folder's time, and a write in place changes the file's.
    const FileStamp file = Stamp(store.FilePath());
    const FileStamp folder = Stamp(store.Folder());
    QVERIFY(file.inode != 0);

    std::atomic<int> writes { 0 };
    std::atomic<int> syncs { 0 };
    // Injected write and fsync wrappers count the calls and then do the real work. A count of zero
    // proves that no temporary file was even written.
    store.SetFileCalls({ [&](int fd, const char* data, size_t size) {
                            ++writes;
                            return ::write(fd, data, size);
                        },
        [&](int fd) {
            ++syncs;
            return ::fsync(fd);
        } });
    // Both ways in, and a new store as a restart makes: the file is compared, not remembered.
    QVERIFY(store.Save(Numbered(1)));
    // This uses the Save overload that takes a callable producing the record.
    QVERIFY(store.Save([] { return Numbered(1); }));
    SettingsStore restarted(store.Folder());
    // A new store reads the disk afresh, so an unchanged save is only possible if the store
    // compares the bytes on disk.
    QVERIFY(restarted.Save(restarted.Load().Settings));

    QCOMPARE(writes.load(), 0);
    QCOMPARE(syncs.load(), 0);
    QVERIFY(Stamp(store.FilePath()) == file);
    QVERIFY(Stamp(store.Folder()) == folder);
    QCOMPARE(ReadAll(store.FilePath()), before);
    QVERIFY(store.LastFailure().isEmpty());
}

void SettingsStoreTest::saveReplacesAFileThatDiffers_data()
{
    // What happens to the file between a save of Numbered(1) and the next one.
    QTest::addColumn<QString>("edit"); // "indented", "newline added" or "" (left as saved)
    QTest::addColumn<int>("mode"); // the file's mode before the second save
    QTest::addColumn<int>("record"); // the second save's Numbered record
    // Each row leaves the file different from what the next save would write. That can be a new
    // record, the same record reformatted or with a newline added, or the same bytes at mode 0644.
    // In every case a replacement must follow.
    QTest::newRow("record changed") << QString() << 0600 << 2;
    QTest::newRow("same record, indented by hand") << QStringLiteral("indented") << 0600 << 1;
    QTest::newRow("same record, newline added") << QStringLiteral("newline added") << 0600 << 1;
    QTest::newRow("same bytes, readable by others") << QString() << 0644 << 1;
}

void SettingsStoreTest::saveReplacesAFileThatDiffers()
{
    QFETCH(QString, edit);
    QFETCH(int, mode);
    QFETCH(int, record);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    QVERIFY(store.Save(Numbered(1)));
    const QString path = store.FilePath();
    const QByteArray saved = ReadAll(path);
    if (edit == QLatin1String("indented"))
        WriteAll(path, QJsonDocument::fromJson(saved).toJson(QJsonDocument::Indented));
    else if (edit == QLatin1String("newline added"))
        WriteAll(path, saved + '\n');
    // This guards the setup: the edit really changed the bytes, except in rows without an edit.
    QVERIFY(ReadAll(path) != saved || edit.isEmpty());
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    const ino_t before = Stamp(path).inode;

    QVERIFY(store.Save(Numbered(record)));
    // Replaced by a new file in this program's form, private again.
    QVERIFY(Stamp(path).inode != before);
    QCOMPARE(Mode(path), 0600);
    // The expected bytes are those of SettingsContract's default writer, so hand formatting and
    // the added newline are gone.
    QCOMPARE(ReadAll(path), Quorvel::SettingsContract::Default().Settings.Write(Numbered(record)));
}

void SettingsStoreTest::concurrentSavesKeepSnapshotOrder()
{
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // Each Save's callable takes the next number from `counter`. With 4 writers × 40 saves, the
    // numbers 1 to 160 are each used once.
    std::atomic<int> counter { 0 };
    std::atomic<int> failures { 0 };
    std::atomic<bool> done { false };
    std::atomic<int> readerProblems { 0 };

    // A reader that loads while the writers save must always see a whole record.
    std::thread reader([&] {
        SettingsStore readerStore(store.Folder());
        while (!done.load()) {
            // Before the first save lands there is no file, and a load then would say Missing,
            // which is not a problem.
            if (!QFile::exists(readerStore.FilePath()))
                continue;
            const auto loaded = readerStore.Load();
            if (loaded.Outcome != Outcome::Loaded || !IsNumbered(loaded.Settings))
                ++readerProblems;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                // The number is taken inside Save, when it calls the callable, not before. The
                // order of numbers therefore follows the order in which Save takes its snapshots.
                if (!store.Save([&] { return Numbered(++counter); }))
                    ++failures;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    done = true;
    reader.join();

    QCOMPARE(failures.load(), 0);
    QCOMPARE(readerProblems.load(), 0);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    // The last snapshot taken is the one on disk.
    QCOMPARE(loaded.Settings.LastIssue, 160);
    QVERIFY(IsNumbered(loaded.Settings));
}

void SettingsStoreTest::killedSaverLeavesValidFile()
{
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test binary, which main sends to SaveLoop when it gets
        // --save-loop and a folder.
        child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--save-loop"), store.Folder() });
        QVERIFY(child.waitForStarted(10000));
        QVERIFY2(child.waitForReadyRead(30000), "the saving child did not start saving");
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        // The kill lands a random 1 to 40 ms after the first save, so over the rounds it hits
        // different points inside and between saves.
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 40000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // CrashExit confirms the child died from the kill, not by returning 2 after a failed save.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // After every kill the file must load whole, as a numbered record with mode 0600, and no
        // round may leave a bad file behind.
        const auto loaded = store.Load();
        QCOMPARE(loaded.Outcome, Outcome::Loaded);
        QVERIFY2(
            IsNumbered(loaded.Settings), qPrintable(QStringLiteral("torn record in round %1").arg(round)));
        QVERIFY(loaded.Settings.LastIssue >= 1);
        QCOMPARE(Mode(store.FilePath()), 0600);
        lastSeen = loaded.Settings.LastIssue;
    }
    QVERIFY(lastSeen >= 1);
    QVERIFY(!QFile::exists(store.BadFilePath()));
}

void SettingsStoreTest::unusableFolderIsNamedAndNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    // The problem text of each row must begin with the phrase given: "cannot be created", "is not
    // a folder" or "belongs to another user".
    QTest::newRow("parent is a file")
        << QStringLiteral("parent is a file") << QStringLiteral("cannot be created");
    QTest::newRow("a file in its place")
        << QStringLiteral("file in its place") << QStringLiteral("is not a folder");
    QTest::newRow("another user's folder")
        << QStringLiteral("foreign") << QStringLiteral("belongs to another user");
}

void SettingsStoreTest::unusableFolderIsNamedAndNotUsed()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home");
    const QString folder = home + QStringLiteral("/.Quorvel");
    QByteArray foreignFile;
    if (kind == QLatin1String("parent is a file")) {
        WriteAll(home, "not a folder");
    } else if (kind == QLatin1String("file in its place")) {
        QVERIFY(QDir().mkpath(home));
        WriteAll(folder, "not a folder");
    } else {
        // Only root can give a folder away; anyone else could not have made this case.
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        QVERIFY(QDir().mkpath(folder));
        foreignFile = "{\"ApiKey\":\"someone else's\"}";
        WriteAll(folder + QStringLiteral("/.Quorvel.json"), foreignFile);
        // The folder is given to user and group 4242, which differ from root, the only user this
        // branch runs as.
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 4242, 4242) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }

    // PrepareSettingsFolder reports the path even when it cannot be used, with a Problem text, and
    // Describe includes the path.
    const SettingsStore::FolderState state = SettingsStore::PrepareSettingsFolder(home);
    QCOMPARE(state.Path, folder);
    QVERIFY(!state.Usable());
    QVERIFY2(state.Problem.startsWith(problem), qPrintable(state.Problem));
    QVERIFY2(state.Describe().contains(folder), qPrintable(state.Describe()));

    // A store made with the failure text starts with it as LastFailure. Its load reports Missing
    // without reading, and its save fails with its own error.
    SettingsStore store(state.Path, state.Describe());
    QCOMPARE(store.LastFailure(), state.Describe());
    QCOMPARE(store.Load().Outcome, Outcome::Missing);
    const auto save = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(Numbered(1)); });
    QVERIFY(!save.Result);
    QCOMPARE(store.LastFailure(), save.Result.Error);
    // For the foreign folder, the file inside is neither read nor changed, nothing is added, and
    // the folder's 0755 is not narrowed.
    if (kind == QLatin1String("foreign")) {
        // Neither read nor written, and its rights are the other user's business.
        QVERIFY2(save.Result.Error.contains(QStringLiteral("belongs to another user")),
            qPrintable(save.Result.Error));
        QCOMPARE(ReadAll(folder + QStringLiteral("/.Quorvel.json")), foreignFile);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(Mode(folder), 0755);
    }
}

void SettingsStoreTest::existingModesAreNarrowed_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = "{\"LastIssue\":3}";
    const QByteArray bad = "{\"LastIssue\":";
    // Both a good and a bad file start with modes wider than private. PrepareSettingsFolder
    // narrows the folder to 0700 whatever the file holds.
    QTest::newRow("0755 and 0644") << 0755 << 0644 << good;
    QTest::newRow("0777 and 0666") << 0777 << 0666 << good;
    QTest::newRow("0755 and a bad 0644 file") << 0755 << 0644 << bad;
    QTest::newRow("0711 and a bad 0604 file") << 0711 << 0604 << bad;
}

void SettingsStoreTest::existingModesAreNarrowed()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QByteArray, file);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.Quorvel");
    QVERIFY(QDir().mkdir(folder));
    WriteAll(folder + QStringLiteral("/.Quorvel.json"), file);
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/.Quorvel.json")).constData(), fileMode) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderMode) == 0);

    const SettingsStore::FolderState state = SettingsStore::PrepareSettingsFolder(home.path());
    QVERIFY2(state.Usable(), qPrintable(state.Problem));
    QCOMPARE(Mode(folder), 0700);
    SettingsStore store(state.Path);
    const auto [loaded, lines] = Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); });
    // A good file is narrowed to 0600 with its bytes unchanged. A bad one is moved aside, and the
    // moved file is 0600 as well.
    if (loaded.Outcome == Outcome::Loaded) {
        QCOMPARE(Mode(store.FilePath()), 0600);
        QCOMPARE(ReadAll(store.FilePath()), file);
    } else {
        QCOMPARE(loaded.Outcome, Outcome::Bad);
        QCOMPARE(loaded.MovedAsideAs, store.BadFilePath());
        QCOMPARE(Mode(store.BadFilePath()), 0600);
        QCOMPARE(ReadAll(store.BadFilePath()), file);
    }
}

void SettingsStoreTest::badFileNamesItsUnbookedEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("issue"); // 0: no entry to name
    // This is a pending entry of 5400 seconds, with the day and time it was sent.
    const QByteArray entry
        = "\"IssueTime\":{\"Issue\":42,\"UserID\":5,\"Activity\":9,\"Seconds\":5400,\"Submitted\":false,"
          "\"SpentOn\":\"2024-03-05\",\"SentAt\":\"2024-03-05T17:00:00Z\"}";
    // Even when JSON fails elsewhere, the entry is recovered, including when a string before it
    // holds braces. An entry cut inside, a settled entry, or no entry at all gives nothing.
    QTest::newRow("null for a number") << "{\"LastIssue\":null," + entry + "}" << 42;
    QTest::newRow("cut off after the entry") << "{" + entry + ",\"LastIssue\":" << 42;
    QTest::newRow("braces in a string before it")
        << "{\"RedmineUrl\":\"}{\"," + entry + ",\"ShowWatcher\":1}" << 42;
    QTest::newRow("cut off inside the entry") << "{" + entry.left(entry.size() - 20) << 0;
    QTest::newRow("settled entry") << QByteArray(
        "{\"LastIssue\":null,\"IssueTime\":{\"Issue\":0,\"Seconds\":0,\"Submitted\":true}}")
                                   << 0;
    QTest::newRow("no entry") << QByteArray("[1,2,3]") << 0;

    // Too large to be read as settings: the entry is found all the same, the ids of a booking
    // check that an older version kept for a busy day left out.
    const QByteArray withIds
        = "\"IssueTime\":{\"Issue\":42,\"UserID\":5,\"Activity\":9,\"Seconds\":5400,"
          "\"Submitted\":false,\"SpentOn\":\"2024-03-05\",\"SentAt\":\"2024-03-05T17:00:00Z\","
          "\"EntriesBeforeSent\":["
        + ManyIds(150000) + "]}";
    const QByteArray valid
        = "{\"RedmineUrl\":\"http://r.example\",\"ApiKey\":\"k\",\"LastIssue\":42," + withIds + "}";
    QTest::newRow("valid but larger than a load reads") << valid << 42;
    QTest::newRow("the entry after 3 MiB of key")
        << "{\"ApiKey\":\"" + QByteArray(3 * SettingsStore::MaxFileSize, 'k') + "\"," + entry + "}" << 42;
    const QString utf16Text = QString::fromUtf8(valid);
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // The UTF-16 copy is twice the size and must still be searched after decoding.
    QTest::newRow("UTF-16 and larger than a load reads") << utf16 << 42;
    // Dropping the last 40 bytes cuts inside the id array, so the entry never closes and nothing
    // is recovered.
    QTest::newRow("too large, cut off inside the entry") << valid.left(valid.size() - 40) << 0;
}

void SettingsStoreTest::badFileNamesItsUnbookedEntry()
{
    QFETCH(QByteArray, file);
    QFETCH(int, issue);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    WriteAll(store.FilePath(), file);
    const auto [loaded, lines] = Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); });
    QCOMPARE(loaded.Outcome, Outcome::Bad);
    QCOMPARE(loaded.MovedAsideAs, store.BadFilePath());
    QCOMPARE(ReadAll(store.BadFilePath()), file);
    QCOMPARE(lines.size(), 1);
    if (issue == 0) {
        QVERIFY(!loaded.UnbookedEntry);
        return;
    }
    QVERIFY(loaded.UnbookedEntry);
    QCOMPARE(loaded.UnbookedEntry->Issue, issue);
    QCOMPARE(loaded.UnbookedEntry->Seconds, 5400);
    QCOMPARE(loaded.UnbookedEntry->SpentOn, QStringLiteral("2024-03-05"));
    // The live record does not take it: it is to be booked by hand.
    QVERIFY(loaded.Settings.IssueTime->Submitted);
}

void SettingsStoreTest::notARegularFileIsMovedAsideWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughALink"); // the settings path is a link to the thing
    // Each kind is tried both at the settings path itself and behind a link there, which makes six
    // rows.
    for (const char* kind : { "named pipe", "socket", "folder" }) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow(qPrintable(QStringLiteral("a link to a %1").arg(QString::fromLatin1(kind))))
            << QString::fromLatin1(kind) << true;
    }
}

// An open of a named pipe waits for a writer that never comes; whatever is not a file is
// neither waited for nor read, but moved aside where the user alone may look at it.
void SettingsStoreTest::notARegularFileIsMovedAsideWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughALink);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    // Through a link, the thing lives at "elsewhere" in the home folder and the link will stand at
    // the settings path.
    const QString thing = throughALink ? home.filePath(QStringLiteral("elsewhere")) : store.FilePath();
    const QByteArray name = QFile::encodeName(thing);
    mode_t type = 0;
    int socketFd = -1;
    // The guard closes the socket on every way out, including early returns from failed checks.
    const auto closeSocket = qScopeGuard([&] {
        if (socketFd >= 0)
            ::close(socketFd);
    });
    if (kind == QLatin1String("named pipe")) {
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
        type = S_IFIFO;
    } else if (kind == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path must hold the name and the zero that the zeroed struct leaves after it, so a
        // long temporary path fails here instead of being cut.
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
        // The socket is widened to 0755, so the moved-aside copy can be shown to become private.
        QVERIFY(::chmod(name.constData(), 0755) == 0);
        type = S_IFSOCK;
    } else {
        QVERIFY(::mkdir(name.constData(), 0755) == 0);
        type = S_IFDIR;
    }
    // The thing's own mode is recorded before the link is made, to prove later that the target was
    // left alone.
    const int thingMode = OwnMode(thing);
    if (throughALink)
        QVERIFY(::symlink(name.constData(), QFile::encodeName(store.FilePath()).constData()) == 0);

    // On a thread of its own, so that a load that waits fails this test instead of holding it.
    auto loading = std::async(std::launch::async,
        [&] { return Quorvel::Testing::ConsoleCapture::During([&] { return store.Load(); }); });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer that comes and goes ends the wait, so that the thread can be joined.
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        loading.wait();
        QFAIL("the load waited on the thing at the settings path");
    }
    const auto [loaded, lines] = loading.get();
    QCOMPARE(loaded.Outcome, Outcome::Bad);
    QVERIFY(loaded.NeedsFirstStart());
    QVERIFY(!loaded.UnbookedEntry);
    QCOMPARE(loaded.MovedAsideAs, store.BadFilePath());
    // Nothing at all remains at the settings path, not even a link.
    QCOMPARE(Kind(store.FilePath()), mode_t(0));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("not a regular file")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(store.BadFilePath()), qPrintable(lines.first()));
    if (throughALink) {
        // The link is what was at the settings path; what it points to is the user's own.
        QCOMPARE(Kind(store.BadFilePath()), mode_t(S_IFLNK));
        QCOMPARE(LinkText(store.BadFilePath()), name);
        QCOMPARE(Kind(thing), type);
        QCOMPARE(OwnMode(thing), thingMode);
    } else {
        QCOMPARE(Kind(store.BadFilePath()), type);
        // Moved directly, a folder becomes 0700 and anything else 0600.
        QCOMPARE(OwnMode(store.BadFilePath()), type == S_IFDIR ? 0700 : 0600);
    }
    // Once the path is free, a save writes an ordinary file with the default bytes.
    QVERIFY(store.Save(loaded.Settings));
    QCOMPARE(Kind(store.FilePath()), mode_t(S_IFREG));
    QCOMPARE(ReadAll(store.FilePath()), DefaultText);
}

void SettingsStoreTest::linkedFileIsSavedThroughTheLink_data()
{
    QTest::addColumn<QString>("link"); // what the settings path points to, as written in the link
    QTest::addColumn<QString>("hop"); // a link on the way to the file, relative to home; or none
    // Rows: an absolute link, a relative link resolved from the settings folder (../dotfiles), and
    // a link to a further link, current.json in home.
    QTest::newRow("absolute") << QStringLiteral("%1/dotfiles/quorvel.json") << QString();
    QTest::newRow("relative") << QStringLiteral("../dotfiles/quorvel.json") << QString();
    QTest::newRow("a link to a link") << QStringLiteral("%1/current.json") << QStringLiteral("current.json");
}

// A settings file kept elsewhere, in a folder of dotfiles, stays where it is: saves replace
// the file the link points to, and the link stays a link.
void SettingsStoreTest::linkedFileIsSavedThroughTheLink()
{
    QFETCH(QString, link);
    QFETCH(QString, hop);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    const QString dotfiles = home.filePath(QStringLiteral("dotfiles"));
    QVERIFY(QDir().mkdir(dotfiles));
    const QString target = dotfiles + QStringLiteral("/quorvel.json");
    WriteAll(target, "{\"RedmineUrl\":\"http://r.example\",\"LastIssue\":3}");
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    if (!hop.isEmpty())
        QVERIFY(QFile::link(target, home.filePath(hop)));
    // The %1 marker is filled with the home path only where present, so the relative link is
    // written exactly as given.
    const QString written = link.contains(QLatin1String("%1")) ? link.arg(home.path()) : link;
    QVERIFY(::symlink(QFile::encodeName(written).constData(), QFile::encodeName(store.FilePath()).constData())
        == 0);

    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QCOMPARE(loaded.Settings.LastIssue, 3);
    // The load narrows the target's mode to 0600, because a link has no permissions of its own to
    // narrow.
    QCOMPARE(Mode(target), 0600);

    QVERIFY(store.Save(Numbered(2)));
    // After the save the link is still a link with the same text, and any hop link is untouched.
    QCOMPARE(Kind(store.FilePath()), mode_t(S_IFLNK));
    QCOMPARE(LinkText(store.FilePath()), QFile::encodeName(written));
    if (!hop.isEmpty())
        QCOMPARE(LinkText(home.filePath(hop)), QFile::encodeName(target));
    QCOMPARE(Kind(target), mode_t(S_IFREG));
    QCOMPARE(ReadAll(target), Quorvel::SettingsContract::Default().Settings.Write(Numbered(2)));
    QCOMPARE(Mode(target), 0600);
    // The new file was made beside the target, and nothing of it is left over.
    QCOMPARE(Entries(dotfiles), QStringList { QStringLiteral("quorvel.json") });
    QCOMPARE(Entries(store.Folder()), QStringList { QStringLiteral(".Quorvel.json") });

    const auto again = store.Load();
    QCOMPARE(again.Outcome, Outcome::Loaded);
    QVERIFY(IsNumbered(again.Settings));
    QCOMPARE(again.Settings.LastIssue, 2);
}

void SettingsStoreTest::noSaveWritesMoreThanALoadReads_data()
{
    QTest::addColumn<qint64>("size"); // of the record as written
    QTest::addColumn<bool>("saved");
    // The save limit matches the load limit: exactly MaxFileSize saves, and one byte more is
    // refused.
    QTest::newRow("1 MiB") << SettingsStore::MaxFileSize << true;
    QTest::newRow("1 MiB and one byte") << SettingsStore::MaxFileSize + 1 << false;
    QTest::newRow("3 MiB") << 3 * SettingsStore::MaxFileSize << false;
}

// A file larger than a load reads would be moved aside by the next start, the key and any
// pending time with it: such a save fails like any other, and the file on disk stays.
void SettingsStoreTest::noSaveWritesMoreThanALoadReads()
{
    QFETCH(qint64, size);
    QFETCH(bool, saved);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    QVERIFY(store.Save(Numbered(1)));
    const QByteArray before = ReadAll(store.FilePath());

    Settings large = Numbered(1);
    // The record is measured with an empty key and the key is then padded to hit `size` exactly.
    // This works because each 'k' is one byte and needs no escaping, which the next check
    // confirms.
    large.ApiKey = QStringLiteral("");
    const qint64 bare = Quorvel::SettingsContract::Default().Settings.Write(large).size();
    large.ApiKey = QString(size - bare, QLatin1Char('k'));
    QCOMPARE(Quorvel::SettingsContract::Default().Settings.Write(large).size(), size);

    const auto save = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(large); });
    // A save over the limit is refused before anything is written, and the file on disk still
    // loads.
    QCOMPARE(save.Result.Saved(), saved);
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QVERIFY(!QFile::exists(store.BadFilePath()));
    if (saved) {
        QCOMPARE(QFileInfo(store.FilePath()).size(), size);
        QCOMPARE(loaded.Settings.ApiKey, large.ApiKey);
        QVERIFY(store.LastFailure().isEmpty());
        return;
    }
    // The error names the 1 MiB limit, becomes LastFailure, and is printed once.
    QVERIFY2(save.Result.Error.contains(QStringLiteral("larger than 1 MiB")), qPrintable(save.Result.Error));
    QCOMPARE(store.LastFailure(), save.Result.Error);
    QCOMPARE(save.Lines.size(), 1);
    QVERIFY2(save.Lines.first().contains(save.Result.Error), qPrintable(save.Lines.first()));
    // The old file's bytes and key remain, and no temporary file is left in the folder.
    QCOMPARE(ReadAll(store.FilePath()), before);
    QCOMPARE(loaded.Settings.ApiKey, Numbered(1).ApiKey);
    QCOMPARE(Entries(store.Folder()), QStringList { QStringLiteral(".Quorvel.json") });
}

void SettingsStoreTest::failedWriteLeavesTheOldFile_data()
{
    // -1 can never equal the positive write count, so in that row only the sync fails. "Quota
    // after a short write" lets the first call write 16 bytes before the second fails.
    QTest::addColumn<int>("failingCall"); // 1 the first write, 2 the second, -1 the sync
    QTest::addColumn<int>("error"); // 0: the write takes no byte and reports nothing
    QTest::addColumn<QString>("cause");
    QTest::newRow("no space at the first write")
        << 1 << ENOSPC << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("quota after a short write")
        << 2 << EDQUOT << QString::fromLocal8Bit(std::strerror(EDQUOT));
    QTest::newRow("read-only remount") << 1 << EROFS << QString::fromLocal8Bit(std::strerror(EROFS));
    // A write that takes nothing and sets no errno must still fail the save, and it is reported
    // with the ENOSPC text.
    QTest::newRow("write takes nothing") << 1 << 0 << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("I/O error at the sync") << -1 << EIO << QString::fromLocal8Bit(std::strerror(EIO));
}

void SettingsStoreTest::failedWriteLeavesTheOldFile()
{
    QFETCH(int, failingCall);
    QFETCH(int, error);
    QFETCH(QString, cause);
    QTemporaryDir home;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    QVERIFY(store.Save(Numbered(1)));
    const QByteArray before = ReadAll(store.FilePath());
    QVERIFY(!before.isEmpty());

    // Writes of at most 16 bytes, so that a record takes many; the failing one as the row says.
    std::atomic<int> writes { 0 };
    // Capping each write at 16 bytes makes the store loop over short writes, so the injected
    // failure can fall in the middle of a record.
    store.SetFileCalls({ [&](int fd, const char* data, size_t size) -> ssize_t {
                            if (++writes == failingCall) {
                                errno = error;
                                return error == 0 ? 0 : -1;
                            }
                            return ::write(fd, data, std::min<size_t>(size, 16));
                        },
        [&](int fd) {
            if (failingCall == -1) {
                errno = error;
                return -1;
            }
            return ::fsync(fd);
        } });

    const auto first = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(Numbered(2)); });
    QVERIFY(!first.Result);
    // The error text is strerror of the injected errno, and it also becomes LastFailure.
    QCOMPARE(first.Result.Error, cause);
    QCOMPARE(ReadAll(store.FilePath()), before);
    QCOMPARE(Mode(store.FilePath()), 0600);
    QCOMPARE(store.LastFailure(), cause);
    QCOMPARE(first.Lines.size(), 1);
    QVERIFY2(first.Lines.first().contains(cause), qPrintable(first.Lines.first()));
    // No half-written file is left beside it.
    QCOMPARE(QDir(store.Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral(".Quorvel.json") });

    // The next cycle fails the same way: the console has heard it already.
    writes = 0;
    const auto again = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(Numbered(3)); });
    QVERIFY(!again.Result);
    QVERIFY(again.Lines.isEmpty());
    QCOMPARE(ReadAll(store.FilePath()), before);

    // Room again: the save goes through and the failure is over.
    store.SetFileCalls({});
    QVERIFY(store.Save(Numbered(4)));
    QVERIFY(store.LastFailure().isEmpty());
    const auto loaded = store.Load();
    QCOMPARE(loaded.Outcome, Outcome::Loaded);
    QCOMPARE(loaded.Settings.LastIssue, 4);
}

void SettingsStoreTest::fullFileSystemLeavesTheOldFile()
{
    // A real full file system: a small tmpfs filled up to the last byte.
    QTemporaryDir mountPoint;
    // Mounting needs root, so elsewhere this case is skipped. The guard detaches the mount lazily,
    // even while files are still open.
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no tmpfs can be mounted here (needs root)");
    const auto unmount
        = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH); });
    SettingsStore store(SettingsStore::EnsureSettingsFolder(mountPoint.path()));
    QVERIFY(store.Save(Numbered(1)));
    const QByteArray before = ReadAll(store.FilePath());
    {
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile buffers its writes, so flush forces each block to disk. The loop stops at the
        // first short write or failed flush, when the file system is full.
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    const auto save = Quorvel::Testing::ConsoleCapture::During([&] { return store.Save(Numbered(2)); });
    QVERIFY(!save.Result);
    // The next save needs new blocks for its temporary file and fails with ENOSPC, while the old
    // file still loads with LastIssue 1.
    QCOMPARE(save.Result.Error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(ReadAll(store.FilePath()), before);
    QCOMPARE(store.Load().Settings.LastIssue, 1);
}

int main(int argc, char** argv)
{
    // Child mode is checked before QCoreApplication and qExec exist, so QTest never sees the
    // --save-loop arguments.
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return SaveLoop(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    SettingsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsStoreTest.moc"
