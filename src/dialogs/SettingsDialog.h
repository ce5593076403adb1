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

// The window in which the user enters the server address, the API key, which
// issues to list and the two background intervals. It writes nothing itself:
// it reads the settings as they stand to fill its boxes and hands back a new record.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(const App_Data::RedmineView& owner, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The settings confirmed with OK (only the six user fields are filled in);
    // nothing after Cancel, Escape or the close button.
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
    // The box's number, or nothing (and the box marked) when it holds no
    // whole number in the 32-bit range.
    std::optional<int> ReadInterval(QLineEdit* box);

    std::unique_ptr<Ui::SettingsDialog> m_ui;
    const App_Data::RedmineView& Owner;
    App_Data::UrlValidator Validator;
    bool m_loaded = false;
    std::optional<App_Data::Settings> m_result;
};

} // namespace Quorvel
