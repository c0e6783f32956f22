#include "drive/drivetransfer.h"

#include "core/basmorvanel.h"
#include "common/fulldisk_testing.h"
#include "controls/cordalis/cordalis.h"
#include "core/frmsplashmessage.h"
#include "core/leftuntold.h"
#include "drive/driveparameters.h"
#include "drive/fakedrivelink.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace basMorvanel;
using drive::DriveTransfer;
using drive::FakeDriveLink;

QStringList Writes(const QStringList& log) {
    QStringList w;
    for (const QString& s : log)
        if (s.startsWith('W')) w << s.mid(1, 3);
    return w;
}

class DriveTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.connected = true;
        SavedDriveParameters = {};
        WorkingDriveParameters = {};
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = WorkingDriveParameters;
        DriveParamsChanged = false;
        DriveParamsNotRead.clear();
        node = QStringLiteral("Danfoss VLT 5000");
    }
    DriveTransfer Transfer() {
        return DriveTransfer(link, {[this] { return node; }, [this](const QString& t) { rebuilt << t; }});
    }
    QList<dialogs::Record> Boxes() const { return boxes.MessageBoxes(); }

    FakeDriveLink link;
    QString node;
    QStringList rebuilt;
    dialogs::ScopedScriptedDialogs boxes;
};

TEST_F(DriveTransferTest, DownloadAllSendsEveryParameterInOrderWithReadBacks) {
    DriveTransfer t = Transfer();
    t.DownloadAllGroupParameters();
    const QStringList writes = Writes(link.log);
    ASSERT_EQ(writes.size(), 176);
    EXPECT_EQ(writes.first(), "100");
    EXPECT_EQ(writes.mid(171), QStringList({"016", "017", "018", "019", "002"}));
    EXPECT_EQ(QStringList(writes).removeDuplicates(), 0);
    for (const char* never : {"112", "220", "435", "436", "511"}) EXPECT_FALSE(writes.contains(never));
    // Every write is followed at once by the read of the same parameter.
    ASSERT_EQ(link.log.size(), 352);
    for (int i = 0; i < link.log.size(); i += 2) EXPECT_EQ("R" + link.log[i].mid(1, 3), link.log[i + 1]);
    EXPECT_EQ(link.store.value("108"), "0.0397");
    EXPECT_EQ(link.store.value("003"), "0");
    EXPECT_TRUE(t.DriveParamsWriteOK());
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_FALSE(DriveParamsChanged);
    EXPECT_EQ(WorkingDriveParameters, SavedDriveParameters);
}

TEST_F(DriveTransferTest, ReadBackComparisonByFieldType) {
    struct Case {
        int number;
        double value;
        QString readBack;
        bool ok;
    };
    const Case cases[] = {
        {102, 5, "5", true},          {102, 5, "5.5", false},      {106, 3565, "3565", true},
        {201, 1.5, "1.50000001", true}, {108, 0.0397, "0.04", false}, {108, 0.0397, ".0397", true},
        {201, 0, "", false},          {202, 132, "", false},       {202, 132, "1E39", false},
    };
    for (const auto& c : cases) {
        WorkingDriveParameters.SetByNumber(c.number, c.value);
        link.readOverride.clear();
        link.readOverride[drive::NumberText(c.number)] = c.readBack;
        boxes.Clear();
        DriveTransfer t = Transfer();
        node = c.number / 100 == 1 ? "Group 1 Load & Motor" : "Group 2 References & Limits";
        t.DownloadGroupParameters();
        EXPECT_EQ(t.DriveParamsWriteOK(), c.ok) << c.number << " " << c.readBack.toStdString();
        EXPECT_EQ(Boxes().size(), c.ok ? 0 : 1);
    }
}

TEST_F(DriveTransferTest, ManyMismatchesGiveOneBox) {
    link.silent = true;
    DriveTransfer t = Transfer();
    t.DownloadAllGroupParameters();
    EXPECT_EQ(Writes(link.log).size(), 176);
    ASSERT_EQ(Boxes().size(), 1);
    // A silent drive confirms nothing, not even a value of 0: every parameter was sent but none is
    // counted as written.
    EXPECT_TRUE(t.NotWritten().isEmpty());
    ASSERT_EQ(t.NotConfirmed().size(), 176);
    EXPECT_EQ(t.Written(), 0);
    EXPECT_TRUE(Boxes()[0].text.startsWith("Error Writing some Parameters!\r\n\r\n0 of 176 written.\r\n\r\n"
                                           "Sent but not confirmed:\r\n" + t.NotConfirmed().first() + "\r\n"));
    EXPECT_TRUE(Boxes()[0].text.endsWith(QStringLiteral("\r\nand %1 more").arg(176 - 8)));
    EXPECT_EQ(Boxes()[0].icon, "critical");
    EXPECT_EQ(Boxes()[0].title, AppTitle);
}

