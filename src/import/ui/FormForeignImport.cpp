/*
 * Shows a modal dialog that reads a file from another instrument with the read options shown in
 * its controls, previews its first rows and puts a role combo above each column. Changing any read
 * control calls ReadPreview again, and FShowing keeps the dialog's own control updates from
 * starting further reads. The first read also looks up a mapping and read options remembered under
 * a hash of the lowercase captions. OK checks the chosen mapping with ResolveForeignMapping before
 * it stores and returns the options; ExecForeignImportDialog and InstallForeignImportDialog run
 * and hook in the dialog.
 */
#include "import/ui/FormForeignImport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/base/SectionedStore.h"
#include "core/settings/UserStore.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Section of the store that holds every remembered header text, one key per ForeignHeaderKey.
const char* const kSection = "ForeignImport";
// Odd overtones 1 to 13 give seven frequency and seven dissipation roles per sensor.
constexpr std::int32_t kMaxOvertone = 13;

// Names of the choices, in the order of the enums.
const char* const kDelimiterNames[] = {"Automatic", "Comma", "Semicolon", "Tab", "Blanks"};
const char* const kDecimalNames[] = {"Automatic", "Point", "Comma"};
// Words written into the remembered text. A word's index is the enum value, so reordering this
// array or the enum changes how texts already in the store are read.
const char* const kDelimiterWords[] = {"auto", "comma", "semicolon", "tab", "space"};
const char* const kDecimalWords[] = {"auto", "point", "comma"};

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Exact, case-sensitive linear search; -1 when the word is absent, which ParseRemembered treats as
// an unreadable text.
int WordIndex(const std::string& word, const char* const* words, int count)
{
    for (int i = 0; i < count; ++i) {
        if (word == words[i]) return i;
    }
    return -1;
}

// The roles a column can take, sensor by sensor, as the map texts read them.
std::vector<TForeignColumnMap> RoleChoices(std::int32_t sensors)
{
    // Each sensor gets 3 time scales (factors 1, 60, 3600), Date, TimeOfDay, 14 overtone roles and
    // Temperature, which is 20 choices. Other and Skip are added once at the end, so 2 sensors
    // give 20 * 2 + 2 = 42 entries.
    std::vector<TForeignColumnMap> choices;
    for (std::int32_t s = 1; s <= sensors; ++s) {
        for (double factor : {1.0, 60.0, 3600.0}) choices.push_back({TForeignRole::Time, s, 0, factor});
        choices.push_back({TForeignRole::Date, s, 0, 1.0});
        choices.push_back({TForeignRole::TimeOfDay, s, 0, 1.0});
        for (TForeignRole role : {TForeignRole::Frequency, TForeignRole::Dissipation}) {
            for (std::int32_t n = 1; n <= kMaxOvertone; n += 2) choices.push_back({role, s, n, 1.0});
        }
        choices.push_back({TForeignRole::Temperature, s, 0, 1.0});
    }
    choices.push_back({TForeignRole::Other, 1, 0, 1.0});
    choices.push_back({TForeignRole::Skip, 1, 0, 1.0});
    return choices;
}

// Highest sensor number used by any real role, never below 1. A mapping holding F3 of sensor 2
// makes ShowTable offer choices for sensors 1 and 2; the Sensor field of Other and Skip is
// ignored.
std::int32_t SensorCount(const std::vector<TForeignColumnMap>& mapping)
{
    std::int32_t sensors = 1;
    for (const TForeignColumnMap& map : mapping) {
        if (map.Role != TForeignRole::Other && map.Role != TForeignRole::Skip) sensors = std::max(sensors, map.Sensor);
    }
    return sensors;
}

// Raw names, empty ones included. ReadPreview compares these lists, and they also make the store
// key.
std::vector<std::string> Captions(const TForeignTable& table)
{
    std::vector<std::string> captions;
    for (const TForeignColumn& column : table.Columns) captions.push_back(column.Name);
    return captions;
}

// Display only. An unnamed column at index 2 is shown as "Column 3", but the store key still uses
// the empty name.
std::string ColumnCaption(const TForeignTable& table, std::size_t index)
{
    const std::string& name = table.Columns[index].Name;
    return name.empty() ? "Column " + std::to_string(index + 1) : name;
}

// What the store keeps per header: "Time|F3|D3;semicolon;comma;1".
struct TRemembered {
    // One map per column, in column order.
    std::vector<TForeignColumnMap> Mapping;
    // The sheet is not part of the stored text; ReadPreview replaces it with the sheet currently
    // shown.
    TForeignReadOptions Read;
};

