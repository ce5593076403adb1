#include "dialogs/SettingsDialog.h"

#include "redmine/RedmineView.h"
#include "ui_SettingsDialog.h"

#include <QEvent>
#include <QLocale>

namespace Quorvel {

namespace {

QString TextOf(const QLineEdit* box)
{
    const QString text = box->text();
    return text.isNull() ? QStringLiteral("") : text;
}

// Intervals are whole numbers written with the user's signs but without
// digit grouping, so "1000" reads back as it was shown.
QLocale IntervalLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

SettingsDialog::SettingsDialog(const Quorvel::RedmineView& owner, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::SettingsDialog>())
    , m_owner(owner)
{
    m_ui->setupUi(this);
    // The line under the address keeps its room while it is hidden, one line of its font, so
    // that nothing below it moves as the address is typed.
    QLabel* line = m_ui->txtErrorMessage;
    QSizePolicy policy = line->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    line->setSizePolicy(policy);
    line->setMinimumHeight(line->fontMetrics().height());
    // Hooked after the form has put its example address into the box, so that
    // address is never checked; loading replaces it.
    connect(m_ui->UrlBox, &QLineEdit::textChanged, this, &SettingsDialog::OnUrlEdited);
    m_ui->UrlBox->installEventFilter(this);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &SettingsDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &SettingsDialog::OnCancelClick);
    for (QLineEdit* box : { m_ui->UpdateInterval, m_ui->TimeEntryInterval })
        connect(box, &QLineEdit::textChanged, box, [box] { box->setStyleSheet(QString()); });
}

SettingsDialog::~SettingsDialog() = default;

// A border of a style sheet replaces the style's frame and with it the style's sign of the
// focus, so each border says how it looks with the focus: twice as wide, the valid one in the
// highlight colour. The wider border takes the room of the padding, so the box keeps its size.
QString SettingsDialog::InvalidBorderStyle()
{
    return QStringLiteral("QLineEdit { border: 1px solid #FF0000; padding: 1px; }"
                          " QLineEdit:focus { border: 2px solid #FF0000; padding: 0px; }");
}

QString SettingsDialog::ValidBorderStyle()
{
    return QStringLiteral("QLineEdit { border: 1px solid #808080; padding: 1px; }"
                          " QLineEdit:focus { border: 2px solid palette(highlight); padding: 0px; }");
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    if (!m_loaded) {
        m_loaded = true;
        OnFirstShown();
    }
    QDialog::showEvent(event);
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->UrlBox && event->type() == QEvent::FocusOut)
        OnUrlLeft();
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::OnFirstShown()
{
    const Quorvel::Settings settings = m_owner.SettingsSnapshot();
    // A stored address that is empty or wrong is marked before the user types
    // anything. Setting the text runs the check only when the text changes, so
    // check once more for a stored address equal to the form's example.
    m_ui->UrlBox->setText(settings.RedmineUrl);
    ValidateUrl();
    m_ui->ApiBox->setText(settings.ApiKey);
    // setChecked emits no click, so stored settings with both switches on
    // show both boxes checked.
    m_ui->ShowAllIssuesBox->setChecked(settings.ShowAllIssues);
    m_ui->ShowWatcher->setChecked(settings.ShowWatcher);
    const QLocale locale = IntervalLocale();
    m_ui->UpdateInterval->setText(locale.toString(settings.IssueListUpdateInterval));
    m_ui->TimeEntryInterval->setText(locale.toString(settings.TimeEntryInterval));
    connect(m_ui->ShowAllIssuesBox, &QCheckBox::clicked, this, &SettingsDialog::OnShowAllIssuesClicked);
    connect(m_ui->ShowWatcher, &QCheckBox::clicked, this, &SettingsDialog::OnShowWatchedClicked);
}

void SettingsDialog::OnShowAllIssuesClicked(bool checked)
{
    if (checked)
        m_ui->ShowWatcher->setChecked(false);
}

void SettingsDialog::OnShowWatchedClicked(bool checked)
{
    if (checked)
        m_ui->ShowAllIssuesBox->setChecked(false);
}

void SettingsDialog::OnUrlEdited()
{
    ValidateUrl();
}

void SettingsDialog::OnUrlLeft()
{
    ValidateUrl();
}

void SettingsDialog::ValidateUrl()
{
    const auto [message, valid] = m_urlValidator.ValidateUrlInput(TextOf(m_ui->UrlBox));
    if (valid) {
        m_ui->txtErrorMessage->setVisible(false);
        m_ui->UrlBox->setStyleSheet(ValidBorderStyle());
    } else {
        m_ui->txtErrorMessage->setText(message);
        m_ui->txtErrorMessage->setVisible(true);
        m_ui->UrlBox->setStyleSheet(InvalidBorderStyle());
    }
}

std::optional<int> SettingsDialog::ReadInterval(QLineEdit* box)
{
    bool ok = false;
    const int value = IntervalLocale().toInt(box->text().trimmed(), &ok);
    if (ok)
        return value;
    box->setStyleSheet(InvalidBorderStyle());
    return std::nullopt;
}

void SettingsDialog::OnOkClick()
{
    const std::optional<int> updateInterval = ReadInterval(m_ui->UpdateInterval);
    const std::optional<int> timeEntryInterval = ReadInterval(m_ui->TimeEntryInterval);
    // A bad interval keeps the window open with the box marked; nothing leaves
    // the dialog that could not be stored.
    if (!updateInterval) {
        m_ui->UpdateInterval->setFocus();
        return;
    }
    if (!timeEntryInterval) {
        m_ui->TimeEntryInterval->setFocus();
        return;
    }

    Quorvel::Settings settings;
    // The check above reads the address trimmed, and so must every request: a blank pasted
    // along would pass the check and then be sent.
    settings.RedmineUrl = TextOf(m_ui->UrlBox).trimmed();
    settings.ApiKey = TextOf(m_ui->ApiBox);
    settings.ShowAllIssues = m_ui->ShowAllIssuesBox->checkState() == Qt::Checked;
    settings.ShowWatcher = m_ui->ShowWatcher->checkState() == Qt::Checked;
    settings.IssueListUpdateInterval = *updateInterval;
    settings.TimeEntryInterval = *timeEntryInterval;
    m_result = std::move(settings);
    accept();
}

void SettingsDialog::OnCancelClick()
{
    reject();
}

} // namespace Quorvel