// A drive that refuses every write: each is listed as refused with its error number, none as sent
// but not confirmed, and each write goes out once.
TEST_F(DriveTransferTest, EveryWriteRefusedIsListedAsRefusedWithTheDrivesErrorNumber) {
    link.refuses = [](const QString&, const QString&) { return true; };
    link.refusalNumber = 17;
    DriveTransfer t = Transfer();
    t.DownloadAllGroupParameters();
    EXPECT_EQ(Writes(link.log).size(), 176);
    EXPECT_EQ(t.Written(), 0);
    EXPECT_TRUE(t.NotConfirmed().isEmpty());
    EXPECT_TRUE(t.NotWritten().isEmpty());
    ASSERT_EQ(t.Refused().size(), 176);
    EXPECT_EQ(t.Refused().first(), "100 Configuration (error 17)");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].text.startsWith("Error Writing some Parameters!\r\n\r\n0 of 176 written.\r\n\r\n"
                                           "Refused by the drive:\r\n100 Configuration (error 17)\r\n"));
    EXPECT_FALSE(Boxes()[0].text.contains("not confirmed"));
}

TEST_F(DriveTransferTest, DownloadGroupBySelectedNode) {
    DriveTransfer t = Transfer();
    t.DownloadGroupParameters();  // root node: nothing
    EXPECT_TRUE(link.log.isEmpty());

    node = "Group 0 Operation & Display";
    t.DownloadGroupParameters();
    QStringList expected = {"001"};
    for (int n = 3; n <= 19; ++n) expected << drive::NumberText(n);
    expected << "002";
    EXPECT_EQ(Writes(link.log), expected);

    link.log.clear();
    node = "Group 4 Special Functions";
    t.DownloadGroupParameters();
    const QStringList writes = Writes(link.log);
    EXPECT_EQ(writes.size(), 49);
    EXPECT_FALSE(writes.contains("435"));
    EXPECT_FALSE(writes.contains("436"));

    link.log.clear();
    node = "group 4 special functions";  // exact text only
    t.DownloadGroupParameters();
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(DriveTransferTest, NotConnectedSendsNothingButStillAsksAboutChanges) {
    link.connected = false;
    WorkingDriveParameters.SetByNumber(202, 60);
    DriveParamsChanged = true;
    boxes.QueueAnswer(dialogs::vbNo);
    DriveTransfer t = Transfer();
    t.DownloadAllGroupParameters();
    EXPECT_TRUE(link.log.isEmpty());
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].icon, "question");
    EXPECT_EQ(WorkingDriveParameters, SavedDriveParameters);  // "No" drops the edit
    EXPECT_FALSE(DriveParamsChanged);

    t.UploadAllGroupParameters();
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_EQ(rebuilt, QStringList({"Danfoss VLT 5000"}));
    EXPECT_TRUE(DriveParamsChanged);
}

TEST_F(DriveTransferTest, UploadStoresByFieldTypeAndKeepsFailedFields) {
    for (int row = 0; row < drive::kDriveParameterCount; ++row)
        link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = "1";
    link.store["102"] = "2.5";
    link.store["103"] = "3.5";
    link.store["106"] = "3565";
    link.store["108"] = ".0397";
    link.store["001"] = "0";
    link.store["104"] = "";        // no reply
    link.store["105"] = "";        // no reply
    link.store["110"] = "40000";   // does not fit an Integer
    link.store["106"] = "3565";
    WorkingDriveParameters.SetByNumber(104, 50);
    WorkingDriveParameters.SetByNumber(110, 77);
    const float before105 = WorkingDriveParameters.Single(drive::RowOfNumber(105));

    DriveTransfer t = Transfer();
    t.UploadAllGroupParameters();
    QStringList reads;
    for (const QString& s : link.log) reads << s.mid(1);
    EXPECT_EQ(reads.size(), 176);
    EXPECT_EQ(reads.first(), "001");
    EXPECT_EQ(reads[1], "002");
    EXPECT_EQ(reads.last(), "514");
    EXPECT_EQ(WorkingDriveParameters.ByNumber(102), 2);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(103), 4);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(106), 3565);
    EXPECT_EQ(WorkingDriveParameters.Single(drive::RowOfNumber(108)), 0.0397f);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(1), 0);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(104), 50);
    EXPECT_EQ(WorkingDriveParameters.Single(drive::RowOfNumber(105)), before105);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(110), 77);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(514), 1);
    EXPECT_FALSE(t.DriveParamsReadOK());
    ASSERT_EQ(Boxes().size(), 1);
    // The parameters not read are named, and kept for the page to mark.
    const QStringList notRead{drive::KeyText(drive::RowOfNumber(104)), drive::KeyText(drive::RowOfNumber(105)),
                              drive::KeyText(drive::RowOfNumber(110))};
    EXPECT_EQ(t.NotRead(), notRead);
    EXPECT_EQ(Boxes()[0].text, "Error Reading some Parameters!\r\n\r\nNot read (the page keeps the values it showed, "
                               "marked \"not read from the drive\"):\r\n" +
                                   notRead.join("\r\n"));
    EXPECT_EQ(Boxes()[0].icon, "critical");
    EXPECT_EQ(DriveParamsNotRead, (QList<int>{drive::RowOfNumber(104), drive::RowOfNumber(105), drive::RowOfNumber(110)}));
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_EQ(rebuilt, QStringList({"Danfoss VLT 5000"}));
    // Read the next time, a row is no longer marked; one still not read is.
    link.store["104"] = "7";
    link.store["110"] = "8";
    t.UploadAllGroupParameters();
    EXPECT_EQ(t.NotRead(), QStringList{drive::KeyText(drive::RowOfNumber(105))});
    EXPECT_EQ(DriveParamsNotRead, QList<int>{drive::RowOfNumber(105)});
    // A download the drive confirms settles it too.
    DriveParamsChanged = false;
    t.DownloadAllGroupParameters();
    EXPECT_TRUE(DriveParamsNotRead.isEmpty());
}

