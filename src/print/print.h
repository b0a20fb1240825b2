// Taking the presets off the screen: the printed sheet and the DAW's note maps.
// Uses the protocol's presets and the surface's geometry; the command line and
// the window call it.
#pragma once

#include "print/control_words.h"  // what each control sends, in words
#include "print/note_maps.h"      // .midnam and REAPER note names
#include "print/paper.h"          // A4 or Letter
#include "print/sheet.h"          // the PDF or SVG sheet
#include "print/standard_names.h" // General MIDI percussion and controller names
#include "print/today.h"          // the date a sheet is printed on
