#pragma once
// The database page under test: a temporary folder, scripted dialogs, and the list's rows by file name.
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

struct DatabasePageTest : ::testing::Test {
    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs dialogs;
    DatabasePage page;

    void SetUp() override
    {
        basMorvanel::DatabaseVersionNumber = 5;
        basMorvanel::VTdbFileOpen = false;
        basMorvanel::DatabaseItemIndex = -1;
        page.resize(950, 600);
    }
    QTreeWidgetItem* Row(const QString& fileName)
    {
        for (int i = 0; i < page.lvDatabase->topLevelItemCount(); ++i)
            if (page.lvDatabase->topLevelItem(i)->text(5) == fileName)
                return page.lvDatabase->topLevelItem(i);
        return nullptr;
    }
};