TEST_F(DriveTransferTest, UploadGroupBySelectedNode) {
    link.store["400"] = "1";
    DriveTransfer t = Transfer();
    t.UploadGroupParameters();  // root node: nothing read, list rebuilt, flag set
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_TRUE(Boxes().isEmpty());

    node = "Group 4 Special Functions";
    t.UploadGroupParameters();
    EXPECT_EQ(link.log.size(), 49);
    EXPECT_FALSE(link.log.contains("R435"));
    EXPECT_EQ(rebuilt, QStringList({"Danfoss VLT 5000", "Group 4 Special Functions"}));
    EXPECT_EQ(Boxes().size(), 1);  // only 400 answered
}

TEST_F(DriveTransferTest, SecondTransferWhileOneRunsIsRefused) {
    DriveTransfer t = Transfer();
    int nested = 0;
    link.duringRead = [&](const QString& number) {
        if (number != "100") return;
        ++nested;
        t.DownloadAllGroupParameters();
        t.UploadAllGroupParameters();
        t.DownloadGroupParameters();
        t.UploadGroupParameters();
    };
    t.DownloadAllGroupParameters();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Writes(link.log).size(), 176);
    EXPECT_EQ(link.log.size(), 352);
    EXPECT_TRUE(rebuilt.isEmpty());
    EXPECT_FALSE(DriveParamsChanged);
    EXPECT_FALSE(t.Busy());

    link.log.clear();
    t.UploadAllGroupParameters();  // free again once the first ended
    EXPECT_EQ(link.log.size(), 176);  // the nested commands were refused again
}

// The operator chose to leave the program during a transfer (the main window asked first): nothing
// more is written or read, and no outcome box is shown; the busy mark is gone once it returned.
TEST_F(DriveTransferTest, TransferLeftForTheUnloadStopsAtOnceWithoutABox) {
    for (bool download : {true, false}) {
        DriveTransfer t = Transfer();
        link.log.clear();
        link.duringRead = [&](const QString& number) {
            EXPECT_TRUE(DriveTransfer::AnyRunning());
            if (number == "131") FormUnloading = true;  // the window unloads inside this exchange
        };
        if (download) t.DownloadAllGroupParameters();
        else t.UploadAllGroupParameters();
        link.duringRead = nullptr;
        FormUnloading = false;
        ASSERT_FALSE(link.log.isEmpty()) << download;
        EXPECT_EQ(link.log.last(), "R131") << download;
        EXPECT_TRUE(Boxes().isEmpty()) << download;
        EXPECT_FALSE(DriveTransfer::AnyRunning());
        EXPECT_TRUE(!t.ProgressWindow() || !t.ProgressWindow()->isVisible());
    }
}

// What the progress window shows: text and bar text, or "hidden".
QString Shown(const DriveTransfer& t) {
    const frmSplashMessage* w = t.ProgressWindow();
    if (!w || !w->isVisible()) return QStringLiteral("hidden");
    QString s = w->lblMessage->text();
    if (w->Progress->isVisibleTo(w)) s += " | " + w->Progress->text();
    return s;
}

