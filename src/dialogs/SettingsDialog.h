#pragma once

#include "records/SettingsFile.h"
#include "redmine/UrlValidator.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class SettingsDialog;
}

namespace Quorvel {
class RedmineView;

// Edits the server URL, the API key, the issue filter and the two refresh
// intervals. Starts from the current settings and never saves: the caller gets
// a fresh Settings record back and decides what to do with it.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(const Quorvel::RedmineView& owner, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Set on OK, holding just the six fields this dialog edits (the address without
    // white space at its ends, the rest as typed); empty when the dialog was cancelled,
    // escaped or closed.
    const std::optional<Quorvel::Settings>& Result() const { return m_result; }

    // Border colours of a text box that holds a bad or a good value.
    static QString InvalidBorderStyle();
    static QString ValidBorderStyle();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFirstShown();
    void OnShowAllIssuesClicked(bool checked);
    void OnShowWatchedClicked(bool checked);
    void OnUrlEdited();
    void OnUrlLeft();
    void OnOkClick();
    void OnCancelClick();

    void ValidateUrl();
    // Parses the box as an int. Text that is not an integer, or does not fit
    // an int, gets the red border and yields nullopt.
    std::optional<int> ReadInterval(QLineEdit* box);

    std::unique_ptr<Ui::SettingsDialog> m_ui;
    const Quorvel::RedmineView& m_owner;
    Quorvel::UrlValidator m_urlValidator;
    bool m_loaded = false;
    std::optional<Quorvel::Settings> m_result;
};

} // namespace Quorvel
