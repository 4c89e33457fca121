/*
 * Shows the outcome of a run in a resizable modal window and lets the user copy or save it.
 * setReport fills the two labels and the table's model, and reportText later puts the text
 * together again from those same widgets and the model, so no second copy of the report is kept.
 * Copying and saving both go through reportText and therefore give the same content.
 */
#include "dialogs/RunReport.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

#include "toolkit/CaptionFont.h"
#include "toolkit/ComesBackWhenMinimised.h"
#include "toolkit/DialogButton.h"
#include "toolkit/EnterPressesButton.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Twips.h"

namespace nerika {

namespace {

// The size it opens at; the user may make it larger or smaller.
constexpr int WidthTwips = 10500;
// At 96 dpi a pixel is 15 twips, so the window opens at 700 by 400 pixels.
constexpr int HeightTwips = 6000;
// The path column's widest at the start: longer paths are cut in the middle
// (the whole path is in the tooltip) until the column is widened.
constexpr int MostPathWidthTwips = 6600;

} // namespace

RunReport::RunReport(QWidget* parent)
    : QDialog(parent)
{
    createWindow();
    createControls();
}

void RunReport::createWindow()
{
    setObjectName(QStringLiteral("RunReport"));
    setWindowTitle(programTitle());
    setFont(captionFont(9.0));
    // CustomizeWindowHint turns off the default title bar hints, so only the ones named here are
    // asked for: a title, a system menu and a close button, with no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    ComesBackWhenMinimised::install(this);
    setModal(true);
    const qreal dpi = layoutDpi(this);
    resize(twipsToPixels(WidthTwips, dpi), twipsToPixels(HeightTwips, dpi));
}

void RunReport::createControls()
{
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("Headline"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("Counts"));
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The view does not take ownership of its model; the dialog does, as the model's parent.
    m_model = new ReportListModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("Lines"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setVisible(false);
    // One line a file, all of the same height: thousands of lines lay out at once.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // The reason column takes whatever width the path column leaves, so widening the path narrows
    // the reason.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    m_copyButton = makeDialogButton(this, QStringLiteral("CopyButton"), QStringLiteral("コピー(&C)"));
    m_saveButton = makeDialogButton(this, QStringLiteral("SaveButton"), QStringLiteral("保存(&S)..."));
    m_okButton = makeDialogButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    m_okButton->setDefault(true);
    for (QPushButton* button : {m_copyButton, m_saveButton, m_okButton})
        EnterPressesButton::install(button);
    connect(m_copyButton, &QPushButton::clicked, this, &RunReport::copyToClipboard);
    connect(m_saveButton, &QPushButton::clicked, this, &RunReport::save);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copyButton);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_counts);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setTabOrder(m_table, m_copyButton);
    setTabOrder(m_copyButton, m_saveButton);
    setTabOrder(m_saveButton, m_okButton);
}

void RunReport::setReport(const QString& headline, const QString& counts, std::vector<ReportListModel::Line> lines)
{
    // May be called again for another run: texts and lines are replaced, not added to. The lines
    // are moved into the model, so a long report is not copied here.
    m_headline->setText(headline);
    m_counts->setText(counts);
    m_model->assign(std::move(lines));
    // The path column as wide as the widest of the first lines, within bounds.
    m_table->resizeColumnToContents(0);
    // At 96 dpi the bound is 440 pixels: a column measured at 900 is cut to 440, while one of 200
    // keeps its width.
    const int most = twipsToPixels(MostPathWidthTwips, layoutDpi(this));
    if (m_table->columnWidth(0) > most)
        m_table->setColumnWidth(0, most);
    // With the focus on OK, Enter or Space closes the report at once.
    m_okButton->setFocus();
}

QString RunReport::headline() const
{
    return m_headline->text();
}

QString RunReport::counts() const
{
    return m_counts->text();
}

QString RunReport::reportText() const
{
    // Headline and counts take a line each, then come the model's lines. With no lines the text
    // ends with the line break after the counts.
    return m_headline->text() + QLatin1Char('\n') + m_counts->text() + QLatin1Char('\n') + m_model->text();
}

bool RunReport::saveTo(const QString& file, QString* error) const
{
    // QSaveFile writes to a temporary file and puts it in place only on commit. If opening,
    // writing or committing fails, the chain stops, the temporary file is dropped and a file
    // already there keeps its old content.
    QSaveFile out(file);
    const QByteArray bytes = reportText().toUtf8();
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    // The message is set only on failure, and callers that need no reason may pass null.
    if (error)
        *error = file + QStringLiteral(": ") + out.errorString();
    return false;
}

void RunReport::copyToClipboard() const
{
    // Takes the whole report, whatever rows are selected in the table.
    QGuiApplication::clipboard()->setText(reportText());
}

void RunReport::save()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"),
                                                      QStringLiteral("ネリカ報告.txt"),
                                                      QStringLiteral("テキスト (*.txt)"));
    // An empty name means that the user cancelled, so nothing is written and no message appears.
    if (file.isEmpty())
        return;
    QString error;
    if (!saveTo(file, &error))
        showMessage(this, QStringLiteral("報告を保存できませんでした。"), error);
}

} // namespace nerika
