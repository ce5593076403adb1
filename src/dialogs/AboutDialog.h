#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutDialog;
}

namespace Quorvel {

class RedmineView;
class AboutDialogViewModel;

// The About window: the version line, a button that opens the home page and
// "OK". Its texts come from its view model and follow its change notices.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(const Quorvel::RedmineView& owner, QWidget* parent = nullptr);
    ~AboutDialog() override;

    Quorvel::AboutDialogViewModel& DataContext() const { return *m_viewModel; }

protected:
    // Swallows Enter and Escape, so only a click on OK (or the title bar's
    // close button) ends the About window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnOkClick();
    void Bind();

    Quorvel::AboutDialogViewModel* m_viewModel;
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

} // namespace Quorvel
