#pragma once

#include "records/SettingsFile.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace Quorvel {

// Reads and writes ".Quorvel.json" under ~/".Quorvel". The API key is in it, hence owner-only
// permissions on both; saving writes a temporary file and renames it over the old one, so a crash
// mid-save never leaves half a file behind.
class SettingsStore
{
public:
    enum class LoadOutcome {
        Loaded, // the file held a valid record
        Missing, // no file: defaults
        Blank, // empty or white space only: defaults
        Bad // unreadable or not a valid record: moved aside, defaults
    };

    struct LoadResult
    {
        Quorvel::Settings Settings; // always has an IssueTime
        LoadOutcome Outcome = LoadOutcome::Missing;
        // Where a bad file went (Bad only; empty when it could not be moved).
        QString MovedAsideAs;
        // The entry a bad file still held that was not booked yet, as far as it could be read.
        std::optional<Timer> UnbookedEntry;
        // A start without a usable file asks the user for the settings.
        bool NeedsFirstStart() const { return Outcome != LoadOutcome::Loaded; }
    };

    // The outcome of a save: the file on disk is the new record, or it is still the old one.
    struct [[nodiscard]] SaveResult
    {
        QString Error; // why the file could not be replaced; empty when it was
        bool Saved() const { return Error.isEmpty(); }
        explicit operator bool() const { return Saved(); }
    };

    // The settings folder as a start finds it.
    struct FolderState
    {
        QString Path;
        // Why the settings cannot be kept there ("belongs to another user", ...); empty when
        // the folder is there, private and writable.
        QString Problem;
        bool Usable() const { return Problem.isEmpty(); }
        // The problem as a sentence that names the folder.
        QString Describe() const;
    };

    // The calls a save makes to write its bytes; a test puts failing ones in their place.
    struct FileCalls
    {
        std::function<ssize_t(int fd, const char* data, size_t size)> Write;
        std::function<int(int fd)> Sync;
    };

    // `folder` is the settings folder; the file is `folder` followed by "/.Quorvel.json".
    // `knownProblem`, when the caller found the folder unusable, is what LastFailure says
    // until the first save.
    explicit SettingsStore(QString folder, QString knownProblem = QString());

    // The home folder as the platform reports it: HOME when it is not empty, else the
    // account's home folder from the user database. Null when neither is known.
    static QString UserProfileFolder();

    // The home-folder lookup with its fallbacks: the user-profile folder unless it is null,
    // empty or white space; else HOME if set (even to the empty string); else USERPROFILE if
    // set; else the working directory.
    static QString ChooseHomeFolder(const QString& userProfile, const std::optional<QString>& homeVariable,
        const std::optional<QString>& userProfileVariable, const QString& workingDirectory);

    // Joins a folder and a name the way the platform does: an empty folder gives the name
    // alone (a relative path), and no separator is doubled.
    static QString JoinPath(const QString& folder, const QString& name);

    // The settings folder of this process (home folder joined with ".Quorvel"), created with
    // its missing parents if needed. The folder is made 0700 whatever mode it had; one owned by
    // another user is left as it is and is not used. Nothing is written to the console.
    static FolderState PrepareHomeDirectory();
    // The same for a given home folder.
    static FolderState PrepareSettingsFolder(const QString& homeFolder);
    // PrepareHomeDirectory's path; a folder that cannot be used is reported on the console and
    // the path is returned all the same.
    static QString EnsureHomeDirectory();
    // The same for a given home folder.
    static QString EnsureSettingsFolder(const QString& homeFolder);

    QString Folder() const { return m_folder; }
    QString FilePath() const;
    // Where a bad file goes: ".Quorvel.json.bad" for number 0, else ".Quorvel.json.bad.<number>".
    QString BadFilePath(int number = 0) const;

    // A larger file is a bad file, moved aside without being read as settings; no save writes one.
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    // How much of a bad file is looked through for the time entry it holds, a piece at a time.
    static constexpr qint64 MaxScannedSize = 64 * MaxFileSize;

    // Reads the file once, after making it 0600; a link is read through. Honours a byte-order
    // mark (else UTF-8); a record without IssueTime gets a new Timer, and a pending entry
    // that names no server gets the file's RedmineUrl. A file that cannot be
    // read, is larger than MaxFileSize or does not hold a valid record, and anything that is
    // not a regular file (never opened in a way that waits), is moved aside, with one console
    // line, to the first free one of ".Quorvel.json.bad", ".Quorvel.json.bad.1", ...: an older
    // bad file is never replaced, and the moved one is made the user's alone. The unbooked
    // entry of a bad file is looked for in its first MaxScannedSize bytes, whatever its size.
    // A folder of another user is not read from.
    LoadResult Load() const;

    // Writes the record whole into a new file in the same folder, mode 0600 from its creation,
    // and renames it over the old file only when every byte was written and synced: a full
    // disk, a write error or a kill leaves the old file as it was. A settings file that is a
    // link stays one: the file it points to is replaced the same way, from its own folder. A
    // record larger than MaxFileSize is not written at all. When the file on disk already holds
    // these very bytes, private and regular, nothing is written or synced. Saves are serialized.
    // A failure is reported on the console once, until a save succeeds or the cause changes.
    SaveResult Save(const Quorvel::Settings& settings);
    // The same, with the record taken by `takeSnapshot` while this save holds the write turn,
    // so that saves reach the disk in the order of their snapshots.
    SaveResult Save(const std::function<Quorvel::Settings()>& takeSnapshot);

    // Why the last save failed; empty once one succeeded. Any thread; never waits for a save.
    QString LastFailure() const;

    // Tests only, before the first save: the calls that write and sync the new file.
    void SetFileCalls(FileCalls calls);

private:
    // 0 on success, with the new path in *movedTo; else the error number.
    int MoveAside(QString* movedTo) const;
    // The error text, or empty once the new file has replaced the old one.
    QString WriteFile(const QByteArray& text);
    // Empty when the folder is the user's own; else why it is not used.
    QString ForeignFolder() const;

    static constexpr int MaxBadFiles = 10000;

    QString m_folder;
    std::mutex m_saveMutex;
    FileCalls m_fileCalls; // under m_saveMutex
    mutable std::mutex m_failureMutex;
    QString m_lastFailure; // changed only within a save's turn
};

} // namespace Quorvel
