/*
 * Serialises synthetic recordings into the acquisition program's block layouts, where each block
 * is a WriteBlockHeader tag and version followed by fields whose presence depends on that version.
 * WriteKsdBinary and WriteKsod call the shared helpers (header, file info, crystal data,
 * temperature, notes, instrument, liquid-handler events) in the order readers expect the blocks.
 * The file-name overloads build the whole file in a TMemoryStream and call SaveBytes only after
 * that succeeds, so an exception thrown while writing leaves SaveBytes uncalled. WriteKsdText is a
 * separate path that writes a tab-separated text table for one sensor.
 */
#include "import/synth/AcquisitionFileWriter.h"

#include <cstdio>
#include <fstream>

#include "core/base/CodePage.h"
#include "core/base/DateTime.h"
#include "core/base/Errors.h"
#include "core/stream/TaggedStream.h"
#include "import/events/LiqHndlrEventSeries.h"

namespace kelvix::synth {

namespace {

void WriteAcquisitionHeader(TStream& s)
{
    // sizeof of the header array counts its terminating zero, so the minus one writes only the
    // text bytes.
    s.Write(kAcquisitionFileHeader, sizeof(kAcquisitionFileHeader) - 1);
    WriteInteger(kAcquisitionFileID, s);
}

void WriteFileInfo(TStream& s, std::uint16_t version, TDateTime start)
{
    WriteInteger(3, s);  // ChamberType
    WriteInteger(1, s);  // InstrFamily
    WriteBlockHeader(2010, version, s);
    WriteAnsiText("Chamber-01", s);
    // Versions 0 to 5 store the start time here; version 6 relies on the per-run start time that
    // WriteKsod writes instead.
    if (version < 6) WriteDouble(start, s);
    WriteSettingsToStream({"[Acquisition]", "Operator=synth", "Medium=water", ""}, s);
}

// Sections covering rows 1..rows in `count` contiguous runs.
std::vector<TAcqSection> MakeSections(std::size_t rows, int count)
{
    std::vector<TAcqSection> sections;
    // A count below 1 is treated as one section.
    if (count < 1) count = 1;
    // per is rows divided by count, rounded up: rows 10 with count 3 gives per 4 and sections
    // {0,4}, {4,4}, {8,2}. Rows 2 with count 5 gives per 1 and only two sections; rows 0 gives no
    // sections.
    const std::size_t per = (rows + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count);
    std::size_t start = 0;
    while (start < rows) {
        const std::size_t len = std::min(per, rows - start);
        sections.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(len)});
        start += len;
    }
    return sections;
}

void WriteSections(TStream& s, const std::vector<TAcqSection>& sections)
{
    // Written as a count followed by start/length pairs.
    WriteInteger(static_cast<std::int32_t>(sections.size()), s);
    for (const TAcqSection& sec : sections) {
        WriteInteger(sec.Start, s);
        WriteInteger(sec.Length, s);
    }
}

void WriteXtalData(TStream& s, const TSynthRecording& rec, const TBlockVersions& v)
{
    // The row count comes from the temperature times, so every harmonic's arrays are expected to
    // hold that many entries, as MakeRecording produces.
    const std::size_t rows = rec.TemperatureTimes.size();
    const auto sensors = static_cast<std::int32_t>(rec.Sensors.size());
    WriteBlockHeader(2020, v.XtalData, s);
    WriteInteger(sensors, s);
    // Version 1 stores the last row index here, which is -1 for an empty recording; version 0
    // stores it per sensor in block 2030.
    if (v.XtalData >= 1) WriteInteger(static_cast<std::int32_t>(rows) - 1, s);
    for (std::int32_t i = 0; i < sensors; ++i) WriteInteger(i + 1, s);  // skipped by readers
    // Every harmonic of every sensor shares the same section list.
    const std::vector<TAcqSection> sections = MakeSections(rows, v.Sections);
    for (const TSynthSensor& sensor : rec.Sensors) {
        WriteBlockHeader(2030, v.XtalBlock, s);
        WriteInteger(static_cast<std::int32_t>(sensor.Harmonics.size()), s);
        if (v.XtalBlock == 0) WriteInteger(static_cast<std::int32_t>(rows) - 1, s);
        for (const TSynthHarmonic& h : sensor.Harmonics) {
            WriteBlockHeader(2050, 0, s);
            WriteInteger(h.HarmonicIndex, s);
            WriteInteger(static_cast<std::int32_t>(h.Times.size()), s);
            WriteSections(s, sections);
            WriteDoubleArray(h.Times, s);
            WriteDoubleArray(h.Frequencies, s);
            WriteDoubleArray(h.Dissipations, s);
        }
        if (v.XtalBlock >= 2) {
            // No optical signals were recorded.
            WriteBlockHeader(2400, 0, s);
            WriteInteger(0, s);
            WriteInteger(0, s);
        }
    }
}

