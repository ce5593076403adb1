/*
 * Builds the About window from its generated form and keeps its version label and home-page button
 * in step with the view model. Bind copies the texts and the command's enabled state, once right
 * after the form is set up and again on every PropertyChanged notice. A click on the home-page
 * button runs the view model's command, and OK accepts the dialog.
 */
#include "dialogs/AboutDialog.h"

#include "dialogs/AboutDialogViewModel.h"
#include "redmine/RedmineView.h"
#include "ui_AboutDialog.h"

#include <QKeyEvent>

namespace Quorvel {

AboutDialog::AboutDialog(const Quorvel::RedmineView& owner, QWidget* parent)
    : QDialog(parent)
    , m_viewModel(new Quorvel::AboutDialogViewModel(owner, this))
    , m_ui(std::make_unique<Ui::AboutDialog>())
{
    // The form has to exist before Bind runs, because Bind writes straight into its label and
    // button.
    m_ui->setupUi(this);
    Bind();
    connect(m_viewModel, &Quorvel::AboutDialogViewModel::PropertyChanged, this, &AboutDialog::Bind);
    connect(m_ui->btnHomePage, &QPushButton::clicked, this,
        [this] { m_viewModel->OpenWebsiteCommand().Execute(); });
    connect(m_ui->btnOk, &QPushButton::clicked, this, &AboutDialog::OnOkClick);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::Bind()
{
    m_ui->lblAppVersion->setText(m_viewModel->AppVersion());
    m_ui->btnHomePage->setText(m_viewModel->HomePageText());
    m_ui->btnHomePage->setEnabled(m_viewModel->OpenWebsiteCommand().CanExecute());
}

void AboutDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void AboutDialog::OnOkClick()
{
    accept();
}

} // namespace Quorvel