// Every word of the progress window's text shows: the text fits its label, the label the frame and
// the frame the window.
bool ShownWhole(const DriveTransfer& t) {
    const frmSplashMessage* w = t.ProgressWindow();
    if (!w) return false;
    const QLabel* label = w->lblMessage;
    const QFontMetrics metrics(label->font());
    const QRect text = label->wordWrap()
                           ? metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text())
                           : QRect(0, 0, metrics.horizontalAdvance(label->text()), metrics.height());
    return text.width() <= label->width() && text.height() <= label->height() &&
           w->Frame1->contentsRect().contains(label->geometry()) && w->rect().contains(w->Frame1->geometry());
}

TEST_F(DriveTransferTest, ProgressShowsGroupAndCountWhileRunningAndTheOutcomeAfter) {
    struct Case {
        void (DriveTransfer::*command)();
        QString selected;
        QString failingRead;  // a parameter whose read comes back empty
        QString watched;      // what is shown while this parameter is read
        QString during;
        QString after;
    };
    const Case cases[] = {
        {&DriveTransfer::DownloadAllGroupParameters, "Danfoss VLT 5000", "", "100", "Downloading Group 1... | 0 of 31",
         "Download finished. | 176 of 176 written"},
        {&DriveTransfer::DownloadAllGroupParameters, "Danfoss VLT 5000", "202", "002",
         "Downloading Group 0... | 18 of 19", "Download failed! | 175 of 176 written"},
        {&DriveTransfer::UploadAllGroupParameters, "Danfoss VLT 5000", "", "205", "Uploading Group 2... | 5 of 33",
         "Upload finished. | 176 of 176 read"},
        {&DriveTransfer::UploadGroupParameters, "Group 4 Special Functions", "401", "437",
         "Uploading Group 4... | 35 of 49", "Upload failed! | 48 of 49 read"},
        {&DriveTransfer::DownloadGroupParameters, "Group 5 Serial Communications", "", "514",
         "Downloading Group 5... | 13 of 14", "Download finished. | 14 of 14 written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.toStdString());
        link.store.clear();
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = drive::DefaultText(row);
        link.readOverride.clear();
        if (!c.failingRead.isEmpty()) link.readOverride[c.failingRead] = QString();
        node = c.selected;
        DriveParamsChanged = false;  // an upload marks the values changed: no save question here
        DriveTransfer t = Transfer();
        QString during;
        link.duringRead = [&](const QString& number) {
            if (number == c.watched && during.isEmpty()) during = Shown(t);
        };
        (t.*c.command)();
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(Shown(t), c.after);
        if (t.ProgressWindow()) t.ProgressWindow()->close();
    }
}

TEST_F(DriveTransferTest, AValueTheDriveRefusesIsNamedAndNotCountedAsWritten) {
    for (int row = 0; row < drive::kDriveParameterCount; ++row)
        link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = drive::DefaultText(row);
    link.refuses = [](const QString& number, const QString& value) {
        return number.startsWith('2') && value.startsWith('-');
    };
    WorkingDriveParameters.SetByNumber(208, -2);
    WorkingDriveParameters.SetByNumber(209, 99999);
    node = "Group 2 References & Limits";
    DriveTransfer t = Transfer();
    t.DownloadGroupParameters();
    EXPECT_EQ(link.store.value("208"), drive::DefaultText(drive::RowOfNumber(208)));
    EXPECT_EQ(link.store.value("209"), "99999");
    EXPECT_FALSE(t.DriveParamsWriteOK());
    EXPECT_TRUE(t.NotWritten().isEmpty());
    EXPECT_TRUE(t.NotConfirmed().isEmpty());
    EXPECT_EQ(t.Refused(), QStringList{"208 Ramp-down Time 1 (error 2)"});
    EXPECT_EQ(Shown(t), "Download failed! | 32 of 33 written");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].text, "Error Writing some Parameters!\r\n\r\n32 of 33 written.\r\n\r\n"
                               "Refused by the drive:\r\n208 Ramp-down Time 1 (error 2)");
    t.ProgressWindow()->close();

    // The next download starts a new list.
    boxes.Clear();
    WorkingDriveParameters.SetByNumber(208, 3);
    t.DownloadGroupParameters();
    EXPECT_TRUE(t.NotWritten().isEmpty());
    EXPECT_EQ(Shown(t), "Download finished. | 33 of 33 written");
    EXPECT_TRUE(Boxes().isEmpty());
    t.ProgressWindow()->close();
}

