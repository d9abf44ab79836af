#pragma once
// The 3D graph window in plot mode with its picture shown, keeping its
// settings in a folder of its own for as long as it lives.

#include "mixers/graph_3d.h"
#include "platform/registry/registry.h"

#include <QTemporaryDir>
#include <QWidget>

class Graph3DWindow {
public:
    explicit Graph3DWindow(platform::HWND owner = nullptr)
    {
        platform::SetRegistryFolder(settings.path().toStdString());
        graph.SetUpWindow(owner);
        graph.SetPlotMode(true);
        graph.ShowImage(true, false);
    }
    ~Graph3DWindow() { platform::SetRegistryFolder(""); }
    Graph3DWindow(const Graph3DWindow&) = delete;
    Graph3DWindow& operator=(const Graph3DWindow&) = delete;

    // The surface on screen at the given size.
    void ShowPlot(int width, int height)
    {
        graph.SetMode("3D Plot");
        // Made at its size before it shows, so that its first draw is the one seen.
        graph.Create();
        graph.View()->resize(width, height);
        graph.Show(true);
    }

    QTemporaryDir settings;
    CDax3DGraph graph;
};
