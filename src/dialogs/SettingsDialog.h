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
namespace App_Data {
class RedmineView;
}

// Edits the server URL, the API key, the issue filter and the two refresh
// intervals. Starts from the current settings and never saves: the caller gets
// a fresh Settings record back and decides what to do with it.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(const App_Data::RedmineView& owner, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Set on OK, holding just the six fields this dialog edits; empty when the
    // dialog was cancelled, escaped or closed.
    const std::optional<App_Data::Settings>& Result() const { return m_result; }

    // Border colours of a text box that holds a bad or a good value.
    static QString InvalidBorderStyle();
    static QString ValidBorderStyle();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnWindowLoaded();
    void ShowAllIssuesBox_Click(bool checked);
    void ShowWatcher_Click(bool checked);
    void TxtUrl_TextChanged();
    void TxtUrl_LostFocus();
    void OnOkClick();
    void OnCancelClick();

    void ValidateUrl();
    // Parses the box as an int. Text that is not an integer, or does not fit
    // an int, gets the red border and yields nullopt.
    std::optional<int> ReadInterval(QLineEdit* box);

    std::unique_ptr<Ui::SettingsDialog> m_ui;
    const App_Data::RedmineView& Owner;
    App_Data::UrlValidator Validator;
    bool m_loaded = false;
    std::optional<App_Data::Settings> m_result;
};

} // namespace Quorvel