// Maps are joined by '|', then delimiter word, decimal word and header line follow after ';'. This
// only reads back correctly while ForeignMapText never yields ';' or '|'.
std::string RememberedText(const std::vector<TForeignColumnMap>& mapping, const TForeignReadOptions& read)
{
    std::string text;
    for (std::size_t i = 0; i < mapping.size(); ++i) text += (i ? "|" : "") + ForeignMapText(mapping[i]);
    text += std::string(";") + kDelimiterWords[static_cast<int>(read.Delimiter)];
    text += std::string(";") + kDecimalWords[static_cast<int>(read.Decimal)];
    text += ";" + std::to_string(read.HeaderLine);
    return text;
}

// Returns false unless there are exactly four ';' parts, known words, a numeric header line and at
// least one readable map. On false, out may already be partly filled, so the caller must discard
// it.
bool ParseRemembered(const std::string& text, TRemembered& out)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ';');) parts.push_back(part);
    if (parts.size() != 4) return false;
    const int delimiter = WordIndex(parts[1], kDelimiterWords, 5);
    const int decimal = WordIndex(parts[2], kDecimalWords, 3);
    if (delimiter < 0 || decimal < 0) return false;
    try {
        // std::stoi reads a leading number, so "12x" gives 12 and "x" throws. Values below -1 are
        // clamped, so "-5" becomes -1, which is Automatic.
        out.Read.HeaderLine = std::max(-1, std::stoi(parts[3]));
    } catch (const std::exception&) {
        return false;
    }
    out.Read.Delimiter = static_cast<TForeignDelimiter>(delimiter);
    out.Read.Decimal = static_cast<TForeignDecimal>(decimal);
    std::stringstream maps(parts[0]);
    for (std::string item; std::getline(maps, item, '|');) {
        TForeignColumnMap map;
        if (!ParseForeignMapText(item, map)) return false;
        out.Mapping.push_back(map);
    }
    return !out.Mapping.empty();
}

}  // namespace

// The separator byte keeps {"ab","c"} and {"a","bc"} apart. Lowercasing gives "Time" and "TIME"
// the same key.
std::string ForeignHeaderKey(const std::vector<std::string>& Captions)
{
    // FNV-1a over the lowercase captions, a unit separator between them.
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < Captions.size(); ++i) {
        const std::string text = (i ? std::string("\x1f") : std::string()) + Lower(Captions[i]);
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
    }
    // "%016llx" zero-pads, so every key is exactly 16 hex digits; the 17th byte holds the
    // terminator.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