void WriteTemperature(TStream& s, const TSynthRecording& rec, const TBlockVersions& v)
{
    WriteBlockHeader(2012, 0, s);
    WriteBlockHeader(2013, v.TempHeader, s);
    // The byte is written only from header version 1 onwards.
    if (v.TempHeader >= 1) WriteByte(1, s);
    // Controller trace the readers step over.
    WriteInteger(2, s);
    WriteDoubleArray(std::vector<double>{0.0, 1.0}, s);
    WriteDoubleArray(std::vector<double>{22.0, 22.0}, s);
    WriteRawBlock({1, 2, 3, 4}, s);
    WriteBlockHeader(2014, v.Temperature, s);
    const auto n = static_cast<std::int32_t>(rec.Temperatures.size());
    // In version 0 the arrays follow only when the count is positive, and no channel names are
    // written.
    if (v.Temperature == 0) {
        WriteInteger(n, s);
        if (n > 0) {
            WriteDoubleArray(rec.TemperatureTimes, s);
            WriteDoubleArray(rec.Temperatures, s);
        }
        return;
    }
    WriteInteger(2, s);  // channels: actual and setpoint
    WriteInteger(n, s);
    if (n >= 1) {
        WriteDoubleArray(rec.TemperatureTimes, s);
        WriteDoubleArray(rec.Temperatures, s);
        // The setpoint channel is a constant 22.0 for every row.
        WriteDoubleArray(std::vector<double>(rec.Temperatures.size(), 22.0), s);
    }
    // The channel names are written even when there are no rows.
    WriteAnsiText("TACT", s);
    WriteAnsiText("TSET", s);
}

void WriteNotes(TStream& s, const std::vector<std::string>& lines, std::uint16_t version, std::int32_t tag)
{
    std::string text;
    // Each line ends in CR LF, e.g. {"a","b"} becomes "a\r\nb\r\n"; versions 3 and 4 use the lines
    // rather than this joined text.
    for (const std::string& l : lines) text += l + "\r\n";
    WriteBlockHeader(2100, version, s);
    switch (version) {
        case 4:
            // Version 4 is version 3 preceded by the tag, which is 0 for common notes and the
            // sensor number for sensor notes.
            WriteInteger(tag, s);
            [[fallthrough]];
        case 3:
            WriteStrings(lines, s);
            break;
        case 2: {
            const std::u16string wide = Utf8ToUtf16(text);
            // The length is in bytes, two per UTF-16 unit, so three units are written as 6.
            WriteInteger(static_cast<std::int32_t>(wide.size() * 2), s);
            for (char16_t c : wide) WriteWord(static_cast<std::uint16_t>(c), s);
            break;
        }
        case 1: {
            const std::string bytes = Utf8ToCp1252(text);
            WriteInteger(static_cast<std::int32_t>(bytes.size()), s);
            s.Write(bytes.data(), bytes.size());
            break;
        }
        case 0: {
            const std::string bytes = Utf8ToCp1252(text);
            // Version 0 writes only a 0/1 flag and no length, so a reader cannot tell where the
            // text ends except at the end of the file.
            WriteInteger(bytes.empty() ? 0 : 1, s);
            s.Write(bytes.data(), bytes.size());
            break;
        }
        default:
            throw Exception("Notes block version " + std::to_string(version) + " cannot be written");
    }
}

