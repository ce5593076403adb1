#pragma once

// A main window for dialog tests: built without an application object, in a
// home folder of its own that already holds a settings file, so no first-start
// dialog opens and no real settings are touched.

#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

inline const QTemporaryDir& TestHome()
{
    static QTemporaryDir home;
    static const bool prepared = [] {
        qputenv("HOME", QFile::encodeName(home.path()));
        QDir(home.path()).mkpath(QStringLiteral(".Quorvel"));
        QFile file(home.filePath(QStringLiteral(".Quorvel/.Quorvel.json")));
        file.open(QIODevice::WriteOnly);
        file.write("{}");
        return true;
    }();
    Q_UNUSED(prepared);
    return home;
}

inline std::unique_ptr<Quorvel::MainWindow> MakeTestMainWindow()
{
    TestHome();
    return std::make_unique<Quorvel::MainWindow>(nullptr);
}