TFormForeignImport::TFormForeignImport(const std::string& FileName, const TForeignImportOptions& Options, ISectionedStore& Store,
                                       QWidget* parent)
    : QDialog(parent), FFileName(FileName), FStore(Store), FOptions(Options)
{
    setObjectName(QStringLiteral("frmForeignImport"));
    setWindowTitle(Q("Import measurement - " + std::filesystem::path(FileName).filename().string()));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    // Control number c takes grid columns 2c and 2c+1 in row 0. The buddy lets the label's &
    // mnemonic move focus to the control.
    auto addLabeled = [&](int column, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption);
        label->setBuddy(control);
        top->addWidget(label, 0, column * 2);
        top->addWidget(control, 0, column * 2 + 1);
        return label;
    };
    cbDelimiter = new QComboBox;
    cbDelimiter->setObjectName(QStringLiteral("cbDelimiter"));
    for (const char* name : kDelimiterNames) cbDelimiter->addItem(QString::fromLatin1(name));
    QLabel* delimiterLabel = addLabeled(0, tr("&Delimiter:"), cbDelimiter);
    cbDecimal = new QComboBox;
    cbDecimal->setObjectName(QStringLiteral("cbDecimal"));
    for (const char* name : kDecimalNames) cbDecimal->addItem(QString::fromLatin1(name));
    QLabel* decimalLabel = addLabeled(1, tr("Decimal &separator:"), cbDecimal);
    seHeaderLine = new QSpinBox;
    seHeaderLine->setObjectName(QStringLiteral("seHeaderLine"));
    // -1 shows as the special text (Automatic); the tooltip gives 0 as no header line.
    seHeaderLine->setRange(-1, 1000000);
    seHeaderLine->setSpecialValueText(tr("Automatic"));
    // Wide enough for the "Automatic (n)" text that ReadPreview later puts in the special text.
    seHeaderLine->setMinimumWidth(seHeaderLine->fontMetrics().horizontalAdvance(QStringLiteral("Automatic (00000)")) + 40);
    seHeaderLine->setToolTip(tr("The line holding the column captions; 0 = none"));
    addLabeled(2, tr("&Header line:"), seHeaderLine);
    cbSheet = new QComboBox;
    cbSheet->setObjectName(QStringLiteral("cbSheet"));
    lblSheet = addLabeled(3, tr("S&heet:"), cbSheet);
    // Column 8 lies past the four label/control pairs (0 to 7) and takes the spare width, so the
    // controls stay packed to the left.
    top->setColumnStretch(8, 1);
    layout->addLayout(top);

    asgPreview = new QTableWidget;
    asgPreview->setObjectName(QStringLiteral("asgPreview"));
    // Row 0 holds the role combos, and the cells below are display only.
    asgPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asgPreview->setSelectionMode(QAbstractItemView::NoSelection);
    asgPreview->horizontalHeader()->setDefaultSectionSize(110);
    layout->addWidget(asgPreview, 1);

    lblError = new QLabel;
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setStyleSheet(QStringLiteral("color: red"));
    lblError->setWordWrap(true);
    lblError->hide();
    layout->addWidget(lblError);

    auto* buttons = new QDialogButtonBox;
    btnOK = buttons->addButton(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // accepted goes to the overridden accept, which may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormForeignImport::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormForeignImport::reject);
    layout->addWidget(buttons);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpContext::ForeignImport); });

    // Work books have cells, not delimiters; text files have no sheets.
    const bool workbook = IsWorkbookFile(FileName);
    cbSheet->setVisible(workbook);
    lblSheet->setVisible(workbook);
    // Workbooks hide delimiter and decimal controls and their labels, and text files hide the
    // sheet chooser.
    for (QWidget* text : std::initializer_list<QWidget*>{cbDelimiter, delimiterLabel, cbDecimal, decimalLabel}) text->setVisible(!workbook);
    // Runs before the signals are connected, so setting the initial values starts no read.
    ShowReadOptions(FOptions.Read);
    // Every read control shares this handler. It is skipped while FShowing is set, so the dialog's
    // own changes to the controls cause no nested read.
    auto reread = [this] {
        if (!FShowing) ReadPreview();
    };
    connect(cbDelimiter, &QComboBox::currentIndexChanged, this, reread);
    connect(cbDecimal, &QComboBox::currentIndexChanged, this, reread);
    connect(seHeaderLine, &QSpinBox::valueChanged, this, reread);
    connect(cbSheet, &QComboBox::currentIndexChanged, this, reread);
    resize(900, 520);
    // The first read also consults the store, because FFirstRead starts true.
    ReadPreview();
}

QComboBox* TFormForeignImport::RoleCombo(int Column) const
{
    // Null when the column is out of range or holds no combo, for example after a failed read left
    // zero columns.
    if (Column < 0 || Column >= asgPreview->columnCount()) return nullptr;
    return qobject_cast<QComboBox*>(asgPreview->cellWidget(0, Column));
}

TForeignReadOptions TFormForeignImport::ReadOptionsShown() const
{
    TForeignReadOptions read;
    // A combo with no current item reports -1; max maps that to index 0, the automatic choice.
    read.Delimiter = static_cast<TForeignDelimiter>(std::max(0, cbDelimiter->currentIndex()));
    read.Decimal = static_cast<TForeignDecimal>(std::max(0, cbDecimal->currentIndex()));
    read.HeaderLine = seHeaderLine->value();
    // The first entry is the workbook's first sheet: "" reads it.
    if (cbSheet->currentIndex() > 0) read.Sheet = S(cbSheet->currentData().toString());
    return read;
}

void TFormForeignImport::ShowReadOptions(const TForeignReadOptions& Read)
{
    // Guards the setters below so that none of them starts a reread through the shared handler.
    FShowing = true;
    cbDelimiter->setCurrentIndex(static_cast<int>(Read.Delimiter));
    cbDecimal->setCurrentIndex(static_cast<int>(Read.Decimal));
    seHeaderLine->setValue(Read.HeaderLine);
    const int sheet = cbSheet->findData(Q(Read.Sheet));
    // A sheet not present in the list leaves the current choice unchanged.
    if (sheet >= 0) cbSheet->setCurrentIndex(sheet);
    FShowing = false;
}

