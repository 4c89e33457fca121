#include "dialogs/Dialog1.h"

#include <QDesktopServices>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include <utility>

#include "toolkit/CaptionFont.h"
#include "toolkit/FixedWindowFrame.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PaletteColour.h"
#include "toolkit/ProgramIcon.h"
#include "toolkit/Twips.h"
#include "toolkit/ClickableLabel.h"

namespace nerika {

namespace {

constexpr int ClientWidthTwips = 3135;
constexpr int ClientHeightTwips = 960;
constexpr int LeftTwips = 2760;
constexpr int TopTwips = 3750;

void setUpLabel(QLabel* label, const char* objectName)
{
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, parent);
    setUpLabel(label, objectName);
    return label;
}

} // namespace

Dialog1::Dialog1(QWidget* parent)
    : QDialog(parent), m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    createWindow();
    createPicture();
    createLabels();
    createLink();
}

QUrl Dialog1::supportPageUrl()
{
    return QUrl(QStringLiteral(NERIKA_SUPPORT_URL), QUrl::StrictMode);
}

QString Dialog1::supportMailAddress()
{
    return QStringLiteral(NERIKA_SUPPORT_MAIL);
}

void Dialog1::setUrlOpener(UrlOpener opener)
{
    m_openUrl = std::move(opener);
}

void Dialog1::createWindow()
{
    setObjectName(QStringLiteral("Dialog1"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowIcon(programIcon());
    setFont(captionFont(9.0));
    // Owned by the main window, and shown without waiting.
    setFixedWindowFrame(this, Qt::Dialog, ClientWidthTwips, ClientHeightTwips);
    setModal(false);
    moveTwips(this, LeftTwips, TopTwips);
}

void Dialog1::createPicture()
{
    m_picture1 = makeLabel(this, "Picture1", QString());
    m_picture1->setPixmap(programIconPixmap());
    placeTwips(m_picture1, 90, 330, 555, 555);
}

void Dialog1::createLabels()
{
    m_label1 = makeLabel(this, "Label1", QStringLiteral("ネリカ"));
    placeTwips(m_label1, 150, 60, 465, 195);
    m_label2 = makeLabel(this, "Label2", QStringLiteral(NERIKA_VERSION_TEXT));
    placeTwips(m_label2, 660, 60, 2265, 225);
    m_label4 = makeLabel(this, "Label4", QStringLiteral("Mail : ") + supportMailAddress());
    // One line: an address longer than the line is cut at the right, not
    // wrapped out of sight, and the whole of it is in the tool tip.
    m_label4->setWordWrap(false);
    m_label4->setToolTip(m_label4->text());
    placeTwips(m_label4, 720, 660, 2385, 225);
}

void Dialog1::createLink()
{
    m_label3 = new ClickableLabel(QStringLiteral("ネリカサポートページ"), this);
    setUpLabel(m_label3, "Label3");
    QFont font = captionFont(9.0);
    font.setUnderline(true);
    m_label3->setFont(font);
    setPaletteColour(m_label3, QPalette::WindowText, QColor(0, 0, 255));
    m_label3->setCursor(Qt::PointingHandCursor);
    placeTwips(m_label3, 720, 390, 2385, 285);
    connect(m_label3, &ClickableLabel::clicked, this, &Dialog1::Label3_Click);
}

void Dialog1::Label3_Click()
{
    // The desktop's own handler opens the address; no shell command line is
    // built from it. An address that is not absolute counts as not opened.
    const QUrl url = supportPageUrl();
    const bool opened = url.isValid() && !url.isRelative() && m_openUrl && m_openUrl(url);
    if (!opened)
        showMessage(this, QStringLiteral("error"),
                    url.toString() + QStringLiteral(": cannot open: no program of the desktop opened it"));
}

void Dialog1::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the box, as its close box does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace nerika
