#pragma once

#include "PluginHost.h"

#include <juce_core/juce_core.h>

// The editor's figures, measured on a display (run under Xvfb): how long the host's
// request for an editor takes until the window shows the whole instrument at the
// start-up size, what the open editor costs while nothing happens, and which part of
// the window one automated parameter repaints (its pictures before and after go into
// the folder); then the wavetable editor's first and later open and the memory and
// reopen time of the editors' shared artwork, from tools of their own. A report text;
// never a pass or fail.
juce::String measureEditorFigures (tvxhost::Format format, const juce::String& location, double rate, int block,
                                   const juce::File& pictureFolder);