void WriteInstrument(TStream& s, std::uint16_t version)
{
    WriteBlockHeader(2111, version, s);
    // From version 2 the program name is stored as wide text; earlier versions store it as ANSI
    // text.
    if (version >= 2) WriteWideTextAsBytes("Acquisition 4.2.1", s);
    else WriteAnsiText("Acquisition 4.2.1", s);
    if (version >= 1) WriteBoolean(true, s);
    const std::uint8_t boot[8] = {1, 0, 2, 0, 3, 0, 4, 0};
    s.Write(boot, 8);
    s.Write(boot, 8);
    // Four length-prefixed filler records; each byte is its index times 7 plus the record size,
    // truncated to a byte.
    for (int size : {62, 124, 92, 14}) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(size));
        WriteInteger(size, s);
        s.Write(rec.data(), rec.size());
    }
}

std::vector<TNordaLiqPgrmEvent> NordaEvents(const std::vector<TSynthEvent>& events, int sensor)
{
    std::vector<TNordaLiqPgrmEvent> out;
    for (const TSynthEvent& e : events) {
        TNordaLiqPgrmEvent ev;
        // Every kind other than StartPump becomes a stop-sample-flow event.
        ev.EventType = e.Kind == TSynthEventKind::StartPump ? TNordaLiqPgrmEventType::npetStartSampleFlow
                                                            : TNordaLiqPgrmEventType::npetStopSampleFlow;
        ev.EventTime = e.Time;
        ev.Caption = e.Caption;
        // The sensor number doubles as the crystal and as the rack column, in rack 1, row A.
        ev.Xtal = sensor;
        ev.Speed = e.SpeedMlPerMin;
        ev.Rack = 1;
        ev.Row = u'A';
        ev.Col = sensor;
        ev.FinalItem = e.FinalItem;
        out.push_back(ev);
    }
    return out;
}

// Block 2324 as the acquisition program writes it: the reader's kind of
// series (classic or multi-sensor) is decided by the file, the date decides
// whether a version 1 block carries series at all.
void WriteLiqHndlr(TStream& s, std::uint16_t version, bool multiKind, int sensors, const std::vector<TSynthEvent>& events, TDateTime date)
{
    WriteBlockHeader(2324, version, s);
    // Version 2 always carries the per-sensor series; version 1 carries them only when the date
    // exceeds 41400.0. WriteKsdBinary passes date 0, so a classic version 1 block holds only the
    // flag.
    const bool counted = version == 2 || (version == 1 && date > 41400.0);
    // This flag is written in every version, but versions 1 and 2 write their per-sensor series
    // whenever counted is true, even with no events.
    WriteBoolean(!events.empty(), s);
    if (version == 0) {
        if (events.empty()) return;
        // Version 0 prefixes the single series with a 4-byte length-counted block.
        WriteInteger(4, s);
        s.Write("\x01\x02\x03\x04", 4);
        if (multiKind) {
            TNordaLiqHndlrEventSeries series(kDefaultDeadPumpVolumeUl);
            for (const TNordaLiqPgrmEvent& e : NordaEvents(events, 1)) series.AddEvent(e);
            series.WriteToStream(s);
        } else {
            TLiqHndlrEventSeries series;
            for (const TSynthEvent& e : events) {
                TLiqPgrmEvent ev;
                ev.EventType = kLiqPgrmPump;
                ev.Speed = e.SpeedMlPerMin;
                ev.DoneTime = e.Time;
                ev.Caption = e.Caption;
                ev.FinalItem = e.FinalItem;
                // Classic pump events all get a volume limit of 100.
                ev.LimitValue = 100.0;
                ev.LimitIsVolume = true;
                series.AddEvent(ev);
            }
            series.WriteToStream(s);
        }
        return;
    }
    // Version 1 with an early date, and any version above 2, stop after the flag.
    if (!counted) return;
    WriteInteger(sensors, s);
    // Sensors are numbered from 1, and each gets its own series holding all the events.
    for (int sensor = 1; sensor <= sensors; ++sensor) {
        TNordaLiqHndlrEventSeries series(kDefaultDeadPumpVolumeUl);
        for (const TNordaLiqPgrmEvent& e : NordaEvents(events, sensor)) series.AddEvent(e);
        series.WriteToStream(s);
    }
}

void SaveBytes(const TMemoryStream& bytes, const std::string& fileName)
{
    // The file is opened in Create mode.
    TFileStream out(fileName, TFileStream::TMode::Create);
    out.Write(bytes.Bytes().data(), bytes.Bytes().size());
    out.Close();
}