void TFormForeignImport::ReadPreview()
{
    // Not const because remembered options may replace it on the first read.
    TForeignReadOptions read = ReadOptionsShown();
    // Roles the user chose stay while the columns stay the same.
    const std::vector<std::string> captionsBefore = Captions(FTable);
    const std::vector<TForeignColumnMap> shownBefore = MappingShown();
    try {
        // Throws on an unreadable file; the catch below empties the table. Only
        // kForeignPreviewRows rows are read for the preview.
        FTable = ReadForeignTable(FFileName, read, kForeignPreviewRows, nullptr);
        std::vector<TForeignColumnMap> mapping = RecognizeForeignColumns(FTable);
        // The shown roles replace detection only when neither read is the first, captions match
        // one for one and counts agree. An empty caption list before, as after an error, always
        // takes detection.
        if (!FFirstRead && !captionsBefore.empty() && captionsBefore == Captions(FTable) && shownBefore.size() == mapping.size()) {
            mapping = shownBefore;
        }
        // If the read above throws, FFirstRead stays true, so the next successful read still looks
        // in the store.
        if (FFirstRead) {
            FFirstRead = false;
            TRemembered remembered;
            // The key comes from the captions of the table read with the options shown, before any
            // remembered options apply.
            const std::string text = FStore.ReadString(kSection, ForeignHeaderKey(Captions(FTable)), "");
            if (!text.empty() && ParseRemembered(text, remembered)) {
                remembered.Read.Sheet = read.Sheet;
                // Rereads only when the remembered options differ. For example, stored "semicolon"
                // while Automatic is shown reads the file again with semicolon and shows that
                // choice in the controls.
                if (remembered.Read.Delimiter != read.Delimiter || remembered.Read.Decimal != read.Decimal ||
                    remembered.Read.HeaderLine != read.HeaderLine) {
                    read = remembered.Read;
                    FTable = ReadForeignTable(FFileName, read, kForeignPreviewRows, nullptr);
                    ShowReadOptions(read);
                    mapping = RecognizeForeignColumns(FTable);
                }
                // A remembered mapping with a different column count is ignored and detection's
                // mapping stays.
                if (remembered.Mapping.size() == FTable.Columns.size()) mapping = remembered.Mapping;
            }
        }
        // Held while item texts and the sheet list change, because clear, addItem and
        // setCurrentIndex on cbSheet would otherwise each call ReadPreview again.
        FShowing = true;
        // Each box names what detection found.
        cbDelimiter->setItemText(0, tr("Automatic (%1)").arg(tr(kDelimiterNames[static_cast<int>(FTable.Delimiter)]).toLower()));
        cbDecimal->setItemText(0, tr("Automatic (%1)").arg(tr(kDecimalNames[static_cast<int>(FTable.Decimal)]).toLower()));
        seHeaderLine->setSpecialValueText(tr("Automatic (%1)").arg(FTable.HeaderLine));
        if (IsWorkbookFile(FFileName)) {
            const QString chosen = cbSheet->currentData().toString();
            // The list is rebuilt on every read. The earlier choice is found again by its data,
            // and the first sheet is used when it is gone.
            cbSheet->clear();
            for (std::size_t i = 0; i < FTable.Sheets.size(); ++i) {
                const QString name = Q(FTable.Sheets[i]);
                // The first sheet gets empty data, so ReadOptionsShown sends "" for it.
                cbSheet->addItem(name, i == 0 ? QString() : name);
            }
            const int index = cbSheet->findData(chosen);
            cbSheet->setCurrentIndex(index >= 0 ? index : 0);
        }
        FShowing = false;
        lblError->hide();
        ShowTable(mapping);
        btnOK->setEnabled(true);
    } catch (const std::exception& e) {
        // Reset here because the reread of remembered options can throw before the flag is set
        // again.
        FShowing = false;
        // An empty table makes accept return at once while the error is shown.
        FTable = {};
        ShowTable({});
        ShowError(e.what());
    }
}

