/*
 * Fills the About window's texts from the owner's version and holds the command that opens the
 * home page. OpenUrl starts the system opener detached: open on macOS, xdg-open on Linux,
 * elsewhere QDesktopServices. Any failure on either path becomes a runtime_error that is caught at
 * the end and written to Console as one error line, so callers never see an exception.
 */
#include "dialogs/AboutDialogViewModel.h"

#include "redmine/Console.h"
#include "redmine/RedmineView.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace Quorvel {

AboutDialogViewModel::AboutDialogViewModel(const Quorvel::RedmineView& owner, QObject* parent)
    : QObject(parent)
{
    SetAppVersion(QStringLiteral("Quorvel V") + owner.Version());
    SetHomePageText(QStringLiteral("Quorvel Home Page"));
    // The lambda captures nothing and reads no member, so running the command depends on no state
    // of this object.
    m_openWebsiteCommand = Command([] { OpenUrl(HomePageUrl()); });
}

QString AboutDialogViewModel::HomePageUrl()
{
    // The address is fixed at build time, and the macro must expand to a string literal for
    // QStringLiteral to accept it.
    return QStringLiteral(QUORVEL_HOMEPAGE);
}

void AboutDialogViewModel::OpenUrl(const QString& url)
{
    try {
#if defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
#if defined(Q_OS_MACOS)
        const QString program = QStringLiteral("open");
#else
        const QString program = QStringLiteral("xdg-open");
#endif
        // The address is one argument of a program started directly, so no
        // shell ever interprets it.
        QProcess process;
        process.setProgram(program);
        process.setArguments({ url });
        // Standard input comes from the null device, so the detached opener never reads this
        // program's input.
        process.setStandardInputFile(QProcess::nullDevice());
        if (!process.startDetached()) {
            // Falls back to a message naming the program when Qt gives no reason.
            const QString reason = process.errorString().isEmpty()
                ? QStringLiteral("could not start '%1'").arg(program)
                : process.errorString();
            throw std::runtime_error(reason.toStdString());
        }
#else
        if (!QDesktopServices::openUrl(QUrl(url)))
            throw std::runtime_error("the system has no handler for this address");
#endif
    } catch (const std::exception& error) {
        Console::Line(QStringLiteral("[ERROR] Failed to open URL '%1': %2")
                          .arg(url, QString::fromStdString(error.what())));
    }
}

} // namespace Quorvel
