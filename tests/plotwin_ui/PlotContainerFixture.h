/*
 * Builds, for each UI test, a set of data connections and, on request, a plot container and its
 * window over a generated measurement. OpenMeasurement writes a synthetic recording (three
 * overtones, 200 rows, liquid-handler data) to a .ksd file in a temporary directory, loads it and
 * returns connection 1; NewPlot then makes the container and its window over that connection and
 * shows it at 1280 x 800. The constructor registers the acquisition readers and saves the document
 * preferences before turning Kavel401 splitting off; the destructor tears down window, container
 * and connections in that order and restores the preferences. The helpers click check boxes, read
 * combo and grid texts and step combos with keys, processing pending events after each action.
 */
#pragma once
// A plot container window over real documents (generated measurements
// opened through the document set), shown on its own, driven by clicks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/docset/DataConnections.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "import/synth/SynthMeasurement.h"
#include "plot/data/PlotContainer.h"
#include "plot/ui/container/FormPlotContainer.h"
#include "support/Fakes.h"

namespace kelvix::ui::testing {

class PlotContainerTest : public ::testing::Test {
protected:
    PlotContainerTest()
    {
        RegisterAcquisitionReaders();
        SavedPreferences = DocumentPreferences();
        DocumentPreferences().SplitKavel401Files = false;
    }
    ~PlotContainerTest() override
    {
        // The window was built over the container and the connections, and the container over the
        // connections, so they go in reverse.
        Window.reset();
        Container.reset();
        Connections.reset();
        DocumentPreferences() = SavedPreferences;
    }

    // A generated measurement with liquid-handler events, opened as one document.
    TDataConnection& OpenMeasurement(int Sensors, const std::string& Name = "run")
    {
        synth::TSynthOptions options;
        options.Sensors = Sensors;
        options.Overtones = {1, 3, 5};
        options.Rows = 200;
        synth::TKsdWriteOptions write;
        write.Versions.LiqHndlr = 2;
        const std::string file = Dir.filePath(QString::fromStdString(Name + ".ksd")).toStdString();
        synth::WriteKsdBinary(synth::MakeRecording(options), file, write);
        EXPECT_TRUE(Connections->LoadFile(file, "", false));
        // Returns connection 1, which is the file just loaded as long as it is the only one or the
        // newest.
        return *Connections->GetConnection(1);
    }
    // A new plot of the document in its window, shown.
    void NewPlot(TDataConnection& Connection)
    {
        Container = std::make_unique<TPlotContainer>(*Connections);
        Container->InitializeNewPlot("", &Connection);
        Window = std::make_unique<TfrmPlotContainer>(*Container, *Connections);
        Window->resize(1280, 800);
        Window->show();
        QApplication::processEvents();
    }
    TDataColumn& Column(TDataConnection& Connection, const std::string& Name) const
    {
        TDataColumns& columns = Connection.GridData()->DataColumns();
        for (std::int32_t i = 1; i <= columns.ColCount(); ++i) {
            if (columns.GetColumnByIndex(i)->Name() == Name) return *columns.GetColumnByIndex(i);
        }
        // Records the failure but still returns column 1, so callers always get a reference.
        ADD_FAILURE() << "no column " << Name;
        return *columns.GetColumnByIndex(1);
    }
    // The Y1 (0) or Y2 (1) box of the column's row, clicked.
    void ClickBox(const TDataColumn& Col, int Which)
    {
        // A column without a row in the grid gives −1, and the assertion stops the test there.
        const int row = Window->RowOfColumn(Col);
        ASSERT_GE(row, 0) << Col.Name();
        QCheckBox* box = Window->CheckBoxAt(row, Which);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QApplication::processEvents();
    }
    bool BoxChecked(const TDataColumn& Col, int Which) const
    {
        const QCheckBox* box = Window->CheckBoxAt(Window->RowOfColumn(Col), Which);
        return box != nullptr && box->isChecked();
    }
    std::vector<std::string> ComboTexts(const QComboBox* Combo) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Combo->count(); ++i) texts.push_back(Combo->itemText(i).toStdString());
        return texts;
    }
    std::vector<std::string> GridCaptions() const
    {
        std::vector<std::string> texts;
        // Column 2 of the grid holds the column name.
        for (int r = 0; r < Window->ColumnGrid()->rowCount(); ++r) texts.push_back(Window->ColumnGrid()->item(r, 2)->text().toStdString());
        return texts;
    }
    // Chooses an entry of a combo box as the user does, by keys.
    void ChooseInCombo(QComboBox* Combo, int Index)
    {
        Combo->setFocus();
        while (Combo->currentIndex() < Index) QTest::keyClick(Combo, Qt::Key_Down);
        while (Combo->currentIndex() > Index) QTest::keyClick(Combo, Qt::Key_Up);
        QApplication::processEvents();
    }

    QTemporaryDir Dir;
    kelvix::testing::TFakePrompts Prompts;
    kelvix::testing::TFakeWindowHost Host;
    // Built from Host, which is declared earlier and so already exists.
    std::unique_ptr<TDataConnections> Connections = std::make_unique<TDataConnections>(Host);
    std::unique_ptr<TPlotContainer> Container;
    std::unique_ptr<TfrmPlotContainer> Window;
    TDocumentPreferences SavedPreferences;
};

}  // namespace kelvix::ui::testing