TEST_F(DriveTransferTest, ProgressSaysWhenTheDriveIsNotConnectedAndThatTheRootNodeDownloadsNothing) {
    DriveTransfer t = Transfer();
    t.DownloadGroupParameters();  // the root node: nothing to move, and said so
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_EQ(Shown(t), "Nothing was downloaded: choose a group in the tree, or use Download All Groups.");
    EXPECT_TRUE(ShownWhole(t));
    t.UploadGroupParameters();  // the root node's upload rebuilds the list of every group, unasked
    EXPECT_EQ(Shown(t), "hidden");
    link.connected = false;
    t.UploadAllGroupParameters();
    EXPECT_EQ(Shown(t), "Drive not connected.");
    EXPECT_TRUE(Boxes().isEmpty());
    t.ProgressWindow()->close();
}

TEST_F(DriveTransferTest, AFailedSaveOfTheEditsSendsNothing) {
    QTemporaryDir dir;
    Cordalis ini;
    DriveParamsIniControl = &ini;
    DriveParametersFile = dir.filePath(QStringLiteral("DriveParametersInfo.dat"));
    WorkingDriveParameters.SetByNumber(202, 60);
    node = QStringLiteral("Group 5 Serial Communications");
    for (auto command : {&DriveTransfer::DownloadAllGroupParameters, &DriveTransfer::DownloadGroupParameters}) {
        DriveParamsChanged = true;
        boxes.Clear();
        boxes.QueueAnswer(dialogs::vbYes);
        DriveTransfer t = Transfer();
        {
            testing_support::ScopedFullDisk full;
            (t.*command)();
        }
        EXPECT_TRUE(link.log.isEmpty()) << link.log.join(' ').toStdString();
        ASSERT_EQ(Boxes().size(), 2);
        EXPECT_EQ(Boxes()[1].icon, "critical");
        EXPECT_TRUE(DriveParamsChanged);
        EXPECT_EQ(WorkingDriveParameters.ByNumber(202), 60);
        EXPECT_NE(SavedDriveParameters.ByNumber(202), 60);
    }
    DriveParamsIniControl = nullptr;
}

}  // namespace

namespace {
// An Exit clicked inside an exchange (the click itself waits until the exchange is over): the very
// next parameter's progress says that it was seen; the next group shows its own text again. An Exit
// asked while nothing is moved leaves the next command alone.
TEST_F(DriveTransferTest, ExitAskedDuringADownloadIsShownAtTheNextParameter) {
    DriveTransfer::ExitAsked();  // nothing runs: no effect on the command below
    DriveTransfer t = Transfer();
    QStringList seen;
    link.duringRead = [&](const QString& number) {
        if (number == "101" || number == "102" || number == "201") seen << Shown(t);
        if (number == "101") DriveTransfer::ExitAsked();
    };
    t.DownloadAllGroupParameters();
    link.duringRead = nullptr;
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Downloading Group 1..."))) << seen[0].toStdString();
    EXPECT_TRUE(seen[1].startsWith(DriveTransfer::kExitAskedText)) << seen[1].toStdString();
    EXPECT_TRUE(seen[2].startsWith(QStringLiteral("Downloading Group 2..."))) << seen[2].toStdString();
    if (t.ProgressWindow()) t.ProgressWindow()->close();
}
TEST_F(DriveTransferTest, FactoryValuesRefilledForADamagedFileAreSentOnlyWhenTheOperatorSaysSo) {
    DriveParametersFile = QStringLiteral("/data/Configurations/DriveParametersInfo.dat");
    const int r102 = drive::RowOfNumber(102), r205 = drive::RowOfNumber(205), r513 = drive::RowOfNumber(513);
    DriveParamsRefilled = {r102, r205, r513};
    WorkingDriveParameters.SetByNumber(513, 2);  // set on the page since: no longer a factory value
    {
        // Declined: nothing goes to the drive.
        DriveTransfer t = Transfer();
        boxes.QueueAnswer(dialogs::vbNo);
        t.DownloadAllGroupParameters();
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_EQ(Boxes()[0].icon, "question");
        EXPECT_EQ(Boxes()[0].text, QStringLiteral("2 parameter(s) to be sent hold the factory values they were given "
                                                  "because the parameter file\r\n/data/Configurations/"
                                                  "DriveParametersInfo.dat\r\nwas damaged at start-up:\r\n102, 205\r\n"
                                                  "\r\nSend them to the drive?"));
        EXPECT_TRUE(link.log.isEmpty());
    }
    {
        // A group without them asks nothing.
        boxes.Clear();
        node = QStringLiteral("Group 0 Operation & Display");
        DriveTransfer t = Transfer();
        t.DownloadGroupParameters();
        EXPECT_TRUE(Boxes().isEmpty());
        EXPECT_EQ(Writes(link.log).size(), 19);
    }
    {
        // Confirmed once: sent, and not asked again.
        boxes.Clear();
        link.log.clear();
        node = QStringLiteral("Group 2 References & Limits");
        DriveTransfer t = Transfer();
        boxes.QueueAnswer(dialogs::vbYes);
        t.DownloadGroupParameters();
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_TRUE(Boxes()[0].text.contains("\r\n205\r\n"));
        EXPECT_TRUE(Writes(link.log).contains("205"));
        EXPECT_EQ(DriveParamsRefilled, (QList<int>{r102, r513}));
    }
    {
        // An upload puts the drive's own value in: nothing left to ask about 102.
        boxes.Clear();
        node = QStringLiteral("Group 1 Load & Motor");
        for (int row : drive::GroupRows(1))
            link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = drive::DefaultText(row);
        DriveTransfer t = Transfer();
        t.UploadGroupParameters();
        EXPECT_EQ(DriveParamsRefilled, (QList<int>{r513}));
        DriveParamsChanged = false;  // the upload's save question is not what this is about
        link.log.clear();
        t.DownloadAllGroupParameters();
        EXPECT_TRUE(Boxes().isEmpty());
        EXPECT_EQ(Writes(link.log).size(), 176);
    }
    DriveParamsRefilled.clear();
}

}  // namespace

