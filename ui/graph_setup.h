#pragma once
// The program's standard looks of a 2D graph, so that the deck graphs, the
// mixers' graph pairs and the headphones mixer look alike.

#include "platform/controls/ni_controls.h"

// Clears the data of every plot.
void ClearGraphPlots(CNiGraph& graph);
// Spectrum bars: the graph cleared, y axis 0..280000, plots 1..plotCount as
// filled bars in the given colours, the other of the three plots off.
void ConfigureSpectrumGraph(CNiGraph& graph, int plotCount, const CNiColor* colours);
// Oscilloscope: plots 1..3 as lines in colour, y axis -32768..32768, x axis
// 0..99, ten divisions on the axes.
void ConfigureScopeGraph(CNiGraph& graph, CNiColor colour);
// The graph's on look (black plot area) or off look (plots off, grey area);
// axis ticks off in both.
void ConfigureImageGraph(CNiGraph& graph, bool on);
// The deck's scope bands: y axis -32768..32768, x axis 0..99, plots
// 1..plotCount (at most 3) on, in colours when given, the others off.
void Configure3DSpectrumGraph(CNiGraph& graph, int plotCount, const CNiColor* colours = nullptr);
// Graph data as floats (Log) or as integers (Linear): the "YAxis-1" axis's
// labels off for floats and on for integers.
void SetGraphYAxisLog(CNiGraph& graph);
void SetGraphYAxisLinear(CNiGraph& graph);
// x axis 0..199, y axis -1.2..1.2.
void ConfigureScopeAxes(CNiGraph& graph);
