#include "common/aboutdialog.h"

#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace common;

TEST(AboutDialog, VersionLabelPerLibrary) {
    struct Case { const char* name; int major, minor; const char* expected; };
    const Case cases[] = {{"Graph ", 1, 0, "Graph 1.0"}, {"Cordalis ", 1, 0, "Cordalis 1.0"}, {"Splitter ", 2, 13, "Splitter 2.13"}};
    for (const Case& c : cases) EXPECT_EQ(AboutQuendoInc(c.name, c.major, c.minor).VersionLabel(), c.expected);
}

TEST(AboutDialog, CenteredPositionTruncatesTowardsZero) {
    struct Case { QRect area; int w, h; QPoint expected; };
    const Case cases[] = {
        {QRect(0, 0, 1024, 768), 300, 200, QPoint(362, 284)},
        {QRect(0, 0, 1024, 768), 301, 201, QPoint(361, 283)},
        {QRect(100, 50, 801, 600), 300, 200, QPoint(350, 250)},
        {QRect(0, 30, 1024, 738), 1101, 800, QPoint(-38, -1)},  // larger than the area: -77 \ 2 = -38, 30 + -62 \ 2
    };
    for (const Case& c : cases) EXPECT_EQ(CenteredPosition(c.area, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(AboutDialog, CenterFormCentresAWindowNotYetShownAtTheSizeItShowsAt) {
    // A window whose width was set but whose layout asks for more height (as a fitted title does):
    // centred before it is shown, it stands centred once shown.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tall = new QLabel(&window);
    tall->setFixedSize(200, 300);
    layout->addWidget(tall);
    window.resize(260, 40);
    CenterForm(&window);
    window.show();
    const QRect area = window.screen()->availableGeometry();
    const QPoint expected = CenteredPosition(area, window.frameGeometry().width(), window.frameGeometry().height());
    // Within the frame's margins, which a window gets only once shown.
    EXPECT_LE((window.frameGeometry().topLeft() - expected).manhattanLength(), 10)
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " against " << expected.x() << ","
        << expected.y();
}

TEST(AboutDialog, ShowAboutIsModalAndOkCloses) {
    dialogs::ScopedScriptedDialogs scripted;
    QString label;
    bool okIsDefault = false;
    scripted.QueueModal([&](QDialog& d) {
        if (auto* l = d.findChildren<QLabel*>().value(1)) label = l->text();
        auto* ok = d.findChild<QPushButton*>();
        okIsDefault = ok && ok->isDefault() && ok->text() == "&Ok";
        d.show();
        ok->click();
        return d.result();
    });
    ShowAbout("Graph ", 1, 0);
    ASSERT_EQ(scripted.Records().size(), 1);
    EXPECT_EQ(scripted.Records()[0].kind, "modal");
    EXPECT_EQ(label, "Graph 1.0");
    EXPECT_TRUE(okIsDefault);
}

TEST(AboutDialog, NoticeHandsItsFocusToOk) {
    AboutQuendoInc d("Graph ", 1, 0);
    d.show();
    QApplication::setActiveWindow(&d);
    auto* text = d.findChild<QPlainTextEdit*>();
    auto* ok = d.findChild<QPushButton*>();
    ASSERT_TRUE(text && ok);
    text->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_FALSE(text->hasFocus());
    d.close();
}

TEST(AboutDialog, CenterFormCentresOverTheMainWindow) {
    QWidget main;
    const QRect work = main.screen()->availableGeometry();
    main.setGeometry(QRect(work.topLeft(), QSize(work.width() / 2, work.height() / 2)));
    main.show();
    QDialog owned(&main);
    QDialog ownedByOwned(&owned);
    QDialog withoutOwner;  // the largest plain window shown stands for the main window
    for (QDialog* d : {&owned, &ownedByOwned, &withoutOwner}) {
        d->resize(120, 80);
        CenterForm(d);
        EXPECT_EQ(MainWindowOf(d), &main);
        // Its frame's middle on the main window's (a window not shown yet takes the main window's frame).
        EXPECT_LE((QRect(d->pos(), FrameSize(d, &main)).center() - main.frameGeometry().center()).manhattanLength(), 1);
    }
    main.hide();
    CenterForm(&withoutOwner);  // none shown: the work area's middle
    EXPECT_EQ(withoutOwner.pos(), CenteredPosition(work, 120, 80));
}