// A download keeps a record in the data folder while it runs: a kill at any moment leaves the word
// that the drive may be partly written. One that the program's end abandons (the session's end, the
// close box's Yes) leaves how many were written and which were not; one that ends in the program
// drops it (its own box tells). The next start tells the record.
TEST_F(DriveTransferTest, ADownloadCutShortByTheProgramsEndIsKeptForTheNextStart) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    struct Case {
        const char* what;
        bool all;
        const char* unloadAt;  // the read-back during which the program's end comes; none: it ends
    };
    for (const Case& c : {Case{"all groups, the end at 110", true, "110"}, Case{"all groups, to its end", true, nullptr},
                          Case{"one group, the end inside", false, "006"}}) {
        SCOPED_TRACE(c.what);
        node = QStringLiteral("Group 0 Operation & Display");
        DriveTransfer t = Transfer();
        link.log.clear();
        QString keptDuring;
        link.duringRead = [&](const QString& number) {
            if (keptDuring.isEmpty()) keptDuring = core::KeptUntold(QStringLiteral("Download"));
            if (c.unloadAt && number == QLatin1String(c.unloadAt)) FormUnloading = true;
        };
        if (c.all) t.DownloadAllGroupParameters();
        else t.DownloadGroupParameters();
        link.duringRead = nullptr;
        FormUnloading = false;
        EXPECT_TRUE(keptDuring.contains("did not finish")) << keptDuring.toStdString();
        const QString kept = core::KeptUntold(QStringLiteral("Download"));
        if (!c.unloadAt) {
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            continue;
        }
        const int written = static_cast<int>(Writes(link.log).size());
        const int total = c.all ? drive::kDriveParameterCount : static_cast<int>(drive::DriveTransfer::DownloadOrder(0).size());
        ASSERT_LT(written, total);
        EXPECT_TRUE(kept.startsWith("The program ended during a download of the drive's parameters: the drive is partly written."))
            << kept.toStdString();
        EXPECT_TRUE(kept.contains(QStringLiteral("%1 of %2 written").arg(written).arg(total))) << kept.toStdString();
        EXPECT_TRUE(kept.contains("not written: ")) << kept.toStdString();
        // Every one not written is counted: the first twelve named, the rest counted.
        EXPECT_TRUE(kept.contains(QStringLiteral(" and %1 more.").arg(total - written - 12))) << kept.toStdString();
        EXPECT_EQ(core::UntoldKeys(), QStringList{QStringLiteral("Download")});
        core::DropUntold(QStringLiteral("Download"));
    }
    AppPath.clear();
}

// The record is current to the last parameter written: a kill (or a lost display) at any parameter
// leaves it naming exactly those the drive confirmed before, and none of them as not written.
TEST_F(DriveTransferTest, TheDownloadRecordIsCurrentToTheLastParameterWritten) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    DriveTransfer t = Transfer();
    link.log.clear();
    int reads = 0;
    QStringList wrong;
    // Three parameters are read back with another value: they stay among those not written.
    QSet<QString> refused;
    for (int row : {10, 80, 150}) refused << drive::NumberText(drive::kDriveParameterTable[row].number);
    for (const QString& number : refused) link.readOverride[number] = QStringLiteral("-7");
    link.duringRead = [&](const QString& number) {
        ++reads;
        int written = 0;
        for (const QString& before : Writes(link.log).mid(0, reads - 1)) written += refused.contains(before) ? 0 : 1;
        const QString kept = core::KeptUntold(QStringLiteral("Download"));
        if (!kept.contains(QStringLiteral("\r\n%1 of 176 written; not written: ").arg(written)))
            wrong << QStringLiteral("at %1 (%2 written before): %3").arg(number).arg(written).arg(kept);
    };
    t.DownloadAllGroupParameters();
    link.duringRead = nullptr;
    link.readOverride.clear();
    EXPECT_EQ(reads, 176);
    EXPECT_EQ(t.Written(), 173);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 3).join('\n').toStdString();
    core::DropUntold(QStringLiteral("Download"));
    AppPath.clear();
}