void TFormForeignImport::ShowTable(const std::vector<TForeignColumnMap>& Mapping)
{
    // clear removes items and texts but keeps the cell widgets, which setCellWidget replaces
    // below.
    asgPreview->clear();
    const int columns = static_cast<int>(FTable.Columns.size());
    const int rows = static_cast<int>(FTable.PreviewRows.size());
    asgPreview->setColumnCount(columns);
    // Row 0 is the role row, and preview rows follow from row 1; no columns means no rows at all.
    asgPreview->setRowCount(columns > 0 ? rows + 1 : 0);
    QStringList captions;
    for (int c = 0; c < columns; ++c) captions << Q(ColumnCaption(FTable, static_cast<std::size_t>(c)));
    asgPreview->setHorizontalHeaderLabels(captions);
    QStringList rowLabels{tr("Role")};
    for (int r = 1; r <= rows; ++r) rowLabels << QString::number(r);
    asgPreview->setVerticalHeaderLabels(rowLabels);

    // Every combo gets the same list of choices, sized by the highest sensor the mapping uses.
    const std::vector<TForeignColumnMap> choices = RoleChoices(SensorCount(Mapping));
    for (int c = 0; c < columns; ++c) {
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cbRole%1").arg(c + 1));
        for (const TForeignColumnMap& choice : choices) combo->addItem(Q(ForeignMapText(choice)));
        // Columns beyond the mapping get a default map.
        const TForeignColumnMap map = static_cast<std::size_t>(c) < Mapping.size() ? Mapping[static_cast<std::size_t>(c)] : TForeignColumnMap{};
        const QString text = Q(ForeignMapText(map));
        // A map not among the choices, such as an overtone above 13, is added to this combo only,
        // so it is shown as it stands.
        if (combo->findText(text) < 0) combo->addItem(text);
        combo->setCurrentText(text);
        // Changing a role only clears the error; the mapping is checked again when OK is pressed.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            lblError->hide();
            btnOK->setEnabled(true);
        });
        asgPreview->setCellWidget(0, c, combo);
    }
    for (int r = 0; r < rows; ++r) {
        const auto& cells = FTable.PreviewRows[static_cast<std::size_t>(r)];
        // Short rows leave the trailing cells empty, and cells beyond the column count are
        // dropped.
        for (int c = 0; c < columns && static_cast<std::size_t>(c) < cells.size(); ++c) {
            asgPreview->setItem(r + 1, c, new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c)])));
        }
    }
}

void TFormForeignImport::ShowError(const std::string& Text)
{
    lblError->setText(Q(Text));
    lblError->show();
    // OK stays disabled until a role changes or a read succeeds.
    btnOK->setEnabled(false);
}

// Reads each combo's text back as a map. A text that does not parse leaves a default map, and a
// table with no columns gives an empty vector.
std::vector<TForeignColumnMap> TFormForeignImport::MappingShown() const
{
    std::vector<TForeignColumnMap> mapping;
    for (int c = 0; c < asgPreview->columnCount(); ++c) {
        TForeignColumnMap map;
        if (const QComboBox* combo = RoleCombo(c)) ParseForeignMapText(S(combo->currentText()), map);
        mapping.push_back(map);
    }
    return mapping;
}

void TFormForeignImport::Remember() const
{
    const TForeignReadOptions read = ReadOptionsShown();
    TUserStoreUpdate update(FStore);
    // Writes FOptions.Mapping, so it must follow the assignment in accept. The key comes from the
    // captions of the table now shown.
    FStore.WriteString(kSection, ForeignHeaderKey(Captions(FTable)), RememberedText(FOptions.Mapping, read));
}

void TFormForeignImport::accept()
{
    // Nothing can be imported after a failed read; OK does nothing.
    if (FTable.Columns.empty()) return;
    TForeignImportOptions chosen = FOptions;
    chosen.Read = ReadOptionsShown();
    chosen.Mapping = MappingShown();
    // Cleared so that only the roles shown in the combos count.
    chosen.MapOverrides.clear();
    // A contradiction (two columns for F3, no time) is told here, where it
    // can be mended, rather than after the dialog has gone.
    try {
        ResolveForeignMapping(FTable, chosen);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // FOptions changes only when the mapping is consistent, so Options() is unchanged by a refused
    // OK.
    FOptions = std::move(chosen);
    Remember();
    QDialog::accept();
}

bool ExecForeignImportDialog(const std::string& FileName, TForeignImportOptions& Options, ISectionedStore& Store, QWidget* Parent)
{
    // Opening shows the wait cursor before it asks; the dialog waits for the user.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // The arrow cursor is pushed over the existing override and popped afterwards, which leaves
    // the cursor stack as it was.
    if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    TFormForeignImport dialog(FileName, Options, Store, Parent);
    const int result = dialog.exec();
    if (busy) QGuiApplication::restoreOverrideCursor();
    if (result != QDialog::Accepted) return false;
    // Options is written only when the dialog was accepted.
    Options = dialog.Options();
    return true;
}

void InstallForeignImportDialog(QWidget* Parent)
{
    // UserStore() is fetched on each call, and Parent is captured by value when the hook is
    // installed.
    ForeignImportHooks().ChooseOptions = [Parent](const std::string& fileName, TForeignImportOptions& options) {
        return ExecForeignImportDialog(fileName, options, UserStore(), Parent);
    };
}

// With the hook cleared, ForeignImportHooks no longer calls this dialog.
void RemoveForeignImportDialog() { ForeignImportHooks().ChooseOptions = nullptr; }

}  // namespace kelvix::ui
