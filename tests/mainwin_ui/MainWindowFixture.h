/*
 * A gtest fixture that gives each test a shown 1280 by 800 main window over settings kept in a
 * file inside a fresh temporary folder, with the fake prompts and an in-memory clipboard in place
 * of real dialogs and the system clipboard. The constructor builds the pieces in dependency order:
 * the store and its scope, the clipboard, the form, then settings made from the store and the
 * form's host, checked, initialised and handed to the form. The destructor takes them down in the
 * reverse order. Helpers write files into the folder, add child windows, simulate a desktop drop
 * and mark a document changed, and the Shift member stands in for the Shift key the form asks
 * about.
 */
#pragma once
// A main window over fresh settings in a temporary folder, with scripted
// prompts and a clipboard inside the process.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/MainSettings.h"
#include "app/ui/mainwin/FormMain.h"
#include "core/base/Clipboard.h"
#include "core/columns/DataColumn.h"
#include "core/docset/DataConnections.h"
#include "core/settings/UserStore.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "support/Fakes.h"

namespace kelvix::ui::testing {

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        Store = std::make_unique<TFileUserStore>(Dir.filePath("Kelvix.conf").toStdString());
        StoreScope = std::make_unique<TScopedUserStore>(*Store);
        SetClipboard(&MemoryClipboard);
        Form = std::make_unique<TFormMain>();
        // The form reads Shift through this hook each time it asks, so a test can flip the member
        // between calls to skip the save questions.
        Form->ShiftHeld = [this] { return Shift; };
        Settings = std::make_unique<TMainSettings>(*Store, Form->Host());
        Settings->CheckRegistry();
        Settings->Init();
        Form->SetSettings(Settings.get());
        Form->resize(1280, 800);
        Form->show();
    }
    // Settings are detached from the form before they are destroyed, and the form goes before the
    // clipboard and the store it may still use.
    ~MainWindowTest() override
    {
        Form->SetSettings(nullptr);
        Settings.reset();
        Form.reset();
        SetClipboard(nullptr);
        StoreScope.reset();
        Store.reset();
    }

    TDataConnections& Connections() { return Settings->Connections(); }
    TMdiWindowHost& Host() { return Form->Host(); }
    QAction* Action(const char* name) const { return Form->findChild<QAction*>(QString::fromLatin1(name)); }
    // Overwrites any file of that name; the default content "x" is enough for tests that only need
    // the file to exist or to fail loading.
    std::string TempFile(const std::string& name, const std::string& content = "x") const
    {
        const std::string path = Dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A shown child window of the kind, in front.
    TWindowId AddChild(TWindowKind kind, const std::string& caption, void* owner = nullptr)
    {
        // Created, shown and raised, so the new child heads the host's z-order that the command
        // states follow.
        const TWindowId id = Host().CreateChild(kind, caption, owner);
        Host().Show(id);
        Host().BringToFront(id);
        return id;
    }
    // Drags the files onto the main window and drops them, as the desktop
    // does; true when the window accepted the drag.
    bool DropFiles(const std::vector<std::string>& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
        data.setUrls(urls);
        // The enter event comes first because the window decides there whether to accept the drag;
        // the drop alone would be ignored.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Form.get(), &drop);
        // Lets any opening the drop queued run before the caller checks the documents.
        QCoreApplication::processEvents();
        // Reports only whether the drag was accepted, not whether each file opened.
        return enter.isAccepted();
    }
    // Writing 42 into column 1, row 1 is what makes a later close ask whether to save.
    void MakeChanged(TDataConnection& connection) { connection.GridData()->DataColumns().GetColumnByIndex(1)->SetValueAsDouble(1, 42.0); }

    // Declared first, so it is destroyed last, after the store that keeps Kelvix.conf inside it.
    QTemporaryDir Dir;
    // Outlives the form, which may still report through the prompts while it is destroyed.
    kelvix::testing::TFakePrompts Prompts;
    TMemoryClipboard MemoryClipboard;
    std::unique_ptr<TFileUserStore> Store;
    std::unique_ptr<TScopedUserStore> StoreScope;
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<TMainSettings> Settings;
    bool Shift = false;
};

}  // namespace kelvix::ui::testing
