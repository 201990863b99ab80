#pragma once
// The notes window: a rich-text editor holding a document's notes while it
// is attached to them (TNotes::SetNotesEditorForm), with its tool bar,
// ruler and status bar. The text goes in and out as RTF lines.

#include <string>
#include <vector>

#include <QWidget>

#include "core/notes/Notes.h"

class QTextEdit;
class QToolBar;
class QStatusBar;
class QFontComboBox;
class QSpinBox;
class QAction;
class QLabel;
class QTextCharFormat;

namespace kelvix::ui {

class TNotesRuler;

class TFormNotes : public QWidget, public kelvix::INotesEditor {
    Q_OBJECT
public:
    explicit TFormNotes(kelvix::TNotes& notes, QWidget* parent = nullptr);
    ~TFormNotes() override;

    kelvix::TNotes& Notes() const { return FNotes; }
    QTextEdit* Editor() const { return FEditor; }

    // INotesEditor.
    std::vector<std::string> Lines() const override;
    void SetLines(const std::vector<std::string>& lines) override;
    bool Modified() const override;
    void SetModified(bool value) override;
    void Release() override;

    // The sub/superscript offset in points.
    int ScriptOffset() const;
    void SetScriptOffset(int points);

public slots:
    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();
    void Print();
    void PrintPreview();

protected:
    bool event(QEvent* event) override;

private:
    void BuildToolBar();
    void UpdateControls();
    void UpdateStatus();
    void MergeFormat(const QTextCharFormat& format);
    void SetScript(int alignment, bool on);

    kelvix::TNotes& FNotes;
    QTextEdit* FEditor = nullptr;
    QToolBar* FToolBar = nullptr;
    TNotesRuler* FRuler = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FPosition = nullptr;
    QFontComboBox* FFontName = nullptr;
    QSpinBox* FFontSize = nullptr;
    QSpinBox* FScriptOffset = nullptr;
    QAction* FAlignLeft = nullptr;
    QAction* FAlignCenter = nullptr;
    QAction* FAlignRight = nullptr;
    QAction* FBullets = nullptr;
    QAction* FBold = nullptr;
    QAction* FItalic = nullptr;
    QAction* FUnderline = nullptr;
    QAction* FSuperscript = nullptr;
    QAction* FSubscript = nullptr;
    bool FUpdating = false;
};

}  // namespace kelvix::ui