// A parameter sent whose answer was lost (its read-back unanswered, as on a line cut after the write)
// is named as that in the record, not among those not written.
TEST_F(DriveTransferTest, TheDownloadRecordNamesAParameterWhoseAnswerWasLost) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    DriveTransfer t = Transfer();
    link.log.clear();
    const QString lost = drive::NumberText(drive::kDriveParameterTable[30].number);
    link.readOverride[lost] = QString();
    int reads = 0;
    QString kept;
    link.duringRead = [&](const QString& number) {
        if (number == lost) reads = 1;
        else if (reads > 0 && ++reads == 3) kept = core::KeptUntold(QStringLiteral("Download"));
    };
    t.DownloadAllGroupParameters();
    link.duringRead = nullptr;
    link.readOverride.clear();
    const QString key = drive::KeyText(30);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.contains(QStringLiteral("\r\nSent, but the drive's answer was lost: %1.\r\n").arg(key))) << kept.toStdString();
    const QString notWritten = kept.section(QStringLiteral("not written: "), 1).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_FALSE(notWritten.contains(key)) << notWritten.toStdString();
    core::DropUntold(QStringLiteral("Download"));
    AppPath.clear();
}

// The answer to one parameter lost and the line left cut after it, the program killed before the next
// parameter's outcome: the record the next start reads names that parameter as sent with its answer
// lost, with the count written before it.
TEST_F(DriveTransferTest, AKillRightAfterALostAnswerLeavesARecordNamingItAsSent) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    DriveTransfer t = Transfer();
    link.log.clear();
    const QString lost = drive::NumberText(drive::kDriveParameterTable[30].number);
    link.readOverride[lost] = QString();
    int writtenBefore = -1;
    QString kept;
    bool after = false;
    link.duringRead = [&](const QString& number) {
        if (number == lost) {
            writtenBefore = static_cast<int>(Writes(link.log).size()) - 1;
            link.silent = true;  // cut as the answer went missing, and left so
        } else if (writtenBefore >= 0 && !after) {
            // The next parameter, before its outcome: what a kill now leaves on disk.
            after = true;
            kept = core::KeptUntold(QStringLiteral("Download"));
        }
    };
    t.DownloadAllGroupParameters();
    link.duringRead = nullptr;
    link.readOverride.clear();
    link.silent = false;
    const QString key = drive::KeyText(30);
    ASSERT_TRUE(after);
    EXPECT_TRUE(kept.contains(QStringLiteral("\r\n%1 of 176 written; not written: ").arg(writtenBefore))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("\r\nSent, but the drive's answer was lost: %1.\r\n").arg(key))) << kept.toStdString();
    const QString notWritten = kept.section(QStringLiteral("not written: "), 1).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_FALSE(notWritten.contains(key)) << notWritten.toStdString();
    if (t.ProgressWindow()) t.ProgressWindow()->close();
    core::DropUntold(QStringLiteral("Download"));
    AppPath.clear();
}

// Yes to leaving stops a transfer before its next parameter, though the window has not begun to unload
// (the save questions of the way out come first): nothing more is written or read meanwhile, no box
// tells a failure, and a download keeps its record, current to the last parameter written.
TEST_F(DriveTransferTest, YesToLeavingStopsATransferAtTheNextParameterBeforeTheUnload) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    ASSERT_FALSE(FormUnloading);
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "upload");
        DriveTransfer t = Transfer();
        link.log.clear();
        boxes.Clear();
        int reads = 0;
        link.duringRead = [&](const QString&) {
            if (++reads == 20) DriveTransfer::Leave();
        };
        if (download) t.DownloadAllGroupParameters();
        else t.UploadAllGroupParameters();
        link.duringRead = nullptr;
        EXPECT_EQ(reads, 20);
        EXPECT_TRUE(boxes.MessageBoxes().isEmpty()) << boxes.MessageTexts().join('\n').toStdString();
        const QString kept = core::KeptUntold(QStringLiteral("Download"));
        core::DropUntold(QStringLiteral("Download"));
        if (!download) {
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            continue;
        }
        EXPECT_EQ(Writes(link.log).size(), 20);
        EXPECT_TRUE(kept.contains(QStringLiteral("%1 of 176 written; not written: ").arg(t.Written())))
            << kept.toStdString();
        EXPECT_EQ(t.Written(), 20);
    }
    AppPath.clear();
}