std::string Num(double v, const char* fmt)
{
    char buf[64];
    // snprintf truncates anything past 63 characters and always terminates the buffer.
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

std::vector<std::string> SampleNotesLines(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // Backslashes and braces are RTF control characters, so each is escaped with a backslash:
        // "a{b}" becomes "a\{b\}".
        if (c == '\\' || c == '{' || c == '}') escaped.push_back('\\');
        escaped.push_back(c);
    }
    // Returns three lines: the RTF header with its font table, one paragraph holding the escaped
    // text, and the closing brace.
    return {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}",
            "\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20 " + escaped + "\\par", "}"};
}

void WriteKsdBinary(const TSynthRecording& rec, TStream& s, const TKsdWriteOptions& o)
{
    const TBlockVersions& v = o.Versions;
    WriteAcquisitionHeader(s);
    WriteFileInfo(s, v.FileInfo, rec.StartTime);
    WriteXtalData(s, rec, v);
    // The file-info version decides how many blocks follow: 0 writes only crystal data, 1 adds
    // temperature, 2 notes, 3 the instrument, and 4 or more the liquid-handler block.
    if (v.FileInfo >= 1) WriteTemperature(s, rec, v);
    if (v.FileInfo >= 2) WriteNotes(s, o.NotesLines, v.Notes, 0);
    if (v.FileInfo >= 3) WriteInstrument(s, v.Instrument);
    // A classic file always uses the classic series kind and date 0.
    if (v.FileInfo >= 4) WriteLiqHndlr(s, v.LiqHndlr, false, static_cast<int>(rec.Sensors.size()), rec.Events, 0.0);
}

void WriteKsdBinary(const TSynthRecording& rec, const std::string& fileName, const TKsdWriteOptions& o)
{
    // Version 0 notes have no length, so they must be the last block; with FileInfo above 2, the
    // instrument block would follow them.
    if (o.Versions.Notes == 0 && o.Versions.FileInfo > 2) {
        throw Exception("Notes of version 0 run to the end of the file; they need file version 2");
    }
    TMemoryStream bytes;
    WriteKsdBinary(rec, bytes, o);
    SaveBytes(bytes, fileName);
}

void WriteKsdText(const TSynthRecording& rec, const std::string& fileName)
{
    if (rec.Sensors.size() != 1) throw Exception("The text form holds one sensor");
    const TSynthSensor& sensor = rec.Sensors.front();
    // The header and rows hold one time/F/D group per harmonic.
    if (sensor.Harmonics.size() > 4) throw Exception("The text form holds at most four overtones");
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("Cannot create file \"" + fileName + "\"");
    const std::string crlf = "\r\n";
    out << "Kavel data file 1.0" << crlf;
    out << "Start time: " << FormatDateTime("yyyy-mm-dd hh:nn:ss", rec.StartTime) << crlf;
    out << "Chamber: Chamber-01" << crlf;
    out << "==========" << crlf;
    out << "--Data--" << crlf;
    std::string header;
    for (std::size_t g = 0; g < sensor.Harmonics.size(); ++g) {
        const std::string k = std::to_string(g + 1);
        header += "AcqTime:" + k + " (s)\tF:" + k + " (Hz)\tD:" + k + " (1E-6)\t";
    }
    header += "Actual Temperature (Celsius)\tSetpoint Temperature (Celsius)";
    out << header << crlf;
    // Each harmonic's arrays are indexed up to the number of temperature times, so they must be at
    // least that long.
    const std::size_t rows = rec.TemperatureTimes.size();
    std::string line;
    for (std::size_t r = 0; r < rows; ++r) {
        line.clear();
        for (const TSynthHarmonic& h : sensor.Harmonics) {
            // Times are TDateTime days, so the difference from the start is scaled to seconds: a
            // time 1/1440 day after the start prints as 60.000.
            line += Num((h.Times[r] - rec.StartTime) * 86400.0, "%.3f") + "\t";
            line += Num(h.Frequencies[r], "%.3f") + "\t";
            line += Num(h.Dissipations[r], "%.4f") + "\t";
        }
        // The setpoint column is the constant 22.000.
        line += Num(rec.Temperatures[r], "%.3f") + "\t22.000";
        out << line << crlf;
    }
    if (!out.flush()) throw Exception("Error writing file \"" + fileName + "\"");
}

