#pragma once
// Writes recordings in the acquisition program's file layouts: classic
// ".ksd" files (binary and text) and multi-sensor ".ksod" files. Every block
// version the readers accept can be chosen, so that tests and benchmarks get
// files of each kind without the instrument.

#include <cstdint>
#include <string>
#include <vector>

#include "core/stream/Stream.h"
#include "import/synth/SynthMeasurement.h"

namespace kelvix::synth {

struct TBlockVersions {
    std::uint16_t FileInfo = 5;     // 2010: 0..6 (6 stores no start time)
    std::uint16_t XtalData = 1;     // 2020: 0..1
    std::uint16_t XtalBlock = 2;    // 2030: 0..2 (2 adds the optical block)
    std::uint16_t TempHeader = 1;   // 2013: 0..1
    std::uint16_t Temperature = 1;  // 2014: 0..1
    std::uint16_t Notes = 4;        // 2100: 1..4 (0 only where nothing follows)
    std::uint16_t Instrument = 2;   // 2111: 0..2
    std::uint16_t LiqHndlr = 0;     // 2324: 0..2 (a classic file of date 0 holds events only in 0 and 2)
    int Sections = 1;               // sections the rows are stored in
};

struct TKsdWriteOptions {
    TBlockVersions Versions;
    std::vector<std::string> NotesLines;  // rich-text lines of the notes
};

struct TKsodRun {
    std::string Name;
    bool Prime = false;
    TSynthRecording Recording;
    std::vector<std::string> CommonNotes;
    std::vector<std::vector<std::string>> SensorNotes;  // index = sensor - 1
};

struct TKsodWriteOptions {
    TBlockVersions Versions{6, 1, 2, 1, 1, 4, 2, 2, 1};  // events in version 2
    std::uint16_t RunListVersion = 1;  // 1: counted runs with names; 0: the older form
};

void WriteKsdBinary(const TSynthRecording& recording, const std::string& fileName, const TKsdWriteOptions& options);
// The older text form: one sensor, up to four overtone groups (5, 15, 25,
// 35 MHz), temperatures; tab-separated, CR LF.
void WriteKsdText(const TSynthRecording& recording, const std::string& fileName);
void WriteKsod(const std::vector<TKsodRun>& runs, const std::string& fileName, const TKsodWriteOptions& options);

// The same layouts into a stream (tests inspect and corrupt them).
void WriteKsdBinary(const TSynthRecording& recording, TStream& stream, const TKsdWriteOptions& options);
void WriteKsod(const std::vector<TKsodRun>& runs, TStream& stream, const TKsodWriteOptions& options);

// Rich-text notes as the acquisition program stores them.
std::vector<std::string> SampleNotesLines(const std::string& text);

}  // namespace kelvix::synth