// The session's end that comes while a download runs (its close waits for the exchange) shows no box:
// a download that then ends with parameters not written keeps its record for the next start; one
// that wrote every parameter keeps none.
TEST_F(DriveTransferTest, ADownloadFailingAsTheSessionEndsKeepsItsRecord) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "parameters not written" : "every parameter written");
        DriveTransfer t = Transfer();
        link.log.clear();
        boxes.Clear();
        int reads = 0;
        link.duringRead = [&](const QString&) {
            if (++reads == 40) dialogs::SetSessionEnding(true);
            if (failing && reads == 60) link.silent = true;
        };
        t.DownloadAllGroupParameters();
        link.duringRead = nullptr;
        link.silent = false;
        dialogs::SetSessionEnding(false);
        const QString kept = core::KeptUntold(QStringLiteral("Download"));
        core::DropUntold(QStringLiteral("Download"));
        EXPECT_TRUE(boxes.MessageTexts().filter("Error Writing").isEmpty()) << "a box at the session's end";
        if (!failing) {
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
            continue;
        }
        EXPECT_TRUE(kept.startsWith("The program ended during a download of the drive's parameters")) << kept.toStdString();
        EXPECT_TRUE(kept.contains(QStringLiteral("%1 of 176 written").arg(t.Written()))) << kept.toStdString();
        EXPECT_EQ(t.Written(), 59);
    }
    AppPath.clear();
}

// Seeded runs: Download All Groups with the line cut and given back at random parameters, and the
// program's end (the close box's Yes, or the session's end where no box shows) at a random one, or
// none. Whatever happens, a download that did not write every parameter is told: by its box, or by
// the record the next start tells, with the count that was written. Replay with MORVANEL_TRANSFER_SEED.
TEST_F(DriveTransferTest, NoDownloadIsLeftHalfDoneUntold) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    AppPath = data.path();
    const QByteArray only = qgetenv("MORVANEL_TRANSFER_SEED");
    const uint32_t first = only.isEmpty() ? 1 : only.toUInt();
    const uint32_t last = only.isEmpty() ? 80 : first;
    int failed = 0;
    for (uint32_t seed = first; seed <= last && failed < 5; ++seed) {
        std::mt19937 rng(seed);
        auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int unloadAt = draw(0, 2) == 0 ? -1 : draw(1, 176);  // the n-th read-back, or never
        const bool sessionEnd = draw(0, 1) == 1;
        QSet<int> toggles;  // the reads at which the line is cut or given back
        for (int i = draw(0, 4); i > 0; --i) toggles << draw(1, 176);
        DriveTransfer t = Transfer();
        link.log.clear();
        link.silent = false;
        boxes.Clear();
        int reads = 0;
        bool unloaded = false;
        link.duringRead = [&](const QString&) {
            ++reads;
            if (toggles.contains(reads)) link.silent = !link.silent;
            if (reads == unloadAt) {
                unloaded = true;
                FormUnloading = true;
                dialogs::SetSessionEnding(sessionEnd);
            }
        };
        t.DownloadAllGroupParameters();
        link.duringRead = nullptr;
        link.silent = false;
        FormUnloading = false;
        dialogs::SetSessionEnding(false);
        const QString kept = core::KeptUntold(QStringLiteral("Download"));
        core::DropUntold(QStringLiteral("Download"));
        const bool boxed = !boxes.MessageTexts().filter("Error Writing some Parameters!").isEmpty();
        const bool all = t.Written() == drive::kDriveParameterCount;
        QStringList failures;
        if (!all && !boxed && kept.isEmpty()) failures << "left half done untold";
        if (all && !unloaded && (boxed || !kept.isEmpty())) failures << "a whole download told as partial";
        if (!kept.isEmpty() && !kept.contains(QStringLiteral("%1 of %2 written").arg(t.Written()).arg(drive::kDriveParameterCount)))
            failures << "the record's count is not what was written: " + kept;
        if (unloaded && kept.isEmpty() && !all) failures << "the program's end kept no record";
        if (unloaded && boxed) failures << "a box after the program's end";
        if (failures.isEmpty()) continue;
        ++failed;
        ADD_FAILURE() << "seed " << seed << " (unload at read " << unloadAt << (sessionEnd ? ", session's end" : "")
                      << ", " << t.Written() << " written): " << failures.join("; ").toStdString();
    }
    AppPath.clear();
}
