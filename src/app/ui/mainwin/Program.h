#pragma once
// The windowed program's start and end, and the wiring of the window
// layers into the document set.

#include <string>
#include <vector>

namespace kelvix {
class TMainSettings;
}

namespace kelvix::ui {

class TFormMain;

// Registers the window factories of the data, notes and formula windows on
// the main window's host, and the hooks the document set and the data
// window call (the bundle of a document, the stored rectangles, the notes
// editor of a window, the acquisition file manager, the formula window, the
// import dialog of other instruments' exports).
void WireWindows(TFormMain& MainForm, TMainSettings& Settings);
// Takes the hooks back (before the settings go).
void UnwireWindows();
// The plot layer: plot containers and older plots in the document set, the
// plot window's factory, recent plot files; part of WireWindows.
void WirePlotWindows(TFormMain& MainForm, TMainSettings& Settings);
void UnwirePlotWindows();
// The modelling layer: the modelling centre's window and its making in the
// document set, model settings files, the recent model files, the folder
// of the models' default settings; part of WireWindows.
void WireModelingCenter(TFormMain& MainForm, TMainSettings& Settings);
void UnwireModelingCenter();
// The legacy plot window's factory, its interface, the folder of its
// default chart templates and its placement; part of WirePlotWindows.
void WireLegacyPlotWindows(TFormMain& MainForm, TMainSettings& Settings);

// The whole run: single instance, settings, main window, message loop,
// writing back. Needs the QApplication to exist. Returns the exit code.
int RunProgram(const std::vector<std::string>& Parameters);

}  // namespace kelvix::ui
