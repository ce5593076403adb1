#pragma once

#include "records/Settings.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace Quorvel {

// The settings file ".Quorvel.json" in the hidden folder ".Quorvel" of the user's home folder.
// The file holds the API key, so the folder and the file are kept private to the user, and a save
// replaces the file atomically: a process killed at any moment leaves the old or the new file.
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
        App_Data::Settings settings; // always has an IssueTime
        LoadOutcome outcome = LoadOutcome::Missing;
        // A start without a usable file asks the user for the settings.
        bool NeedsFirstStart() const { return outcome != LoadOutcome::Loaded; }
    };

    // `folder` is the settings folder; the file is `folder` followed by "/.Quorvel.json".
    explicit SettingsStore(QString folder);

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
    // its missing parents if needed; a new settings folder is given mode 0700. A folder that
    // cannot be created is reported on the console and the path is returned all the same.
    static QString EnsureHomeDirectory();
    // The same for a given home folder.
    static QString EnsureSettingsFolder(const QString& homeFolder);

    QString Folder() const { return m_folder; }
    QString FilePath() const;
    // Where a bad file goes: ".Quorvel.json.bad" for number 0, else ".Quorvel.json.bad.<number>".
    QString BadFilePath(int number = 0) const;

    // A larger file is a bad file, moved aside without being read.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // Reads the file once. Honours a byte-order mark (else UTF-8); a record without IssueTime
    // gets a new Timer. A file that cannot be read, is larger than MaxFileSize or does not hold
    // a valid record is moved aside, with one console line, to the first free one of
    // ".Quorvel.json.bad", ".Quorvel.json.bad.1", ...: an older bad file is never replaced.
    LoadResult Load() const;

    // Writes the record whole through a temporary file in the same folder that is renamed over
    // the old file; the file has mode 0600 before any byte is written. Saves are serialized.
    // Returns false, after one console line, when the file could not be written.
    bool Save(const App_Data::Settings& settings);
    // The same, with the record taken by `takeSnapshot` while this save holds the write turn,
    // so that saves reach the disk in the order of their snapshots.
    bool Save(const std::function<App_Data::Settings()>& takeSnapshot);

private:
    // 0 on success, with the new path in *movedTo; else the error number.
    int MoveAside(QString* movedTo) const;

    static constexpr int MaxBadFiles = 10000;

    QString m_folder;
    std::mutex m_saveMutex;
};

} // namespace Quorvel