void WriteKsod(const std::vector<TKsodRun>& runs, TStream& s, const TKsodWriteOptions& o)
{
    const TBlockVersions& v = o.Versions;
    // The named run list needs both file version 6 and run-list version 1; otherwise the older
    // form is written.
    const bool named = v.FileInfo >= 6 && o.RunListVersion == 1;
    WriteAcquisitionHeader(s);
    WriteFileInfo(s, v.FileInfo, runs.empty() ? 0.0 : runs.front().Recording.StartTime);
    // Block 2500 carries three filler bytes, which readers skip.
    WriteBlockHeader(2500, 0, s);
    WriteInteger(3, s);
    s.Write("abc", 3);
    if (v.FileInfo >= 6) WriteBlockHeader(2501, named ? 1 : 0, s);
    if (named) WriteInteger(static_cast<std::int32_t>(runs.size()), s);
    else WriteBlockHeader(2501, static_cast<std::uint16_t>(runs.size()), s);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TKsodRun& run = runs[r];
        if (named) {
            // A named run is written as its 1-based number, a zero, its wide-text name and the
            // prime flag. The older form keeps no name or prime flag, only a 2501 header whose
            // version is the 0-based run index.
            WriteInteger(static_cast<std::int32_t>(r + 1), s);
            WriteInteger(0, s);
            WriteWideText(run.Name, s);
            WriteBoolean(run.Prime, s);
        } else {
            WriteBlockHeader(2501, static_cast<std::uint16_t>(r), s);
        }
        WriteBoolean(true, s);
        // Block 2070 holds fixed run settings, and the older form adds one more boolean after
        // them.
        WriteBlockHeader(2070, 0, s);
        WriteBoolean(true, s);
        WriteInteger(7, s);
        WriteInteger(1, s);
        WriteDoubleArray(std::vector<double>{1.0}, s);
        WriteDoubleArray(std::vector<double>{2.0}, s);
        if (!named) WriteBoolean(false, s);
        // Each run writes its own start time, which file version 6 leaves out of the file info.
        WriteDouble(run.Recording.StartTime, s);
        WriteXtalData(s, run.Recording, v);
        WriteTemperature(s, run.Recording, v);
        WriteNotes(s, run.CommonNotes, v.Notes, 0);
        const int sensors = static_cast<int>(run.Recording.Sensors.size());
        if (named) {
            WriteInteger(static_cast<std::int32_t>(run.SensorNotes.size()), s);
            for (std::size_t i = 0; i < run.SensorNotes.size(); ++i) {
                WriteInteger(static_cast<std::int32_t>(i + 1), s);
                // Named runs write only the sensor notes they have, each preceded by its 1-based
                // number and tagged with it.
                WriteNotes(s, run.SensorNotes[i], v.Notes, static_cast<std::int32_t>(i + 1));
            }
        } else {
            // The older form always writes eight sensor notes blocks, with empty notes for sensors
            // that have none.
            for (std::size_t i = 0; i < 8; ++i) {
                WriteNotes(s, i < run.SensorNotes.size() ? run.SensorNotes[i] : std::vector<std::string>{}, v.Notes,
                           static_cast<std::int32_t>(i + 1));
            }
        }
        // Named files use the multi-sensor series kind, and the run's start time decides whether
        // version 1 carries series.
        WriteLiqHndlr(s, v.LiqHndlr, named, sensors, run.Recording.Events, run.Recording.StartTime);
    }
    // The instrument block is written once, after all runs.
    WriteInstrument(s, v.Instrument);
}

void WriteKsod(const std::vector<TKsodRun>& runs, const std::string& fileName, const TKsodWriteOptions& o)
{
    // Runs and the instrument block always follow the notes, so version 0 notes, which have no
    // length, are rejected.
    if (o.Versions.Notes == 0) throw Exception("Notes of version 0 run to the end of the file; a multi-sensor file cannot use them");
    TMemoryStream bytes;
    WriteKsod(runs, bytes, o);
    SaveBytes(bytes, fileName);
}

}  // namespace kelvix::synth
