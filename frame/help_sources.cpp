/*
 * Copies the placed cells of a live window into a HelpPageLayout, from which the page writer makes
 * click areas and descriptions. The two overloads do this for two kinds of source. Components keep
 * their order, because the writer merges only neighbours with equal titles.
 */
#include "frame/help_sources.h"

#include "mixers/graph_3d.h"
#include "ui/layout.h"

HelpPageLayout HelpLayoutOf(const CDax3DGraph& window)
{
    HelpPageLayout layout;
    // The screenshots are grabs of the client area, without a caption.
    layout.captionHeight = 0;
    for (const CDax3DGraph::PlacedCell& cell : window.PlacedCells()) {
        HelpPageComponent c;
        c.title = cell.entry->title;
        c.description = cell.entry->description;
        // Otherwise the cell keeps its default zeros, by which WriteComponentPage knows to leave
        // it out.
        if (cell.shown) {
            c.x = cell.x;
            c.y = cell.y;
            c.w = cell.w;
            c.h = cell.h;
        }
        layout.components.push_back(c);
    }
    return layout;
}

HelpPageLayout HelpLayoutOf(const CDaxLayout& layout)
{
    HelpPageLayout page;
    page.captionHeight = 0;
    for (int i = 0; i < layout.Count(); ++i) {
        const CDaxLayout::Component& cell = layout.ComponentAt(i);
        HelpPageComponent c;
        c.title = cell.title;
        c.description = cell.description;
        // A hidden control has no area on the picture.
        if (cell.shown) {
            c.x = cell.x;
            c.y = cell.y;
            c.w = cell.w;
            c.h = cell.h;
        }
        page.components.push_back(c);
    }
    return page;
}
