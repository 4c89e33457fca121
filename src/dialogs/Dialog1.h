#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QKeyEvent;
class QLabel;

namespace nerika {

class ClickableLabel;

// The about box: the program's icon, name and version, a link to the support
// page and the support mail address. Shown without waiting; closing it only
// hides it, so the next show finds the same window.
class Dialog1 : public QDialog {
    Q_OBJECT

public:
    // Opens an address with the desktop's own handler; false when it cannot.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit Dialog1(QWidget* parent = nullptr);

    // The support page and mail address this build was configured with.
    static QUrl supportPageUrl();
    static QString supportMailAddress();

    // Replaces the opener of the link (QDesktopServices::openUrl by default).
    void setUrlOpener(UrlOpener opener);

    // Click of the link: opens the support page, or says "error" and stays open.
    void Label3_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createWindow();
    void createPicture();
    void createLabels();
    void createLink();

    QLabel* m_picture1 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    ClickableLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    UrlOpener m_openUrl;
};

} // namespace nerika
