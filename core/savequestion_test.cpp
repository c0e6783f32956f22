#include "core/savequestion.h"

#include "common/backupkeeper.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QTemporaryDir>

#include <QScopeGuard>
#include <gtest/gtest.h>

using core::SaveAnswer;

// A question the session's end closes (open then, or asked after it) is told in the log: the edits
// go with the window. An answer given before it logs nothing.
TEST(SaveQuestion, AQuestionTheSessionsEndClosesIsLogged) {
    QStringList logged;
    core::SetSessionEndLog([&](const QString& text) { logged << text; });
    const auto unlog = qScopeGuard([] { core::SetSessionEndLog({}); });
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending);
        logged.clear();
        dialogs::ScopedScriptedDialogs script;
        script.QueueAnswer(dialogs::vbCancel);
        dialogs::SetSessionEnding(ending);
        const SaveAnswer got = core::AskToSave({QStringLiteral("File V.VLT"), [] { return core::WriteResult::Written; }, false, {}});
        dialogs::SetSessionEnding(false);
        EXPECT_EQ(got, SaveAnswer::Cancelled);
        EXPECT_EQ(logged, ending ? QStringList{"The session ended with the question to save the changes made to the File "
                                               "V.VLT open: they were not saved."}
                                 : QStringList{});
    }
}

TEST(SaveQuestion, TheAnswerTheSaveAndTheExitDecideWhetherTheActionGoesAhead) {
    struct Case {
        int answer;
        bool saved;
        bool exiting;
        int leave;  // the answer to "Exit anyway?" when it is asked
        SaveAnswer expected;
        int boxes;
    };
    const Case cases[] = {
        {dialogs::vbYes, true, false, 0, SaveAnswer::Saved, 1},
        {dialogs::vbYes, true, true, 0, SaveAnswer::Saved, 1},
        {dialogs::vbNo, false, false, 0, SaveAnswer::Discarded, 1},
        {dialogs::vbNo, false, true, 0, SaveAnswer::Discarded, 1},
        {dialogs::vbYes, false, false, 0, SaveAnswer::Failed, 1},
        {dialogs::vbYes, false, true, dialogs::vbNo, SaveAnswer::Failed, 2},
        {dialogs::vbYes, false, true, dialogs::vbYes, SaveAnswer::LeftAnyway, 2},
        // Esc or the close button on the question, and on "Exit anyway?"
        {dialogs::vbCancel, true, false, 0, SaveAnswer::Cancelled, 1},
        {dialogs::vbCancel, true, true, 0, SaveAnswer::Cancelled, 1},
        {dialogs::vbYes, false, true, dialogs::vbCancel, SaveAnswer::Failed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " saved " << c.saved << " exiting " << c.exiting << " leave " << c.leave);
        dialogs::ScopedScriptedDialogs script;
        script.QueueAnswer(c.answer);
        if (c.leave) script.QueueAnswer(c.leave);
        int saves = 0, after = 0;
        const SaveAnswer got = core::AskToSave({QStringLiteral("screen"),
                                                [&] {
                                                    ++saves;
                                                    EXPECT_EQ(after, 1) << "the save runs after the question's follow-up";
                                                    return core::WrittenIf(c.saved);
                                                },
                                                c.exiting, [&] { ++after; }});
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(saves, c.answer == dialogs::vbYes ? 1 : 0);
        EXPECT_EQ(after, 1);
        const auto boxes = script.MessageBoxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"));
        EXPECT_EQ(boxes[0].style, dialogs::vbYesNo + dialogs::vbQuestion);
        if (c.boxes == 2) {
            EXPECT_EQ(boxes[1].text, QStringLiteral("The changes you made to the screen could not be saved.\r\n"
                                                    "Exit anyway? The changes will be lost."));
            EXPECT_EQ(boxes[1].style, dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2);
        }
        EXPECT_EQ(core::GoesAhead(got), got != SaveAnswer::Failed && got != SaveAnswer::Cancelled);
        EXPECT_EQ(core::Settled(got), got == SaveAnswer::Saved || got == SaveAnswer::Discarded);
    }
}

// No or Esc to writing over a file that was not read stops the save: at the exit that is no failure,
// and "could not be saved" is not asked; the action stops with the edits kept.
TEST(SaveQuestion, DecliningToWriteOverAFileNotReadIsNoFailedSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Cycle Configurations.xml");
    common::KeepBackups(dir.filePath("Backup"), {{file, "Cycle Configurations.xml", "cycle configuration",
                                                  [](const QByteArray&) { return common::ReadVerdict(); },
                                                  common::FileKind::CycleConfiguration}});
    common::NoteFileNotRead(file);
    ASSERT_TRUE(common::FileNotRead(file));
    for (const int declined : {dialogs::vbNo, dialogs::vbCancel}) {
        for (const bool exiting : {true, false}) {
            SCOPED_TRACE(testing::Message() << declined << " exiting " << exiting);
            dialogs::ScopedScriptedDialogs script;
            script.QueueAnswer(dialogs::vbYes);
            script.QueueAnswer(declined);
            script.QueueAnswer(dialogs::vbYes);  // to "Exit anyway?", were it asked
            const SaveAnswer got = core::AskToSave(
                {QStringLiteral("options"),
                 [&] {
                     return core::MayWriteOverUnread(file, QStringLiteral("the cycle options")) ? core::WriteResult::Written
                                                                                                 : core::WriteResult::Declined;
                 },
                 exiting, {}});
            EXPECT_EQ(got, SaveAnswer::Cancelled);
            EXPECT_FALSE(core::GoesAhead(got));
            const QStringList texts = script.MessageTexts();
            ASSERT_EQ(texts.size(), 2) << texts.join("\n---\n").toStdString();
            EXPECT_TRUE(texts[1].endsWith("Write the cycle options over the file?")) << texts[1].toStdString();
        }
    }
    // A save that fails after the question over the file is still a failure, whatever was answered
    // to it: Yes, or No to a side file the save passes over before its own write fails.
    for (const int answered : {dialogs::vbYes, dialogs::vbNo}) {
        SCOPED_TRACE(answered);
        dialogs::ScopedScriptedDialogs script;
        script.QueueAnswer(dialogs::vbYes);
        script.QueueAnswer(answered);
        script.QueueAnswer(dialogs::vbNo);
        EXPECT_EQ(core::AskToSave({QStringLiteral("options"),
                                   [&] {
                                       core::MayWriteOverUnread(file, QStringLiteral("the cycle options"));
                                       return core::WriteResult::Failed;
                                   },
                                   true, {}}),
                  SaveAnswer::Failed);
        const QStringList texts = script.MessageTexts();
        ASSERT_EQ(texts.size(), 3);
        EXPECT_TRUE(texts[2].contains("could not be saved")) << texts[2].toStdString();
    }
}
